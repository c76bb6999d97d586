/*
 * Encrypts text with an RSA public key, as one block or as a series of chunks. Each entry point
 * gets its key from LoadKey, which reads and parses the PEM text anew on every call, and passes
 * the data to EncryptOne. OpenSSL objects are held in smart pointers with their own free
 * functions, so early returns release them.
 */
#include "core/RsaCipher.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/SecuritySettings.h"
#include "core/TraceLog.h"

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The memory BIO reads straight from pem without copying it, so pem has to outlive the BIO. The
// PEM reader accepts public keys of other kinds too, such as EC keys, so the type is checked
// afterwards and a key that is not RSA becomes null.
KeyPtr ParsePublicKey(const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    KeyPtr key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (key && !EVP_PKEY_is_a(key.get(), "RSA")) key.reset();
    return key;
}

// The key of the file when a path is given, otherwise the configured one.
KeyPtr LoadKey(const char* keyPath, bool fileOnly) {
    std::string pem;
    if (keyPath && *keyPath) {
        std::ifstream in(keyPath, std::ios::binary);
        if (!in) {
            WriteLog(LOG_LEVEL_WARNING, u"RSA: the public key file cannot be opened.");
            return KeyPtr(nullptr, EVP_PKEY_free);
        }
        std::stringstream ss;
        ss << in.rdbuf();
        pem = ss.str();
    } else if (!fileOnly) {
        pem = CSecuritySettings::Instance().Get().rsaPublicKeyPem;
        if (pem.empty()) {
            WriteLog(LOG_LEVEL_WARNING, u"RSA: no public key is configured.");
            return KeyPtr(nullptr, EVP_PKEY_free);
        }
    } else {
        return KeyPtr(nullptr, EVP_PKEY_free);
    }
    KeyPtr key = ParsePublicKey(pem);
    if (!key) WriteLog(LOG_LEVEL_WARNING, u"RSA: the public key is not an RSA key in PEM form.");
    return key;
}

bool EncryptOne(EVP_PKEY* key, const char* data, std::size_t length, std::string& out) {
    const int size = EVP_PKEY_get_size(key);
    // PKCS#1 v1.5 padding takes at least 11 bytes of the block, so a 256-byte key carries at most
    // 245 bytes of data. Testing size first keeps size - 11 from going negative and turning into a
    // huge unsigned limit.
    if (size <= 11 || length > static_cast<std::size_t>(size - 11)) return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return false;
    // outLen goes in as the room in the buffer and comes back as the number of bytes written.
    std::size_t outLen = static_cast<std::size_t>(size);
    std::string cipher(outLen, '\0');
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &outLen,
                         reinterpret_cast<const unsigned char*>(data), length) != 1)
        return false;
    cipher.resize(outLen);
    // Assigned only after success, so a failed call leaves out unchanged.
    out = std::move(cipher);
    return true;
}

}  // namespace

std::uint8_t* RsaEncryptBlock(const char* data, int length, const char* keyPath, int* cipherLength) {
    if (!data || length < 0) return nullptr;
    KeyPtr key = LoadKey(keyPath, false);
    std::string cipher;
    if (!key || !EncryptOne(key.get(), data, static_cast<std::size_t>(length), cipher)) return nullptr;
    // The trailing parentheses zero the buffer, which leaves a zero byte behind the cipher. Cipher
    // bytes may be zero themselves, so the length has to come from *cipherLength and not from
    // strlen.
    auto* buffer = new std::uint8_t[cipher.size() + 1]();
    std::memcpy(buffer, cipher.data(), cipher.size());
    if (cipherLength) *cipherLength = static_cast<int>(cipher.size());
    return buffer;
}

std::string RsaEncryptLong(const std::string& text, const char* keyPath, bool* ok) {
    // Set to false first, so that each early return below reports failure unless it says
    // otherwise.
    if (ok) *ok = false;
    const std::size_t n = std::strlen(text.c_str());
    if (n == 0) {
        if (ok) *ok = true;
        return std::string();
    }
    KeyPtr key = LoadKey(keyPath, false);
    if (!key) return std::string();
    const int size = EVP_PKEY_get_size(key.get());
    if (size <= 11) return std::string();
    const std::size_t maxChunk = static_cast<std::size_t>(size - 11);
    // k is the number of chunks and c their length, both rounded up. With n = 500 and maxChunk =
    // 245, k = 3 and c = 167, giving chunks of 167, 167 and 166 bytes. As c is at most maxChunk
    // and (k - 1) * maxChunk is less than n, the last chunk has at least one byte.
    const std::size_t k = (n + maxChunk - 1) / maxChunk;
    const std::size_t c = (n + k - 1) / k;
    std::string result;
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t start = i * c;
        const std::size_t len = i + 1 == k ? n - start : c;
        std::string block;
        if (!EncryptOne(key.get(), text.data() + start, len, block)) {
            WriteLog(LOG_LEVEL_WARNING, u"RSA: chunk %d of %d could not be encrypted; nothing is sent.", static_cast<int>(i + 1),
                     static_cast<int>(k));
            return std::string();
        }
        result += block;
    }
    if (ok) *ok = true;
    return result;
}

std::string RsaEncryptWithKeyFile(const std::string& keyPath, const std::string& text) {
    // Empty text counts as a failure here, whereas RsaEncryptLong accepts it.
    if (keyPath.empty() || text.empty()) return std::string();
    KeyPtr key = LoadKey(keyPath.c_str(), true);
    std::string cipher;
    if (!key || !EncryptOne(key.get(), text.data(), text.size(), cipher)) return std::string();
    return cipher;
}
