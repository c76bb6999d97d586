// Blobs of the settings database: colour schemes, fonts, options, option texts, column lists and
// the settings version. Every blob is checked before it is used: a damaged one is refused with a
// log line and the values in force stay.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/StockPublic.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "outside/dorvane/Dorvane.h"

namespace {

// Larger than any blob the program writes; a size above it is a damaged record.
constexpr int kMaxBlobSize = 16 * 1024 * 1024;

// Asks for the size first, then has the buffer filled by a second call. On false the output is
// empty. A stored size of 0 counts as success with an empty output, so callers that need data must
// check for that themselves.
template <class Size, class Fill>
bool ReadTwoCalls(int kind, const CString& what, Size sizeCall, Fill fillCall, std::vector<unsigned char>& out) {
    out.clear();
    int size = 0;
    // A failed size query returns without a log line, unlike the two refusals below.
    if (!sizeCall(size)) return false;
    // The check has to come before the resize: a negative size turned into size_t would ask for an
    // enormous buffer.
    if (size < 0 || size > kMaxBlobSize) {
        WriteLog(2, u"[config] %s blob %d refused: size %d", what.GetString(), kind, size);
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    // Passed in as the room available and compared afterwards. If the second call reports another
    // length than the first, the buffer may be only partly filled, so the blob is refused.
    int got = size;
    if (size > 0 && (!fillCall(out.data(), got) || got != size)) {
        WriteLog(2, u"[config] %s blob %d refused: read failed", what.GetString(), kind);
        out.clear();
        return false;
    }
    return true;
}

// Column list of each blob kind, by the market code it belongs to.
struct ColumnKind {
    // The kind is the database key and the market selects the list in CStockPublic. Loading
    // searches by kind and saving searches by market, so both must stay unique in the table.
    int kind;
    std::uint32_t market;
};
constexpr ColumnKind kColumnKinds[] = {
    {108, 0x080302}, {109, 0x080301}, {110, 0x080304}, {111, 0x080305}, {112, 0x080303}, {113, 0xFF},
};

// The limit itself is still accepted: a width of 10000 passes, while 10001 makes ApplyColumnBlob
// refuse the whole list.
constexpr int kMaxColumnWidth = 10000;

}  // namespace

// Calling the database with a null buffer asks for the size only; the second lambda passes the
// real buffer. The same pair of calls is used for the default blobs and the layouts.
bool CConfig::ReadUserBlob(int kind, std::vector<unsigned char>& out) const {
    auto* db = CDorvane::GetInstance();
    const auto k = static_cast<E_DB_CONFIG_TYPE>(kind);
    return ReadTwoCalls(
        kind, u"user", [&](int& s) { return db->LoadUserConfigParamBlobInfo(k, nullptr, s) != 0; },
        [&](unsigned char* b, int& s) { return db->LoadUserConfigParamBlobInfo(k, b, s) != 0; }, out);
}

bool CConfig::ReadDefaultBlob(int kind, std::vector<unsigned char>& out) const {
    auto* db = CDorvane::GetInstance();
    const auto k = static_cast<E_DB_CONFIG_TYPE>(kind);
    return ReadTwoCalls(
        kind, u"default", [&](int& s) { return db->LoadDefaultConfigParamBlobInfo(k, nullptr, s) != 0; },
        [&](unsigned char* b, int& s) { return db->LoadDefaultConfigParamBlobInfo(k, b, s) != 0; }, out);
}

// The database reports success as a non-zero number. A failure is logged here, which is why
// callers such as SaveHotKeys and SaveColumnLists can drop the result.
bool CConfig::WriteUserBlob(int kind, const void* data, int size) const {
    const int ok = CDorvane::GetInstance()->SavUserConfigParamBlobInfo(static_cast<E_DB_CONFIG_TYPE>(kind),
                                                                       static_cast<const unsigned char*>(data), size);
    if (!ok) WriteLog(2, u"[config] saving blob %d failed", kind);
    return ok != 0;
}

// Layout blobs are addressed by kind and name together, so one kind can hold many records, as the
// colour schemes do.
static bool ReadLayout(bool user, int kind, const CString& name, std::vector<unsigned char>& out) {
    auto* db = CDorvane::GetInstance();
    const auto k = static_cast<E_DB_CONFIG_TYPE>(kind);
    if (user)
        return ReadTwoCalls(
            kind, u"user layout", [&](int& s) { return db->LoadUserLayoutBlobInfo(k, name, nullptr, s) != 0; },
            [&](unsigned char* b, int& s) { return db->LoadUserLayoutBlobInfo(k, name, b, s) != 0; }, out);
    return ReadTwoCalls(
        kind, u"default layout", [&](int& s) { return db->LoadDefaultLayoutBlobInfo(k, name, nullptr, s) != 0; },
        [&](unsigned char* b, int& s) { return db->LoadDefaultLayoutBlobInfo(k, name, b, s) != 0; }, out);
}

// The order matters: hot keys and periods must be loaded before RefreshTexts, which writes the
// names into the loaded records. The results are not checked, because a loader that fails leaves
// its defaults or the previous values in force.
void CConfig::LoadUserSettings() {
    m_bAccountLeft = false;
    ClearHotKeys();
    for (int kind = 108; kind <= 113; ++kind) LoadColumnList(kind);
    LoadHotKeys();
    LoadPeriods();
    RefreshTexts();
    LoadUserSchemes();
    LoadUserFonts();
    LoadOptions();
    LoadOptionTexts();
    // The account's watch-lists as it saved them; the default block is built on them afterwards.
    CData::GetInstance()->GetZiXuan().LoadSaved();
}

// ---------------------------------------------------------------- colour schemes

static bool SchemeFromBlob(const std::vector<unsigned char>& blob, const CString& name, ColourScheme& s) {
    // Only a blob that is too short is refused; bytes beyond 240 are ignored. The id and flag are
    // left to the caller, since default and user schemes take them from different places.
    if (blob.size() < static_cast<std::size_t>(kSchemeBlobSize)) {
        WriteLog(2, u"[config] colour scheme blob of %d bytes refused (needs 240)", static_cast<int>(blob.size()));
        return false;
    }
    s.name = name;
    // Colour i is stored at byte 4 * i, so colour 35 starts at byte 140.
    for (int i = 0; i < kSchemeColours; ++i) s.colours[i] = static_cast<COLORREF>(ReadLE32(blob.data() + 4 * i));
    return true;
}

// Rebuilds the list of default schemes and puts the first one in force.
int CConfig::LoadDefaultSchemes() {
    m_listDefaultSchemes.clear();
    std::list<_LayoutInfo> names;
    CDorvane::GetInstance()->LoadDefaultAllLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, names);
    CColorManager* cm = CColorManager::GetInstance();
    for (const auto& n : names) {
        std::vector<unsigned char> blob;
        // A blob that cannot be read ends the load with 0, keeping the schemes gathered so far and
        // leaving m_aColours alone. A blob that is merely too short is skipped by the check below.
        if (!ReadLayout(false, DB_CONFIG_COLOR_SCHEME, n.name, blob)) return 0;
        ColourScheme s;
        if (!SchemeFromBlob(blob, n.name, s)) continue;
        // The first four bytes serve as the scheme's id here, so they are not a colour. That slot
        // gets its real colour from the colour manager two lines down.
        s.id = ReadLE32(blob.data());
        s.flag = 0;
        // From here on some stored colours are replaced by fixed ones or by those of the colour
        // manager, so changing them in the database has no effect on default schemes.
        s.colours[0] = cm->GetColor(48);
        s.colours[24] = cm->GetColor(21);
        s.colours[28] = cm->GetColor(21);
        s.colours[30] = cm->GetColor(29);
        s.colours[5] = 0xD6D6D6;
        // COLORREF keeps red in the lowest byte, so 0x38BC6C is red 108, green 188, blue 56: a
        // green. GetChangeColor uses slot 35 for a rise.
        s.colours[8] = s.colours[35] = 0x38BC6C;
        // Red 255, green 67, blue 85. GetChangeColor uses slot 37 for a fall.
        s.colours[9] = s.colours[37] = 0x5543FF;
        m_listDefaultSchemes.push_back(s);
    }
    // The first scheme's colours become the ones in force until a user scheme replaces them. With
    // an empty list the present colours stay.
    if (!m_listDefaultSchemes.empty())
        std::copy(std::begin(m_listDefaultSchemes.front().colours), std::end(m_listDefaultSchemes.front().colours), m_aColours);
    return 1;
}

void CConfig::ApplyUserColourScheme(const ColourScheme& s) {
    std::copy(std::begin(s.colours), std::end(s.colours), m_aColours);
    m_nSchemeId = s.id;
}

// Unlike the default schemes, the id and flag come from the database's list entry, and the first
// four bytes stay an ordinary colour.
int CConfig::LoadUserSchemes() {
    m_listUserSchemes.clear();
    std::list<_LayoutInfo> names;
    CDorvane::GetInstance()->LoadUserAllLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, names);
    for (const auto& n : names) {
        std::vector<unsigned char> blob;
        if (!ReadLayout(true, DB_CONFIG_COLOR_SCHEME, n.name, blob)) return 0;
        ColourScheme s;
        if (!SchemeFromBlob(blob, n.name, s)) continue;
        s.id = n.nIndex;
        s.flag = n.nFlag;
        m_listUserSchemes.push_back(s);
        // Puts the scheme chosen by m_nSkin in force while loading. If two share that id the later
        // one wins; if none has it, the colours already in force stay.
        if (s.id == m_nSkin) ApplyUserColourScheme(s);
    }
    return 1;
}

// Stops at the first scheme that cannot be saved; those before it have already been written.
int CConfig::SaveUserSchemes() {
    auto* db = CDorvane::GetInstance();
    for (const auto& s : m_listUserSchemes) {
        unsigned char blob[kSchemeBlobSize];
        for (int i = 0; i < kSchemeColours; ++i) WriteLE32(blob + 4 * i, static_cast<std::int32_t>(s.colours[i]));
        if (!db->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, s.name, s.id, s.flag, blob, kSchemeBlobSize)) return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- fonts, options, texts

static int FontsFromBlob(const std::vector<unsigned char>& blob, LOGFONTW* fonts) {
    // Only whole fonts count and extra ones are ignored. With records of 92 bytes, a blob of 230
    // bytes gives two fonts and the other entries of the array keep their values.
    const std::size_t n = std::min<std::size_t>(blob.size() / sizeof(LOGFONTW), kFontCount);
    if (n == 0) {
        WriteLog(2, u"[config] font blob of %d bytes holds no font", static_cast<int>(blob.size()));
        return 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::memcpy(&fonts[i], blob.data() + i * sizeof(LOGFONTW), sizeof(LOGFONTW));
        fonts[i].lfFaceName[LF_FACESIZE - 1] = 0;  // a face name without its end is cut, not over-read
    }
    // Font 9 gets this height and weight whatever the blob holds, even if the blob is too short to
    // include it. A negative lfHeight gives the character height rather than the cell height, and
    // 400 is normal weight.
    fonts[9].lfHeight = -14;
    fonts[9].lfWeight = 400;
    return 1;
}

int CConfig::LoadDefaultFonts() {
    std::vector<unsigned char> blob;
    if (!ReadDefaultBlob(DB_CONFIG_FONTS, blob)) return 0;
    return FontsFromBlob(blob, m_aFonts);
}

// Writes into the same array as LoadDefaultFonts, so a font missing from the user's blob keeps the
// value it had before.
int CConfig::LoadUserFonts() {
    std::vector<unsigned char> blob;
    if (!ReadUserBlob(DB_CONFIG_FONTS, blob)) return 0;
    return FontsFromBlob(blob, m_aFonts);
}

int CConfig::SaveFonts() {
    // Font 9 is set again whenever saved fonts are read: stored fonts that read back as these are
    // kept as they are, so a session that changed no font writes none (the first start's fonts
    // would otherwise be rewritten at every later exit, or refused where the user may not write).
    std::vector<unsigned char> stored;
    // The shortcut needs a blob of exactly the full size. A shorter or longer one is rewritten,
    // even if the fonts it holds are the same.
    if (ReadUserBlob(DB_CONFIG_FONTS, stored) && stored.size() == static_cast<std::size_t>(kFontBlobSize)) {
        LOGFONTW read[kFontCount];
        std::memcpy(read, m_aFonts, sizeof read);
        // The stored fonts go through the same adjustments as on loading, so the comparison is
        // with what a load would give. It is made byte by byte and a difference anywhere in a
        // record leads to a save.
        if (FontsFromBlob(stored, read) && std::memcmp(read, m_aFonts, sizeof read) == 0) return 1;
    }
    return WriteUserBlob(DB_CONFIG_FONTS, m_aFonts, kFontBlobSize) ? 1 : 0;
}

int CConfig::LoadOptions() {
    std::vector<unsigned char> blob;
    if (!ReadUserBlob(DB_CONFIG_OPTIONS, blob)) return 0;
    return ApplyOptionBlob(blob);
}

// A short blob sets only the options it holds: 20 bytes set the first five and the others keep
// their values.
int CConfig::ApplyOptionBlob(const std::vector<unsigned char>& blob) {
    const std::size_t n = std::min<std::size_t>(blob.size() / 4, kOptionCount);
    for (std::size_t i = 0; i < n; ++i) m_aOptions[i] = ReadLE32(blob.data() + 4 * i);
    // These four are switched on after the copy, so a stored 0 for them has no effect.
    for (int i : {1, 6, 8, 12}) m_aOptions[i] = 1;
    return 1;
}

int CConfig::SaveOptions() {
    unsigned char blob[kOptionBlobSize];
    for (int i = 0; i < kOptionCount; ++i) WriteLE32(blob + 4 * i, m_aOptions[i]);
    return WriteUserBlob(DB_CONFIG_OPTIONS, blob, kOptionBlobSize) ? 1 : 0;
}

int CConfig::LoadOptionTexts() {
    std::vector<unsigned char> blob;
    if (!ReadUserBlob(DB_CONFIG_OPTION_TEXTS, blob)) return 0;
    return ApplyOptionTextBlob(blob);
}

// Each text has a fixed slot of 512 bytes, so text 3 starts at byte 1536. In contrast to the
// options, a text whose slot lies beyond the end of the blob is emptied instead of kept.
int CConfig::ApplyOptionTextBlob(const std::vector<unsigned char>& blob) {
    for (int i = 0; i < kOptionTextCount; ++i) {
        const std::size_t off = static_cast<std::size_t>(i) * kOptionTextSlot;
        if (off >= blob.size()) {
            m_aOptionTexts[i].Empty();
            continue;
        }
        // The last slot may be cut short: in a blob of 600 bytes, slot 1 starts at 512 and has 88
        // bytes left to search.
        const std::size_t avail = std::min<std::size_t>(blob.size() - off, kOptionTextSlot);
        const char* p = reinterpret_cast<const char*>(blob.data() + off);
        const std::size_t len = std::find(p, p + avail, '\0') - p;  // a slot without its zero ends at the slot
        m_aOptionTexts[i] = StringToCString(std::string(p, len));
    }
    return 1;
}

int CConfig::SaveOptionTexts() {
    // The buffer starts out as zeros and at most 511 bytes are copied into a slot, so each stored
    // text keeps a terminating zero.
    std::vector<unsigned char> blob(kOptionTextBlobSize, 0);
    for (int i = 0; i < kOptionTextCount; ++i) {
        std::string s = CStringToString(m_aOptionTexts[i]);
        if (s.size() > kOptionTextSlot - 1) {
            // The cut moves back while it points at a UTF-8 continuation byte. If byte 511 is the
            // last of a three-byte character that starts at 509, the text ends at 509 and the
            // character is dropped whole.
            std::size_t cut = kOptionTextSlot - 1;
            while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // whole characters only
            s.resize(cut);
        }
        std::memcpy(blob.data() + static_cast<std::size_t>(i) * kOptionTextSlot, s.data(), s.size());
    }
    return WriteUserBlob(DB_CONFIG_OPTION_TEXTS, blob.data(), kOptionTextBlobSize) ? 1 : 0;
}

// ---------------------------------------------------------------- column lists

void CConfig::LoadColumnList(int kind) {
    const auto it = std::find_if(std::begin(kColumnKinds), std::end(kColumnKinds), [kind](const ColumnKind& c) { return c.kind == kind; });
    if (it == std::end(kColumnKinds)) return;
    std::vector<unsigned char> blob;
    if (ReadUserBlob(kind, blob)) ApplyColumnBlob(kind, blob);
}

// The entries are collected in a local list and handed over only after the last one has passed. A
// single bad entry therefore leaves the market's present list untouched.
int CConfig::ApplyColumnBlob(int kind, const std::vector<unsigned char>& blob) {
    const auto it = std::find_if(std::begin(kColumnKinds), std::end(kColumnKinds), [kind](const ColumnKind& c) { return c.kind == kind; });
    if (it == std::end(kColumnKinds) || blob.size() < sizeof(ColumnRecord)) return 0;
    ColumnList list;
    // Only whole records are read: a blob of 20 bytes gives two columns and its last 4 bytes are
    // ignored.
    for (std::size_t off = 0; off + sizeof(ColumnRecord) <= blob.size(); off += sizeof(ColumnRecord)) {
        const ColumnEntry e{ReadLE32(blob.data() + off), ReadLE32(blob.data() + off + 4)};
        if (e.width < 0 || e.width > kMaxColumnWidth || e.id < 0) {
            WriteLog(2, u"[config] column list blob %d refused: column %d width %d", kind, e.id, e.width);
            return 0;
        }
        list.push_back(e);
    }
    // A market without a list is not treated as an error; the checked entries are dropped and 1 is
    // still returned.
    ColumnList* target = CStockPublic::GetInstance()->GetListOfMarket(it->market);
    if (target) *target = list;
    return 1;
}

void CConfig::SaveColumnLists() {
    // Copied so that the fallback below does not alter the member. With no market codes known, the
    // lists of all markets in the table are saved.
    std::vector<std::uint32_t> codes = m_vecMarketCodes;
    if (codes.empty())
        for (const auto& c : kColumnKinds) codes.push_back(c.market);
    for (std::uint32_t code : codes) {
        // Only the low 24 bits name the market, so 0x01080302 is looked up as 0x080302. Codes
        // without an entry in the table are skipped.
        const std::uint32_t market = code & 0xFFFFFF;
        const auto it = std::find_if(std::begin(kColumnKinds), std::end(kColumnKinds), [market](const ColumnKind& c) { return c.market == market; });
        if (it == std::end(kColumnKinds)) continue;
        const ColumnList* list = CStockPublic::GetInstance()->GetListOfMarket(market);
        if (!list) continue;
        std::vector<unsigned char> blob(list->size() * sizeof(ColumnRecord));
        std::size_t off = 0;
        for (const auto& e : *list) {
            WriteLE32(blob.data() + off, e.id);
            WriteLE32(blob.data() + off + 4, e.width);
            off += sizeof(ColumnRecord);
        }
        WriteUserBlob(it->kind, blob.data(), static_cast<int>(blob.size()));
    }
}

// ---------------------------------------------------------------- settings version

int CConfig::CheckSettingsVersion() {
    // Returns 1 when the stored settings are older than this program's version and 0 otherwise.
    std::vector<unsigned char> blob;
    const bool found = ReadUserBlob(DB_CONFIG_VERSION, blob);
    // Null stands for a record that could not be read. A record of the wrong size is passed on as
    // it is, so that it gets its own log line.
    return ApplyVersionBlob(found ? &blob : nullptr);
}

int CConfig::ApplyVersionBlob(const std::vector<unsigned char>* blob) {
    if (blob && blob->size() == kVersionBlobSize) {
        // The loaded version keeps what the database said, while the other one may be raised below
        // and is what SaveSettingsVersion stores.
        m_nSettingsVersion = m_nLoadedSettingsVersion = ReadLE32(blob->data());
    } else {
        if (blob) WriteLog(2, u"[config] settings version blob of %d bytes refused", static_cast<int>(blob->size()));
        // Without a readable version record the stored layouts and settings are kept: only a
        // database that says it is older is thrown away.
        m_nLoadedSettingsVersion = 0;
        m_nSettingsVersion = kCurrentSettingsVersion;
        return 0;
    }
    // A stored 7 gives a loaded version of 7, a settings version of 9 and the result 1. A stored
    // 12 is kept as 12 and gives 0, so saving does not lower a newer version.
    if (m_nSettingsVersion < kCurrentSettingsVersion) {
        m_nSettingsVersion = kCurrentSettingsVersion;
        return 1;
    }
    return 0;
}

int CConfig::SaveSettingsVersion() {
    // A version never established (no login checked it) is not stored: a 0 would make the next
    // login throw the whole database away.
    if (m_nSettingsVersion <= 0) return 0;
    unsigned char blob[kVersionBlobSize];
    WriteLE32(blob, m_nSettingsVersion);
    return WriteUserBlob(DB_CONFIG_VERSION, blob, kVersionBlobSize) ? 1 : 0;
}

// The caller owns the returned buffer and must release it with delete[]. A failed read and an
// empty blob look the same: null, with size set to 0.
unsigned char* CConfig::LoadUserLayoutBlob(const CString& name, int& size) {
    std::vector<unsigned char> blob;
    size = 0;
    if (!ReadLayout(true, DB_CONFIG_LAYOUT, name, blob) || blob.empty()) return nullptr;
    auto* buf = new unsigned char[blob.size()];
    std::memcpy(buf, blob.data(), blob.size());
    size = static_cast<int>(blob.size());
    return buf;
}

// Follows the same ownership rule as LoadUserLayoutBlob: a new[] buffer for the caller to release,
// or null with size 0. The 1 passed to ReadTwoCalls appears only in its log lines; the database
// calls name the kind themselves.
unsigned char* LoadDefaultPageBlob(int& size) {
    size = 0;
    auto* db = CDorvane::GetInstance();
    std::vector<unsigned char> blob;
    if (!ReadTwoCalls(
            1, u"default", [&](int& s) { return db->LoadDefaultConfigParamBlobInfo(DB_CONFIG_LAYOUT, nullptr, s) != 0; },
            [&](unsigned char* b, int& s) { return db->LoadDefaultConfigParamBlobInfo(DB_CONFIG_LAYOUT, b, s) != 0; }, blob) ||
        blob.empty())
        return nullptr;
    auto* buf = new unsigned char[blob.size()];
    std::memcpy(buf, blob.data(), blob.size());
    size = static_cast<int>(blob.size());
    return buf;
}

// ---------------------------------------------------------------- colours of values

COLORREF CConfig::SchemeColour(int e) const {
    // A kind of -1 means that the colour comes from the scheme in force. The elements listed in
    // the switch come from the colour manager instead, so changing their slots in a scheme does
    // not show here.
    int kind = -1;
    switch (e) {
        case 0: kind = 48; break;
        case 2: kind = 49; break;
        case 3: kind = 51; break;
        case 4: kind = 66; break;
        case 5: case 7: case 23: kind = 84; break;
        case 20: kind = 68; break;
        default: break;
    }
    if (kind >= 0) return CColorManager::GetInstance()->GetColor(kind);
    // An element outside 0 to 59 gives 0, which is black, instead of reading past the array.
    return e >= 0 && e < kSchemeColours ? m_aColours[e] : 0;
}

// Changes within 0.000001 of zero count as unchanged, so rounding noise does not colour a flat
// value. The slots are 35 for a rise, 37 for a fall and 36 for no change.
COLORREF CConfig::GetChangeColor(float change) const {
    if (change > 0.000001f) return m_aColours[35];
    if (change < -0.000001f) return m_aColours[37];
    return m_aColours[36];
}

COLORREF CConfig::GetPriceColor(int digits, float value, float reference) const {
    // The threshold is a tenth of the last shown digit. With 2 digits it is 0.001, so 10.01
    // against 10.00 is a rise, while a difference of 0.0005 counts as none.
    const double t = std::pow(10.0, -(digits + 1));
    // A reference below the threshold, zero and negative ones included, counts as missing. All
    // three outcomes below then give the same grey.
    const bool noRef = reference < t;
    const double diff = static_cast<double>(value) - static_cast<double>(reference);
    // The user's up/down colour convention decides which of the two colours a rise takes.
    const int mode = CUserUsageHabit::GetInstance()->m_nUpDownColorMode;
    CColorManager* cm = CColorManager::GetInstance();
    if (diff > t) return noRef ? 0x7F7F7F : cm->GetRiseColor(mode);
    if (diff < -t) return noRef ? 0x7F7F7F : cm->GetFallColor(mode);
    return noRef ? 0x7F7F7F : 0;
}

// Differs from GetPriceColor only when the price is unchanged: it returns the colour manager's
// colour 174, where the other returns 0.
COLORREF CConfig::GetPriceColorEx(int digits, float value, float reference) const {
    const double t = std::pow(10.0, -(digits + 1));
    if (reference < t) return 0x7F7F7F;
    const double diff = static_cast<double>(value) - static_cast<double>(reference);
    const int mode = CUserUsageHabit::GetInstance()->m_nUpDownColorMode;
    CColorManager* cm = CColorManager::GetInstance();
    if (diff > t) return cm->GetRiseColor(mode);
    if (diff < -t) return cm->GetFallColor(mode);
    return cm->GetColor(174);
}

// Applies a blob held in memory through the same checks as one read from the database. The bytes
// are copied first, so the caller's buffer is not needed afterwards.
int CConfig::ApplyUserBlob(int kind, const unsigned char* data, int size) {
    if (size < 0 || (size > 0 && !data)) return 0;
    const std::vector<unsigned char> blob(data, data + size);
    switch (kind) {
        case DB_CONFIG_COLOR_SCHEME: {
            ColourScheme s;
            if (!SchemeFromBlob(blob, u"scheme", s)) return 0;
            // The scheme is only added to the list; m_aColours is not changed by it.
            m_listUserSchemes.push_back(s);
            return 1;
        }
        case DB_CONFIG_FONTS: return FontsFromBlob(blob, m_aFonts);
        case DB_CONFIG_OPTIONS: return ApplyOptionBlob(blob);
        case DB_CONFIG_OPTION_TEXTS: return ApplyOptionTextBlob(blob);
        // Hot keys, and periods below, report 1 for whatever they are given, because a blob
        // without a whole record falls back to the default list.
        case DB_CONFIG_HOTKEYS: ApplyHotKeyBlob(&blob); return 1;
        // The result tells whether the blob had the right size. The answer of ApplyVersionBlob,
        // which tells whether the settings are older, is dropped.
        case DB_CONFIG_VERSION: ApplyVersionBlob(&blob); return blob.size() == kVersionBlobSize ? 1 : 0;
        case DB_CONFIG_PERIODS: ApplyPeriodBlob(&blob); return 1;
        default:
            if (kind >= 108 && kind <= 113) return ApplyColumnBlob(kind, blob);
            return 0;
    }
}
