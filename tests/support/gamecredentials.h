#pragma once
// The client side of the game peer's credentials: the authentication
// settings and the committed RSA test key (header only: the programs that
// use it link the network layer).
#include <fstream>
#include <string>

#include "net/authcode.h"
#include "net/crypt.h"
#include "support/gamepeer.h"

namespace dvtest {

inline AuthSettings testAuthSettings()
{
    AuthSettings auth;
    for (size_t i = 0; i < auth.key.size(); ++i)
        auth.key[i] = uint8_t(0xA0 + i);
    auth.tag = {0xD7, 0x4E, 0x91};
    return auth;
}

// Installs both in the client; the settings as the peer's --auth text, or
// empty when the key's numbers cannot be read.
inline std::string useTestCredentials()
{
    const AuthSettings auth = testAuthSettings();
    setAuthSettings(auth);
    std::ifstream numbers(GamePeer::keyNumbersFile());
    std::string n, e, d, p, q;
    numbers >> n >> e >> d >> p >> q;
    if (q.empty())
        return {};
    g_crypt.rsaSetPublicKey(n, e);
    g_crypt.rsaSetPrivateKey(p, q, d);
    return toHex(auth.key.data(), auth.key.size()) + ":" + toHex(auth.tag.data(), auth.tag.size());
}

} // namespace dvtest
