// Saved accounts of UserData/User.ini.
#include <algorithm>
#include <ctime>

#include "core/Config.h"
#include "core/IniValues.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"

using kvz3cfg::IniInt;
using kvz3cfg::IniText;
using kvz3cfg::IniWrite;

namespace {

// Both the reader and the writer count entries from 1, so the first account's name sits under
// "name1" and the second under "name2".
CString Key(const char16_t* name, int i) {
    CString s;
    s.Format(u"%s%d", name, i);
    return s;
}

// Leading spaces are skipped, then digits are taken up to the first other character, so
// "1700000000x" gives 1700000000 and "-5" gives 0. The sum is built unsigned because an overlong
// number then wraps instead of overflowing a signed type.
std::int64_t ParseTime(const CString& text) {
    // A last time that is not a number reads as 0 and sorts last.
    std::uint64_t v = 0;
    int i = 0;
    while (i < text.GetLength() && text[i] == u' ') ++i;
    bool any = false;
    for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        any = true;
        v = v * 10 + static_cast<std::uint64_t>(text[i] - u'0');
    }
    return any ? static_cast<std::int64_t>(v) : 0;
}

// Times are compared as unsigned values, so a negative one counts as very large and comes first.
// The list sort is stable: accounts with equal times keep the order they were read in.
void SortNewestFirst(std::list<UserAccountInfo>& l) {
    l.sort([](const UserAccountInfo& a, const UserAccountInfo& b) {
        return static_cast<std::uint64_t>(a.lasttime) > static_cast<std::uint64_t>(b.lasttime);
    });
}

// Holds just the key stems that differ between the two section layouts. "name" and "count" are
// spelt the same in both and are written out where they are used.
struct KeyNames {
    const char16_t *check, *lang, *style, *time, *encrypt;
};
constexpr KeyNames kNew{u"check", u"lang", u"style", u"lasttime", u"encrypt"};
constexpr KeyNames kOld{u"nCheck", u"nLang", u"nStyle", u"LastTime", u"Encrypt"};

// Appends to the list without clearing it, so several sections can be gathered by calling this
// once for each. The caller clears the list first.
void ReadSection(const CString& file, const CString& section, const KeyNames& k, std::list<UserAccountInfo>& out) {
    const int count = IniInt(file, section, u"count", 0);
    // The second limit stops a damaged count from keeping the loop busy; a negative count reads
    // nothing.
    for (int i = 1; i <= count && i <= 100000; ++i) {
        UserAccountInfo a;
        a.name = IniText(file, section, Key(u"name", i));
        // A gap in the numbering is skipped and reading goes on with the next number, so one
        // missing name does not hide the accounts after it.
        if (a.name.IsEmpty()) continue;
        a.check = IniInt(file, section, Key(k.check, i), 0) != 0 ? 1 : 0;
        a.lang = IniInt(file, section, Key(k.lang, i), 0);
        a.style = IniInt(file, section, Key(k.style, i), 0);
        a.lasttime = ParseTime(IniText(file, section, Key(k.time, i)));
        // A password is only kept for an account whose password the user chose to remember.
        if (a.check) a.encrypt = IniText(file, section, Key(k.encrypt, i));
        out.push_back(a);
    }
    // This sorts the whole list, earlier sections included, so after the last call accounts of
    // different sections are merged by time.
    SortNewestFirst(out);
}

// Creates missing parent folders as well. The result is dropped because an existing folder is also
// reported as an error code, and that is the usual case.
void EnsureUserDataDir() { SHCreateDirectoryExW(nullptr, GetAppDir() + u"UserData", nullptr); }

// Writes the key names of kNew only, so accounts that were read through kOld are stored in the
// newer layout from then on.
void WriteAccountEntry(const CString& file, const UserAccountInfo& a, const CString& section, int i) {
    IniWrite(file, section, Key(u"name", i), a.name);
    IniWrite(file, section, Key(u"check", i), a.check ? u"1" : u"0");
    IniWrite(file, section, Key(u"lang", i), kvz3cfg::IntText(a.lang));
    IniWrite(file, section, Key(u"style", i), kvz3cfg::IntText(a.style));
    IniWrite(file, section, Key(u"lasttime", i), kvz3cfg::IntText(a.lasttime));
    // An empty text is written over the old value when check is 0, so a password stored earlier
    // under this number does not stay in the file.
    IniWrite(file, section, Key(u"encrypt", i), a.check ? a.encrypt : CString());
}

// Nameless accounts are neither counted nor written, and the rest are numbered without gaps. The
// count therefore matches the highest number in use, which ReadSection relies on.
void WriteAccountList(const CString& file, const CString& section, const std::list<UserAccountInfo>& list) {
    EnsureUserDataDir();
    int n = 0;
    for (const auto& a : list)
        if (!a.name.IsEmpty()) ++n;
    IniWrite(file, section, u"count", kvz3cfg::IntText(n));
    // A null key name deletes the section as a whole, including the count of 0 written just above.
    if (n < 1) WritePrivateProfileStringW(section, nullptr, nullptr, file);
    int i = 0;
    for (const auto& a : list)
        if (!a.name.IsEmpty()) WriteAccountEntry(file, a, section, ++i);
    kvz3cfg::KeepOwnerOnly(file);
}

}  // namespace

// The "account" section takes precedence: if it exists, "Demo" and "Real" are not looked at.
// Otherwise both are read into one list, which comes back sorted newest first.
void CConfig::LoadSavedAccounts(std::list<UserAccountInfo>& out) const {
    out.clear();
    const CString file = GetUserIniPath();
    if (kvz3cfg::IniHasSection(file, u"account", false, 1024)) {
        ReadSection(file, u"account", kNew, out);
        return;
    }
    ReadSection(file, u"Demo", kOld, out);
    ReadSection(file, u"Real", kOld, out);
}

// Works by loading the whole list, dropping one entry and writing the rest back with new numbers.
// Case is ignored in the comparison, and the first match is the newest one. The result is 1
// whether or not the name was found.
int CConfig::RemoveSavedAccount(const CString& name) {
    std::list<UserAccountInfo> all;
    LoadSavedAccounts(all);
    const auto it = std::find_if(all.begin(), all.end(), [&](const UserAccountInfo& a) { return a.name.CompareNoCase(name) == 0; });
    if (it == all.end()) return 1;
    all.erase(it);
    const CString file = GetUserIniPath();
    // The section is emptied before it is rewritten because the list is now shorter. With three
    // accounts cut to two, the keys name3, check3 and so on would otherwise stay behind.
    WritePrivateProfileStringW(u"account", nullptr, nullptr, file);
    WriteAccountList(file, u"account", all);
    return 1;
}

// Updates the entry of the current login in place, or adds one at the end. Without an account
// nothing is written and 0 is returned.
int CConfig::SaveCurrentLogin() {
    const CString account = GetAccount();
    if (account.IsEmpty()) return 0;
    const CString name = m_strLoginText.IsEmpty() ? account : m_strLoginText;
    const CString file = GetUserIniPath();
    EnsureUserDataDir();
    const int count = IniInt(file, u"account", u"count", 0);
    // Entry numbers start at 1, so 0 is free to mean that no entry has this name.
    int index = 0;
    for (int i = 1; i <= count; ++i) {
        if (IniText(file, u"account", Key(u"name", i)) == name) {
            index = i;
            break;
        }
    }
    if (index == 0) {
        // With three stored accounts the new one becomes number 4 and the count is raised to 4.
        // Readers go by the count, so an entry beyond it would not be seen.
        index = count + 1;
        IniWrite(file, u"account", u"count", kvz3cfg::IntText(index));
    }
    IniWrite(file, u"account", Key(u"name", index), name);
    // Stored as decimal seconds, the form ParseTime reads back, so this account sorts ahead of
    // those with earlier logins.
    IniWrite(file, u"account", Key(u"lasttime", index), kvz3cfg::IntText(static_cast<std::int64_t>(std::time(nullptr))));
    IniWrite(file, u"account", Key(u"lang", index), kvz3cfg::IntText(CLangPublic::GetInstance()->GetLang()));
    IniWrite(file, u"account", Key(u"style", index), kvz3cfg::IntText(m_nSkin));
    IniWrite(file, u"account", Key(u"check", index), m_nSavePassword ? u"1" : u"0");
    // The password is stored only when the user chose to remember it; otherwise any earlier one is
    // wiped.
    IniWrite(file, u"account", Key(u"encrypt", index), m_nSavePassword ? m_strEncPassword : CString());
    kvz3cfg::KeepOwnerOnly(file);
    return 1;
}

// These sections hold one un-numbered entry each, apart from the numbered account list.
int CConfig::LoadLastLogins() {
    const CString file = GetUserIniPath();
    m_strLastRealName = IniText(file, u"REAL", u"name");
    m_strLastDemoName = IniText(file, u"DEMO", u"name");
    m_nLastRealCheck = IniInt(file, u"REAL", u"nCheck", 0);
    m_nLastDemoCheck = IniInt(file, u"DEMO", u"nCheck", 0);
    const int style = IniInt(file, u"INFO", u"nStyle", 0);
    // Only 0 and 1 are accepted; another value such as 5 becomes 1, while a missing entry gives 0.
    // SaveCurrentLogin stores this value as the style, and LoadUserSchemes picks the scheme whose
    // id equals it.
    m_nSkin = (style == 0 || style == 1) ? style : 1;
    return 1;
}
