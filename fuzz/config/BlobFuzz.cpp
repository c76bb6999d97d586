// Settings-database blobs as the configuration applies them after a read. The first byte picks
// the kind; the rest is the blob.
#include <cstddef>
#include <cstdint>

#include "core/Config.h"
#include "core/StockPublic.h"

namespace {
constexpr int kKinds[] = {2, 3, 4, 5, 101, 105, 106, 108, 109, 110, 111, 112, 113};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static CConfig* config = [] {
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        return CConfig::GetInstance();
    }();
    const int kind = kKinds[data[0] % (sizeof(kKinds) / sizeof(kKinds[0]))];
    config->ApplyUserBlob(kind, data + 1, static_cast<int>(size - 1));
    // Every record read must be usable: names and keys end inside their fields.
    for (const HotKeyRecord* r : config->GetHotKeyList()) {
        if (FixedTextLength(r->name) >= 20 || FixedTextLength(r->key) >= 40) __builtin_trap();
    }
    config->FindHotKeyId(u"CTRL+1");
    config->FindEnterHotKeys(u"1");
    config->RefreshTexts();
    for (const auto& f : config->m_aFonts)
        if (f.lfFaceName[LF_FACESIZE - 1] != 0) __builtin_trap();
    config->m_listUserSchemes.clear();
    return 0;
}
