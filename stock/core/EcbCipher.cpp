/*
 * Encrypts or decrypts whole blocks with AES-128 or DES through OpenSSL. The first call builds one
 * shared library context with both ciphers fetched, and later calls from any thread reuse it. Each
 * call then checks key and data sizes, and works in a cipher context and result buffer of its own.
 */
#include "core/EcbCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <memory>
#include <mutex>

namespace {

struct CipherLibrary {
    OSSL_LIB_CTX* ctx = nullptr;
    EVP_CIPHER* aes = nullptr;
    EVP_CIPHER* des = nullptr;
};

// Never released: workers may still encrypt while the process exits.
const CipherLibrary& Library() {
    static const CipherLibrary* lib = [] {
        auto* l = new CipherLibrary;
        l->ctx = OSSL_LIB_CTX_new();
        if (l->ctx) {
            // Loading a provider explicitly turns off the automatic loading of the default one, so
            // AES needs this line once "legacy" is loaded for DES.
            OSSL_PROVIDER_load(l->ctx, "default");
            OSSL_PROVIDER_load(l->ctx, "legacy");
            l->aes = EVP_CIPHER_fetch(l->ctx, "AES-128-ECB", nullptr);
            l->des = EVP_CIPHER_fetch(l->ctx, "DES-ECB", nullptr);
        }
        return l;
    }();
    return *lib;
}

}  // namespace

bool EcbCrypt(EcbAlgorithm algorithm, bool encrypt, const std::string& key, const std::string& data, std::string& out) {
    const auto& lib = Library();
    const EVP_CIPHER* cipher = algorithm == EcbAlgorithm::Aes128 ? lib.aes : lib.des;
    const std::size_t keyLen = algorithm == EcbAlgorithm::Aes128 ? 16 : 8;
    const std::size_t block = algorithm == EcbAlgorithm::Aes128 ? 16 : 8;
    if (!cipher || key.size() != keyLen || data.size() % block != 0) return false;
    if (data.empty()) {
        out.clear();
        return true;
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) return false;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_CipherInit_ex2(ctx.get(), cipher, k, nullptr, encrypt ? 1 : 0, nullptr) != 1) return false;
    // With padding on, encrypting would add a block to whole-block data and decrypting would check
    // and strip the last one.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    std::string result(data.size() + block, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(result.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) return false;
    result.resize(static_cast<std::size_t>(n1 + n2));
    // The output is replaced only on success; after a failure it still holds what the caller had
    // in it.
    out = std::move(result);
    return true;
}
