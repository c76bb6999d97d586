// Block ciphers in ECB mode without padding through OpenSSL, for the few fixed formats that stored
// files and the broker's services use. DES comes from OpenSSL's legacy provider, loaded into a
// library context of our own so the rest of the process keeps the default algorithms.
#pragma once

#include <string>

enum class EcbAlgorithm { Aes128, Des };

// `data` must be a whole number of blocks (16 bytes for AES, 8 for DES); false when it is not, the
// key has the wrong size or the algorithm is unavailable.
bool EcbCrypt(EcbAlgorithm algorithm, bool encrypt, const std::string& key, const std::string& data, std::string& out);
