// AES-128 decryption of whole blocks in place (ECB), for the registration parameter.
#pragma once

#include <cstdint>
#include <string>

class AES {
public:
    explicit AES(const std::uint8_t* key16);
    virtual ~AES() = default;

    // Decrypts the whole 16-byte blocks of the buffer in place and returns the buffer; a trailing
    // partial block is left as it is.
    std::uint8_t* InvCipher(std::uint8_t* buffer, int length);

private:
    std::string m_key;
};
