/*
 * Takes a key from the security settings, keeps its own copy, and turns texts into padded,
 * encrypted hex.
 */
#include "core/AesCipherKey.h"

#include "core/EcbCipher.h"
#include "core/SecuritySettings.h"
#include "core/TraceLog.h"

AesCipherKey AesCipherKey::ForKeyType(int keyType) {
    const auto keys = CSecuritySettings::Instance().Get();
    return AesCipherKey(keyType == 2 ? keys.secondKey : keys.appKey);
}

AesCipherKey AesCipherKey::Digit() { return AesCipherKey(CSecuritySettings::Instance().Get().digitKey); }

// Null counts as an empty text, which still yields one padding block, 32 hex digits.
std::string AesCipherKey::EncryptToHex(const char* plain) const { return EncryptToHex(std::string(plain ? plain : "")); }

std::string AesCipherKey::EncryptToHex(const std::string& plain) const {
    // Each added byte holds the pad count: 5 characters get 11 bytes of value 11.
    const std::size_t pad = 16 - plain.size() % 16;
    std::string padded = plain;
    padded.append(pad, static_cast<char>(pad));
    std::string cipher;
    if (!EcbCrypt(EcbAlgorithm::Aes128, true, key, padded, cipher)) {
        WriteLog(LOG_LEVEL_WARNING, u"AES encryption refused: the key must have 16 characters.");
        return std::string();
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(cipher.size() * 2);
    // Unsigned, so that c >> 4 stays within 0 to 15 as an index.
    for (unsigned char c : cipher) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 0xF]);
    }
    return hex;
}
