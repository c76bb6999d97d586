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

constexpr int kSlot = 51;
constexpr int kTabsLeft = 257;

COLORREF ZhiBiaoSwitchWndKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
CString ZhiBiaoSwitchWndText(int id) { return CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(id), 1); }

}  // namespace

std::function<bool(bool)>& CZhiBiaoSwitchWnd::SettingsDialogHook() {
    static std::function<bool(bool)> hook;
    return hook;
}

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
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    m_font.CreateFontIndirect(&lf);
}

CZhiBiaoSwitchWnd::~CZhiBiaoSwitchWnd() { m_font.DeleteObject(); }

void CZhiBiaoSwitchWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
}

void CZhiBiaoSwitchWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

IChartPanelHost* CZhiBiaoSwitchWnd::View() const {
    CWnd* parent = m_pScreen && m_pScreen->GetSafeHwnd() ? m_pScreen->GetParent() : nullptr;
    return dynamic_cast<IChartPanelHost*>(parent);
}

void CZhiBiaoSwitchWnd::Invalidate() {
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CZhiBiaoSwitchWnd::RebuildTabs() {
    IChartPanelHost* v = View();
    const int chart = v ? v->GetChartType() : -1;
    std::vector<CString> overlays;
    CString active;
    if (chart == 0 && m_pKLineWnd) {
        overlays = m_pKLineWnd->GetOverlayIndicatorNames();
        active = m_pKLineWnd->GetActivePaneIndicatorName();
    } else if ((chart == 1 || chart == 2) && v) {
        active = v->GetActiveIndicatorName(chart);
    }
    m_tabs.clear();
    std::map<CString, CFormularContent*> byName;
    CData::GetInstance()->GetKLineData().GetFormularList().ForEach([&](CFormularContent& f) { byName.emplace(f.name, &f); });
    const std::vector<CString>& allowed = ChartIndicatorList(chart);
    for (const auto& [name, f] : byName) {
        // The intraday and tick charts offer their short list of system formulas and every user formula.
        if ((chart == 1 || chart == 2) && f->data.isSystem != 0 && std::find(allowed.begin(), allowed.end(), name) == allowed.end())
            continue;
        if (m_bCommon ? f->data.frequentlyUsed == 0 : (f->data.isSystem != 0 || !f->IsCustomShown())) continue;
        IndicatorTab tab;
        tab.name = name;
        tab.mainChart = f->data.onMainChart ? 1 : 0;
        if (tab.mainChart)
            tab.selected = std::find(overlays.begin(), overlays.end(), name) != overlays.end();
        else
            tab.selected = name == active;
        m_tabs.push_back(tab);
    }
    Invalidate();
}

void CZhiBiaoSwitchWnd::DrawModeButtons(CDC* dc) {
    CFont* oldFont = dc->SelectObject(&m_font);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->GetTextColor();
    auto button = [&](CRect rc, int text, bool current) {
        dc->FillSolidRect(&rc, ZhiBiaoSwitchWndKind(current ? 61 : 59));
        dc->SetTextColor(ZhiBiaoSwitchWndKind(current ? 65 : 64));
        dc->DrawText(ZhiBiaoSwitchWndText(text), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    button(CRect(0, 0, 120, m_nHeight), 12097, m_bCommon != 0);
    button(CRect(121, 0, kTabsLeft, m_nHeight), 12101, m_bCommon == 0);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
    m_nTabsLeft = kTabsLeft;
}

void CZhiBiaoSwitchWnd::DrawSetup(CDC* dc, const CRect& rc) {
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
    const int W = m_nWidth, H = m_nHeight;
    if (layer != 0) {
        DrawModeButtons(dc);
        if (m_tabs.empty()) {
            m_rcSetup = CRect(kTabsLeft + 1, 0, kTabsLeft + 51, H);
            DrawSetup(dc, m_rcSetup);
        }
        return;
    }
    dc->FillSolidRect(0, 0, W, H, ZhiBiaoSwitchWndKind(59));
    DrawModeButtons(dc);
    const COLORREF oldText = dc->SetTextColor(ZhiBiaoSwitchWndKind(64));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont chartFont;
    chartFont.CreateFontIndirect(&CConfig::GetInstance()->m_aFonts[0]);
    CFont* before = dc->SelectObject(&chartFont);
    const int s = (W - kTabsLeft) / kSlot;
    int v = static_cast<int>(m_tabs.size());
    bool more = false;
    if (v >= s) {
        v = std::max(0, s - 2);
        more = true;
    }
    for (int i = 0; i < v; ++i) {
        CRect rc(kTabsLeft + kSlot * i, 0, kTabsLeft + 50 + kSlot * i, H);
        const IndicatorTab& t = m_tabs[static_cast<std::size_t>(i)];
        if (t.selected) dc->FillSolidRect(&rc, ZhiBiaoSwitchWndKind(61));
        dc->SetTextColor(ZhiBiaoSwitchWndKind(t.selected ? 65 : 64));
        dc->DrawText(t.name, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    CRect slot = v > 0 ? CRect(kTabsLeft + kSlot * v, 0, kTabsLeft + 50 + kSlot * v, H) : CRect(1, 0, 51, 0);
    m_rcMore = CRect(0, 0, 0, 0);
    if (more) {
        m_rcMore = slot;
        // ">>" in the font the surface had before this paint.
        dc->SelectObject(before);
        dc->SetTextColor(ZhiBiaoSwitchWndKind(64));
        CRect rc = slot;
        dc->DrawText(CString(u">>"), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc->SelectObject(&chartFont);
        slot.OffsetRect(kSlot, 0);
    }
    m_rcSetup = slot;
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
    // Right of the setup button nothing answers; the mode buttons always do.
    if (x > m_nTabsLeft && x >= m_rcSetup.right) return;
    if (x <= m_nTabsLeft) {
        m_bCommon = x <= 122 ? 1 : 0;
        if (chart == 0 && m_pKLineWnd) m_pKLineWnd->SetSwitchFlag(m_bCommon == 0);
        Invalidate();
        RebuildTabs();
        return;
    }
    int i = (x - m_nTabsLeft) / kSlot;
    if (i >= static_cast<int>(m_tabs.size())) return;
    if (!m_rcMore.IsRectEmpty() && m_rcMore.PtInRect(pt)) {
        const int s = (m_nWidth - kTabsLeft) / kSlot;
        HMENU menu = CreatePopupMenu();
        for (int k = std::max(0, s - 2); k < static_cast<int>(m_tabs.size()); ++k)
            AppendMenuW(menu, MF_STRING | (m_tabs[static_cast<std::size_t>(k)].selected ? MF_CHECKED : 0),
                        static_cast<UINT_PTR>(k + 1), m_tabs[static_cast<std::size_t>(k)].name.GetString());
        POINT cursor{};
        ::GetCursorPos(&cursor);
        const int c = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0,
                                     m_pScreen ? m_pScreen->GetSafeHwnd() : nullptr, nullptr);
        DestroyMenu(menu);
        if (c <= 0) return;
        i = c - 1;
    }
    const IndicatorTab tab = m_tabs[static_cast<std::size_t>(i)];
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
            const int n = m_pKLineWnd->GetPaneCount();
            habit->SetKLineViewCount(page, n);
            habit->SetFenShiViewCount(page, n);
            habit->SetTickViewCount(page, n);
        } else if (chart == 1 || chart == 2) {
            const int n = v->SetChartIndicator(chart, tab.name);
            if (n > 0) {
                if (chart == 1) habit->SetFenShiViewCount(page, n);
                habit->SetTickViewCount(page, n);
            }
        }
    }
    RebuildTabs();
}
