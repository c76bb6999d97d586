// Keys and trust settings of the codecs and the HTTP client, read from config/security.ini in the
// program folder. The defaults are the values the broker's services and stored files expect.
//
//   [keys]  app_key, second_key, digit_key (16 characters, AES-128), password_key (8, DES),
//           rsa_public_key_file (PEM, SubjectPublicKeyInfo; relative to the program folder or absolute)
//   [tls]   ca_file (extra CA certificates trusted beside the system store)
#pragma once

#include <mutex>
#include <string>

#include "platform/CString.h"

struct SecurityKeys {
    std::string appKey;
    std::string secondKey;
    std::string digitKey;
    std::string passwordKey;
    std::string rsaPublicKeyPem;  // empty: no key configured
    CString caFile;               // empty: the system store only
};

class CSecuritySettings {
public:
    // Loaded from <program folder>/config/security.ini on first use.
    static CSecuritySettings& Instance();

    SecurityKeys Get() const;
    // Reads the file over the defaults. A bad value is logged and its default kept; false with
    // the reason in *error when any value was refused.
    bool Load(const CString& iniPath, CString* error = nullptr);
    void ResetToDefaults();
    void SetRsaPublicKeyPem(std::string pem);
    void SetCaFile(const CString& path);

    static SecurityKeys Defaults();

private:
    CSecuritySettings();
    mutable std::mutex m_mutex;
    SecurityKeys m_keys;
};
