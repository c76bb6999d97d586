// Hot keys (blob 101) and chart periods (blob 106) with their names in the current language.
#include <algorithm>
#include <cstring>

#include "core/Config.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"

namespace {

// An empty key text means that the command is listed but has no key assigned.
struct HotKeyDefault {
    int id;
    const char16_t* key;
};
// Used only when no stored hot key could be read. The names are left empty here and filled in by
// RefreshTexts, since they depend on the language.
constexpr HotKeyDefault kDefaultHotKeys[] = {
    {1, u"0+ENTER"}, {50, u"CTRL+1"}, {2, u"1+ENTER"}, {3, u""},       {4, u"2+ENTER"}, {5, u"3+ENTER"},
    {6, u"4+ENTER"}, {7, u"5+ENTER"}, {8, u""},       {9, u""},       {10, u"6+ENTER"}, {11, u"7+ENTER"},
    {12, u"8+ENTER"}, {13, u"D+ENTER"}, {51, u"CTRL+2"}, {16, u"CTRL+O"}, {17, u"ALT+1"}, {18, u"ALT+2"},
    {19, u"ALT+3"},  {20, u"ALT+4"},  {21, u"ALT+5"},  {22, u"CTRL+N"}, {23, u"CTRL+Q"}, {25, u"CTRL+R"},
    {27, u"CTRL+F"}, {28, u"CTRL+J"}, {29, u"CTRL+X"}, {30, u"F5"},     {33, u"F7"},     {34, u"F8"},
    {35, u"F9"},     {40, u"F11"},    {37, u"F4"},     {38, u"F12"},    {39, u"F3"},     {45, u"F2"},
    {53, u"ALT+F4"}, {49, u"ESC"},    {54, u"CTRL+S"},
};

// Text id of each hot-key name, by id 1..58 (0: the name has no text of its own).
constexpr UINT kHotKeyText[59] = {
    0,     15584, 15588, 15824, 15596, 15604, 15612, 15620, 15628, 15632,  // 0-9
    15636, 15640, 15648, 15652, 15656, 15660, 15664, 7230,  7234,  7234,   // 10-19
    7234,  7234,  15688, 15692, 15696, 15816, 15700, 15704, 15708, 15712,  // 20-29
    15716, 15720, 15724, 15728, 15732, 15736, 15740, 12273, 8232,  8240,   // 30-39
    14248, 15760, 15764, 15768, 15796, 8316,  15804, 15808, 15812, 16428,  // 40-49
    26088, 26096, 26092, 26160, 26444, 26452, 26456, 26488, 60045,         // 50-58
};

// Each entry is a code and its shown value, and the order here is the order of the list. Used when
// the stored blob is missing or has no whole record.
constexpr PeriodRecord kDefaultPeriods[] = {
    {0, 0}, {35, 1}, {36, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {37, 1},
    {38, 1}, {5, 1}, {6, 1}, {7, 1}, {16, 0}, {17, 0}, {15, 0},
};

// The record is allocated with new and belongs to the list it is put into; ClearHotKeys frees it.
// Texts that are too long are cut to 19 characters for the name and 39 for the key.
HotKeyRecord* NewHotKey(int id, const char16_t* name, const char16_t* key) {
    auto* r = new HotKeyRecord{};
    r->id = id;
    CopyFixedText(r->name, name);
    CopyFixedText(r->key, key);
    return r;
}

CString Upper(CString s) {
    s.MakeUpper();
    return s;
}

}  // namespace

// Frees the records themselves, so pointers obtained earlier from FindEnterHotKeys must not be
// used after this.
void CConfig::ClearHotKeys() {
    for (HotKeyRecord* r : m_listHotKeys) delete r;
    m_listHotKeys.clear();
}

void CConfig::LoadHotKeys() {
    std::vector<unsigned char> blob;
    const bool found = ReadUserBlob(DB_CONFIG_HOTKEYS, blob);
    // Null tells ApplyHotKeyBlob that nothing was read, which leads to the default list.
    ApplyHotKeyBlob(found ? &blob : nullptr);
}

// Replaces the whole list: stored records first, the defaults if there are none, then the commands
// a stored list may lack. Names are still in the language they were saved in until RefreshTexts
// runs.
void CConfig::ApplyHotKeyBlob(const std::vector<unsigned char>* found) {
    ClearHotKeys();
    if (found) {
        const std::vector<unsigned char>& blob = *found;
        // Only whole records of 124 bytes are used: a blob of 300 bytes gives two hot keys and its
        // last 52 bytes are ignored.
        const std::size_t whole = blob.size() / sizeof(HotKeyRecord);
        if (blob.size() % sizeof(HotKeyRecord))
            WriteLog(2, u"[config] hot-key blob of %d bytes: trailing part ignored", static_cast<int>(blob.size()));
        for (std::size_t i = 0; i < whole; ++i) {
            HotKeyRecord rec{};
            std::memcpy(&rec, blob.data() + i * sizeof(HotKeyRecord), sizeof(HotKeyRecord));
            // A stored field without its terminator is cut, never read past its end.
            rec.name[19] = 0;
            rec.key[39] = 0;
            m_listHotKeys.push_back(new HotKeyRecord(rec));
        }
        // Command 37 is added only to a list that came from the blob. An empty list gets it from
        // the defaults below, so adding it here would keep those defaults from being used.
        if (!m_listHotKeys.empty() &&
            std::none_of(m_listHotKeys.begin(), m_listHotKeys.end(), [](const HotKeyRecord* r) { return r->id == 37; }))
            m_listHotKeys.push_back(NewHotKey(37, CTextRes::GetInstance()->LoadStringW(13824, 1), u"F4"));
    }
    if (m_listHotKeys.empty())
        for (const auto& d : kDefaultHotKeys) m_listHotKeys.push_back(NewHotKey(d.id, u"", d.key));
    // Runs for stored and default lists alike. The defaults already contain 54, so for them this
    // call changes nothing, while 55 to 57 are appended.
    AddHotKeyIfMissing(54, u"CTRL+S");
    AddHotKeyIfMissing(55, u"HOME");
    AddHotKeyIfMissing(56, u"END");
    AddHotKeyIfMissing(57, u"SHIFT+F8");
}

// Records are copied as they lie in memory, which works because the size and offsets of
// HotKeyRecord are fixed by static asserts. Changing the struct would make blobs already stored
// unreadable.
void CConfig::SaveHotKeys() {
    std::vector<unsigned char> blob(m_listHotKeys.size() * sizeof(HotKeyRecord));
    std::size_t i = 0;
    for (const HotKeyRecord* r : m_listHotKeys) std::memcpy(blob.data() + sizeof(HotKeyRecord) * i++, r, sizeof(HotKeyRecord));
    WriteUserBlob(DB_CONFIG_HOTKEYS, blob.data(), static_cast<int>(blob.size()));
}

// Only the id is compared, so a command the user gave another key, or none, is left as it is.
void CConfig::AddHotKeyIfMissing(int id, const char16_t* key) {
    if (std::any_of(m_listHotKeys.begin(), m_listHotKeys.end(), [id](const HotKeyRecord* r) { return r->id == id; })) return;
    m_listHotKeys.push_back(NewHotKey(id, u"", key));
}

// Matches the text against key and name without regard to case and returns the id of the first
// hit, so list order decides between duplicates. 0 means no match.
int CConfig::FindHotKeyId(const CString& text) const {
    // Commands without a key hold an empty text, so an empty search would match the first of them.
    if (text.IsEmpty()) return 0;
    const CString t = Upper(text);
    for (const HotKeyRecord* r : m_listHotKeys) {
        const CString key(r->key, static_cast<int>(FixedTextLength(r->key)));
        const CString name(r->name, static_cast<int>(FixedTextLength(r->name)));
        if (Upper(key) == t || Upper(name) == t) return r->id;
    }
    return 0;
}

// Finds the hot keys typed as some text followed by ENTER. The returned list is the caller's, but
// the records in it still belong to m_listHotKeys.
std::list<HotKeyRecord*> CConfig::FindEnterHotKeys(const CString& text) const {
    std::list<HotKeyRecord*> out;
    for (HotKeyRecord* r : m_listHotKeys) {
        const CString k = Upper(CString(r->key, static_cast<int>(FixedTextLength(r->key))));
        const int p = k.Find(u"ENTER");
        // Skips keys without ENTER and those that begin with it, since neither has a text in
        // front.
        if (p <= 0) continue;
        // Also drops the plus sign: in "1+ENTER" the word is found at 2, so Left(1) gives "1".
        const CString prefix = k.Left(p - 1);
        // A modifier before ENTER is held down, not typed as text, so such keys are left out.
        if (prefix == u"CTRL" || prefix == u"ALT" || prefix == u"SHIFT") continue;
        if (prefix.Find(text.GetString()) >= 0) out.push_back(r);
    }
    return out;
}

void CConfig::LoadPeriods() {
    std::vector<unsigned char> blob;
    const bool found = ReadUserBlob(DB_CONFIG_PERIODS, blob);
    ApplyPeriodBlob(found ? &blob : nullptr);
}

// Replaces the whole list. The names stay empty here and are filled in by RefreshTexts, so that
// has to run before they are shown.
void CConfig::ApplyPeriodBlob(const std::vector<unsigned char>* found) {
    m_vecPeriods.clear();
    if (found) {
        const std::vector<unsigned char>& blob = *found;
        if (blob.size() % sizeof(PeriodRecord))
            WriteLog(2, u"[config] period blob of %d bytes: trailing part ignored", static_cast<int>(blob.size()));
        // A blob of 20 bytes gives two periods; the remaining 4 bytes cannot form a record and are
        // left out.
        for (std::size_t off = 0; off + sizeof(PeriodRecord) <= blob.size(); off += sizeof(PeriodRecord))
            m_vecPeriods.push_back({ReadLE32(blob.data() + off), ReadLE32(blob.data() + off + 4), CString()});
    }
    if (m_vecPeriods.empty())
        for (const auto& p : kDefaultPeriods) m_vecPeriods.push_back({p.code, p.shown, CString()});
}

void CConfig::SavePeriods() {
    // An empty list is not written, so the periods stored before stay in the database.
    if (m_vecPeriods.empty()) return;
    std::vector<unsigned char> blob(m_vecPeriods.size() * sizeof(PeriodRecord));
    for (std::size_t i = 0; i < m_vecPeriods.size(); ++i) {
        // Each period takes 8 bytes, the size of PeriodRecord. The name is not stored, because it
        // is looked up again in the current language.
        WriteLE32(blob.data() + i * 8, m_vecPeriods[i].code);
        WriteLE32(blob.data() + i * 8 + 4, m_vecPeriods[i].shown);
    }
    WriteUserBlob(DB_CONFIG_PERIODS, blob.data(), static_cast<int>(blob.size()));
}

CString CConfig::GetHotKeyName(int id) {
    // The range check keeps the index inside the table of 59 entries, whose entry 0 is not a
    // command.
    if (id < 1 || id > 58) return CString();
    const CString text = CTextRes::GetInstance()->LoadStringW(kHotKeyText[id], 1);
    // Ids 18 to 21 share one text, so a number is put in front to tell them apart: id 18 gives
    // "+1" and id 21 gives "+4", each followed by the text.
    if (id >= 18 && id <= 21) {
        CString s;
        s.Format(u"+%d", id - 17);
        return s + text;
    }
    return text;
}

// The codes are those of the period list. A code that is not known still gets a text, so a stored
// list with odd codes can be shown.
CString CConfig::GetPeriodName(int code) {
    CTextRes* tr = CTextRes::GetInstance();
    switch (code) {
        case 0: return tr->LoadStringW(15584, 1);
        case 1: return tr->LoadStringW(15596, 1);
        case 2: return tr->LoadStringW(15604, 1);
        case 3: return tr->LoadStringW(15612, 1);
        case 4: return tr->LoadStringW(20952, 1);
        case 5: return tr->LoadStringW(15636, 1);
        case 6: return tr->LoadStringW(15640, 1);
        case 7: return tr->LoadStringW(15648, 1);
        case 15: return tr->LoadStringW(26480, 1);
        case 16: return tr->LoadStringW(15660, 1);
        case 17: return tr->LoadStringW(26476, 1);
        case 35: return tr->LoadStringW(15588, 1);
        case 36: return tr->LoadStringW(15824, 1);
        // Codes 37 and 38 share one text and differ only in the number put before it.
        case 37: return CString(u"120") + tr->LoadStringW(26484, 1);
        case 38: return CString(u"240") + tr->LoadStringW(26484, 1);
        default: return tr->LoadStringW(26496, 1);  // unknown period
    }
}

// Must run after hot keys and periods are loaded, and again after a language change, because the
// names are copies in the records. Names read from the hot-key blob are overwritten here for ids 1
// to 58; other ids keep the stored name.
void CConfig::RefreshTexts() {
    const int lang = CTextRes::GetInstance()->GetLangType();
    // Modes 0 and 1 follow the script of the interface language, as at start-up; the windows
    // that show product names hear of a change through the display-mode hook.
    ApplyLanguageToDisplayMode(lang);
    for (HotKeyRecord* r : m_listHotKeys) {
        // Long names (English, Vietnamese) are cut to the 19 characters the record holds.
        if (r->id >= 1 && r->id <= 58) CopyFixedText(r->name, GetHotKeyName(r->id).GetString());
    }
    for (auto& p : m_vecPeriods) p.name = GetPeriodName(p.code);
}
