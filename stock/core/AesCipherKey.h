// AES-128-ECB with PKCS#7 padding and upper-case hex output: values that travel in the URLs and
// requests of the broker's web services.
#pragma once

#include <string>

struct AesCipherKey {
    std::string key;  // exactly 16 characters, the AES-128 key bytes

    AesCipherKey() = default;
    explicit AesCipherKey(std::string keyText) : key(std::move(keyText)) {}

    // The configured keys: key type 2 selects the second key, any other the application key;
    // the digit key is the trade session's.
    static AesCipherKey ForKeyType(int keyType);
    static AesCipherKey Digit();

    // Hex of the cipher bytes, two upper-case digits per byte; a text whose length is a multiple of
    // 16 gets a whole padding block. Empty (and a log line) when the key is not 16 characters.
    std::string EncryptToHex(const char* plain) const;
    std::string EncryptToHex(const std::string& plain) const;
};
