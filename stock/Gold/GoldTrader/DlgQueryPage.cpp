/*
 * Draws a one-line pager strip and turns a link click or a typed page number into a new current
 * page, which the parent is then asked to load. Mouse moves set the hover state that painting, the
 * cursor and the clicks all read. PressLink and GoToTypedPage both store the page first and then
 * reach the parent through AskParent; both refuse while m_bBusy is set. OnSize computes the
 * rectangles that painting and hit testing share.
 */
#include "Gold/GoldTrader/DlgQueryPage.h"

#include "controls/MemDCLy.h"
#include "lang/TextRes.h"
#include "platform/Cursor.h"
#include "platform/PaintDc.h"

namespace {

// Indexed like m_rcLink and m_nHover, so the order must match the LINK_ values that PressLink
// switches on.
constexpr UINT kLinkTexts[CDlgQueryPage::kLinks] = {10551, 10555, 10559, 10563};

// English and Vietnamese texts are longer: the strip's items move left by this much each.
int LangShift() {
    const int lang = CTextRes::GetInstance()->GetLangType();
    return lang == 2 || lang == 3 ? 20 : 0;
}

}  // namespace

CDlgQueryPage::CDlgQueryPage() { m_fontPager.CreateFont(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, u"宋体"); }

CDlgQueryPage::~CDlgQueryPage() {
    // Destroyed here while the button, edit and font members still exist, since the child windows
    // go down with the strip.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgQueryPage::Create(CWnd* parent) {
    if (!CWnd::Create(u"KvzQueryPage", u"", WS_CHILD | WS_CLIPCHILDREN, CRect(0, 0, 600, 27), parent, 33542)) return FALSE;
    // The button and the edit start with empty rectangles; OnSize gives them their places.
    // WindowProc answers the kMsgQuery passed here.
    m_btnGo.Create(LANG_TEXT(8468).GetString(), CRect(0, 0, 0, 0), this, kGoId, kMsgQuery);
    if (m_bmpGo.LoadBitmap(1681)) m_btnGo.SetImage(m_bmpGo, 8, 8, 0);
    m_btnGo.m_crText = 0;
    m_btnGo.m_crDisabledText = 0;
    m_btnGo.m_pFont = &m_fontPager;
    m_editGoPage.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER | ES_AUTOHSCROLL, CRect(0, 0, 0, 0), this, kEditId);
    m_editGoPage.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontPager.GetSafeHandle()), TRUE);
    m_editGoPage.SetDecimals(0);
    m_editGoPage.SetLimitText(6);
    m_btnGo.ShowWindow(SW_SHOW);
    return TRUE;
}

void CDlgQueryPage::ChangeLanguage() {
    if (!GetSafeHwnd()) return;
    m_btnGo.SetText(LANG_TEXT(8468).GetString());
    CRect rc;
    GetClientRect(&rc);
    // The size has not changed, so no WM_SIZE would come, yet the rectangles depend on LangShift
    // and must be computed again.
    OnSize(0, rc.Width(), rc.Height());
}

void CDlgQueryPage::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    const int r = cx;
    // Laid out from the right edge leftwards: each item widens by a, so the offsets add up. At cx
    // 600 the LINK_END box is 394 to 444 with a = 0, and 314 to 384 with a = 20.
    const int a = LangShift();
    auto row = [](int l, int rgt) { return CRect(l, 6, rgt, 26); };
    m_rcPageText = row(r - 30 - a, r - 10);
    m_rcEdit = CRect(r - 80 - 2 * a, 4, r - 40 - a, 26);
    m_rcGo = CRect(r - 150 - 3 * a, 6, r - 90 - 2 * a, 24);
    m_rcLink[LINK_END] = row(r - 206 - 4 * a, r - 156 - 3 * a);
    m_rcLink[LINK_NEXT] = row(r - 262 - 5 * a, r - 212 - 4 * a);
    m_rcLink[LINK_PREV] = row(r - 318 - 6 * a, r - 268 - 5 * a);
    m_rcLink[LINK_FIRST] = row(a ? r - 524 : r - 364, r - 324 - 6 * a);
    m_rcIndicator = row(m_rcLink[LINK_FIRST].left - 50 - a, m_rcLink[LINK_FIRST].left - 10);
    m_rcStatus = row(10, m_rcIndicator.left - 10);
    // A size message can arrive while the strip is being created, before its children exist.
    if (m_editGoPage.GetSafeHwnd()) m_editGoPage.MoveWindow(&m_rcEdit);
    if (m_btnGo.GetSafeHwnd()) m_btnGo.MoveWindow(&m_rcGo);
    Invalidate(FALSE);
}

void CDlgQueryPage::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, 0xC7D0D4);
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_fontPager);
    for (int i = 0; i < kLinks; ++i) {
        COLORREF colour = 0;
        // Hover is 0 for the link under the pointer and -1 otherwise, not a true/false flag.
        if (m_nHover[i] == 0) colour = m_bPressed ? 0xFF0000 : 0x408000;
        dc.SetTextColor(colour);
        CRect r = m_rcLink[i];
        dc.DrawText(LANG_TEXT(kLinkTexts[i]), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    dc.SetTextColor(0);
    CString pages;
    pages.Format(u"%d/%d", m_nCurPage, m_nPageCount);
    CRect r = m_rcIndicator;
    dc.DrawText(pages, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    r = m_rcPageText;
    dc.DrawText(LANG_TEXT(10567), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    r = m_rcStatus;
    dc.DrawText(m_strStatus, &r, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc.SelectObject(old);
}

void CDlgQueryPage::OnMouseMove(UINT flags, CPoint point) {
    // One leave request is enough until it fires, so it is not repeated on every move.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
    }
    bool changed = false;
    for (int i = 0; i < kLinks; ++i) {
        const int hover = m_rcLink[i].PtInRect(point) ? 0 : -1;
        if (hover != m_nHover[i]) {
            m_nHover[i] = hover;
            changed = true;
        }
    }
    if (changed) Invalidate(FALSE);
    CWnd::OnMouseMove(flags, point);
}

BOOL CDlgQueryPage::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    for (int h : m_nHover)
        if (h == 0) {
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            // TRUE ends the handling here; the base class would put the default cursor back.
            return TRUE;
        }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CDlgQueryPage::OnLButtonDown(UINT flags, CPoint point) {
    SetFocus();
    for (int h : m_nHover)
        if (h == 0) {
            m_bPressed = 1;
            Invalidate(FALSE);
            break;
        }
    CWnd::OnLButtonDown(flags, point);
}

void CDlgQueryPage::OnLButtonUp(UINT flags, CPoint point) {
    for (int i = 0; i < kLinks; ++i) {
        if (m_nHover[i] != 0) continue;
        // The link runs on release. The parent is called inside PressLink, so m_bPressed stays set
        // until that call returns.
        PressLink(i);
        m_bPressed = 0;
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}

bool CDlgQueryPage::PressLink(int link) {
    if (m_bBusy) return false;
    int page = m_nCurPage;
    switch (link) {
    case LINK_FIRST: page = 1; break;
    case LINK_PREV: page = m_nCurPage > 1 ? m_nCurPage - 1 : m_nCurPage; break;
    case LINK_NEXT: page = m_nCurPage < m_nPageCount ? m_nCurPage + 1 : m_nCurPage; break;
    case LINK_END: page = m_nPageCount; break;
    default: return false;
    }
    // At either end the page stays as it is and no query goes out: LINK_NEXT on page 5 of 5 gives
    // 5 again.
    if (page == m_nCurPage) return false;
    m_nCurPage = page;
    AskParent();
    return true;
}

bool CDlgQueryPage::GoToTypedPage() {
    m_nGoPage = static_cast<int>(m_editGoPage.GetValue());
    // With 5 pages, 0 or 7 is refused and the current page kept. Unlike PressLink, typing the
    // current page asks the parent again.
    if (m_nGoPage < 1 || m_nGoPage > m_nPageCount || m_bBusy) return false;
    m_nCurPage = m_nGoPage;
    AskParent();
    return true;
}

void CDlgQueryPage::AskParent() {
    Invalidate(FALSE);
    // SendMessage returns only after the parent has handled the request, so m_nCurPage must
    // already hold the new page.
    if (CWnd* parent = GetParent()) parent->SendMessage(kMsgQuery, 1, 0);
}

LRESULT CDlgQueryPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgQuery) {
        GoToTypedPage();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
