/*
 * Pins the program's ciphers to fixed answers and to round trips: DES for saved passwords, AES in
 * both directions, and RSA with a public key. Where the exact output matters, it is compared with
 * literal hex; RSA output is instead decrypted with the private half of a key pair made for the
 * run. Several functions read their keys from the one CSecuritySettings instance, so a test that
 * changes it must put the defaults back, or later tests would run with the wrong key.
 */
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "core/AES.h"
#include "core/AesCipherKey.h"
#include "core/DesCipher.h"
#include "core/EcbCipher.h"
#include "core/ParamCipher.h"
#include "core/PasswordCipher.h"
#include "core/RsaCipher.h"
#include "core/SecuritySettings.h"
#include "platform/AppDir.h"

namespace {

std::string FromHex(const std::string& hex) {
    // Two digits make one byte, so the string gets its final size before HexToBytes writes
    // straight into its storage.
    std::string out(hex.size() / 2, '\0');
    HexToBytes(hex.data(), static_cast<int>(hex.size()), reinterpret_cast<std::uint8_t*>(out.data()));
    return out;
}

TEST(Des, PublishedVectorAndSavedPasswordFormat) {
    std::string cipher;
    // The text is exactly one 8-byte block and the expected cipher is 8 bytes too, so no padding
    // block is added to whole blocks.
    ASSERT_TRUE(DesCipher(FromHex("0123456789ABCDEF")).Encrypt("Now is t", cipher)) << "DES must be available";
    EXPECT_EQ(cipher, FromHex("3FA40E8A984D4815"));

    // The value User.ini holds for the password "abc" under the shipped password key.
    EXPECT_EQ(EncryptPassword(u"abc"), CString(u"7FC2383954593660"));
    EXPECT_EQ(DecryptPassword(u"7FC2383954593660"), CString(u"abc"));
    EXPECT_EQ(DecryptPassword(u"7f3f8da18290c97e"), CString(u"abc")) << "lower-case digits read too";
}

TEST(Des, PasswordLengthsRoundTrip) {
    const struct {
        const char16_t* password;
        // Digits expected: the byte count rounded up to whole 8-byte blocks, times two. Nine bytes
        // take two blocks, so 32 digits; the last password has 18 bytes in UTF-8, so three blocks
        // and 48 digits. An empty password stays empty.
        int hexLength;
    } cases[] = {{u"", 0}, {u"12345678", 16}, {u"123456789", 32}, {u"密码Mật khẩu", 48}};
    for (const auto& c : cases) {
        const CString hex = EncryptPassword(c.password);
        EXPECT_EQ(hex.GetLength(), c.hexLength);
        // Upper-casing must change nothing, which shows the saved form uses capital digits only.
        EXPECT_EQ(CString(hex).MakeUpper(), hex);
        EXPECT_EQ(DecryptPassword(hex), CString(c.password));
    }
}

TEST(Des, DamagedSavedPasswordsGiveEmpty) {
    // In order: nothing at all, an odd number of digits, 7 bytes instead of a whole block, and a
    // character that is not a hex digit.
    for (const char16_t* bad : {u"", u"7FF3FC6D3CB4C3F", u"7FF3FC6D3CB4C3", u"ZZF3FC6D3CB4C3FE"})
        EXPECT_EQ(DecryptPassword(bad), CString()) << CStringA(CString(bad)).GetString();
    EXPECT_EQ(HexToString(u"abc"), "");
    EXPECT_EQ(HexToString(u"4142"), "AB");
}

TEST(Aes, Fips197BlockDecrypts) {
    const std::string key = FromHex("000102030405060708090a0b0c0d0e0f");
    std::string block = FromHex("69c4e0d86a7b0430d8cdb78070b4c55a");
    AES aes(reinterpret_cast<const std::uint8_t*>(key.data()));
    // Decrypts in place: the 16 bytes of block are overwritten with the plain text.
    aes.InvCipher(reinterpret_cast<std::uint8_t*>(block.data()), 16);
    EXPECT_EQ(block, FromHex("00112233445566778899aabbccddeeff"));
}

TEST(Aes, EncryptToHexKnownAnswersAndPadding) {
    const AesCipherKey app = AesCipherKey::ForKeyType(1);
    EXPECT_EQ(app.key, "RPLQMHVX90651327");
    EXPECT_EQ(AesCipherKey::ForKeyType(2).key, "qlt#monupeT.4kc8");
    EXPECT_EQ(AesCipherKey::Digit().key, "5870346219475560");

    // Padding is always added, so even empty text gives one full block, 32 digits.
    EXPECT_EQ(app.EncryptToHex(""), "7FA203506ACDAD69453E14EF92F0A8EA");
    EXPECT_EQ(app.EncryptToHex("hello world"), "CC313EC9B58A21350D01DB9F317A12D9");
    const std::string sixteen = app.EncryptToHex("0123456789abcdef");
    ASSERT_EQ(sixteen.size(), 64u);
    // The second block of the 16-byte text holds padding only. It equals the encryption of empty
    // text because each block is encrypted by itself, without regard to the one before.
    EXPECT_EQ(sixteen.substr(32), app.EncryptToHex("").substr(0, 32)) << "a whole block of padding";
    // 600 bytes are padded to 608, the next multiple of 16, which is 1216 digits.
    EXPECT_EQ(app.EncryptToHex(std::string(600, 'x')).size(), 1216u) << "no fixed buffer limit";
    // A key that is not 16 bytes long gives an empty result here, not a cipher made with a
    // stretched key.
    EXPECT_EQ(AesCipherKey("short").EncryptToHex("x"), "");
}

TEST(Aes, RegistrationParameterDecrypts) {
    const std::string key = "RPLQMHVX90651327";
    const std::string query = "login_name=bob&pwd=x&lang=zh_CN";
    const auto hexOf = [&](std::string plain) {
        std::string cipher;
        EXPECT_TRUE(EcbCrypt(EcbAlgorithm::Aes128, true, key, plain, cipher));
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        // The high half of the byte comes first: 0xA7 is written as "a7".
        for (unsigned char c : cipher) hex += {kHex[c >> 4], kHex[c & 15]};
        return hex;
    };
    ParamCipher cipher;
    // The query has 31 bytes, so the one byte added here and in the next check makes 32, two whole
    // AES blocks.
    EXPECT_EQ(cipher.DecryptHex(hexOf(query + "\n")), query) << "line feeds removed";
    EXPECT_EQ(cipher.DecryptHex(hexOf(query + std::string(1, '\0'))), query + std::string(1, '\0')) << "NUL kept";

    // Command-line input that is not whole blocks of hex is refused, not over-read.
    const std::string good = hexOf(query + "\n");
    // In order: empty, 40 digits or 20 bytes (a block and a quarter), an odd count, and the right
    // length with two characters that are not hex.
    for (const std::string& bad : {std::string(), good.substr(0, 40), good.substr(0, 63), "zz" + good.substr(2)})
        EXPECT_EQ(cipher.DecryptHex(bad), "");
}

// A key pair made for the test; the private half decrypts what the program sent.
class RsaKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One pair serves the whole suite, as key and pem are static. 1024 bits make every cipher
        // block 128 bytes, the size the tests below count in.
        key = EVP_RSA_gen(1024);
        ASSERT_NE(key, nullptr);
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        // The data pointer belongs to the BIO, so the text is copied before bio is freed at the
        // end of this function.
        pem.assign(data, static_cast<std::size_t>(n));
    }
    static void TearDownTestSuite() { EVP_PKEY_free(key); }
    void TearDown() override { CSecuritySettings::Instance().ResetToDefaults(); }

    static std::string Decrypt(const std::string& cipher) {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key, nullptr), EVP_PKEY_CTX_free);
        EVP_PKEY_decrypt_init(ctx.get());
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING);
        std::string out(256, '\0');
        // Goes in as the room available and comes back as the length of the plain text, to which
        // out is then cut.
        std::size_t len = out.size();
        if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                             reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size()) != 1)
            return "<bad block>";
        out.resize(len);
        return out;
    }
    static std::vector<std::string> Blocks(const std::string& cipher) {
        std::vector<std::string> out;
        // If the cipher were not a multiple of 128 bytes, the last piece would be short and come
        // back as the bad-block marker.
        for (std::size_t i = 0; i < cipher.size(); i += 128) out.push_back(Decrypt(cipher.substr(i, 128)));
        return out;
    }

    static inline EVP_PKEY* key = nullptr;
    static inline std::string pem;
    TempDir dir;
};

TEST_F(RsaKeys, ChunksAreAsEqualAsPossible) {
    const std::string keyFile = dir.Write("pub.pem", pem);
    // PKCS#1 v1.5 padding takes 11 of the 128 bytes and leaves 117 for text. The number of chunks
    // is the length over 117, rounded up, and the chunk size is the length over that number,
    // rounded up: 235 needs 3 chunks of 79, and the last one gets the remaining 77.
    const struct {
        std::size_t length;
        std::vector<std::size_t> chunks;
    } cases[] = {{117, {117}}, {118, {59, 59}}, {235, {79, 79, 77}}, {1, {1}}};
    for (const auto& c : cases) {
        std::string text;
        // The alphabet repeats every 26 bytes, and neither 59 nor 79 is a multiple of that, so
        // chunks joined in the wrong order would not match.
        for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
        bool ok = false;
        const std::string cipher = RsaEncryptLong(text, keyFile.c_str(), &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(cipher.size(), 128 * c.chunks.size());
        const auto blocks = Blocks(cipher);
        std::string joined;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].size(), c.chunks[i]) << "length " << c.length << " chunk " << i;
            joined += blocks[i];
        }
        EXPECT_EQ(joined, text);
    }
    bool ok = false;
    // Empty text is a success with an empty result, so callers must look at ok to tell it from a
    // failure.
    EXPECT_EQ(RsaEncryptLong("", keyFile.c_str(), &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(RsaEncryptLong(std::string("ab\0cd", 5), keyFile.c_str(), &ok).size(), 128u) << "ends at the NUL";
}

TEST_F(RsaKeys, ConfiguredKeyIsUsedWithoutAPath) {
    const std::string secret = "login_name=bob&pwd=s3cret";
    CSecuritySettings::Instance().SetRsaPublicKeyPem(pem);
    bool ok = false;
    EXPECT_EQ(Decrypt(RsaEncryptLong(secret, nullptr, &ok)), secret);
    EXPECT_TRUE(ok);

    int len = 0;
    // The caller owns the returned array, hence the unique_ptr. An empty path selects the
    // configured key just as nullptr does above.
    std::unique_ptr<std::uint8_t[]> block(RsaEncryptBlock(secret.data(), static_cast<int>(secret.size()), "", &len));
    ASSERT_TRUE(block);
    EXPECT_EQ(Decrypt(std::string(reinterpret_cast<char*>(block.get()), static_cast<std::size_t>(len))), secret);
}

TEST_F(RsaKeys, MissingOrBadKeysAreErrorsNotFallbacks) {
    CSecuritySettings::Instance().SetRsaPublicKeyPem(pem);  // must not stand in for a named file
    const std::string garbage = dir.Write("bad.pem", "-----BEGIN PUBLIC KEY-----\nnot base64\n-----END PUBLIC KEY-----\n");
    for (const std::string& path : {dir / "missing.pem", garbage}) {
        // Starts as true, so the call itself has to clear it.
        bool ok = true;
        EXPECT_EQ(RsaEncryptLong("text", path.c_str(), &ok), "");
        EXPECT_FALSE(ok);
        EXPECT_EQ(RsaEncryptBlock("text", 4, path.c_str()), nullptr);
        EXPECT_EQ(RsaEncryptWithKeyFile(path, "text"), "");
    }
    CSecuritySettings::Instance().SetRsaPublicKeyPem("");
    bool ok = true;
    EXPECT_EQ(RsaEncryptLong("text", nullptr, &ok), "") << "no key configured";
    EXPECT_FALSE(ok);
}

TEST_F(RsaKeys, SingleBlockWithKeyFile) {
    const std::string keyFile = dir.Write("pub.pem", pem);
    EXPECT_EQ(Decrypt(RsaEncryptWithKeyFile(keyFile, std::string(117, 'q'))), std::string(117, 'q'));
    // This function makes a single block and does not split: one byte over 117 gives an empty
    // result.
    EXPECT_EQ(RsaEncryptWithKeyFile(keyFile, std::string(118, 'q')), "");
    EXPECT_EQ(RsaEncryptWithKeyFile("", "x"), "");
}

TEST(SecuritySettings, FileOverridesDefaultsAndRefusesBadValues) {
    TempDir dir;
    dir.Write("keys/pub.pem", "-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----\n");
    const std::string ini = dir.Write("config/security.ini",
                                      "[keys]\napp_key=TOO-SHORT\npassword_key=ABCDEFGH\nrsa_public_key_file=keys/pub.pem\n"
                                      "[tls]\nca_file=certs/ca.pem\n");
    // Must come before Load: relative paths in the file are resolved against this folder, not
    // against config/ where the file lies.
    platform::SetAppDirOverride(CString(dir.path().string()));
    CString error;
    auto& settings = CSecuritySettings::Instance();
    // Load reports failure for the one refused value, yet the good values from the same file are
    // in force afterwards.
    EXPECT_FALSE(settings.Load(CString(ini), &error));
    EXPECT_NE(error.Find(u"app_key"), -1);
    const auto keys = settings.Get();
    EXPECT_EQ(keys.appKey, "RPLQMHVX90651327") << "a refused value keeps its default";
    EXPECT_EQ(keys.passwordKey, "ABCDEFGH");
    EXPECT_NE(keys.rsaPublicKeyPem.find("BEGIN PUBLIC KEY"), std::string::npos);
    EXPECT_EQ(CStringA(keys.caFile), dir / "certs/ca.pem");
    EXPECT_NE(EncryptPassword(u"abc"), CString(u"7FC2383954593660"));
    EXPECT_EQ(DecryptPassword(EncryptPassword(u"abc")), CString(u"abc"));
    // This test has no fixture to clean up after it, so it restores the shared settings and the
    // folder itself.
    settings.ResetToDefaults();
    platform::SetAppDirOverride(CString());
    EXPECT_EQ(EncryptPassword(u"abc"), CString(u"7FC2383954593660"));
}

}  // namespace
