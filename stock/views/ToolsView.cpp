/*
 * Runs a strip of nine picture buttons and the thin band view that brings it up. The band creates
 * the strip as its own sibling and shows it when the pointer moves over the band; the strip hides
 * itself when the pointer leaves its rectangle. A click reaches the strip's WindowProc as
 * kStripClick and goes on to OnButton, which changes a chart-line flag or calls one of the shared
 * Actions. The flags are a single shared set, written to the user's settings at each change,
 * before the charts are told to apply them. An action may be unset, so each is tested before it is
 * called.
 */
#include "views/ToolsView.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "data/DataBase.h"
#include "lang/TextRes.h"
#include "controls/MemDCLy.h"
#include "platform/AppDir.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"

namespace {

// WM_USER is 1024, so this is 1125, close to kMoveToLastMsg at 1128. WindowProc tells its private
// messages apart by number alone, so they must stay different.
constexpr UINT kStripClick = WM_USER + 101;

// One button: its control id, its picture file and the text id of its tooltip.
struct ButtonSpec {
    UINT id;
    const char16_t* image;
    UINT tip;
};
// The row number is also the index into m_buttons and into the left edges in LayoutButtons, so a
// reordered row must move in those and in kButtonIds too. The ids are not consecutive: 106 is
// absent and 108 comes last.
constexpr ButtonSpec kSpecs[9] = {{101, u"Size_left.png", 10880},     {102, u"Size_right.png", 10876},
                                  {103, u"SwichChart.png", 13282},    {104, u"DealLine.png", 10884},
                                  {105, u"KlinePos.png", 10888},      {107, u"ZhiBiaoMgr.png", 13286},
                                  {109, u"kline-askline.png", 10932}, {110, u"kline-bidline.png", 10936},
                                  {108, u"refreshdata.png", 10892}};

CString Text(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

}  // namespace

// Built on the first call and shared by all callers; until something is loaded, ask and bid lines
// are on and the trade lines off.
ChartLineFlags& GetChartLineFlags() {
    static ChartLineFlags flags;
    return flags;
}

void LoadBidAskLineFlags() {
    ChartLineFlags& f = GetChartLineFlags();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    // Any non-zero stored number becomes 1, so a flag is either 0 or 1.
    f.bidLine = habit->ReadInt(u"ChartParas", u"BidPrice", f.bidLine) != 0 ? 1 : 0;
    f.askLine = habit->ReadInt(u"ChartParas", u"AskPrice", f.askLine) != 0 ? 1 : 0;
}

void LoadDealLineFlags() {
    ChartLineFlags& f = GetChartLineFlags();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    f.dealLine = habit->ReadInt(u"ChartParas", u"DealLine", 0) != 0 ? 1 : 0;
    f.dealAverageLine = habit->ReadInt(u"ChartParas", u"DealAverageLine", 0) != 0 ? 1 : 0;
    f.consignLine = habit->ReadInt(u"ChartParas", u"ConsignLine", 0) != 0 ? 1 : 0;
}

// ---- CToolsWnd ----

CToolsWnd::Actions& CToolsWnd::GetActions() {
    // Not tied to an instance, so the callbacks can be set before a strip exists.
    static Actions actions;
    return actions;
}

// Loads the trade-line flags only; ask and bid keep their values until LoadBidAskLineFlags is
// called.
CToolsWnd::CToolsWnd() { LoadDealLineFlags(); }

// Destroys the window while this class's WindowProc is still in force, so that WM_DESTROY takes
// the window off the CLangPublic list.
CToolsWnd::~CToolsWnd() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CToolsWnd::CreateStrip(CWnd* parent) {
    // Created without WS_VISIBLE and with no size: it stays unseen until it has been placed and
    // shown.
    return CWnd::Create(u"KvzToolsWnd", u"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, 0);
}

// Null for an unknown id, and for every id before OnCreate has filled the slots.
CPngButtonEx* CToolsWnd::Button(UINT id) {
    for (std::size_t i = 0; i < 9; ++i)
        if (kSpecs[i].id == id) return m_buttons[i].get();
    return nullptr;
}

int CToolsWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    const CString dir = GetAppDir() + u"img/";
    for (std::size_t i = 0; i < 9; ++i) {
        m_buttons[i] = std::make_unique<CPngButtonEx>();
        m_buttons[i]->Create(u"", CRect(0, 0, 0, 0), this, kSpecs[i].id, kStripClick);
        m_buttons[i]->m_image.SetImage((dir + kSpecs[i].image).GetString(), 3, DIRECT_HORIZONTAL, u"png");
    }
    SetTips();
    // Paired with RemoveWnd on WM_DESTROY.
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    // Comes after the loop because it copies the background colour into the buttons.
    ApplySkin();
    return 0;
}

// Runs again on a language change, so it looks up each text afresh and skips buttons that have no
// window.
void CToolsWnd::SetTips() {
    for (std::size_t i = 0; i < 9; ++i)
        if (m_buttons[i] && m_buttons[i]->GetSafeHwnd()) m_buttons[i]->SetToolTip(Text(kSpecs[i].tip), 500);
}

void CToolsWnd::ApplySkin() {
    // Both greys have three equal bytes, so the blue-green-red order of COLORREF makes no
    // difference.
    m_crBack = CConfig::GetInstance()->IsWhiteSkin() ? 0xFAFAFA : 0x141414;
    for (auto& b : m_buttons) {
        if (!b) continue;
        b->m_crBack = m_crBack;
        b->m_crPressedBack = m_crBack;
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CToolsWnd::LayoutButtons(int cx, int) {
    // The -23 only fills slot 1: button 102 is placed from the right edge instead, at 277 for a
    // width of 300, which leaves 1 px beside it. The middle buttons stand 27 px apart and are 22
    // px wide.
    const int lefts[9] = {1, -23, 38, 65, 92, 119, 146, 173, 200};
    for (std::size_t i = 0; i < 9; ++i) {
        if (!m_buttons[i] || !m_buttons[i]->GetSafeHwnd()) continue;
        if (kSpecs[i].id == 102) m_buttons[i]->MoveWindow(cx - 23, 1, 22, 22);
        else m_buttons[i]->MoveWindow(lefts[i], 0, 22, 22);
    }
}

void CToolsWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    LayoutButtons(cx, cy);
}

void CToolsWnd::OnPaint() {
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    // OnEraseBkgnd paints nothing, so the whole client area has to be filled here.
    dc.FillSolidRect(&rc, m_crBack);
    // The border: kind 4 of the strip's palette, stored as colour 2.
    CPen pen(PS_SOLID, 1, CColorManager::GetInstance()->GetColor(2));
    CPen* old = dc.SelectObject(&pen);
    // The null brush keeps Rectangle from filling over the background.
    CBrush* oldBrush = static_cast<CBrush*>(dc.SelectStockObject(NULL_BRUSH));
    dc.Rectangle(&rc);
    // The old brush and pen go back before `pen` is destroyed, since GDI should not delete an
    // object still selected in a DC.
    dc.SelectObject(oldBrush);
    dc.SelectObject(old);
}

void CToolsWnd::OnMouseMove(UINT flags, CPoint point) {
    // Leave tracking ends with each WM_MOUSELEAVE, which clears the flag, so the next move arms it
    // again.
    if (!m_bTracking) m_bTracking = TrackMouseLeave(m_hWnd);
    CWnd::OnMouseMove(flags, point);
}

void CToolsWnd::OnMouseLeave() {
    m_bTracking = false;
    // The pointer may have moved onto one of the strip's own buttons.
    POINT pt;
    ::GetCursorPos(&pt);
    CRect rc;
    // Screen coordinates, to match GetCursorPos.
    GetWindowRect(&rc);
    if (rc.PtInRect(pt)) return;
    Invalidate(FALSE);
    ShowWindow(SW_HIDE);
}

// The menu's command ids are the chart counts themselves, so the returned choice is passed on as
// the layout without a table.
void CToolsWnd::ShowLayoutMenu() {
    Actions& a = GetActions();
    HMENU menu = CreatePopupMenu();
    const int count = a.chartCount ? a.chartCount() : 1;
    AppendMenuW(menu, MF_STRING | (count == 1 ? MF_CHECKED : 0), 1, Text(10896));
    AppendMenuW(menu, MF_STRING | (count == 2 ? MF_CHECKED : 0), 2, Text(10900));
    AppendMenuW(menu, MF_STRING | (count == 4 ? MF_CHECKED : 0), 4, Text(10904));
    CRect rc;
    if (CPngButtonEx* b = Button(103)) b->GetWindowRect(&rc);
    const UINT choice = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD, rc.left, rc.bottom + 1, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    // A dismissed menu returns 0 and changes nothing.
    if (choice != 1 && choice != 2 && choice != 4) return;
    if (a.chartLayout) a.chartLayout(static_cast<int>(choice));
    // The stored mode is 0, 1 or 2 for 1, 2 or 4 charts.
    CUserUsageHabit::GetInstance()->SetChartMode(choice == 1 ? 0 : choice == 2 ? 1 : 2);
}

void CToolsWnd::SetDealLines(int on) {
    ChartLineFlags& f = GetChartLineFlags();
    f.dealLine = on ? 1 : 0;
    CUserUsageHabit::GetInstance()->WriteInt(u"ChartParas", u"DealLine", f.dealLine);
    // The consign line follows the deal line. Both flags are set and saved before applyChartLines,
    // so the charts see them change together.
    f.consignLine = f.dealLine;
    CUserUsageHabit::GetInstance()->WriteInt(u"ChartParas", u"ConsignLine", f.consignLine);
    if (GetActions().applyChartLines) GetActions().applyChartLines();
}

void CToolsWnd::SetDealAverageLine(int on) {
    ChartLineFlags& f = GetChartLineFlags();
    f.dealAverageLine = on ? 1 : 0;
    CUserUsageHabit::GetInstance()->WriteInt(u"ChartParas", u"DealAverageLine", f.dealAverageLine);
    if (GetActions().applyChartLines) GetActions().applyChartLines();
}

// The state starts at 1, so the first toggle turns the margin off. It is not written to the
// settings here.
void CToolsWnd::ToggleKLineOffset() {
    m_nOffsetState = m_nOffsetState ? 0 : 1;
    if (GetActions().setChartOffset) GetActions().setChartOffset(m_nOffsetState != 0);
}

void CToolsWnd::OnButton(UINT id) {
    Actions& a = GetActions();
    ChartLineFlags& f = GetChartLineFlags();
    switch (id) {
        case 101:
        case 102:
            if (a.toggleSide) a.toggleSide(id == 101 ? 0 : 1);
            Invalidate(FALSE);
            break;
        case 103: ShowLayoutMenu(); break;
        case 104:
            // Switching the deal lines on switches the average line off; switching them off leaves
            // the average line as it is.
            if (f.dealLine) {
                SetDealLines(0);
            } else {
                SetDealLines(1);
                SetDealAverageLine(0);
            }
            break;
        case 105: ToggleKLineOffset(); break;
        case 107:
            if (a.indicatorManager) a.indicatorManager();
            break;
        case 108:
            if (a.refreshCharts) a.refreshCharts();
            break;
        case 109:
            f.askLine = f.askLine ? 0 : 1;
            CUserUsageHabit::GetInstance()->WriteInt(u"ChartParas", u"AskPrice", f.askLine);
            if (a.applyChartLines) a.applyChartLines();
            break;
        case 110:
            f.bidLine = f.bidLine ? 0 : 1;
            CUserUsageHabit::GetInstance()->WriteInt(u"ChartParas", u"BidPrice", f.bidLine);
            if (a.applyChartLines) a.applyChartLines();
            break;
        default: break;
    }
}

LRESULT CToolsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kMoveToLastMsg) {
        ToggleKLineOffset();
        return 0;
    }
    if (message == kStripClick) {
        OnButton(static_cast<UINT>(wParam));
        return 0;
    }
    if (message == kShowMsg) {
        if (wParam == 0) {
            // Shown only if hidden but raised in either case, since a sibling may have come on top
            // in the meantime.
            if (!IsWindowVisible()) ShowWindow(SW_SHOW);
            BringWindowToTop();
        } else if (IsWindowVisible()) {
            ShowWindow(SW_HIDE);
        }
        return 0;
    }
    if (message == WM_DATA_UPDATE) {
        if (wParam == DU_LANGUAGE) SetTips();
        return 0;
    }
    // Done before the base sees the message, while m_hWnd is still valid.
    if (message == WM_DESTROY) CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CToolsView ----

CToolsView::CToolsView() { m_bShowButton = false; }

// Only the view's own window is destroyed here; the strip is a member, and its destructor follows.
CToolsView::~CToolsView() {
    if (GetSafeHwnd()) DestroyWindow();
}

int CToolsView::OnCreate(LPCREATESTRUCT cs) {
    if (IBusinessWnd::OnCreate(cs) == -1) return -1;
    if (m_btnMax.GetSafeHwnd()) m_btnMax.ShowWindow(SW_HIDE);
    // As a child of the view the strip would be clipped to the thin band, so it goes on the view's
    // parent. Without a parent there is no strip, and PlaceStrip and ShowStrip do nothing.
    if (GetParent()) m_strip.CreateStrip(GetParent());
    UpdateMaxButton();
    return 0;
}

void CToolsView::UpdateMaxButton() {
    m_strip.ApplySkin();
    IBusinessWnd::UpdateMaxButton();
}

void CToolsView::PlaceStrip() {
    if (!m_strip.GetSafeHwnd() || !GetSafeHwnd() || !GetParent()) return;
    CRect rc;
    GetWindowRect(&rc);
    // The strip's position counts from the parent's client area. A band whose top is at 100 puts
    // the 24 px strip at 101 to 125.
    GetParent()->ScreenToClient(&rc);
    m_strip.MoveWindow(rc.left, rc.top + 1, rc.Width(), CToolsWnd::kHeight, TRUE);
}

void CToolsView::ShowStrip(bool show) {
    if (!m_strip.GetSafeHwnd()) return;
    // A show asked for before another window was maximised (a restore's, still in the queue)
    // would put the strip over that window: the page, this pane with it, is hidden then.
    if (show && !IsWindowVisible()) return;
    if (show) {
        // Placed before it is shown, so it does not appear first at an old place or with no size.
        PlaceStrip();
        m_strip.ShowWindow(SW_SHOW);
        m_strip.BringWindowToTop();
    } else if (m_strip.IsWindowVisible()) {
        m_strip.ShowWindow(SW_HIDE);
    }
}

void CToolsView::OnSize(UINT type, int cx, int cy) {
    IBusinessWnd::OnSize(type, cx, cy);
    PlaceStrip();
}

void CToolsView::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bTracking) m_bTracking = TrackMouseLeave(m_hWnd);
    Invalidate(FALSE);
    ShowStrip(true);
    IBusinessWnd::OnMouseMove(flags, point);
}

LRESULT CToolsView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Leaving the band does not hide the strip, because the pointer may have gone onto it; the
    // strip's own OnMouseLeave decides that.
    if (message == WM_MOUSELEAVE) m_bTracking = false;
    // The same number and sense as CToolsWnd::kShowMsg: wParam 0 shows.
    if (message == WM_USER + 1001) {
        ShowStrip(wParam == 0);
        return 0;
    }
    return IBusinessWnd::WindowProc(message, wParam, lParam);
}
