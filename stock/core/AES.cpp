/*
 * Decrypts through EcbCrypt into a separate string and copies the result back only on success, so
 * a failure leaves the buffer unchanged; of 40 bytes, the first 32 are decrypted.
 */
#include "core/AES.h"

#include <cstring>

#include "core/EcbCipher.h"

AES::AES(const std::uint8_t* key16) : m_key(key16 ? std::string(reinterpret_cast<const char*>(key16), 16) : std::string()) {}

std::uint8_t* AES::InvCipher(std::uint8_t* buffer, int length) {
    if (!buffer || length < 16) return buffer;
    const std::size_t whole = static_cast<std::size_t>(length) / 16 * 16;
    std::string plain;
    if (EcbCrypt(EcbAlgorithm::Aes128, false, m_key, std::string(reinterpret_cast<char*>(buffer), whole), plain))
        std::memcpy(buffer, plain.data(), whole);
    return buffer;
}
