/*
 * Keeps a row of indicator tabs in step with the formula list and the chart in view, paints it,
 * and turns clicks into chart changes. RebuildTabs fills m_tabs from the formulas and from what
 * the chart reports as shown, then asks for a repaint. Draw runs Layout first, which turns the bar
 * width and the text widths into rectangles, and OnLButtonDown tests clicks against the rectangles
 * of that last paint. m_bCommon picks which of the two lists is shown and is also passed on to the
 * K-line chart. A click on a tab ends in RebuildTabs again, so the highlighted tabs come from the
 * chart's state and not from the click.
 */
#include "chart/ZhiBiaoSwitchWnd.h"

#include <algorithm>
#include <map>

#include "chart/KLineWnd.h"
#include "controls/VirtualScreen.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataBase.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"

namespace {

// The step from one tab to the next at minimum width: 50 pixels of tab and 1 pixel of gap.
constexpr int kSlot = 51;
// Where the tabs start when the mode buttons have their full widths: 120 + 1 + 136 = 257.
constexpr int kTabsLeft = 257;

COLORREF ZhiBiaoSwitchWndKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
CString ZhiBiaoSwitchWndText(int id) { return CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(id), 1); }

}  // namespace

// Returns a reference to one function-local object, so assigning to the result installs the dialog
// for all bars. Until then it is empty, and the click handler tests for that before calling it.
std::function<bool(bool)>& CZhiBiaoSwitchWnd::SettingsDialogHook() {
    static std::function<bool(bool)> hook;
    return hook;
}

// The chart type is not looked at: the same names come back for both charts. RebuildTabs compares
// formula names with them exactly.
const std::vector<CString>& CZhiBiaoSwitchWnd::ChartIndicatorList(int) {
    static const std::vector<CString> list = {u"VOL", u"MACD", u"KD",  u"KDJ",   u"OBV",  u"RSI", u"W&R",
                                              u"LW&R", u"PSY", u"ASI", u"ROC", u"B3612", u"BIAS"};
    return list;
}

CZhiBiaoSwitchWnd::CZhiBiaoSwitchWnd() {
    LOGFONTW lf{};
    lf.lfHeight = 18;
    lf.lfWeight = 400;
    lf.lfCharSet = 136;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    const char16_t face[] = u"微软雅黑";
    // std::end takes in the terminating zero of the array, so the face name is copied complete
    // with its end.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    m_font.CreateFontIndirect(&lf);
}

CZhiBiaoSwitchWnd::~CZhiBiaoSwitchWnd() { m_font.DeleteObject(); }

void CZhiBiaoSwitchWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
}

// Stores the size and nothing else; the rectangles follow at the next paint, when Layout reads it.
void CZhiBiaoSwitchWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

// Looks the host up anew at each call. The result is null without a screen, without a window, or
// when the parent is no IChartPanelHost, so callers must test it.
IChartPanelHost* CZhiBiaoSwitchWnd::View() const {
    CWnd* parent = m_pScreen && m_pScreen->GetSafeHwnd() ? m_pScreen->GetParent() : nullptr;
    return dynamic_cast<IChartPanelHost*>(parent);
}

void CZhiBiaoSwitchWnd::Invalidate() {
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// Call this after a change to the formulas, the mode or the chart shown. With no view the chart
// type is -1: nothing counts as selected, but the tabs are still listed. The old tab rectangles
// stay until the next paint, which is why loops over them also check the size of m_tabs.
void CZhiBiaoSwitchWnd::RebuildTabs() {
    IChartPanelHost* v = View();
    const int chart = v ? v->GetChartType() : -1;
    std::vector<CString> overlays;
    CString active;
    if (chart == 0 && m_pKLineWnd) {
        overlays = m_pKLineWnd->GetOverlayIndicatorNames();
        active = m_pKLineWnd->GetActivePaneIndicatorName();
    } else if ((chart == 1 || chart == 2) && v) {
        // These charts report one active name; overlays stays empty, so main-chart formulas are
        // not marked as selected on them.
        active = v->GetActiveIndicatorName(chart);
    }
    m_tabs.clear();
    // The map sorts the tabs by name and drops duplicates: emplace keeps the first formula of a
    // name and ignores later ones.
    std::map<CString, CFormularContent*> byName;
    CData::GetInstance()->GetKLineData().GetFormularList().ForEach([&](CFormularContent& f) { byName.emplace(f.name, &f); });
    const std::vector<CString>& allowed = ChartIndicatorList(chart);
    for (const auto& [name, f] : byName) {
        // The intraday and tick charts offer their short list of system formulas and every user formula.
        if ((chart == 1 || chart == 2) && f->data.isSystem != 0 && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            continue;
        // Common lists the formulas flagged as frequently used, system or user. Customized lists
        // user formulas whose IsCustomShown is true, so a system formula does not appear there.
        if (m_bCommon ? f->data.frequentlyUsed == 0 : (f->data.isSystem != 0 || !f->IsCustomShown())) continue;
        IndicatorTab tab;
        tab.name = name;
        tab.mainChart = f->data.onMainChart ? 1 : 0;
        // Several overlays can be on the main chart at once, so a main-chart tab is looked up in a
        // list; a sub-chart tab is compared with the one active name.
        if (tab.mainChart)
            tab.selected = std::find(overlays.begin(), overlays.end(), name) != overlays.end();
        else
            tab.selected = name == active;
        m_tabs.push_back(tab);
    }
    Invalidate();
}

namespace {

// A tab, the ">>" and the setup button are 50 pixels wide, wider when their text needs it; one
// pixel parts each from the next.
int SlotWidth(CDC* dc, const CString& text) {
    // A text 40 pixels wide gives 46 and is raised to 50; one of 60 pixels gives 66.
    return std::max(kSlot - 1, static_cast<int>(dc->GetTextExtent(text).cx) + 6);
}

}  // namespace

// Places the mode buttons, the tabs that fit, ">>" and the setup button for the bar's width. The
// mode buttons keep their 120 and 136 pixels while that leaves room for a tab (or every tab, or
// with no tabs the setup button); a narrower bar gives them their texts' widths. Whatever still
// does not fit is left out (an empty rectangle), never drawn cut.
void CZhiBiaoSwitchWnd::Layout(CDC* dc) {
    const int W = m_nWidth, H = m_nHeight;
    // The surface's own font is remembered because ">>" must be measured in it, and because the
    // surface must get it back.
    CFont* surface = dc->SelectObject(&m_font);
    const int common = static_cast<int>(dc->GetTextExtent(ZhiBiaoSwitchWndText(12097)).cx) + 12;
    const int custom = static_cast<int>(dc->GetTextExtent(ZhiBiaoSwitchWndText(12101)).cx) + 12;
    const int setupW = SlotWidth(dc, ZhiBiaoSwitchWndText(7853));
    if (surface) dc->SelectObject(surface);
    // ">>" is drawn in the font the surface had before the paint.
    const int moreW = SlotWidth(dc, CString(u">>"));
    CFont chartFont;
    // The same font that Draw uses for the tab names; measured in another one, the names would not
    // match their rectangles.
    chartFont.CreateFontIndirect(&CConfig::GetInstance()->m_aFonts[0]);
    dc->SelectObject(&chartFont);
    std::vector<int> widths;
    // Sum of the tab widths, each with its one-pixel gap.
    int all = 0;
    for (const IndicatorTab& t : m_tabs) {
        widths.push_back(SlotWidth(dc, t.name));
        all += widths.back() + 1;
    }
    if (surface) dc->SelectObject(surface);
    auto tabsLeft = [&](bool compact) {
        return compact ? common + 1 + custom : std::max(120, common) + 1 + std::max(kTabsLeft - 121, custom);
    };
    // Room is enough when all tabs and the setup button fit, or at least the first tab, ">>" and
    // the setup button. With 257 pixels of mode buttons, three tabs of 50 and the other two
    // buttons also 50, all tabs need 257 + 153 + 51 = 461 pixels and the short form 410, so a bar
    // of 430 keeps the wide buttons.
    auto fits = [&](int left) {
        if (m_tabs.empty()) return left + 1 + setupW <= W;
        return left + all + setupW + 1 <= W || left + widths[0] + 1 + moreW + 1 + setupW + 1 <= W;
    };
    const bool compact = !fits(tabsLeft(false));
    const int left = compact ? common : std::max(120, common);
    m_rcCommon = CRect(0, 0, left, H);
    m_rcCustom = CRect(left + 1, 0, tabsLeft(compact), H);
    m_nTabsLeft = m_rcCustom.right;

    // Every tab when they all fit before the setup button; otherwise as many as leave room for
    // ">>" and the setup button, the rest in the ">>" menu.
    const bool more = !m_tabs.empty() && m_nTabsLeft + all + setupW + 1 > W;
    // Space kept free behind the tabs. In a bar of 430 with those widths it is 51 + 51 = 102: the
    // first tab ends the test at 257 + 51 + 102 = 410 and is placed, the second would need 461 and
    // is not.
    const int reserve = setupW + 1 + (more ? moreW + 1 : 0);
    m_tabRects.clear();
    int x = m_nTabsLeft;
    // Stops at the first tab that does not fit, even if a later one is narrower. The placed tabs
    // are thus the first ones of m_tabs, and the ">>" menu can start at m_tabRects.size().
    for (std::size_t i = 0; i < m_tabs.size() && x + widths[i] + 1 + reserve <= W; ++i) {
        m_tabRects.emplace_back(x, 0, x + widths[i], H);
        x += widths[i] + 1;
    }
    auto place = [&](int w) {
        // A button that does not fit leaves x where it is, so the next one may still take the
        // place.
        if (x + w > W) return CRect(0, 0, 0, 0);
        const CRect rc(x, 0, x + w, H);
        x += w + 1;
        return rc;
    };
    // With no tabs the setup button stands one pixel right of the Customized button.
    if (m_tabs.empty()) x = m_nTabsLeft + 1;
    m_rcMore = more ? place(moreW) : CRect(0, 0, 0, 0);
    m_rcSetup = place(setupW);
}

// Runs for both kinds of layer, so it puts back the font, background mode and text colour it
// changes.
void CZhiBiaoSwitchWnd::DrawModeButtons(CDC* dc) {
    CFont* oldFont = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->GetTextColor();
    // The rectangle is taken by value, so the drawing calls work on a copy and not on the member
    // used for clicks.
    auto button = [&](CRect rc, int text, bool current) {
        dc->FillSolidRect(&rc, ZhiBiaoSwitchWndKind(current ? 61 : 59));
        dc->SetTextColor(ZhiBiaoSwitchWndKind(current ? 65 : 64));
        dc->DrawText(ZhiBiaoSwitchWndText(text), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    button(m_rcCommon, 12097, m_bCommon != 0);
    button(m_rcCustom, 12101, m_bCommon == 0);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}

void CZhiBiaoSwitchWnd::DrawSetup(CDC* dc, const CRect& rc) {
    // An empty rectangle is how Layout says that the button has no room.
    if (rc.IsRectEmpty()) return;
    CRect r = rc;
    dc->FillSolidRect(&r, ZhiBiaoSwitchWndKind(59));
    CFont* oldFont = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(ZhiBiaoSwitchWndKind(64));
    dc->DrawText(ZhiBiaoSwitchWndText(7853), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}

void CZhiBiaoSwitchWnd::Draw(int layer, CDC* dc) {
    if (!dc) return;
    // Comes before the layer test, as both branches draw from these rectangles and clicks rely on
    // them.
    Layout(dc);
    // On the other layers just the mode buttons are painted, and the setup button when there are
    // no tabs; the background and the tabs belong to layer 0.
    if (layer != 0) {
        DrawModeButtons(dc);
        if (m_tabs.empty()) DrawSetup(dc, m_rcSetup);
        return;
    }
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, ZhiBiaoSwitchWndKind(59));
    DrawModeButtons(dc);
    const COLORREF oldText = dc->SetTextColor(ZhiBiaoSwitchWndKind(64));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont chartFont;
    chartFont.CreateFontIndirect(&CConfig::GetInstance()->m_aFonts[0]);
    CFont* before = dc->SelectObject(&chartFont);
    for (std::size_t i = 0; i < m_tabRects.size() && i < m_tabs.size(); ++i) {
        CRect rc = m_tabRects[i];
        const IndicatorTab& t = m_tabs[i];
        if (t.selected) dc->FillSolidRect(&rc, ZhiBiaoSwitchWndKind(61));
        dc->SetTextColor(ZhiBiaoSwitchWndKind(t.selected ? 65 : 64));
        dc->DrawText(t.name, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (!m_rcMore.IsRectEmpty()) {
        // Back to the surface's font, the one in which Layout measured ">>".
        dc->SelectObject(before);
        dc->SetTextColor(ZhiBiaoSwitchWndKind(64));
        CRect rc = m_rcMore;
        dc->DrawText(CString(u">>"), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (before) dc->SelectObject(before);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
    DrawSetup(dc, m_rcSetup);
}

void CZhiBiaoSwitchWnd::OnLButtonDown(int x, int y) {
    IChartPanelHost* v = View();
    const int chart = v ? v->GetChartType() : -1;
    const POINT pt{x, y};
    if (!m_rcSetup.IsRectEmpty() && m_rcSetup.PtInRect(pt)) {
        std::function<bool(bool)>& dialog = SettingsDialogHook();
        // The flag tells the dialog which list is open. After an OK the tabs here are rebuilt at
        // once, while the other chart views get a posted message and update when they handle it.
        if (dialog && dialog(m_bCommon == 0)) {
            RebuildTabs();
            if (v) {
                std::vector<HWND> others;
                v->GetOtherChartViews(others);
                for (HWND h : others) PostMessage(h, WM_DATA_UPDATE, 24, 0);
            }
        }
        return;
    }
    // Only the mode buttons, the tabs drawn and ">>" answer besides the setup button.
    if (x <= m_nTabsLeft) {
        // With a Common button of 120 pixels, x up to 122 chooses Common and 123 to 257
        // Customized. The height is not tested.
        m_bCommon = x <= m_rcCommon.right + 2 ? 1 : 0;
        // The chart gets the mode before RebuildTabs asks it for its names.
        if (chart == 0 && m_pKLineWnd) m_pKLineWnd->SetSwitchFlag(m_bCommon == 0);
        Invalidate();
        RebuildTabs();
        return;
    }
    // Stays -1 when the click meets neither a tab nor a menu entry, and the click is then dropped.
    int i = -1;
    for (std::size_t k = 0; k < m_tabRects.size() && k < m_tabs.size(); ++k)
        if (x >= m_tabRects[k].left && x <= m_tabRects[k].right) i = static_cast<int>(k);
    // Holds the tabs that Layout left out. The command is the index plus one, because
    // TrackPopupMenu returns 0 when the menu is dismissed: tab 4 is command 5 and becomes 4 again
    // below.
    if (!m_rcMore.IsRectEmpty() && m_rcMore.PtInRect(pt)) {
        HMENU menu = CreatePopupMenu();
        for (std::size_t k = m_tabRects.size(); k < m_tabs.size(); ++k)
            AppendMenuW(menu, MF_STRING | (m_tabs[k].selected ? MF_CHECKED : 0), static_cast<UINT_PTR>(k + 1),
                        m_tabs[k].name.GetString());
        POINT cursor{};
        ::GetCursorPos(&cursor);
        const int c = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0,
                                     m_pScreen ? m_pScreen->GetSafeHwnd() : nullptr, nullptr);
        DestroyMenu(menu);
        // The menu runs its own message loop, in which the tabs may be rebuilt, so the answer is
        // checked against the present size.
        if (c <= 0 || c > static_cast<int>(m_tabs.size())) return;
        i = c - 1;
    }
    if (i < 0) return;
    // A copy, so that it outlives a rebuild of m_tabs during the calls below.
    const IndicatorTab tab = m_tabs[static_cast<std::size_t>(i)];
    // A click on a selected tab takes an overlay off the K-line chart; a selected sub-chart tab
    // stays as it is.
    if (tab.selected) {
        if (tab.mainChart && chart == 0 && m_pKLineWnd) {
            m_pKLineWnd->SetSwitchFlag(m_bCommon == 0);
            m_pKLineWnd->RemoveOverlayIndicator(tab.name);
        }
    } else if (v) {
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        const int page = v->GetChartNumber();
        if (chart == 0 && m_pKLineWnd) {
            m_pKLineWnd->SetSwitchFlag(m_bCommon == 0);
            m_pKLineWnd->SetIndicator(tab.name);
            // The pane count is remembered per chart number. A K-line change stores it for all
            // three views, an intraday change for intraday and tick, a tick change for tick alone.
            const int n = m_pKLineWnd->GetPaneCount();
            habit->SetKLineViewCount(page, n);
            habit->SetFenShiViewCount(page, n);
            habit->SetTickViewCount(page, n);
        } else if (chart == 1 || chart == 2) {
            const int n = v->SetChartIndicator(chart, tab.name);
            // A count of 0 or less is not stored, so the remembered one remains.
            if (n > 0) {
                if (chart == 1) habit->SetFenShiViewCount(page, n);
                habit->SetTickViewCount(page, n);
            }
        }
    }
    RebuildTabs();
}
