// The strip of page tabs along the bottom of the quote board: one tab per block of products.
// A click on a tab makes it current and posts WM_USER+200 (wParam = page index) to the parent;
// two arrow buttons scroll the tabs when they do not fit. It also keeps, for its host, a sort
// state per block key and three small per-page slot arrays, which it never reads itself.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "controls/SkinButton.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

struct tagPAGEITEM {
    CString name;
    int key = 0;
};

struct PageSortState {
    int key = 0;
    int column = 0;  // 0: not sorted
    int order = 1;   // 1 ascending, 2 descending
};

// Who hears a tab dragged out of the strip (the quote board: its drag picture and drop).
class IPageTabDragHandler {
public:
    virtual ~IPageTabDragHandler() = default;
    virtual void BeginTabDrag(int tab, CPoint screen) = 0;
    virtual void MoveTabDrag(CPoint screen) = 0;
    // cancel: released over the strip itself or the capture was lost.
    virtual void EndTabDrag(CPoint screen, bool cancel) = 0;
};

class CPageWnd : public CWnd {
public:
    static constexpr UINT kPageChanged = WM_USER + 200;
    // lParam of kPageChanged when the user clicked the tab (0: the page was changed for him).
    static constexpr LPARAM kUserChoice = 2;
    static constexpr UINT kScrollHome = WM_USER + 20;
    static constexpr UINT kScrollEnd = WM_USER + 21;
    static constexpr UINT kId = 40022;
    static constexpr int kTabWidth = 80;
    static constexpr int kSlots = 20;

    CPageWnd();
    ~CPageWnd() override;

    using CWnd::Create;
    virtual BOOL Create(LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent);

    // caption: the text the tab shows when it is not the block's name (a block whose stored name
    // is the same in every language).
    void AddPage(int index, const CString& name, int key, const CString& caption = CString());
    void RemoveAll();
    bool HasPage(const CString& name) const;
    tagPAGEITEM GetCurPage() const;
    void SetCurSel(int index);
    void SelectPage(const CString& name, int key);
    void SelectPageByName(const CString& name);
    void SetSortState(int key, const PageSortState& state);
    // The stored record; without one, `state` comes back with its key set.
    PageSortState LookupSortState(int key, PageSortState state = {}) const;
    std::list<tagPAGEITEM> GetPageList() const { return m_pageList; }
    // The text tab i shows (empty past the last tab).
    CString GetTabCaption(int i) const {
        return i >= 0 && i < static_cast<int>(m_captions.size()) ? m_captions[static_cast<std::size_t>(i)] : CString();
    }
    std::map<int, tagPAGEITEM> GetPages() const { return m_pages; }
    void LoadArrowBitmaps();
    void Draw(CDC* dc);
    // The tab of page i in client coordinates; drawing and clicks both use it.
    CRect GetTabRect(int i) const;
    BOOL IsScrollMode() const { return m_bScrollMode; }
    int GetFirstVisible() const { return m_nFirstVisible; }
    int GetPageCount() const { return m_nPageCount; }
    CSkinButton& LeftArrow() { return m_btnLeft; }
    CSkinButton& RightArrow() { return m_btnRight; }

    int m_nCurSel = 0;
    int m_nTopRow[kSlots];
    int m_nSelSlot[kSlots];
    unsigned char m_bSelSet[kSlots];

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnCaptureChanged(CWnd* wnd) override;
    void SetDragOwner(IPageTabDragHandler* owner) { m_pDragOwner = owner; }
    bool IsDraggingTab() const { return m_nDragTab >= 0; }
    LRESULT OnScrollHome(WPARAM, LPARAM);
    LRESULT OnScrollEnd(WPARAM, LPARAM);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void RecalcLayout();
    void RedrawNow();
    static bool SameKey(int a, int b) { return (a & 0x00FF00FF) == (b & 0x00FF00FF); }
    bool ArrowsExist() const { return m_btnLeft.GetSafeHwnd() && m_btnRight.GetSafeHwnd(); }

    CFont m_font;
    CFont m_fontBold;
    std::map<int, PageSortState> m_sortStates;
    CSkinButton m_btnLeft;
    CSkinButton m_btnRight;
    CBitmap m_bmpLeft;
    CBitmap m_bmpRight;
    std::vector<CString> m_names;
    std::vector<CString> m_captions;  // what each tab shows
    int m_nFirstVisible = 0;
    int m_nPageCount = 0;
    std::map<int, tagPAGEITEM> m_pages;
    std::list<tagPAGEITEM> m_pageList;
    BOOL m_bScrollMode = FALSE;
    IPageTabDragHandler* m_pDragOwner = nullptr;
    int m_nDragTab = -1;
};
