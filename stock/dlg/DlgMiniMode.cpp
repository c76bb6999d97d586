/*
 * Runs the small window that stands in for the main one, with account figures on top, a grid of
 * watch-list quotes below, and docking at the screen edges. ShowMiniMode creates the single
 * instance on first use and swaps it with the main window. Data notices enter through WindowProc
 * and OnDataUpdate, which refresh the figures, one product's row or the whole grid.
 * RefreshCustomProductList rebuilds the rows, divides the products into shown and waiting ones and
 * moves the subscription with them, while m_previous keeps the last quotes for colouring changes.
 * Dragging sets the state in m_dock, and two timers then slide the docked window out and in.
 */
#include "dlg/DlgMiniMode.h"

#include <algorithm>
#include <cmath>

#include "Gold/GoldTrader/DlgIndent.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/PriceHelpers.h"
#include "data/State.h"
#include "dlg/DlgMiniProduct.h"
#include "dlg/DlgSpecifications.h"
#include "dlg/MainIcon.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Dc.h"
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/SysColor.h"
#include "platform/Resource.h"
#include "platform/Sound.h"
#include "platform/WinApp.h"

namespace {

void RegisterDlgMiniModeLayout() {
    // The static's initializer runs once per process, so a window made again after Destroy does
    // not register the layout a second time.
    static const bool once = [] {
        const std::string layout = "DIALOG 0 0 240 560 0x86000048\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgMiniMode::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// The sole owner of the window. Create hands out the existing object while this is set, and
// pointers obtained from GetInstance end with Destroy.
std::unique_ptr<CDlgMiniMode> g_mini;
// The window is centred at the first swap after its creation and afterwards stays where the user
// left it; Destroy arms this again for the next window.
bool g_centreOnce = true;
// Records the mode last asked for, not the window's visibility, so a minimized mini window still
// counts as shown.
bool g_miniShown = false;

COLORREF DlgMiniModeKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
bool White() { return CConfig::GetInstance()->IsWhiteSkin(); }
// Room for the widest account label and a value of about 95 pixels beside it.
int WindowWidth(int labelWidth) {
    // The sum is the left margin, the label, the value and the 27 pixels kept for the side
    // buttons. A label of 85 gives 215, so the minimum of 240 or 260 holds; a label of 150 gives
    // 280 and widens the window.
    return std::max(CTextRes::GetInstance()->GetLangType() == 0 ? 240 : 260, 8 + labelWidth + 95 + 27);
}
constexpr int kDlgMiniModeHeight = 560;

// The order is that of m_values and m_rows. OnPaint picks the coloured rows by index, 2 for the
// equity and 6 for the floating profit, so moving an entry means changing those places too.
constexpr UINT kLabels[CDlgMiniMode::kAccountRows] = {8653, 8657, 8661, 11561, 8677, 8669, 8673, 11565};
// Index i here is also the index into kHabitKeys and m_bOptional, and 4003 + i is the column's
// item data and its menu command. The arrays must keep one common order.
constexpr UINT kOptionalTexts[CDlgMiniMode::kOptionalColumns] = {13355, 13359, 9966, 14132, 14136, 13475};
constexpr UINT kHeaderTexts[4] = {11168, 14236, 14232, 13070};
const char16_t* const kHabitKeys[CDlgMiniMode::kOptionalColumns] = {u"HighPrice", u"LowPrice", u"Time",
                                                                    u"SaleRate",  u"BuyRate",  u"Zhangdie"};
constexpr double kEps = 0.0001;

double R2(double v) { return RoundPrice(2, v); }

}  // namespace

COLORREF GetUpDownColor(double value) { return DlgMiniModeKind(value > 0.001 ? 172 : value < -0.001 ? 173 : 174); }

// The result 0 means that there is no direction to show; WritePriceCell tests for it and does not
// paint it as black.
COLORREF GetDirectionColor(int direction) { return direction == 1 ? DlgMiniModeKind(172) : direction == 2 ? DlgMiniModeKind(173) : 0; }

COLORREF GetHighLowColor(float value, float reference, int decimals) {
    // The tolerance lies one decimal place below the displayed ones, so float noise does not
    // colour a price. With 2 decimals, 1.50 against 1.50 stays neutral and 1.51 counts as higher.
    const double t = PowerOfTen(-(decimals + 1));
    // A reference of zero means that there is nothing to compare with, so the value is grey rather
    // than marked as risen.
    if (reference < t) return 0x7F7F7F;
    if (value - reference > t) return DlgMiniModeKind(172);
    if (value - reference < -t) return DlgMiniModeKind(173);
    return White() ? 0x000000 : 0xFFFFFF;
}

// The function's own static is built at the first call, so hooks can be set before the window
// exists and outlive its destruction. The callers in this class test each hook before calling it.
CDlgMiniMode::Hooks& CDlgMiniMode::GetHooks() {
    static Hooks hooks;
    return hooks;
}

CDlgMiniMode* CDlgMiniMode::Create(CWnd* owner) {
    // The owner matters only for the call that really creates the window; later calls return the
    // existing one and ignore the argument.
    if (g_mini) return g_mini.get();
    std::unique_ptr<CDlgMiniMode> dlg(new CDlgMiniMode());
    // Qualified because the static Create of this class hides the base's. When it fails, the local
    // pointer deletes the object and g_mini stays empty, so a later call can try again.
    if (!dlg->CDialog::Create(IDD, owner)) {
        WriteLog(LOG_LEVEL_WARNING, u"the mini-mode window could not be made");
        return nullptr;
    }
    dlg->ShowWindow(SW_HIDE);
    g_mini = std::move(dlg);
    return g_mini.get();
}

CDlgMiniMode* CDlgMiniMode::GetInstance() { return g_mini.get(); }

void CDlgMiniMode::Destroy() {
    // The pointer is emptied before the object is deleted, so GetInstance already returns null
    // while the destructor runs.
    g_mini.reset();
    g_miniShown = false;
    g_centreOnce = true;
}

// The comma expression registers the layout before the base class is constructed with its id.
// m_previous gets its full size here because quotes are stored in it by row index, not appended.
CDlgMiniMode::CDlgMiniMode() : CDialog((RegisterDlgMiniModeLayout(), IDD), nullptr), m_previous(QuoteRecordPage::kSize) {
    m_crEquity = m_crProfit = DlgMiniModeKind(147);
    m_bLogoShown = CClientConfig::GetInt(u"FUNCCTL", u"minilogo-show", 1) != 0;
    m_fontTitle.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 0, u"宋体");
    m_fontLabel.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0, u"宋体");
    m_fontValue.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 0, u"宋体");
    m_fontRow.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0, u"宋体");
}

CDlgMiniMode::~CDlgMiniMode() {
    // Gives back the subscription counts that RefreshCustomProductList took for these ids. With
    // both lists empty no count is held and nothing needs sending.
    if (!m_shown.empty() || !m_waiting.empty()) {
        CDataInterface::GetInstance()->GetRegistry().Remove(false, ShownIds());
        CDataInterface::GetInstance()->SendSubscription(true);
    }
    if (GetSafeHwnd()) {
        CData* data = CData::GetInstance();
        for (CDataBase* s : std::initializer_list<CDataBase*>{CConfig::GetInstance(), &data->GetMarketData(),
                                                              &data->GetZiXuan(), &data->GetDict(), CState::GetInstance(), data})
            s->RemoveWnd(m_hWnd);
        CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
        CUserUsageHabit::GetInstance()->RemoveWnd(m_hWnd);
        DestroyWindow();
    }
    // The icon belongs to this object. It is destroyed after the window, which was using it until
    // then.
    if (m_hMainIcon) ::DestroyIcon(m_hMainIcon);
}

int CDlgMiniMode::OnCreate(LPCREATESTRUCT cs) {
    if (CDialog::OnCreate(cs) == -1) return -1;
    // No task bar window to measure here: the docked height leaves its usual 30 pixels free.
    m_dock.edgeInset = ::GetSystemMetrics(SM_CYEDGE);
    // The width in pixels that stays on screen when a docked window has slid out; the mouse has to
    // touch it to bring the window back.
    m_dock.strip = 2;
    return 0;
}

// Besides naming the part under the mouse, this is how a docked window notices the mouse: the hit
// test is the first message it gets when the pointer arrives.
LRESULT CDlgMiniMode::OnNcHitTest(CPoint screenPoint) {
    CPoint p = screenPoint;
    ScreenToClient(&p);
    CRect client;
    GetClientRect(&client);
    // The tracking mark keeps later hit tests from restarting the slide. It stays set until
    // OnMouseWatch finds that the pointer has left.
    if (m_dock.edge != DockNone && !m_dock.tracking && p.x < ::GetSystemMetrics(SM_CXSCREEN) + 10) {
        // The mouse touched a docked window (or its strip): it slides back in.
        SetTimer(kWatchTimer, kWatchMs);
        m_dock.tracking = true;
        StartSlide(false);
    }
    const bool onButton = m_rcClose.PtInRect(p) || m_rcMin.PtInRect(p) || m_rcBack.PtInRect(p);
    // Reporting the top 32 pixels as a caption lets Windows move the window, which brings the
    // WM_MOVING messages that SnapToScreenEdge works on. During a slide no caption is reported, so
    // a drag cannot begin then.
    if (p.y >= 0 && p.y < 32 && !onButton) {
        if (m_dock.settled) return HTCAPTION;
    } else if (m_dock.settled && m_dock.edge == DockNone) {
        const int w = client.Width(), h = client.Height();
        // The corner is tested before the sides, which it overlaps. In a window of 240 by 560 the
        // point (236, 556) sizes both ways and (239, 300) the width alone. A docked window offers
        // no sizing.
        if (p.x >= w - 5 && p.y >= h - 5) return HTBOTTOMRIGHT;
        if (p.x >= w - 2 && p.y >= 100 && p.y < h - 5) return HTRIGHT;
        if (p.y >= h - 2 && p.x >= 1 && p.x < w - 1) return HTBOTTOM;
    }
    Invalidate(FALSE);
    return CDialog::OnNcHitTest(screenPoint);
}

// Changes the rectangle that Windows proposes during a drag, in place. The sides are tested before
// the top, so a window pushed into an upper corner docks at the side.
void CDlgMiniMode::SnapToScreenEdge(RECT& rc) {
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    CRect now;
    GetWindowRect(&now);
    const int width = rc.right - rc.left;
    // Docking at a side stretches the window, so its height is saved once, at the first such step.
    // Saving again during the same drag would replace the real height with the stretched one.
    auto saveHeight = [&] {
        if (!m_dock.heightSaved) m_dock.savedHeight = now.Height();
        m_dock.heightSaved = true;
    };
    if (rc.left <= 2) {
        saveHeight();
        rc.left = 0;
        rc.right = width;
        rc.top = -m_dock.edgeInset;
        rc.bottom = cy - m_dock.taskbarHeight;
        m_dock.edge = DockLeft;
    } else if (rc.right >= cx - 2) {
        saveHeight();
        rc.left = cx - width;
        rc.right = cx;
        rc.top = -m_dock.edgeInset;
        rc.bottom = cy - m_dock.taskbarHeight;
        m_dock.edge = DockRight;
    } else if (rc.top < 2) {
        const int height = rc.bottom - rc.top;
        rc.top = -m_dock.edgeInset;
        rc.bottom = rc.top + height;
        m_dock.edge = DockTop;
    } else {
        // Away from the edges the saved height comes back once, and clearing the mark lets the
        // next docking save afresh.
        if (m_dock.heightSaved) {
            rc.bottom = rc.top + m_dock.savedHeight;
            m_dock.heightSaved = false;
        }
        // A floating window does not slide, so the mouse watch ends; with the mark cleared, a
        // later docking can start it again.
        if (m_dock.tracking && KillTimer(kWatchTimer)) m_dock.tracking = false;
        m_dock.edge = DockNone;
    }
}

// Stops the dragged side and leaves the opposite one in place. Dragging the left edge to 500 with
// the right at 650 would leave 150, so left is set to 450; dragging the right edge moves right
// instead.
void CDlgMiniMode::ClampSizing(UINT edge, RECT& rc) {
    constexpr int kMinWidth = 200, kMinHeight = 400;
    const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    const bool horizontal = edge != WMSZ_TOP && edge != WMSZ_BOTTOM;
    const bool vertical = edge != WMSZ_LEFT && edge != WMSZ_RIGHT;
    if (horizontal && rc.right - rc.left <= kMinWidth) {
        if (left) rc.left = rc.right - kMinWidth;
        else rc.right = rc.left + kMinWidth;
    }
    if (vertical && rc.bottom - rc.top <= kMinHeight) {
        if (top) rc.top = rc.bottom - kMinHeight;
        else rc.bottom = rc.top + kMinHeight;
    }
}

// Can be called during a slide: the timer has the same id, and OnSlideStep starts from the
// window's present position, so the movement simply turns round.
void CDlgMiniMode::StartSlide(bool out) {
    m_dock.settled = false;
    m_dock.slidingOut = out;
    SetTimer(kSlideTimer, kSlideMs);
}

void CDlgMiniMode::OnMouseWatch() {
    if (!IsWindowVisible()) return;
    CRect rc;
    GetWindowRect(&rc);
    // The pointer may stray 10 pixels outside before the window slides away, so a small slip past
    // the border does not hide it.
    rc.InflateRect(10, 10);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (rc.PtInRect(cursor)) return;
    KillTimer(kWatchTimer);
    m_dock.tracking = false;
    StartSlide(true);
}

void CDlgMiniMode::OnSlideStep() {
    // The step that reaches the limit merely sets the settled mark; the timer itself is ended
    // here, at the following tick.
    if (m_dock.settled) {
        KillTimer(kSlideTimer);
        return;
    }
    const int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    CRect rc;
    GetWindowRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    const bool out = m_dock.slidingOut;
    // With a height of 560, an inset of 2 and a strip of 2, sliding out at the top takes the
    // bottom from 558 in steps of 56 down to 54; the tenth step would give -2 and is held at 2. A
    // size below 10 makes the step 0, which goes straight to the limit, as the slide would
    // otherwise never end.
    auto reach = [&](int& v, int step, int limit) {
        // One tenth of the size per step, never past the limit.
        v += step;
        if ((step < 0 && v <= limit) || (step > 0 && v >= limit) || step == 0) {
            v = limit;
            m_dock.settled = true;
        }
    };
    switch (m_dock.edge) {
        case DockTop:
            if (out) {
                // One edge is moved and the opposite one is derived from it, so the size stays the
                // same throughout the slide.
                reach(rc.bottom, -(h / 10), m_dock.strip);
                rc.top = rc.bottom - h;
            } else {
                reach(rc.top, h / 10, -m_dock.edgeInset);
                rc.bottom = rc.top + h;
            }
            break;
        case DockBottom:
            if (out) reach(rc.top, h / 10, cy - m_dock.strip);
            else reach(rc.top, -(h / 10), cy - h);
            rc.bottom = rc.top + h;
            break;
        case DockLeft:
            if (out) reach(rc.right, -(w / 10), m_dock.strip);
            else reach(rc.right, w / 10, w);
            rc.left = rc.right - w;
            break;
        case DockRight:
            if (out) reach(rc.left, w / 10, cx - m_dock.strip);
            else reach(rc.left, -(w / 10), cx - w);
            rc.right = rc.left + w;
            break;
        // The window may have been dragged off its edge in the meantime; the slide then ends
        // without moving it.
        default:
            m_dock.settled = true;
            KillTimer(kSlideTimer);
            return;
    }
    // A window docked at a side keeps the full docked height during the slide, whatever height it
    // had when the step began.
    if (m_dock.edge == DockLeft || m_dock.edge == DockRight) {
        rc.top = -m_dock.edgeInset;
        rc.bottom = cy - m_dock.taskbarHeight;
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, rc.left, rc.top, rc.Width(), rc.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void CDlgMiniMode::OnTimer(UINT_PTR id) {
    if (id == kWatchTimer) OnMouseWatch();
    else if (id == kSlideTimer) OnSlideStep();
    else CDialog::OnTimer(id);
}

BOOL CDlgMiniMode::OnInitDialog() {
    CDialog::OnInitDialog();
    // A tool window has no task bar button, which suits a window that is still waiting hidden;
    // ShowMiniMode exchanges the two styles.
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    ApplyMainIcon();
    CData* data = CData::GetInstance();
    for (CDataBase* s : std::initializer_list<CDataBase*>{CConfig::GetInstance(), &data->GetMarketData(), &data->GetZiXuan(),
                                                          &data->GetDict(), CState::GetInstance(), data})
        s->AddWnd(m_hWnd);
    CLangPublic::GetInstance()->AddWnd(m_hWnd);
    CUserUsageHabit::GetInstance()->AddWnd(m_hWnd);
    CTradeData::GetInstance()->AddWnd(m_hWnd);

    m_grid.Create(CRect(0, 0, 10, 10), this, kGridId, u"MiniAccount");
    m_grid.SetListMode(TRUE);
    m_grid.m_bEditable = FALSE;
    // The four columns are the name, the sell price, the buy price and the spread. Optional
    // columns begin at index 4, which the loops over them take as their start.
    m_grid.SetColumnCount(4);
    m_grid.SetFixedRowCount(1);
    m_grid.SetRowCount(1);
    m_bHidden = CUserUsageHabit::GetInstance()->IsAccountHidden();

    // The rectangle is provisional, as OnSize places the buttons. The message given here is what
    // WindowProc receives when a button is pressed.
    auto make = [&](CPngButtonEx& b, UINT id, UINT msg, const CString& text = CString()) {
        b.Create(text.GetString(), CRect(0, 0, 20, 20), this, id, msg);
        b.m_crBack = DlgMiniModeKind(6);
    };
    make(m_btnClose, 6500, WM_MINI_CLOSE);
    make(m_btnMin, 6501, WM_MINI_MINIMIZE);
    make(m_btnBack, 6502, WM_MINI_BACK);
    make(m_btnHide, 6503, WM_MINI_HIDE_ACCOUNT);
    make(m_btnDemo, 6504, WM_MINI_DEMO_REAL);
    make(m_btnExpand, 6505, WM_MINI_EXPAND);
    make(m_btnEdit, 6506, WM_MINI_EDIT, LANG_TEXT(13342));
    make(m_btnPane, 6507, WM_MINI_TRADE_PANE);
    m_btnEdit.m_crBack = 0xEFE7DA;
    m_btnEdit.m_crText = 0x333333;
    m_btnEdit.m_pFont = &m_fontRow;
    // FollowSkin compares with this value, so it must be set along with the pictures, or the first
    // notice would restyle the window for nothing.
    m_nSkinSeen = CColorManager::GetInstance()->m_nSkin;
    SetButtonImages();

    bool readable = false;
    ReadOptionalFlags(m_bOptional, &readable);
    // There are no data rows yet, so nothing has to be filled in for added columns.
    ApplyGridTitle(false);
    SetWindowText(CClientConfig::GetText(3));
    SetWindowPos(nullptr, 0, 0, WindowWidth(LabelWidth()), kDlgMiniModeHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The template may already have this size: lay the controls out in any case.
    CRect rc;
    GetClientRect(&rc);
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

void CDlgMiniMode::SetButtonImages() {
    const bool white = White();
    const bool demo = CConfig::GetInstance()->m_bDemo;
    m_btnClose.m_image.SetImage(white ? 651 : 658, 3, 1, u"png");
    m_btnMin.m_image.SetImage(white ? 650 : 648, 3, 1, u"png");
    m_btnBack.m_image.SetImage(white ? 652 : 5642, 3, 1, u"png");
    m_btnPane.m_image.SetImage(white ? 688 : 687, 3, 1, u"png");
    if (white && m_bHidden) m_btnHide.m_image.SetImage(662, 3, 1, u"png");
    else m_btnHide.m_image.SetImage(white ? 654 : 659, 4, 1, u"png");
    if (demo) m_btnDemo.m_image.SetImage(white ? 699 : 698, 4, 1, u"png");
    else m_btnDemo.m_image.SetImage(white ? 653 : 657, 4, 1, u"png");
    m_btnExpand.m_image.SetImage(white ? 655 : 660, 3, 1, u"png");
    for (CPngButtonEx* b : {&m_btnClose, &m_btnMin, &m_btnBack, &m_btnPane}) b->m_crBack = DlgMiniModeKind(6);
    // The side buttons' white-skin images are dark glyphs: they sit on the window's own light face
    // there, not on the dark face they were created with.
    for (CPngButtonEx* b : {&m_btnHide, &m_btnDemo, &m_btnExpand}) b->m_crBack = white ? DlgMiniModeKind(94) : DlgMiniModeKind(6);
    m_btnEdit.m_crBack = DlgMiniModeKind(108);
    m_btnEdit.m_crText = DlgMiniModeKind(89);
}

int CDlgMiniMode::LabelWidth() const {
    int fixed = 85;
    switch (CTextRes::GetInstance()->GetLangType()) {
        case 2: fixed = 125; break;
        case 3: fixed = 135; break;
        default: break;
    }
    // The widest label of the language with its font (Vietnamese "Mức ký quỹ đóng cưỡng bức" is
    // wider than the fixed column).
    if (!GetSafeHwnd() || !m_fontLabel.GetSafeHandle()) return fixed;
    CClientDC dc(const_cast<CDlgMiniMode*>(this));
    CFont* old = dc.SelectObject(const_cast<CFont*>(&m_fontLabel));
    int widest = 0;
    for (UINT id : kLabels) widest = std::max(widest, static_cast<int>(dc.GetTextExtent(LANG_TEXT(id)).cx));
    dc.SelectObject(old);
    // The measured width can widen the fixed column but not narrow it: a widest label of 150 gives
    // 154, while one of 70 leaves the default 85. OnInitDialog derives the window's width from the
    // same result, so label and value fit side by side.
    return std::max(fixed, widest + 4);
}

// Returns 0 for a row outside the table.
UINT CDlgMiniMode::LabelTextId(int row) { return row >= 0 && row < kAccountRows ? kLabels[row] : 0; }

// Rows are laid out in full even while collapsed, because OnPaint decides how many are drawn. The
// values end 27 pixels before the right edge, which keeps them clear of the side buttons standing
// from width - 23.
void CDlgMiniMode::LayoutRows(int width) {
    const int l = LabelWidth();
    for (int i = 0; i < kAccountRows; ++i) {
        const int top = 33 + i * kRowHeight;
        m_rows[i].first = CRect(8, top, 8 + l, top + kRowHeight);
        m_rows[i].second = CRect(8 + l, top, width - 27, top + kRowHeight);
    }
}

void CDlgMiniMode::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    m_rcClose = CRect(w - 27, 1, w - 2, 26);
    m_rcMin = CRect(w - 52, 1, w - 27, 26);
    m_rcBack = CRect(w - 77, 1, w - 52, 26);
    m_rcPane = CRect(w - 105, 1, w - 80, 26);
    m_rcHide = CRect(w - 23, 35, w - 3, 55);
    m_rcDemo = CRect(w - 23, 59, w - 3, 79);
    m_rcExpand = CRect(w - 23, 83, w - 3, 103);
    // The grid begins below all account rows or below the first three. OnExpandButton uses the
    // same numbers, and the two must agree, or the grid would jump at the next resize.
    const int t = (m_bDetail ? 227 : 107) + 2;
    m_rcGrid = CRect(2, t, w - 2, h - 31);
    m_rcEdit = CRect(2, h - 31, w - 2, h - 2);
    const std::pair<CWnd*, CRect*> places[] = {{&m_btnClose, &m_rcClose}, {&m_btnMin, &m_rcMin},   {&m_btnBack, &m_rcBack},
                                               {&m_btnPane, &m_rcPane},   {&m_btnHide, &m_rcHide}, {&m_btnDemo, &m_rcDemo},
                                               {&m_btnExpand, &m_rcExpand}, {&m_grid, &m_rcGrid}, {&m_btnEdit, &m_rcEdit}};
    for (const auto& [wnd, r] : places) {
        // Size messages can arrive while the dialog is still being created and some controls do
        // not exist; OnInitDialog calls OnSize again once they do.
        if (!wnd->GetSafeHwnd()) continue;
        wnd->MoveWindow(r);
        wnd->ShowWindow(SW_SHOW);
    }
    if (m_grid.GetSafeHwnd()) m_grid.AutoSizeColumns(0, 20);
    LayoutRows(w);
    Invalidate(FALSE);
}

void CDlgMiniMode::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    dc.FillSolidRect(CRect(0, 32, w, h), DlgMiniModeKind(94));
    dc.FillSolidRect(CRect(1, 1, w - 1, 32), DlgMiniModeKind(6));
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_fontTitle);
    dc.SetTextColor(White() ? 0x333333 : 0xFFFFFF);
    CRect title(5, 5, 140, 32);
    dc.DrawText(CClientConfig::GetText(9), &title, 0x8024);
    CBrush frame(DlgMiniModeKind(166));
    dc.FrameRect(&rc, &frame);
    dc.FillSolidRect(&m_rcGrid, DlgMiniModeKind(97));
    for (int y : {32, m_rcGrid.top - 1, h - 30}) dc.FillSolidRect(1, y, w - 2, 1, DlgMiniModeKind(166));
    // Collapsed, the window shows the account, the balance and the equity, which are the first
    // three entries of the table.
    const int shown = m_bDetail ? kAccountRows : 3;
    for (int i = 0; i < shown; ++i) {
        CRect row(1, m_rows[i].first.top, w - 1, m_rows[i].first.bottom);
        dc.FillSolidRect(&row, DlgMiniModeKind(i % 2 == 0 ? 95 : 97));
        dc.SelectObject(&m_fontLabel);
        dc.SetTextColor(DlgMiniModeKind(98));
        dc.DrawText(LANG_TEXT(kLabels[i]), &m_rows[i].first, 0x24 | DT_END_ELLIPSIS);
        dc.SelectObject(&m_fontValue);
        COLORREF c = DlgMiniModeKind(98);
        // Hiding comes first in the chain: with the figures masked, a coloured equity or profit
        // would still tell whether the account gains or loses.
        if (m_bHidden) c = 0x999999;
        else if (i == 2) c = m_crEquity;
        else if (i == 6) c = m_crProfit;
        dc.SetTextColor(c);
        // Masking happens here at drawing time. m_values keeps the real figures, so showing them
        // again needs no new data.
        dc.DrawText(m_bHidden ? CString(u"******") : m_values[i], &m_rows[i].second, 0x24);
    }
    dc.SelectObject(old);
}

void CDlgMiniMode::RefreshAccountInfo() {
    // The choice is the account's own: after a switch the button's picture follows the new
    // account's choice with the figures.
    const bool hidden = CUserUsageHabit::GetInstance()->IsAccountHidden();
    if (hidden != m_bHidden) {
        m_bHidden = hidden;
        SetHidePicture();
    }
    CTradeData* td = CTradeData::GetInstance();
    CState* st = CState::GetInstance();
    // Both connections are needed: the balance comes from the trade side, but the floating figures
    // depend on market prices.
    const bool online = CState::IsTradeUp(st->m_nTradeNetState) && CState::IsUp(st->m_nMarketState);
    // The floating profit and margin the trade panel shows (the store's lots total is no money).
    const double B = td->m_Account.Balance, F = td->FloatingProfit(), M = td->UsedMargin();
    // The equity at which the broker closes positions, as the account record carries it.
    const double S = td->m_Account.StopOut;
    const CString currency = td->m_Group.Currency;
    const CString login = td->GetLoginAccount();
    if (!login.IsEmpty()) m_values[0].Format(u"%s(%s)", login.GetString(), currency.GetString());
    else m_values[0].Format(u"%d(%s)", static_cast<int>(td->m_Account.UserID), currency.GetString());
    m_values[1].Format(u"%.2f", R2(B));
    m_values[2] = FormatMoney(R2(F) + R2(B), 2);
    // The balance cancels out, so the colour follows the floating profit. With a balance of 1000
    // and a floating loss of 12.50 the equity reads 987.50 and takes the falling colour.
    m_crEquity = GetUpDownColor(R2(F) + R2(B) - B);
    // No stop-out level (none served, nothing held, not logged in) warns of nothing: an empty
    // account would sound at every start.
    if (S > 0 && S >= B + F) {
        // The sound is played once per breach. With a level of 500, an equity of 480 warns and 470
        // stays silent; a rise to 520 clears the mark, so the next fall warns again.
        if (!m_bMarginWarned) {
            // Through the trade facade: it keeps the last sound and its switch decides.
            if (CDlgIndent::s_soundPlayer) CDlgIndent::s_soundPlayer(4, u"margin_warn.wav");
            m_bMarginWarned = true;
        }
    } else {
        m_bMarginWarned = false;
    }
    m_values[3] = FormatPrice(false, 2, R2(S));
    // Amounts smaller than kEps are written as a plain 0.00, so a tiny negative remainder does not
    // show a minus sign.
    m_values[4] = std::fabs(M) < kEps ? CString(u"0.00") : FormatMoney(R2(M), 2);
    m_values[5] = std::fabs(B + F - M) < kEps ? CString(u"0.00") : FormatMoney(R2(B) + R2(F) - R2(M), 2);
    m_values[6] = std::fabs(F) < kEps ? CString(u"0.00") : FormatMoney(R2(F), 2);
    m_crProfit = GetUpDownColor(F);
    // Without used margin there is no ratio to form, so dashes replace a division by zero.
    if (M > 0.000001) {
        // Rounds the percentage to two decimals. An equity of 1234.56 over a margin of 1000 gives
        // 12345.6, plus 0.5 and truncated 12346, which is shown as 123.46%.
        const double level = std::trunc((B + F) / M * 10000 + 0.5) / 100;
        m_values[7].Format(u"%.2f%%", level);
    } else {
        m_values[7] = u"---";
    }
    // Runs after the figures are worked out and overwrites them. Row 0 keeps the account name,
    // which does not go stale with the connection.
    if (!online)
        for (int i = 1; i < kAccountRows; ++i) m_values[i] = u"---";
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// Sets the plain look of a whole row, including the two price cells. It has to run before
// WritePriceCell, whose background would otherwise be painted over.
void CDlgMiniMode::StyleRow(int r) {
    LOGFONTW lf{};
    m_fontRow.GetLogFont(&lf);
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
        m_grid.SetItemFont(r, c, &lf);
        m_grid.SetItemBkColour(r, c, DlgMiniModeKind(r % 2 == 0 ? 95 : 97));
        m_grid.SetItemFgColour(r, c, DlgMiniModeKind(98));
        // A picked row keeps the rows' text colour on the picked background: kind 101 is the
        // text of a newly made grid, white on the white skin, where the picked background is pale.
        m_grid.SetItemSelectedFgColour(r, c, DlgMiniModeKind(98));
        m_grid.SetItemSelectedBkColour(r, c, DlgMiniModeKind(100));
        m_grid.SetItemFormat(r, c, 0x8024);
    }
    m_grid.SetRowHeight(r, kRowHeight);
}

int CDlgMiniMode::GetDirection(std::int32_t id) const {
    for (const auto& [pid, dir] : m_directions)
        if (pid == id) return dir;
    return 0;
}

// Remembers which way a product's price last moved: 1 up, 2 down, 0 level or without an earlier
// price. With 2 decimals, going from 1.50 to 1.52 exceeds the tolerance and gives 1.
void CDlgMiniMode::SetPriceDirection(std::int32_t id, float price, float previous, int decimals) {
    const double t = PowerOfTen(-(decimals + 1));
    int dir = 0;
    if (previous >= t) dir = price - previous > t ? 1 : price - previous < -t ? 2 : 0;
    for (auto& [pid, d] : m_directions)
        if (pid == id) {
            d = dir;
            return;
        }
    // At 100 products no new entry is added, though known ones are still updated. GetDirection
    // answers 0 for a product left out, so its still price shows no direction.
    if (m_directions.size() < 100) m_directions.emplace_back(id, dir);
}

void CDlgMiniMode::WritePriceCell(int row, int col, std::int32_t id, float price, float previous, int decimals, bool rebuilt) {
    m_grid.SetItemText(row, col, FormatPrice(false, decimals, price));
    m_grid.SetItemFgColour(row, col, DlgMiniModeKind(105));
    m_grid.SetItemEnableCoverBk(row, col, FALSE);
    const COLORREF c = CConfig::GetInstance()->GetPriceColor(decimals, price, previous);
    // A colour of 0 means that the price has not moved. The cell then keeps the colour of the last
    // movement, so a quiet product still shows which way it went.
    if (c != 0) {
        // One direction is held per product, not per column. The sell cell is written first, so
        // when both prices change the buy price decides what is remembered.
        SetPriceDirection(id, price, previous, decimals);
        m_grid.SetItemBkColour(row, col, c);
    } else {
        const COLORREF d = GetDirectionColor(GetDirection(id));
        if (d != 0) m_grid.SetItemBkColour(row, col, d);
        else if (rebuilt) m_grid.SetItemBkColour(row, col, 0x7F7F7F);
    }
}

// A row's product by its name in the interface language (the trading code's display name), not
// the quote side's key.
CString CDlgMiniMode::RowName(const ProductTradeInfo& info) {
    // The name is sought in steps: the trade code, then the symbol name if that is empty, and last
    // the part of the product code after the slash when no display name is found.
    const CString code = info.tradeCode.IsEmpty() ? info.symbolName : info.tradeCode;
    CString name = code.IsEmpty() ? CString() : CTradeData::GetInstance()->DisplayNameW(code);
    return name.IsEmpty() ? GetTextAfterSlash(info.productCode) : name;
}

void CDlgMiniMode::RefreshCustomProductList() {
    if (!m_grid.GetSafeHwnd()) return;
    auto page = std::make_unique<QuoteRecordPage>();
    QuoteRequestBlock req{};
    CData::GetInstance()->GetMarketData().GetBlockMarkets(LANG_TEXT(11985), 255, 255, 1, 0, 100, page.get(), &req, false);
    // Drawing stays off until the rows are complete, so a half-built grid is not painted. Every
    // way out of the loops below leads to the line that turns it on again.
    m_grid.m_bAllowDraw = FALSE;
    m_grid.DeleteNonFixedRows();
    m_grid.SetGridBkColor(DlgMiniModeKind(94));
    for (int c = 0; c < 4 && c < m_grid.GetColumnCount(); ++c) {
        m_grid.SetItemText(0, c, LANG_TEXT(kHeaderTexts[c]));
        m_grid.SetItemBkColour(0, c, DlgMiniModeKind(95));
        m_grid.SetItemFgColour(0, c, DlgMiniModeKind(98));
    }
    WriteLog(1, u"CDlgMiniMode::RefreshCustomProductList 自选num=%d\n", page->count);
    // The old ids must be given back before the two lists are cleared, because the lists are the
    // only record of what was counted. The Adjust at the end takes the new ones.
    if (!m_shown.empty() || !m_waiting.empty()) CDataInterface::GetInstance()->GetRegistry().Remove(false, ShownIds());
    m_shown.clear();
    m_waiting.clear();
    CTradeData* td = CTradeData::GetInstance();
    for (int j = 0; j < page->count; ++j) {
        const QuoteRecord& q = page->records[j];
        if (q.productId == 0) continue;
        ProductTradeInfo info;
        // A product without trade data, or one that cannot be traded, gets neither a row nor a
        // subscription count.
        if (!td->GetProductTradeInfo(q.productId, info) || !info.tradable) continue;
        m_shown.push_back(q.productId);
        const int r = m_grid.InsertRow(RowName(info));
        if (r < 0) break;
        // The id stored with the name cell is how later quotes, clicks and menu commands find the
        // product of a row.
        m_grid.SetItemData(r, 0, q.productId);
        StyleRow(r);
        // The product's own last shown quote, before this rebuild replaces it.
        const QuoteRecord* before = nullptr;
        // The search goes by product, not by row, since the list may have been reordered and a
        // price must not be compared with another product's.
        for (const QuoteRecord& p : m_previous)
            if (p.productId == q.productId) {
                before = &p;
                break;
            }
        const int d = info.decimals;
        // A rebuilt row greys a still price without a direction (white text needs a dark cell).
        WritePriceCell(r, 1, q.productId, q.quote.sell, before ? before->quote.sell : 0.0f, d, true);
        WritePriceCell(r, 2, q.productId, q.quote.buy, before ? before->quote.buy : 0.0f, d, true);
        // Writes the price cells again and fills the other columns. m_previous has not changed
        // yet, so the comparison gives the same colours, and the grey set just before stays.
        UpdateProductRow(r, q);
    }
    // Stores the quotes once all rows have been coloured against the old ones. Skipped records
    // make the row and page positions differ: if record 0 cannot be traded, row 1 shows record 1,
    // so the record is looked up by the row's id.
    for (int j = 0; j < page->count && j < QuoteRecordPage::kSize; ++j) {
        // Rows keep their last quote by row index (row 1 is the first data row).
        const int r = j + 1;
        if (r < static_cast<int>(m_previous.size()) && r < m_grid.GetRowCount()) {
            const auto id = static_cast<std::int32_t>(m_grid.GetItemData(r, 0));
            for (int k = 0; k < page->count; ++k)
                if (page->records[k].productId == id) m_previous[static_cast<std::size_t>(r)] = page->records[k];
        }
    }
    // Watch-list products whose first quote has not come yet have no row: they are subscribed too,
    // and their first quote builds the list again (else a list built a moment too early keeps them
    // out until the next change of the list).
    std::list<std::int32_t> items;
    CData::GetInstance()->GetZiXuan().GetBlockItems(LANG_TEXT(11985), items);
    for (std::int32_t id : items) {
        if (!id) continue;
        bool listed = false;
        // Presence in the page decides, not a row in the grid. A quoted product that cannot be
        // traded is therefore not waiting; otherwise each of its quotes would rebuild the list in
        // vain.
        for (int j = 0; j < page->count && !listed; ++j) listed = page->records[j].productId == id;
        if (!listed) m_waiting.push_back(id);
    }
    m_grid.AutoSizeColumns(0, 20);
    m_grid.m_bAllowDraw = TRUE;
    m_grid.Invalidate();
    // Counted only now that both lists are complete, so this matches what the next rebuild or the
    // destructor removes.
    CDataInterface::GetInstance()->GetRegistry().Adjust(+1, false, ShownIds());
    CDataInterface::GetInstance()->SendSubscription(true);
}

void CDlgMiniMode::UpdateProductRow(int r, const QuoteRecord& q) {
    // Row 0 holds the headings, so it is refused along with rows beyond the end.
    if (r < 1 || r >= m_grid.GetRowCount()) return;
    ProductTradeInfo info;
    CTradeData* td = CTradeData::GetInstance();
    td->GetProductTradeInfo(q.productId, info);
    const int d = info.decimals;
    const QuoteRecord* before = nullptr;
    for (const QuoteRecord& p : m_previous)
        if (p.productId == q.productId) {
            before = &p;
            break;
        }
    m_grid.SetItemText(r, 0, RowName(info));
    WritePriceCell(r, 1, q.productId, q.quote.sell, before ? before->quote.sell : 0.0f, d, false);
    WritePriceCell(r, 2, q.productId, q.quote.buy, before ? before->quote.buy : 0.0f, d, false);
    const TradeProductEntry* e = td->FindProductById(q.productId);
    const KVZ3_DATA_SYMBOL* sym = e ? e->symbol : nullptr;
    double ratio = 0;
    // The large pips ratio is preferred, and a value of 0 there falls back on the ordinary one.
    // Without a symbol the ratio is not used and the spread reads 0.0.
    if (sym) ratio = sym->LargePipsRatio != 0 ? sym->LargePipsRatio : sym->PipsRatio;
    CString spread;
    // The spread is what buying costs over selling: the ask less the bid, in pips, never below 0.
    spread.Format(u"%.01f", sym ? std::fabs(PriceDiffInPips(d, q.quote.buy, q.quote.sell, ratio)) : 0.0);
    m_grid.SetItemText(r, 3, spread);
    m_grid.SetItemFgColour(r, 3, DlgMiniModeKind(98));
    for (int c = 4; c < m_grid.GetColumnCount(); ++c) {
        // Optional columns stand in whatever order they were added, so the kind is read from the
        // heading's item data and not worked out from the position.
        const auto kind = static_cast<int>(m_grid.GetItemData(0, c));
        CString text;
        m_grid.SetItemFormat(r, c, 0x8024);
        switch (kind) {
            case 4003: case 4004: {
                const float v = kind == 4003 ? q.quote.high : q.quote.low;
                text = FormatPrice(false, d, v);
                m_grid.SetItemFgColour(r, c, GetHighLowColor(v, q.quote.prevClose, d));
                break;
            }
            case 4005:
                // The value with all bits set stands for no time and gives dashes. A time of 0 is
                // not split, so the zeroed parts are printed as they are.
                if (q.quote.time == 0xFFFFFFFFu) {
                    text = u"---";
                } else {
                    TimeParts p{};
                    if (q.quote.time != 0) SplitUserTime(q.quote.time, &p);
                    text.Format(u"%d-%d-%d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
                }
                m_grid.SetItemFgColour(r, c, DlgMiniModeKind(98));
                break;
            case 4006: case 4007:
                if (sym) text.Format(u"%.2f%%", kind == 4006 ? sym->SwapSell : sym->SwapBuy);
                else text = u"---";
                break;
            case 4008: {
                const float v = QuoteWord(q.quote, 64);
                // The value is a fraction, so 0.0123 is shown as 1.23%.
                if (IsNoValue(v)) text = u"---";
                else text.Format(u"%.2f%%", v * 100);
                if (q.quote.sortFlag != 0 && text != u"---") {
                    // A rise too small to show, such as 0.00004, prints as 0.00% and takes the
                    // neutral kind 174 instead of the rising one.
                    const COLORREF k = text.Left(1) == u"-" ? DlgMiniModeKind(173) : std::fabs(v) < 0.00005 ? DlgMiniModeKind(174) : DlgMiniModeKind(172);
                    m_grid.SetItemFgColour(r, c, k);
                }
                break;
            }
            default: break;
        }
        m_grid.SetItemText(r, c, text);
    }
    m_grid.RedrawRow(r);
}

// A list page of quotes tells no product: any waiting watch-list product it quoted gets its row.
void CDlgMiniMode::RefreshWhenWaitingQuoted() {
    CMarketData& md = CData::GetInstance()->GetMarketData();
    QuoteRecord q;
    for (std::int32_t id : m_waiting)
        if (md.GetOneMarket(id, &q, nullptr, false)) {
            // The rebuild refills m_waiting, the list being walked here, so the function must
            // return at once. One rebuild is enough, as it picks up all products quoted by then.
            RefreshCustomProductList();
            Invalidate(FALSE);
            return;
        }
}

void CDlgMiniMode::OnProductQuote(std::int32_t id) {
    // A waiting product has no row to update; its first quote has to rebuild the list.
    if (std::find(m_waiting.begin(), m_waiting.end(), id) != m_waiting.end()) {
        RefreshWhenWaitingQuoted();
        return;
    }
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        if (m_grid.GetItemData(r, 0) != id) continue;
        QuoteRecord q;
        if (!CData::GetInstance()->GetMarketData().GetOneMarket(id, &q, nullptr, false)) return;
        // The row is written before the quote goes into m_previous. In the other order the price
        // would be compared with itself and no movement would show.
        UpdateProductRow(r, q);
        if (r < static_cast<int>(m_previous.size())) m_previous[static_cast<std::size_t>(r)] = q;
        return;
    }
}

// Without a user folder all flags come back false, and readable tells the caller that these are
// not the user's choices.
void CDlgMiniMode::ReadOptionalFlags(bool flags[kOptionalColumns], bool* readable) const {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    *readable = CUserUsageHabit::UserFolderExists();
    for (int i = 0; i < kOptionalColumns; ++i)
        flags[i] = *readable && habit->ReadInt(u"MiniGridTitle", kHabitKeys[i], 0) != 0;
}

void CDlgMiniMode::WriteOptionalFlags(const bool flags[kOptionalColumns]) {
    if (!CUserUsageHabit::UserFolderExists()) return;
    for (int i = 0; i < kOptionalColumns; ++i)
        CUserUsageHabit::GetInstance()->WriteString(u"MiniGridTitle", kHabitKeys[i], flags[i] ? u"1" : u"0");
}

void CDlgMiniMode::ApplyGridTitle(bool fillChange) {
    m_grid.m_bAllowDraw = FALSE;
    bool changeAdded = false;
    LOGFONTW bold{};
    m_fontTitle.GetLogFont(&bold);
    for (int i = 0; i < kOptionalColumns; ++i) {
        const LPARAM data = 4003 + i;
        int col = -1;
        for (int c = 4; c < m_grid.GetColumnCount(); ++c)
            if (m_grid.GetItemData(0, c) == data) col = c;
        if (m_bOptional[i] && col < 0) {
            // New columns go to the end, so columns ticked later stand in the order of ticking,
            // while those read at creation follow the table.
            const int c = m_grid.GetColumnCount();
            m_grid.SetColumnCount(c + 1);
            m_grid.SetItemText(0, c, LANG_TEXT(kOptionalTexts[i]));
            m_grid.SetItemData(0, c, data);
            changeAdded = changeAdded || i == 5;
        } else if (!m_bOptional[i] && col >= 0) {
            // Lowering the count drops the last column, so the unwanted one is moved there first;
            // the remaining columns keep their order and item data.
            m_grid.MoveColumn(col, m_grid.GetColumnCount() - 1);
            m_grid.SetColumnCount(m_grid.GetColumnCount() - 1);
        }
    }
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
        m_grid.SetItemFont(0, c, &bold);
        if (c < 4) continue;
        // Cells of a new column have not been through StyleRow, so they get the row colours here,
        // with the same alternation: 95 for even rows and 97 for odd ones.
        for (int r = 1; r < m_grid.GetRowCount(); ++r) {
            m_grid.SetItemFgColour(r, c, DlgMiniModeKind(98));
            m_grid.SetItemBkColour(r, c, DlgMiniModeKind(r % 2 == 1 ? 97 : 95));
            m_grid.SetItemSelectedBkColour(r, c, DlgMiniModeKind(100));
        }
    }
    if (changeAdded && fillChange)
        for (int r = 1; r < m_grid.GetRowCount(); ++r) {
            QuoteRecord q;
            const auto id = static_cast<std::int32_t>(m_grid.GetItemData(r, 0));
            if (CData::GetInstance()->GetMarketData().GetOneMarket(id, &q, nullptr, false)) UpdateProductRow(r, q);
        }
    m_grid.AutoSizeColumns(0, 20);
    m_grid.m_bAllowDraw = TRUE;
    m_grid.Invalidate();
}

void CDlgMiniMode::OnGridMenuCommand(UINT id) {
    bool readable = false;
    ReadOptionalFlags(m_bOptional, &readable);
    if (id == 4002) {
        const int r = m_grid.GetFocusCell().row;
        if (r >= 1 && r < m_grid.GetRowCount()) CDlgSpecifications::ShowFor(static_cast<std::int32_t>(m_grid.GetItemData(r, 0)), this);
    } else if (id >= 4003 && id <= 4008) {
        // The command leads straight to the flag: 4005 toggles index 2, the time column, whose
        // heading carries 4005 as its item data.
        m_bOptional[id - 4003] = !m_bOptional[id - 4003];
        ApplyGridTitle(true);
    }
    // Flags that could not be read are not written back, so the all-false fallback does not
    // replace stored choices.
    if (readable) WriteOptionalFlags(m_bOptional);
}

BOOL CDlgMiniMode::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    if (!nm || nm->hdr.idFrom != kGridId) return CDialog::OnNotify(wParam, lParam, result);
    const int code = static_cast<int>(nm->hdr.code);
    if (code == GVN_CLICK) {
        if (nm->iRow == 0 && nm->iColumn == 0) {
            // A click on the heading of the name column switches the display mode, and the list is
            // rebuilt to follow it.
            CConfig::GetInstance()->CycleDisplayMode();
            RefreshCustomProductList();
        } else if (nm->iRow >= 1 && (nm->iColumn == 1 || nm->iColumn == 2)) {
            const auto id = static_cast<std::int32_t>(m_grid.GetItemData(nm->iRow, 0));
            QuoteRecord q;
            // A product without a quote opens no order. The hook gets 1 for a click on the sell
            // price and 0 for one on the buy price.
            if (CData::GetInstance()->GetMarketData().GetOneMarket(id, &q, nullptr, false))
                if (GetHooks().openOrder) GetHooks().openOrder(id, nm->iColumn == 1 ? 1 : 0);
        }
    } else if (code == GVN_RCLICK) {
        HMENU menu = CreatePopupMenu();
        const int r = m_grid.GetFocusCell().row;
        SymbolInfo dict;
        const bool noRow = r < 1 || r >= m_grid.GetRowCount();
        // The row is checked first, so no item data is read for a row that does not exist. A
        // product missing from the dictionary keeps the entry enabled.
        const bool noSpec = noRow || (CData::GetInstance()->GetDict().GetSymbolInfo(
                                          static_cast<std::int32_t>(m_grid.GetItemData(r, 0)), &dict) &&
                                      dict.marketKey[0] == 3);
        AppendMenuW(menu, MF_STRING | (noSpec ? MF_GRAYED : 0), 4002, LANG_TEXT(7443));
        for (int i = 0; i < kOptionalColumns; ++i)
            AppendMenuW(menu, MF_STRING | (m_bOptional[i] ? MF_CHECKED : 0), 4003 + static_cast<UINT>(i),
                        LANG_TEXT(kOptionalTexts[i]));
        POINT pt{};
        GetCursorPos(&pt);
        // With TPM_RETURNCMD the choice is returned instead of being sent as a command message,
        // and 0 means that the menu was dismissed. The command runs after the menu has been
        // destroyed.
        const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr));
        DestroyMenu(menu);
        if (cmd) OnGridMenuCommand(cmd);
    } else {
        return CDialog::OnNotify(wParam, lParam, result);
    }
    if (result) *result = 0;
    return TRUE;
}

void CDlgMiniMode::OnAccountHideButton() {
    // Toggles the stored choice, not the window's copy, which may be out of date. Both are equal
    // again before RefreshAccountInfo compares them.
    m_bHidden = !CUserUsageHabit::GetInstance()->IsAccountHidden();
    CUserUsageHabit::GetInstance()->SetAccountHidden(m_bHidden);
    SetHidePicture();
    RefreshAccountInfo();
}

void CDlgMiniMode::SetHidePicture() {
    if (m_bHidden) m_btnHide.m_image.SetImage(662, 3, 1, u"png");
    else m_btnHide.m_image.SetImage(654, 4, 1, u"png");
    if (m_btnHide.GetSafeHwnd()) m_btnHide.Invalidate(FALSE);
}

void CDlgMiniMode::OnExpandButton() {
    m_bDetail = !m_bDetail;
    if (m_bDetail) m_btnExpand.m_image.SetImage(655, 3, 1, u"png");
    else m_btnExpand.m_image.SetImage(656, 4, 1, u"png");
    // Only the top edge moves, so the grid gains or loses the 120 pixels of the five rows that are
    // folded away.
    m_rcGrid.top = (m_bDetail ? 227 : 107) + 2;
    if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(&m_rcGrid);
    Invalidate(FALSE);
}

void CDlgMiniMode::SwapWithMainWindow(bool mini) {
    // The comparison with this keeps the window from hiding itself should it be the application's
    // main window.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && main != this)
        main->ShowWindow(mini ? SW_HIDE : SW_SHOW);
    if (GetHooks().switchMode) GetHooks().switchMode(mini);
    if (g_centreOnce) {
        CenterWindow(nullptr);
        g_centreOnce = false;
    }
    // Undoes an earlier minimize first, since showing a minimized window would leave it minimized.
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowWindow(mini ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (mini) BringWindowToTop();
    g_miniShown = mini;
}

LRESULT CDlgMiniMode::OnBackToMain() {
    SwapWithMainWindow(false);
    return 0;
}

void CDlgMiniMode::OnDemoRealButton() {
    // On a demo account the button leads to the real one, on a real account to the deposit; a hook
    // that is not set leaves the click without effect.
    if (CConfig::GetInstance()->m_bDemo) {
        WriteLog(1, u"[realdemo] maindlg::switchaccountlogin 'demo->real' start");
        if (GetHooks().demoToReal) GetHooks().demoToReal();
    } else if (GetHooks().deposit) {
        GetHooks().deposit();
    }
}

void CDlgMiniMode::ApplySkin() {
    m_nSkinSeen = CColorManager::GetInstance()->m_nSkin;
    SetButtonImages();
    // Grid cells store their colours, so they have to be written anew, whereas OnPaint asks for
    // the skin's colours at each drawing.
    RefreshCustomProductList();
    Invalidate(FALSE);
}

void CDlgMiniMode::FollowSkin() {
    // Repeated notices of the same skin stop here, which spares a rebuild of the list and its
    // subscription.
    if (m_nSkinSeen != CColorManager::GetInstance()->m_nSkin) ApplySkin();
}

void CDlgMiniMode::NotifySwitchAccount() {
    std::list<std::int32_t> items;
    CData::GetInstance()->GetZiXuan().GetBlockItems(LANG_TEXT(11985), items);
    WriteLog(1, u"MiniMode: notifyswitchaccount count=%d", static_cast<int>(items.size()));
    RefreshCustomProductList();
    Invalidate(FALSE);
}

LRESULT CDlgMiniMode::OnDataUpdate(WPARAM kind, LPARAM value) {
    switch (kind) {
        case 1: case 4:
            OnProductQuote(static_cast<std::int32_t>(value));
            break;
        case DU_ALL_QUOTES:
            if (!m_waiting.empty()) RefreshWhenWaitingQuoted();
            break;
        case 13: case 15: case 25:
            WriteLog(1, u"CDlgMiniMode:OnDataUpdate wParam=%d\n", static_cast<int>(kind));
            [[fallthrough]];
        case 40: case 152:
            RefreshCustomProductList();
            Invalidate(FALSE);
            break;
        case 23:
            m_btnEdit.SetWindowText(LANG_TEXT(13342));
            SetWindowPos(nullptr, 0, 0, WindowWidth(LabelWidth()), kDlgMiniModeHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // SetWindowPos sends no size message when the size is unchanged, yet the labels may
            // need a new layout. The values posted hardly matter, because OnSize reads the client
            // area itself.
            PostMessage(WM_SIZE, static_cast<WPARAM>(WindowWidth(LabelWidth())), kDlgMiniModeHeight);
            Invalidate(FALSE);
            break;
        case 174: RefreshAccountInfo(); break;
        case 181: RefreshAccountInfo(); Invalidate(FALSE); break;
        case 16:
            // A skin switch while the window stands or waits hidden: its pictures and colours follow.
            FollowSkin();
            break;
        default: break;
    }
    return 0;
}

LRESULT CDlgMiniMode::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DATA_UPDATE: return OnDataUpdate(wParam, lParam);
        case WM_MINI_CLOSE:
        case WM_CLOSE:
            // Closing is handed to the hook and the message ends here, so the window is not
            // destroyed by its own close request.
            if (GetHooks().closeMain) GetHooks().closeMain();
            return 0;
        case WM_MINI_MINIMIZE: SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); return 0;
        case WM_MINI_BACK: return OnBackToMain();
        case WM_MINI_HIDE_ACCOUNT: OnAccountHideButton(); return 0;
        case WM_MINI_DEMO_REAL: OnDemoRealButton(); return 0;
        case WM_MINI_EXPAND: OnExpandButton(); return 0;
        case WM_MINI_EDIT: {
            CDlgMiniProduct dlg(this);
            dlg.DoModal();
            return 0;
        }
        case WM_MINI_TRADE_PANE:
            if (GetHooks().showTradePane) GetHooks().showTradePane();
            return 1;
        // Suppresses the standard frame; OnPaint draws the window's border itself.
        case WM_NCPAINT: return 0;
        case WM_MOVING:
            // Windows passes the proposed rectangle by address, and TRUE tells it that the changed
            // one is to be used.
            if (lParam) SnapToScreenEdge(*reinterpret_cast<RECT*>(lParam));
            return TRUE;
        case WM_SIZING:
            if (lParam) ClampSizing(static_cast<UINT>(wParam), *reinterpret_cast<RECT*>(lParam));
            return TRUE;
        default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CDlgMiniMode::PreTranslateMessage(MSG* msg) {
    // Enter and Escape never close the window; a posted watch-list notice comes through the
    // trade facade instead.
    if (msg && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)) && (msg->wParam == 13 || msg->wParam == 27)) return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

void CDlgMiniMode::ApplyMainIcon() {
    const HICON icon = LoadMainIcon();
    // The new icon is in place before the old one is destroyed, so the window does not refer to a
    // destroyed icon in between.
    SetIcon(icon, TRUE);
    if (m_hMainIcon) ::DestroyIcon(m_hMainIcon);
    m_hMainIcon = icon;
}

void ShowMiniMode(bool mini) {
    CDlgMiniMode* dlg = CDlgMiniMode::GetInstance();
    // Unowned: the frame it stands in for is hidden while it shows.
    if (!dlg) dlg = CDlgMiniMode::Create(nullptr);
    if (!dlg) return;
    // While the main window is hidden this one has to offer the task bar button, so the tool
    // window style set at creation is exchanged.
    dlg->ModifyStyleEx(WS_EX_TOOLWINDOW, WS_EX_APPWINDOW);
    dlg->ApplyMainIcon();
    // It may have waited hidden through a skin switch or an account's other theme.
    dlg->FollowSkin();
    dlg->SwapWithMainWindow(mini);
    dlg->RefreshAccountInfo();
    // Runs in both directions, so a window sent into hiding also holds a current list and keeps
    // its products subscribed.
    dlg->RefreshCustomProductList();
}

bool IsMiniModeShown() { return g_miniShown; }
