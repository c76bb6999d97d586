/*
 * Fills a tree with the formulas of the store and carries out the work on a single formula:
 * opening the editor, deleting, and collecting checked ones for export. Each formula item carries
 * a pointer to its record in the store and each group item carries 0, and the selection and export
 * code relies on that difference. Build recounts the favourite sub-chart formulas, and later
 * changes adjust the count so that MayDropFavourite can enforce the minimum. Rebuild is the call
 * for a tree that already has items, since Build only adds.
 */
#include "dlg/KlineTreeCtl.h"

#include <algorithm>
#include <functional>

#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "dlg/DialogGSGLMM.h"
#include "dlg/KlineDlgEditIndecator.h"
#include "dlg/KlineIndicatorsManage.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularContent.h"
#include "formula/CFormularList.h"
#include "formula/FormularFile.h"
#include "formula/FormularGroup.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/CommonDialogs.h"
#include "platform/ImageList.h"
#include "platform/MessageBox.h"

// Global, so the value outlives a single manager dialog. The starting 0 is the layout by group.
int CurrentFormularTab = 0;

namespace {

// Held but not deleted here, so the giver must keep the list alive. While it is null, Build sets
// no image list.
CImageList* g_images = nullptr;

constexpr int kGroupImage = 1;
constexpr int kFormulaImage = 2;
constexpr int kNormalImages = 0;  // the normal image list of a tree
// Text, image, data and selected image of an inserted item.
constexpr UINT kItemMask = 0x1 | 0x2 | 0x4 | 0x20;
constexpr DWORD kKlineTreeCtlFileFlags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | 0x2000;  // 0x2000: create prompt

// Returns pointers into the store, not copies. Names compare by UTF-16 code unit, so "B" comes
// before "a", and formulas with equal names keep their store order.
std::vector<CFormularContent*> StoreRecordsByName() {
    std::vector<CFormularContent*> records;
    CData::GetInstance()->GetKLineData().GetFormularList().ForEach([&](CFormularContent& r) { records.push_back(&r); });
    std::stable_sort(records.begin(), records.end(), [](const CFormularContent* a, const CFormularContent* b) {
        return std::u16string_view(a->name.GetString()) < std::u16string_view(b->name.GetString());
    });
    return records;
}

// Swaps one stored group name for its text in the current language, for display only; Build
// matches records to groups by the stored name.
CString ShownGroup(const CString& group) { return group == u"中期" ? LANG_TEXT(19480) : group; }

CString FavouriteSuffix() { return u"（" + LANG_TEXT(15976) + u"）"; }

}  // namespace

void CKlineTreeCtl::SetSharedImages(CImageList* images) { g_images = images; }
CImageList* CKlineTreeCtl::SharedImages() { return g_images; }

bool CKlineTreeCtl::IsFavouriteSubChart(const CFormularContent* r) {
    return r && r->data.frequentlyUsed != 0 && r->data.onMainChart == 0;
}

// For name "A", group "G" and description "D", the layout by group gives "A D" and the flat
// layouts give "A (G) D"; a favourite gets the suffix as well. storedGroup shows the group as
// stored instead of through ShownGroup.
CString CKlineTreeCtl::Label(const CFormularContent* r, int layout, bool storedGroup) {
    if (!r) return CString();
    CString label = layout == kTreeByGroup
                        ? r->name + u" " + r->description
                        : r->name + u" (" + (storedGroup ? r->group : ShownGroup(r->group)) + u") " + r->description;
    if (r->data.frequentlyUsed) label += FavouriteSuffix();
    return label;
}

void CKlineTreeCtl::Build(bool expand, int layout) {
    m_nLayout = layout;
    FavouriteSubChartCount = 0;
    const std::vector<CFormularContent*> records = StoreRecordsByName();
    if (g_images) SetImageList(g_images, kNormalImages);
    // The layout by group needs at least one group, because records without a match go to the last
    // one, at groups.size() - 1.
    if (GetFormularGroups(0).empty()) AddFormularGroup(LANG_TEXT(18436), 0);
    auto insert = [&](const CString& text, int image, CFormularContent* r, HTREEITEM parent, COLORREF colour) {
        HTREEITEM item = InsertItem(kItemMask, text.GetString(), image, image, 0, 0,
                                    reinterpret_cast<LPARAM>(r), parent, TVI_LAST);
        if (item) SetItemColor(item, colour);
        return item;
    };
    auto colourOf = [](const CFormularContent* r) { return r->data.frequentlyUsed ? kFavouriteColour : COLORREF(0); };
    if (layout == kTreeByGroup) {
        const std::vector<CString> groups = GetFormularGroups(0);
        std::vector<HTREEITEM> items;
        for (const CString& g : groups) items.push_back(insert(ShownGroup(g), kGroupImage, nullptr, TVI_ROOT, kGroupColour));
        for (CFormularContent* r : records) {
            // This writes to the stored record, so the default group remains after the tree is
            // gone.
            if (r->group.IsEmpty()) r->group = LANG_TEXT(18436);
            // Starts at the last group, where a record with an unlisted group ends up. With three
            // groups at is 2 unless a match replaces it.
            std::size_t at = groups.size() - 1;
            for (std::size_t i = 0; i < groups.size(); ++i)
                if (groups[i] == r->group) {
                    at = i;
                    break;
                }
            insert(Label(r, layout), kFormulaImage, r, items[at], colourOf(r));
            if (IsFavouriteSubChart(r)) ++FavouriteSubChartCount;
        }
        // Expanding comes last because an item without children can't be expanded.
        if (expand)
            for (HTREEITEM g : items) Expand(g, TVE_EXPAND);
        return;
    }
    for (CFormularContent* r : records) {
        // Counted before the filters below, so the count covers the whole store whichever layout
        // is shown.
        if (IsFavouriteSubChart(r)) ++FavouriteSubChartCount;
        if (layout == kTreeFavourites && !r->data.frequentlyUsed) continue;
        if (layout == kTreeCustom && r->data.isSystem) continue;
        insert(Label(r, layout), kFormulaImage, r, TVI_ROOT, colourOf(r));
    }
}

void CKlineTreeCtl::Rebuild(int layout) {
    DeleteAllItems();
    // The stored looks go together with the old items, and before Build sets colours for the new
    // ones.
    ForgetItemLooks();
    Build(false, layout);
    if (HTREEITEM first = GetRootItem()) SelectItem(first);
}

// Either output may be null. Both are reset first, so without a selection the caller gets false
// and a null record.
void CKlineTreeCtl::QuerySelection(bool* isGroup, CFormularContent** record) const {
    if (isGroup) *isGroup = false;
    if (record) *record = nullptr;
    HTREEITEM item = GetSelectedItem();
    if (!item) return;
    const DWORD_PTR data = GetItemData(item);
    if (isGroup) *isGroup = data == 0;
    if (record && !ItemHasChildren(item)) *record = reinterpret_cast<CFormularContent*>(data);
}

bool CKlineTreeCtl::MayDropFavourite(const CFormularContent* r) const {
    // With 5 favourite sub-chart formulas one may go, leaving 4; at 4 the removal is refused.
    // Formulas on the main chart and those that are not favourites pass without a check.
    if (IsFavouriteSubChart(r) && FavouriteSubChartCount <= kMinFavouriteSubCharts) {
        SkinMessageBox(LANG_TEXT(18672).GetString());
        return false;
    }
    return true;
}

CFormularContent* CKlineTreeCtl::OpenFormularEditor(CFormularContent* record, const CString& name,
                                                    const CString& defaultGroup) {
    CKlineDlgEditIndecator dlg(GetParent());
    dlg.m_strOpenName = name;
    // An existing record's own group wins over defaultGroup, and a default equal to text 19548
    // leaves the editor's group unset.
    if (record) dlg.m_strGroup = record->group;
    else if (defaultGroup.CompareNoCase(LANG_TEXT(19548)) != 0) dlg.m_strGroup = defaultGroup;
    dlg.m_nFavouriteSubCharts = FavouriteSubChartCount;
    bool run = true;
    if (record && record->data.passwordProtected) {
        // The editor is shown only if this dialog returns IDOK; otherwise the result is null, as
        // when the editor is cancelled.
        CDialogGSGLMM password(GetParent());
        password.m_strExpected = record->password;
        run = password.DoModal() == IDOK;
    }
    CFormularContent* result = nullptr;
    if (run && dlg.DoModal() == IDOK) result = dlg.m_pRecord;
    // The editor works on its own copy of the count, so the value is taken back whether or not the
    // user saved.
    FavouriteSubChartCount = dlg.m_nFavouriteSubCharts;
    return result;
}

bool CKlineTreeCtl::NewFormular() {
    HTREEITEM selected = GetSelectedItem();
    CString group = LANG_TEXT(18436);
    if (selected) {
        const DWORD_PTR data = GetItemData(selected);
        group = data ? reinterpret_cast<CFormularContent*>(data)->group : GetItemText(selected);
    }
    CFormularContent* r = OpenFormularEditor(nullptr, CString(), group);
    if (!r) return false;
    if (r->group.IsEmpty()) r->group = LANG_TEXT(18436);
    AddFormularGroup(r->group, 0);
    HTREEITEM parent = nullptr;
    // A selected group becomes the parent, and a selected formula passes on its own parent. In a
    // flat layout that is null, so the item goes to the root and its label names the group.
    if (selected) parent = GetItemData(selected) == 0 ? selected : GetParentItem(selected);
    CString label = parent ? r->name + u" " + r->description
                           : r->name + u" (" + r->group + u") " + r->description;
    if (r->data.frequentlyUsed) label += FavouriteSuffix();
    HTREEITEM item = InsertItem(kItemMask, label.GetString(), kFormulaImage, kFormulaImage, 0, 0,
                                reinterpret_cast<LPARAM>(r), parent ? parent : TVI_ROOT, TVI_LAST);
    if (!item) return false;
    SetItemColor(item, r->data.frequentlyUsed ? kFavouriteColour : COLORREF(0));
    SortChildren(parent ? parent : TVI_ROOT);
    return true;
}

bool CKlineTreeCtl::ModifyFormular() {
    CFormularContent* r = nullptr;
    QuerySelection(nullptr, &r);
    // A null record means that nothing or a group is selected; locked formulas are not opened.
    if (!r || r->IsLocked()) return false;
    CFormularContent* back = OpenFormularEditor(r, r->name, CString());
    if (!back) return false;
    AddFormularGroup(back->group, 0);
    HTREEITEM item = GetSelectedItem();
    if (!item) return false;
    // The cast gives null when the tree sits in another dialog, and the flat label is used then.
    auto* manager = dynamic_cast<CKlineIndicatorsManage*>(GetParent());
    const bool byGroup = manager && manager->m_tab.GetCurSel() == kTreeByGroup;
    const CString label = Label(back, byGroup ? kTreeByGroup : kTreeAll);
    // The result is still true, because the editor has already returned a saved record and only
    // the label failed to change.
    if (!SetItemText(item, label.GetString())) return true;
    SetItemColor(item, back->data.frequentlyUsed ? kFavouriteColour : COLORREF(0));
    // The editor may hand back a different record object, so the item has to point at that one.
    SetItemData(item, reinterpret_cast<DWORD_PTR>(back));
    if (HTREEITEM parent = GetParentItem(item)) SortChildren(parent);
    return true;
}

int CKlineTreeCtl::DeleteFormular() {
    CFormularContent* r = nullptr;
    QuerySelection(nullptr, &r);
    if (!r) return 0;
    if (r->data.isSystem) {
        SkinMessageBox(LANG_TEXT(18692).GetString());
        return 2;
    }
    if (!MayDropFavourite(r)) return 0;
    if (SkinMessageBox(LANG_TEXT(18696).GetString(), MB_YESNO) != IDYES) return 0;
    // Both this and the item handle are taken before the removal, after which r must not be read.
    const bool favouriteSub = IsFavouriteSubChart(r);
    HTREEITEM item = GetSelectedItem();
    if (!CData::GetInstance()->GetKLineData().RemoveFormular(r)) {
        SkinMessageBox(LANG_TEXT(18700).GetString());
        return 0;
    }
    // The look is looked up by the item's handle, so it is dropped while that handle is still
    // valid.
    ForgetItemLook(item);
    DeleteItem(item);
    if (favouriteSub) --FavouriteSubChartCount;
    CConfig::GetInstance()->NotifyIndicatorsChanged();
    return 1;
}

std::vector<CFormularContent*> CKlineTreeCtl::CheckedRecords() const {
    std::vector<CFormularContent*> out;
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM parent) {
        for (HTREEITEM c = GetChildItem(parent); c; c = GetNextSiblingItem(c)) {
            if (ItemHasChildren(c)) {
                walk(c);
                continue;
            }
            auto* r = reinterpret_cast<CFormularContent*>(GetItemData(c));
            if (r && GetCheck(c)) out.push_back(r);
        }
    };
    // Only root items without a record are walked, so a flat layout, whose roots are formulas,
    // yields an empty list.
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        if (GetItemData(root) == 0) walk(root);
    return out;
}

bool CKlineTreeCtl::ExportChecked(bool setPassword, const CString& password) {
    std::vector<CFormularContent*> records = CheckedRecords();
    if (records.empty()) return false;
    CFileDialog dlg(FALSE, nullptr, u"*.xj", kKlineTreeCtlFileFlags, u"*.xj||", this);
    const CString folder = GetAppDir();
    dlg.m_ofn.lpstrInitialDir = folder.GetString();
    // Cancelling also returns true; false is kept for the case that nothing was checked.
    if (dlg.DoModal() != IDOK) return true;
    CString path = dlg.GetPathName();
    // The name decides, not the folder: "~/my.formulas/set" still becomes a file the import lists.
    const int slash = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    // For "~/my.formulas/set" the slash is at 13, so Mid(14) is "set", which has no dot and gets
    // ".xj". Without a slash the index is -1 and Mid(0) tests the whole path.
    if (path.Mid(slash + 1).Find(u'.') == -1) path += u".xj";
    ExportFormulars(path, setPassword, password, {records, {}, {}});
    return true;
}
