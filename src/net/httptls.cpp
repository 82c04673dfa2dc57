#include "net/httptls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace httptls {

bool configureContext(SSL_CTX* context)
{
    if (!context || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1)
        return false;
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    X509_STORE* store = X509_STORE_new();
    if (!store)
        return false;
    X509_STORE_set_default_paths(store);
    X509_STORE_load_file(store, ClientBundle);
    ERR_clear_error(); // a missing bundle is no error of this connection
    SSL_CTX_set_cert_store(context, store); // the context owns it now
    return true;
}

bool expectPeerName(SSL* ssl, const std::string& host)
{
    if (!ssl || host.empty())
        return false;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address literal must match an IP entry, never a DNS name.
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1)
        return true;
    ERR_clear_error();
    return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

} // namespace httptls
