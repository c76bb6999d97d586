/*
 * Converts passwords between clear text and the hex form in which they are stored. Encrypting goes
 * from CString to bytes, through DES, to two hex digits for each cipher byte; decrypting walks the
 * same path backwards through HexToString. Failures come back as empty text, so callers have to
 * tell them from an empty password themselves.
 */
#include "core/PasswordCipher.h"

#include "core/DesCipher.h"
#include "core/SecuritySettings.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"

namespace {

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Built anew for each call, so a password key loaded later applies from the next call on.
DesCipher PasswordDes() { return DesCipher(CSecuritySettings::Instance().Get().passwordKey); }

}  // namespace

std::string HexToString(const CString& hex) {
    if (hex.GetLength() % 2) return std::string();
    std::string out;
    out.reserve(static_cast<std::size_t>(hex.GetLength() / 2));
    for (int i = 0; i + 1 < hex.GetLength(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        // One bad digit discards the whole text instead of yielding partly right bytes.
        // DecryptPassword has already dealt with empty input, so there an empty result means
        // damage.
        if (hi < 0 || lo < 0) return std::string();
        out.push_back(static_cast<char>((hi << 4) | lo));
    }
    return out;
}

CString EncryptPassword(const CString& password) {
    const std::string plain = CStringToString(password);
    if (plain.empty()) return CString();
    std::string cipher;
    if (!PasswordDes().Encrypt(plain, cipher)) {
        WriteLog(LOG_LEVEL_WARNING, u"Password encryption failed: DES is unavailable or the password key is not 8 characters.");
        return CString();
    }
    static const char16_t kHex[] = u"0123456789ABCDEF";
    CString hex;
    // The unsigned type keeps c >> 4 within 0 to 15, a valid index into kHex: byte 0xA7 becomes
    // "A7".
    for (unsigned char c : cipher) {
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    return hex;
}

CString DecryptPassword(const CString& hexText) {
    if (hexText.IsEmpty()) return CString();
    const std::string bytes = HexToString(hexText);
    // DES works on 8-byte blocks, so an intact entry has a multiple of 16 hex digits.
    if (bytes.empty() || bytes.size() % 8) {
        WriteLog(LOG_LEVEL_WARNING, u"Saved password refused: damaged hex text (%d characters).", hexText.GetLength());
        return CString();
    }
    std::string plain;
    if (!PasswordDes().Decrypt(bytes, plain)) {
        WriteLog(LOG_LEVEL_WARNING, u"Password decryption failed: DES is unavailable or the password key is not 8 characters.");
        return CString();
    }
    return StringToCString(plain);  // ends at the first NUL, which drops the zero padding
}
