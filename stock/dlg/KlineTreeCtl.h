// The tree of indicator formulas of the formula store in one of four layouts (groups, all,
// favourites, custom), with the per-formula work of the formula manager: selection, deletion,
// favourite counting, and collecting the checked formulas for export.
#pragma once

#include <map>
#include <vector>

#include "dlg/KlineColorTreeCtrl.h"

class CFormularContent;
class CImageList;

// The layouts of the formula lists; the formula manager's four tabs select them in this order.
enum FormularTreeLayout { kTreeByGroup = 0, kTreeAll = 1, kTreeFavourites = 2, kTreeCustom = 3 };

// The layout last selected in the formula manager.
extern int CurrentFormularTab;

class CKlineTreeCtl : public CKlineColorTreeCtrl {
public:
    static constexpr COLORREF kGroupColour = 0x640014;
    static constexpr COLORREF kFavouriteColour = 0xFF0000;
    // The fewest favourite sub-chart formulas the user may keep.
    static constexpr int kMinFavouriteSubCharts = 4;

    // The images of group (1) and formula (2) items; the program gives its shared list.
    static void SetSharedImages(CImageList* images);
    static CImageList* SharedImages();

    void Build(bool expand, int layout);
    void Rebuild(int layout);
    // The selected item's record (a leaf with a record) and whether it is a group item.
    void QuerySelection(bool* isGroup, CFormularContent** record) const;
    // Runs the formula editor (after the password when the record has one); the saved record or
    // null.
    CFormularContent* OpenFormularEditor(CFormularContent* record, const CString& name, const CString& defaultGroup);
    bool NewFormular();
    bool ModifyFormular();
    // 1 deleted, 2 refused (a system formula), 0 otherwise.
    int DeleteFormular();
    // The checked formulas under the group items, in tree order.
    std::vector<CFormularContent*> CheckedRecords() const;
    // Asks for a file and exports the checked formulas; false when none is checked.
    bool ExportChecked(bool setPassword, const CString& password);

    // Labels of a record in a layout (0 by group, others flat).
    static CString Label(const CFormularContent* record, int layout, bool storedGroup = false);
    static bool IsFavouriteSubChart(const CFormularContent* record);
    // The favourite rule: false (and the user told) when removing this favourite is refused.
    bool MayDropFavourite(const CFormularContent* record) const;


    int FavouriteSubChartCount = 0;
    int m_nLayout = 0;

};
