// The page strip under the swap history's list: the query status, "page/pages", links to the
// first, previous, next and last page and a box to jump to a typed page. It asks its parent for a
// page by sending kMsgQuery with wParam 1; the parent sets the page members directly.
#pragma once

#include "controls/SkinButton.h"
#include "outside/control/TradeEdit2.h"
#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

class CDlgQueryPage : public CWnd {
public:
    static constexpr UINT kMsgQuery = 0x46F;
    static constexpr UINT kEditId = 1339;
    static constexpr UINT kGoId = 1382;
    enum Link : int { LINK_FIRST = 0, LINK_PREV = 1, LINK_NEXT = 2, LINK_END = 3, kLinks = 4 };

    CDlgQueryPage();
    ~CDlgQueryPage() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent);
    // Relabels the links and the go button after a language change.
    void ChangeLanguage();

    int m_nCurPage = 1;
    int m_nPageCount = 1;
    CString m_strStatus;
    int m_bBusy = 0;
    int m_nGoPage = 0;

    // A press of a link: moves the page when the link allows it and the strip is not busy, and
    // then asks the parent for that page. True when a page was asked for.
    bool PressLink(int link);
    // The go button: the typed page when it lies from 1 to the page count. True when asked for.
    bool GoToTypedPage();
    CRect LinkRect(int link) const { return m_rcLink[link]; }
    CRect GoRect() const { return m_rcGo; }
    CTradeEdit2& GoEdit() { return m_editGoPage; }

    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void AskParent();
    CTradeEdit2 m_editGoPage;
    CSkinButton m_btnGo;
    CBitmap m_bmpGo;
    CFont m_fontPager;
    int m_nHover[kLinks] = {-1, -1, -1, -1};
    int m_bPressed = 0;
    int m_bTracking = 0;
    CRect m_rcLink[kLinks];
    CRect m_rcGo, m_rcEdit, m_rcPageText, m_rcIndicator, m_rcStatus;
};
