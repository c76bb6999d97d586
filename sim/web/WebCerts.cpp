/*
 * Makes the demo keys and certificates in memory, hands them out as PEM text, and decrypts what
 * was encrypted with one of those keys. Generate builds an authority that signs itself and then a
 * server certificate signed by it, both through MakeCert and AddExt, and ToPem turns each object
 * into text. RsaDecryptBlocks stands apart from that: it reads a private key back from its PEM
 * text and works through the cipher block by block.
 */
#include "sim/web/WebCerts.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <functional>
#include <memory>

namespace sim {

namespace {

// Runs write against a memory BIO and returns what it wrote. An empty string stands for failure,
// which Generate tests for at its end.
std::string ToPem(const std::function<int(BIO*)>& write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || write(bio.get()) != 1) return std::string();
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied into the string before bio is
    // freed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

// The context names the subject and the issuer because values such as "hash" and "keyid" are
// worked out from those certificates. The public key must therefore be set before this is called.
bool AddExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    // X509_add_ext stores a copy, so ext is freed here whether or not it succeeded; -1 appends it.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A null issuer makes a self-signed certificate. The caller owns the result and gets null when an
// extension or the signature fails.
X509* MakeCert(EVP_PKEY* key, EVP_PKEY* signer, X509* issuer, const char* cn, bool ca) {
    X509* x = X509_new();
    static std::atomic<long> serial{1000};
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    // Starting an hour back lets a client whose clock is slightly behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 30L * 86400);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("kvz3-sim"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509* self = issuer ? issuer : x;
    bool ok = true;
    if (ca) {
        ok = AddExt(x, self, NID_basic_constraints, "critical,CA:TRUE") && AddExt(x, self, NID_key_usage, "critical,keyCertSign,cRLSign") &&
             AddExt(x, self, NID_subject_key_identifier, "hash");
    } else {
        // Clients match the host they dialled against the alternative names, so the loopback
        // address and localhost must both be listed.
        ok = AddExt(x, self, NID_basic_constraints, "critical,CA:FALSE") &&
             AddExt(x, self, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
             AddExt(x, self, NID_ext_key_usage, "serverAuth") &&
             AddExt(x, self, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost,DNS:www.localhost") &&
             AddExt(x, self, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (!ok || X509_sign(x, signer, EVP_sha256()) <= 0) {
        X509_free(x);
        return nullptr;
    }
    return x;
}

}  // namespace

bool WebCerts::Generate() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> caKey(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> serverKey(EVP_RSA_gen(2048), EVP_PKEY_free);
    // The broker's parameter key: 1024 bits, so a 117-byte chunk gives a 128-byte block.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> paramKey(EVP_RSA_gen(1024), EVP_PKEY_free);
    if (!caKey || !serverKey || !paramKey) return false;
    std::unique_ptr<X509, decltype(&X509_free)> ca(MakeCert(caKey.get(), caKey.get(), nullptr, "kvz3-sim test CA", true), X509_free);
    if (!ca) return false;
    std::unique_ptr<X509, decltype(&X509_free)> server(MakeCert(serverKey.get(), caKey.get(), ca.get(), "localhost", false),
                                                       X509_free);
    if (!server) return false;
    caCertPem = ToPem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); });
    serverCertPem = ToPem([&](BIO* b) { return PEM_write_bio_X509(b, server.get()); });
    serverKeyPem = ToPem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    paramPublicPem = ToPem([&](BIO* b) { return PEM_write_bio_PUBKEY(b, paramKey.get()); });
    paramPrivatePem = ToPem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, paramKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return !caCertPem.empty() && !serverCertPem.empty() && !serverKeyPem.empty() && !paramPublicPem.empty() &&
           !paramPrivatePem.empty();
}

bool RsaDecryptBlocks(const std::string& privatePem, const std::string& cipher, std::string& plain) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())), BIO_free);
    if (!bio) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr),
                                                            EVP_PKEY_free);
    if (!key) return false;
    // The size is in bytes: a 1024-bit key gives 128, so 256 bytes of cipher are two blocks and
    // 300 bytes are refused.
    const std::size_t block = static_cast<std::size_t>(EVP_PKEY_get_size(key.get()));
    if (block == 0 || cipher.empty() || cipher.size() % block != 0) return false;
    std::string out;
    for (std::size_t off = 0; off < cipher.size(); off += block) {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr), EVP_PKEY_CTX_free);
        if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
            return false;
        std::string part(block, '\0');
        // n goes in as the buffer's size and comes back as the length of the plaintext, which the
        // padding makes shorter than the block.
        std::size_t n = part.size();
        if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(part.data()), &n,
                             reinterpret_cast<const unsigned char*>(cipher.data() + off), block) <= 0)
            return false;
        out.append(part.data(), n);
    }
    // plain is assigned only after the last block succeeded, so a failure leaves the caller's
    // string as it was.
    plain = std::move(out);
    return true;
}

}  // namespace sim
