#pragma once
// The TLS rules of the scripts' HTTP requests and web sockets, which no
// script can loosen: the peer's chain must lead to the system store or to the
// client's bundle, its name must match the host, and TLS 1.2 is the floor.
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace httptls {

// Relative to the work directory, like the login's bundle.
inline constexpr const char* ClientBundle = "./cacert.pem";

// Verification on, TLS 1.2 at least, and a fresh trust store of the system's
// default paths plus the bundle (a missing bundle leaves the system store).
// False when the context cannot be set up.
bool configureContext(SSL_CTX* context);
// The name (DNS name or IP address) the peer's certificate must carry.
bool expectPeerName(SSL* ssl, const std::string& host);

} // namespace httptls
