// A drawing-line file is read from the user's folder, where anything may have been written: any
// bytes give good records or refusals, and the good records write back to a file that reads the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "chart/DrawLineMgr.h"
#include "core/XmlDoc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const CString text = CXmlDoc::DecodeUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<DrawLineRecord> lines;
    std::vector<CString> refused;
    CDrawLineMgr::ParseLineFile(text, DCK_KLINE, 0x1A1A1A, lines, &refused);
    for (const DrawLineRecord& r : lines)
        if (!IsStoredKind(r.type)) std::abort();
    std::vector<DrawLineRecord> again;
    CDrawLineMgr::ParseLineFile(CDrawLineMgr::FormatLineFile(lines), DCK_KLINE, 0x1A1A1A, again, nullptr);
    if (again.size() != lines.size()) std::abort();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (again[i].type != lines[i].type || again[i].text != lines[i].text || again[i].fileColour != lines[i].fileColour ||
            again[i].begin.time != lines[i].begin.time || again[i].end.time != lines[i].end.time)
            std::abort();
    return 0;
}
