// Feeds arbitrary text to the command-line parser, as a registration link (plain or hex) and as
// it stands.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/WebProtocolCommandLineInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CString arg(text);
    for (const CString& param : {arg, CString(u"zpkvz3://rgs?") + arg, CString(u"zpkvz3://rgs/") + arg}) {
        CWebProtocolCommandLineInfo info;
        info.ParseParam(param.GetString(), FALSE, TRUE);
        if (info.m_bRgsLogin && (info.m_strLoginName.IsEmpty() || info.m_strPwd.IsEmpty())) __builtin_trap();
    }
    return 0;
}
