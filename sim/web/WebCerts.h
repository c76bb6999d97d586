// The keys of the demo broker's web services: a test certificate authority and the server
// certificate it signs (for HTTPS on loopback), and the RSA key pair whose public half the
// terminal encrypts its login parameters with. Made fresh for each start.
#pragma once

#include <string>

namespace sim {

struct WebCerts {
    std::string caCertPem;
    std::string serverCertPem;
    std::string serverKeyPem;
    std::string paramPublicPem;   // SubjectPublicKeyInfo
    std::string paramPrivatePem;  // PKCS#8

    // false when OpenSSL refuses any step.
    bool Generate();
};

// RSA PKCS#1 v1.5 decryption of consecutive cipher blocks of the key's size; false on any
// failure.
bool RsaDecryptBlocks(const std::string& privatePem, const std::string& cipher, std::string& plain);

}  // namespace sim
