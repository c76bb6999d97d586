// RSA public-key encryption with PKCS#1 v1.5 padding of the login parameters that the web clients
// send. The key is read from a PEM file (SubjectPublicKeyInfo) or, without a path, from the
// configured key; a missing or unreadable key is an error, never a silent fallback.
#pragma once

#include <cstdint>
#include <string>

// One block of at most (key bytes - 11) bytes. Returns a new[] buffer of the key's size plus one
// byte (release with delete[]) and its cipher length in *cipherLength, or null on any failure.
std::uint8_t* RsaEncryptBlock(const char* data, int length, const char* keyPath, int* cipherLength = nullptr);

// A text of any length (up to its first NUL) in chunks as equal as possible, each at most
// (key bytes - 11) long; the cipher blocks are appended in order. A failed chunk fails the whole
// encryption: the result is then empty and *ok false. An empty text gives an empty result, ok.
std::string RsaEncryptLong(const std::string& text, const char* keyPath, bool* ok = nullptr);

// One block with the key of the named file only; empty on any failure.
std::string RsaEncryptWithKeyFile(const std::string& keyPath, const std::string& text);
