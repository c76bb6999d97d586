#include "FormularGroup.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "CFormularList.h"
#include "FormulaHost.h"
#include "FormularFile.h"
#include "FormularVietnamese.h"

namespace {

constexpr int kOtherGroupTextId = 18436;

std::mutex g_groupLock;
std::array<std::vector<CString>, kFormularGroupRows> g_groups;

bool ValidRow(int kind) { return kind >= 0 && kind < kFormularGroupRows; }

}  // namespace

void AddFormularGroup(const CString& name, int kind) {
    if (name.IsEmpty() || !ValidRow(kind)) return;
    std::lock_guard<std::mutex> lock(g_groupLock);
    auto& row = g_groups[static_cast<std::size_t>(kind)];
    if (std::find(row.begin(), row.end(), name) != row.end()) return;
    auto pos = std::find_if(row.begin(), row.end(), [&](const CString& g) { return g.str() > name.str(); });
    row.insert(pos, name);
}

void RemoveFormularGroup(const CString& name, int kind) {
    if (name.IsEmpty() || !ValidRow(kind)) return;
    std::lock_guard<std::mutex> lock(g_groupLock);
    auto& row = g_groups[static_cast<std::size_t>(kind)];
    auto it = std::find(row.begin(), row.end(), name);
    if (it != row.end()) row.erase(it);
}

std::vector<CString> GetFormularGroups(int kind) {
    if (!ValidRow(kind)) return {};
    std::lock_guard<std::mutex> lock(g_groupLock);
    return g_groups[static_cast<std::size_t>(kind)];
}

void ClearFormularGroups(int kind) {
    if (!ValidRow(kind)) return;
    std::lock_guard<std::mutex> lock(g_groupLock);
    g_groups[static_cast<std::size_t>(kind)].clear();
}

void UpdateFormularLanguage(CFormularList& working) {
    const int lang = FormulaHost().GetLangType();
    const std::size_t k = static_cast<std::size_t>(std::clamp(lang, 0, 2));
    // Vietnamese reads the English slot; the shipped indicators' descriptions have their own.
    const auto local = [&](const CString& text) {
        if (lang < 3) return text;
        CString vi = VietnameseFormularText(text);
        return vi.IsEmpty() ? text : vi;
    };
    ClearFormularGroups(0);
    AddFormularGroup(FormulaHost().LoadText(kOtherGroupTextId), 0);
    working.ForEach([&](CFormularContent& r) {
        // A slot left empty keeps the text the record has, so a record written in one language
        // does not lose its texts in another.
        if (!r.descriptionByLang[k].IsEmpty()) r.description = local(r.descriptionByLang[k]);
        if (!r.note1ByLang[k].IsEmpty()) r.note1 = r.note1ByLang[k];
        if (!r.note2ByLang[k].IsEmpty()) r.note2 = r.note2ByLang[k];
        if (!r.groupByLang[k].IsEmpty()) r.group = r.groupByLang[k];
        // The built-in groups have a name in every language (Vietnamese has no slot of its own).
        ApplyGroupLanguage(&r);
        AddFormularGroup(r.group, 0);
    });
}

void UpdateFormularLanguage() {
    if (CFormularList* working = GetFormularWorkingList()) UpdateFormularLanguage(*working);
}

bool IsNotEmptyString(const CString& text) { return !text.IsEmpty(); }
