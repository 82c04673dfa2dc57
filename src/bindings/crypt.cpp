// g_crypt: UUIDs, sealed texts, RSA keys and the digests scripts use.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "net/crypt.h"

namespace bindings {

void registerCrypt()
{
    constexpr std::string_view T = "g_crypt";
    g_lua.createGlobalTable(T);
    singleton<&Crypt::genUUID, &g_crypt>(T, "genUUID");
    singleton<&Crypt::setMachineUUID, &g_crypt>(T, "setMachineUUID");
    singleton<&Crypt::getMachineUUID, &g_crypt>(T, "getMachineUUID");
    singleton<&Crypt::encrypt, &g_crypt>(T, "encrypt");
    singleton<&Crypt::decrypt, &g_crypt>(T, "decrypt");
    singleton<&Crypt::rsaSetPublicKey, &g_crypt>(T, "rsaSetPublicKey");
    singleton<&Crypt::rsaSetPrivateKey, &g_crypt>(T, "rsaSetPrivateKey");
    singleton<&Crypt::rsaGetSize, &g_crypt>(T, "rsaGetSize");
    tableFunction<&Crypt::crc32>(T, "crc32");
    tableFunction<&Crypt::sha256>(T, "sha256");
}

} // namespace bindings
