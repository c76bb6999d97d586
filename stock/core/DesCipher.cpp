/*
 * Fills the text with zero bytes to whole blocks (13 bytes become 16) before EcbCrypt; decrypting
 * leaves those zeros on the result.
 */
#include "core/DesCipher.h"

#include "core/EcbCipher.h"

bool DesCipher::Encrypt(const std::string& plain, std::string& cipher) const {
    std::string padded = plain;
    if (padded.size() % 8) padded.append(8 - padded.size() % 8, '\0');
    return EcbCrypt(EcbAlgorithm::Des, true, m_key, padded, cipher);
}

bool DesCipher::Decrypt(const std::string& cipher, std::string& plain) const {
    return EcbCrypt(EcbAlgorithm::Des, false, m_key, cipher, plain);
}
