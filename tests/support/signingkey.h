#pragma once
// An Ed25519 key pair made by the openssl tool in a folder of its own, and
// detached signatures of byte strings under it (64 raw bytes each).
#include <string>

#include "support/command.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace dvtest {

class SigningKey
{
public:
    SigningKey() : m_pem(m_dir / "key.pem")
    {
        sh("openssl genpkey -algorithm ed25519 -out " + quote(m_pem));
        const std::string der = sh("openssl pkey -in " + quote(m_pem) + " -pubout -outform DER");
        m_publicKey = der.substr(der.size() - 32); // the raw key ends the SubjectPublicKeyInfo
    }
    const std::string& publicKey() const { return m_publicKey; }
    std::string sign(const std::string& data) const
    {
        const std::filesystem::path in = m_dir / "tosign", out = m_dir / "signature";
        writeFile(in, data);
        sh("openssl pkeyutl -sign -rawin -inkey " + quote(m_pem) + " -in " + quote(in) + " -out " + quote(out));
        return readFile(out);
    }

private:
    TempDir m_dir{"signingkey"};
    std::filesystem::path m_pem;
    std::string m_publicKey;
};

} // namespace dvtest
