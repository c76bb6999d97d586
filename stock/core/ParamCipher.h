// Decryption of the hex query that the registration page puts into a "zpkvz3://rgs" argument.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/AES.h"

// Writes hexLength / 2 bytes (an odd last digit is ignored); accepts 0-9, a-f, A-F.
void HexToBytes(const char* hex, int hexLength, std::uint8_t* out);

class ParamCipher {
public:
    // Uses the configured application key.
    ParamCipher();
    // Uses the caller's AES object, which must outlive this holder.
    explicit ParamCipher(AES* aes) : m_aes(aes) {}

    // AES-128-ECB decryption of the hex text; trailing line feeds are removed, NUL bytes stay.
    // The text comes from the command line: anything but hex digits in whole 32-digit blocks is
    // refused with an empty result and a log line.
    std::string DecryptHex(std::string hex);

private:
    std::unique_ptr<AES> m_owned;
    AES* m_aes = nullptr;
};
