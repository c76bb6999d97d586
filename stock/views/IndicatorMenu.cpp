/*
 * Builds the pop-up menus that offer the store's chart formulas and turns a picked item back into
 * a formula name. Each list walks the formulas in name order, filters them through Offered and
 * numbers the survivors from its own base id; PlacePopup then hangs the finished pop-up in the
 * caller's menu. An id therefore depends on what passed the filter and does not identify a
 * formula. NameOfItem reads the name from the item's text instead, so it must change together with
 * ItemText.
 */
#include "views/IndicatorMenu.h"

#include <algorithm>
#include <map>

#include "chart/ZhiBiaoSwitchWnd.h"
#include "data/Data.h"
#include "formula/CFormularContent.h"
#include "formula/FormularGroup.h"
#include "lang/TextRes.h"

namespace indicatormenu {
namespace {

// The store's formulas by name, the order the menus list them in.
std::map<CString, CFormularContent*> FormulasByName() {
    // Holds pointers into the store's list, so the map must not outlive a change to that list.
    // emplace keeps the first formula when two share a name.
    std::map<CString, CFormularContent*> byName;
    CData::GetInstance()->GetKLineData().GetFormularList().ForEach([&](CFormularContent& f) { byName.emplace(f.name, &f); });
    return byName;
}

// The list restricts only formulas whose isSystem is nonzero; the rest pass whatever it holds, and
// a null list lets everything through.
bool Offered(const CFormularContent& f, const std::vector<CString>* allowed) {
    if (!allowed || f.data.isSystem == 0) return true;
    return std::find(allowed->begin(), allowed->end(), f.name) != allowed->end();
}

// A "&" of a name (W&R) is written doubled, so the menu shows it instead of underlining the next
// letter; NameOfItem undoes it.
CString ItemText(const CFormularContent& f) {
    // NameOfItem cuts at the first space, so the name has to come first and contain no space
    // itself.
    CString text = f.name + u"    " + f.description;
    text.Replace(u"&", u"&&");
    return text;
}

CString Text(int id) { return CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(id), 1); }

// Deletes the item at the position (or appends past the end) and puts the pop-up there.
void PlacePopup(HMENU menu, int position, HMENU popup, const CString& caption, UINT extra = 0) {
    const int count = GetMenuItemCount(menu);
    if (position < count) {
        // DeleteMenu also destroys the pop-up attached to the old item, so rebuilding at the same
        // position does not pile up menu handles.
        DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
        InsertMenuW(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | extra, reinterpret_cast<UINT_PTR>(popup),
                    caption.GetString());
    } else {
        AppendMenuW(menu, MF_POPUP | extra, reinterpret_cast<UINT_PTR>(popup), caption.GetString());
    }
}

}  // namespace

void Build(HMENU menu, int position, bool main, bool favourite, const CString& caption,
           const std::vector<CString>* allowed) {
    const std::map<CString, CFormularContent*> byName = FormulasByName();
    if (!menu) return;
    HMENU popup = CreatePopupMenu();
    if (main && !favourite) {
        UINT n = 0;
        for (const auto& [name, f] : byName)
            if (f->data.onMainChart == 1 && Offered(*f, allowed))
                AppendMenuW(popup, MF_STRING, kMainFirst + n++, ItemText(*f).GetString());
    } else if (favourite) {
        // Two counters over two id ranges let a command id tell a main-chart favourite from
        // another one.
        UINT n = 0, m = 0;
        for (const auto& [name, f] : byName)
            if (f->data.frequentlyUsed && f->data.onMainChart && Offered(*f, allowed))
                AppendMenuW(popup, MF_STRING, kFavouriteMainFirst + n++, ItemText(*f).GetString());
        AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
        for (const auto& [name, f] : byName)
            if (f->data.frequentlyUsed && !f->data.onMainChart && Offered(*f, allowed))
                AppendMenuW(popup, MF_STRING, kFavouriteOtherFirst + m++, ItemText(*f).GetString());
    } else {
        // Sub-chart formulas in their groups; a formula whose group is unknown goes to the last one.
        const std::vector<CString> groups = GetFormularGroups(0);
        // Runs parallel to groups: subs[i] is the pop-up of groups[i].
        std::vector<HMENU> subs;
        for (const CString& g : groups) {
            HMENU sub = CreatePopupMenu();
            subs.push_back(sub);
            // Only the caption changes here; formulas are still matched against the group's own
            // name.
            const CString shown = g.Find(u"中期") >= 0 ? Text(19480) : g;
            const bool support = g.Find(u"压力支撑指标") >= 0 || g.Find(u"壓力支撐指標") >= 0;
            AppendMenuW(popup, MF_POPUP | (support ? MF_DISABLED : 0), reinterpret_cast<UINT_PTR>(sub), shown.GetString());
        }
        // One counter runs through all groups, keeping ids unique across the submenus.
        UINT n = 0;
        for (const auto& [name, f] : byName) {
            if (f->data.onMainChart || !Offered(*f, allowed) || subs.empty()) continue;
            const CString group = f->group.IsEmpty() ? Text(18436) : f->group;
            auto it = std::find(groups.begin(), groups.end(), group);
            // With 4 groups, a formula naming none of them lands in index 3.
            const std::size_t i = it == groups.end() ? subs.size() - 1 : static_cast<std::size_t>(it - groups.begin());
            AppendMenuW(subs[i], MF_STRING, kGroupFirst + n++, ItemText(*f).GetString());
        }
    }
    PlacePopup(menu, position, popup, caption);
}

void BuildCustom(HMENU menu, int position, const std::vector<CString>* allowed) {
    const std::map<CString, CFormularContent*> byName = FormulasByName();
    if (!menu) return;
    HMENU popup = CreatePopupMenu();
    UINT n = 0;
    for (const auto& [name, f] : byName)
        if (f->data.isSystem == 0 && Offered(*f, allowed)) AppendMenuW(popup, MF_STRING, kCustomFirst + n++, ItemText(*f).GetString());
    PlacePopup(menu, position, popup, Text(16480), n == 0 ? MF_GRAYED : 0);
}

void AppendChartLists(HMENU menu, int chartType) {
    if (!menu || chartType < 0 || chartType > 2) return;
    const std::vector<CString>* allowed = chartType == 0 ? nullptr : &CZhiBiaoSwitchWnd::ChartIndicatorList(chartType);
    const int at = GetMenuItemCount(menu);
    // Starting at the item count makes each PlacePopup append. With 5 items, chart type 0 fills
    // positions 5 to 8 and type 2, which skips the main list, 5 to 7. A lower start would delete
    // existing items.
    int pos = at;
    if (chartType != 2) Build(menu, pos++, true, false, Text(20748), allowed);
    Build(menu, pos++, false, false, Text(20752), allowed);
    Build(menu, pos++, false, true, Text(20756), allowed);
    BuildCustom(menu, pos, allowed);
}

CString NameOfItem(HMENU menu, UINT id) {
    char16_t buf[256] = {};
    // An unknown id gives an empty name. Text beyond the buffer is cut off at its end, in the
    // description.
    if (GetMenuStringW(menu, id, buf, 255, MF_BYCOMMAND) <= 0) return CString();
    CString text(buf);
    // "W&&R    text" has its first space at 4, leaving "W&&R", which becomes "W&R".
    const int space = text.Find(u' ');
    CString name = space >= 0 ? text.Left(space) : text;
    name.Replace(u"&&", u"&");
    return name;
}

}  // namespace indicatormenu
