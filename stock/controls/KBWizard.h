// The type-ahead search window of the keyboard wizard: an upper-case edit line over a list of
// the hot keys, indicator formulas and products that match what is typed. The choice is not
// acted on here: Enter or a double click sends WM_USER+700 to the creator, which asks what was
// chosen (GetCurSelKind, GetCurSelData, GetCurSelText).
#pragma once

#include <functional>
#include <vector>

#include "controls/CustomListCtrl.h"
#include "platform/Brush.h"
#include "platform/CString.h"
#include "platform/Edit.h"
#include "platform/Font.h"
#include "platform/ImageList.h"
#include "platform/Wnd.h"

// One match: the data is -1 for a hot key, 0 for a formula, the product id for a product.
struct KBWizardEntry {
    CString first;
    CString second;
    int data = 0;
};

// The three searches, in list order. `found` counts every match, before products that cannot be
// traded are left out.
using KBWizardSearch = std::function<void(const CString& text, std::vector<KBWizardEntry>& out, int& found)>;

class CKBWizard : public CWnd {
public:
    static constexpr UINT kNotifyMessage = WM_USER + 700;
    static constexpr UINT kListId = 15000;
    static constexpr UINT kEditId = 15001;

    CKBWizard();
    ~CKBWizard() override;

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* parent);
    void SetEditText(const CString& text);
    int GetCurSelKind() const;
    int GetCurSelData() const;
    CString GetCurSelText() const;
    // The searches; the program's own (configuration, formulas, dictionary, trade store) are
    // set by the host, tests give their own.
    void SetSearch(KBWizardSearch search) { m_search = std::move(search); }
    // Runs the search for the edit's text now (what every change of the text does).
    void Search();
    CCustomListCtrl& List() { return m_list; }
    CEdit& Edit() { return m_edit; }

    // One look in both skins: the frame round the search line, the line black on white, the
    // list's light rows.
    static constexpr COLORREF kFrame = 0xB99D7F;
    static constexpr COLORREF kEditBack = 0xFFFFFF;
    static constexpr COLORREF kEditText = 0x000000;

    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;

protected:
    void OnEditChange();
    void OnListClick(NMHDR* hdr, LRESULT* result);
    void OnListDblClk(NMHDR* hdr, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void SelectEntry(int index);
    int Selected() const;
    // Tells the owner of the choice; how is VK_RETURN for an Enter key, 0 for a double click.
    void Notify(WPARAM how = 0);

    CCustomListCtrl m_list;
    CEdit m_edit;
    RECT m_rectCreate{};
    CFont m_font;
    CWnd* m_pNotify = nullptr;
    UINT m_nNotifyMsg = 0;
    CImageList m_images;
    KBWizardSearch m_search;
    CBrush m_brEdit;
};
