// Feeds arbitrary bytes to the decoders of values that come from outside: the registration
// parameter of the command line, saved passwords of User.ini, and UTF-8 text from replies.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/ParamCipher.h"
#include "core/PasswordCipher.h"
#include "core/TextConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    ParamCipher param;
    param.DecryptHex(bytes);

    const CString text = Utf8StringToCString(bytes);
    DecryptPassword(text);
    HexToString(text);

    // Whatever the bytes, text that survived decoding goes through encoding and back unchanged.
    const CString wide = Utf8ToCString(bytes.c_str());
    if (Utf8StringToCString(CStringToUtf8(wide)) != wide) std::abort();
    std::string ansi;
    Utf8ToAnsi(bytes.data(), static_cast<int>(bytes.size()), &ansi);

    char* encoded = nullptr;
    const int n = UrlEncode(wide, &encoded);
    if (!encoded || static_cast<int>(std::string(encoded).size()) != n) std::abort();
    delete[] encoded;
    Base64Encode(bytes);
    Crc32(bytes.data(), static_cast<int>(bytes.size()));
    TruncateTo2572(bytes);
    return 0;
}
