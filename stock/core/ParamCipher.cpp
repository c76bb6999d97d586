/*
 * Turns the hex text of a registration argument back into its plain query. DecryptHex checks the
 * whole text before it touches the cipher, converts it with HexToBytes, decrypts the bytes in
 * place and strips the line feeds at the end. The AES object is either built from the configured
 * key or lent by the caller, and m_aes points at it in both cases.
 */
#include "core/ParamCipher.h"

#include <vector>

#include "core/SecuritySettings.h"
#include "core/TraceLog.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void HexToBytes(const char* hex, int hexLength, std::uint8_t* out) {
    if (!hex || !out) return;
    for (int i = 0; i + 1 < hexLength; i += 2) {
        const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        out[i / 2] = static_cast<std::uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
}

ParamCipher::ParamCipher() {
    const std::string key = CSecuritySettings::Instance().Get().appKey;
    // AES gets a bare pointer without a length, so appKey must hold the 16 bytes that
    // CSecuritySettings::Load insists on.
    m_owned = std::make_unique<AES>(reinterpret_cast<const std::uint8_t*>(key.data()));
    m_aes = m_owned.get();
}

std::string ParamCipher::DecryptHex(std::string hex) {
    bool valid = !hex.empty() && hex.size() % 32 == 0 && m_aes;
    for (std::size_t i = 0; valid && i < hex.size(); ++i) valid = HexValue(hex[i]) >= 0;
    if (!valid) {
        WriteLog(LOG_LEVEL_WARNING, u"Registration parameter refused: not hex text in whole cipher blocks (%d digits).",
                 static_cast<int>(hex.size()));
        return std::string();
    }
    // Two digits make a byte: 64 digits give m = 32, two cipher blocks.
    const int m = static_cast<int>(hex.size() / 2);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m) + 1, 0);
    HexToBytes(hex.data(), static_cast<int>(hex.size()), bytes.data());
    m_aes->InvCipher(bytes.data(), m);
    // A text of nothing but line feeds shrinks to an empty result, like a refusal but without the
    // log line.
    std::size_t n = static_cast<std::size_t>(m);
    while (n > 0 && bytes[n - 1] == 0x0A) --n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}
