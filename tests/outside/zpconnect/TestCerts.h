// A throw-away certificate authority and a server certificate for 127.0.0.1, written as PEM files,
// so TLS is tested against a peer that must be verified.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace testcerts {

// Holds paths only. The keys and certificates themselves are freed before Make returns, so whoever
// uses them loads them from the files.
struct Pki {
    std::string caFile, certFile, keyFile;
};

// The caller owns the key and releases it with EVP_PKEY_free.
inline EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

// Adds one extension given in OpenSSL's text form. A value that cannot be parsed yields no
// extension and the certificate goes on without it.
inline void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    // No configuration database is attached, so values must be complete in themselves and cannot
    // refer to a section.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(ext);
    }
}

// Without an issuer the certificate is self-signed: its own name, extension context and key stand
// in for the issuer's. The caller frees the result.
inline X509* NewCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial) {
    X509* c = X509_new();
    // The field counts from zero, so 2 means version 3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Valid from an hour ago until a day ahead, which tolerates a slightly different clock.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 86400);
    X509_set_pubkey(c, key);
    // Points into the certificate and must not be freed.
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509* iss = issuer ? issuer : c;
    if (ca) {
        AddExt(c, iss, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(c, iss, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExt(c, iss, NID_basic_constraints, "CA:FALSE");
        // The client connects to an address, and an address is matched against this entry rather
        // than the common name.
        AddExt(c, iss, NID_subject_alt_name, "IP:127.0.0.1");
        AddExt(c, iss, NID_ext_key_usage, "serverAuth");
    }
    // Comes last because the signature covers everything set above.
    X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256());
    return c;
}

inline bool WriteCert(const std::string& path, X509* c) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool ok = PEM_write_X509(f, c) == 1;
    std::fclose(f);
    return ok;
}

inline bool WriteKey(const std::string& path, EVP_PKEY* k) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    // Without a cipher the key is written unencrypted, so loading it asks for no passphrase.
    const bool ok = PEM_write_PrivateKey(f, k, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    return ok;
}

// caFile: the authority that signed the server certificate; a second, unrelated authority goes to
// otherCaFile.
inline bool Make(const std::string& dir, Pki& out, std::string& otherCaFile) {
    EVP_PKEY* caKey = NewKey();
    EVP_PKEY* srvKey = NewKey();
    EVP_PKEY* otherKey = NewKey();
    X509* ca = NewCert(caKey, "KVZ3 test CA", nullptr, nullptr, true, 1);
    X509* srv = NewCert(srvKey, "127.0.0.1", ca, caKey, false, 2);
    X509* other = NewCert(otherKey, "KVZ3 other CA", nullptr, nullptr, true, 3);
    out.caFile = dir + "/ca.pem";
    out.certFile = dir + "/server.pem";
    out.keyFile = dir + "/server.key";
    otherCaFile = dir + "/other-ca.pem";
    // The first failed write skips the rest, but all objects are still freed below.
    const bool ok = WriteCert(out.caFile, ca) && WriteCert(out.certFile, srv) && WriteKey(out.keyFile, srvKey) &&
                    WriteCert(otherCaFile, other);
    X509_free(ca);
    X509_free(srv);
    X509_free(other);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(srvKey);
    EVP_PKEY_free(otherKey);
    return ok;
}

}  // namespace testcerts
