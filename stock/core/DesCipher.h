// DES in ECB mode with zero padding, the cipher of the saved passwords.
#pragma once

#include <string>

class DesCipher {
public:
    explicit DesCipher(std::string key8) : m_key(std::move(key8)) {}

    // Pads a final partial block with zero bytes; a whole number of blocks gets no extra block.
    // False when the key is not 8 bytes or DES is unavailable.
    bool Encrypt(const std::string& plain, std::string& cipher) const;
    // The cipher must be whole 8-byte blocks.
    bool Decrypt(const std::string& cipher, std::string& plain) const;

private:
    std::string m_key;
};
