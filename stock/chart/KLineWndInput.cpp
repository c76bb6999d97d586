// Indicators on the chart, selection, and what the mouse and the keys do.
#include <algorithm>

#include "chart/DrawLineTypes.h"
#include "chart/KLineWnd.h"
#include "chart/DrawLineMgr.h"
#include "chart/KlineTradeLineMgr.h"
#include "controls/VirtualScreen.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "formula/CFormularContent.h"
#include "platform/Cursor.h"
#include "platform/Keyboard.h"
#include "platform/Wnd.h"

namespace {

// Keeps the chart's indicator sets and its selection in step with user input. Overlay sets of pane
// 0 come and go in m_listOverlaySet, while panes 1 to 4 keep their sets, found through PaneSet,
// and only change the name. m_pSelSet is a raw pointer into either store, paired with m_nSelPane,
// so it must be cleared before its set is destroyed. Changes usually run through ComputeIndicator,
// the title row layout, CalcScales and Redraw. A mouse press goes to the time axis, drawn lines,
// selection and title buttons, then trade lines, and otherwise starts a range selection.
CKLineData& KLineWndInputStore() { return CData::GetInstance()->GetKLineData(); }

}  // namespace

// ---- indicators

int CKLineWnd::GetPaneCount() const {
    // Pane 0 counts as well, so a chart with its main pane and two indicator panes gives 3.
    // SetPaneCount takes its argument on the same basis.
    int n = 0;
    for (const auto& p : m_vecPane) n += p->visible ? 1 : 0;
    return n;
}

// An unknown name changes nothing, and neither does an overlay that is already on the chart. The
// formula's onMainChart flag decides whether a new overlay set is made or the active sub pane's
// set takes the new name. The local pane stays 0 for an overlay, which later picks the scale and
// title row to renew.
void CKLineWnd::SetIndicator(const CString& name) {
    CFormularContent* f = KLineWndInputStore().FindFormular(name);
    if (!f) return;
    ZhiBiaoLineSet* target = nullptr;
    int pane = 0;
    if (f->data.onMainChart) {
        for (const auto& s : m_listOverlaySet)
            if (s->name == name) return;
        if (!m_bMultiOverlay) {
            // Clearing the list destroys the sets, so a selection that points at one of them is
            // dropped first. A selection in a sub pane is not in this list and survives.
            for (const auto& s : m_listOverlaySet)
                if (s.get() == m_pSelSet) {
                    m_pSelSet = nullptr;
                    m_nSelPane = -1;
                }
            m_listOverlaySet.clear();
            m_vecTitleButtons.clear();
        }
        auto set = std::make_unique<ZhiBiaoLineSet>();
        set->name = name;
        target = set.get();
        m_listOverlaySet.push_back(std::move(set));
        SaveOverlayIndicatorHabit();
        WriteChartState(nullptr);
    } else {
        // m_nActivePane is below 1 when no sub pane is active, for instance after ShowPane hid the
        // last one and FirstVisibleSubPane returned -1. Pane 1 is then opened to give the
        // indicator a place.
        const bool opened = m_nActivePane < 1;
        if (opened) {
            m_nActivePane = 1;
            ShowPane(1, TRUE);
        }
        pane = m_nActivePane;
        target = PaneSet(pane);
        if (!target) return;
        target->name = name;
        WriteChartState(nullptr);
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        habit->SetSubIndicator(0, ChartNumber(), pane, name);
        // The pane the indicator opened is kept with it.
        if (opened) habit->SetKLineViewCount(ChartNumber(), GetPaneCount());
    }
    if (HasBars()) {
        ComputeIndicator(target);
        CalcScales(pane);
        if (pane == 0)
            LayoutMainTitleRow(FALSE);
        else
            LayoutSubTitleRow(target, pane, FALSE);
        // The stored pointer goes to a spot HitTest rejects, since x is below 0. The next real
        // mouse move differs from it, so OnMouseMove does not drop that move as a repeat.
        m_ptMouse = POINT{-1, -1};
        m_dCrossY = -1;
        UpdateInfoBox();
    }
    Redraw();
}

// Both flags are reduced to true or false before comparing, so any two non-zero values count as
// the same setting. Switching off keeps one overlay at most; switching on leaves the list as it
// is.
void CKLineWnd::SetMultiOverlay(BOOL b) {
    if ((b != 0) == (m_bMultiOverlay != 0)) return;
    m_bMultiOverlay = b;
    if (!b && m_listOverlaySet.size() > 1) {
        // Sets leave from the back, where SetIndicator adds them, so the overlay added first is
        // the one that stays. With MA-like sets A, B, C in that order, C goes, then B, and A
        // remains.
        while (m_listOverlaySet.size() > 1) {
            if (m_listOverlaySet.back().get() == m_pSelSet) {
                m_pSelSet = nullptr;
                m_nSelPane = -1;
            }
            m_listOverlaySet.pop_back();
        }
        SaveOverlayIndicatorHabit();
        LayoutMainTitleRow(FALSE);
    }
    WriteChartState(nullptr);
    if (HasBars()) CalcScales(0);
    Redraw();
    CUserUsageHabit::GetInstance()->SetChartBool(ChartNumber(), u"ZhiBiaoOverlay", b);
}

std::vector<CString> CKLineWnd::GetOverlayIndicatorNames() const {
    std::vector<CString> names;
    for (const auto& s : m_listOverlaySet) names.push_back(s->name);
    return names;
}

// Names are unique in the list because SetIndicator refuses duplicates, so the first match is
// enough. Returning straight after the erase also matters: the iterator is no longer valid and
// must not be advanced by the loop. A name not found leaves everything untouched.
void CKLineWnd::RemoveOverlayIndicator(const CString& name) {
    for (auto it = m_listOverlaySet.begin(); it != m_listOverlaySet.end(); ++it) {
        if ((*it)->name != name) continue;
        if (it->get() == m_pSelSet) {
            m_pSelSet = nullptr;
            m_nSelPane = -1;
        }
        m_listOverlaySet.erase(it);
        WriteChartState(nullptr);
        if (HasBars()) {
            CalcScales(0);
            LayoutMainTitleRow(FALSE);
        }
        Redraw();
        SaveOverlayIndicatorHabit();
        return;
    }
}

CString CKLineWnd::GetActivePaneIndicatorName() const {
    const ZhiBiaoLineSet* s = PaneSet(m_nActivePane);
    return s ? s->name : CString();
}

CString CKLineWnd::GetSelectedIndicatorName() const { return m_pSelSet ? m_pSelSet->name : CString(); }

// The two kinds of indicator are removed differently. An overlay's set is erased from the list,
// while for a sub pane only the pane is hidden and its set stays for the next time it is shown.
// ShowPane drops the selection in that second case, so it isn't cleared here.
void CKLineWnd::DeleteSelectedIndicator() {
    if (!m_pSelSet) return;
    if (m_nSelPane == 0) {
        for (auto it = m_listOverlaySet.begin(); it != m_listOverlaySet.end(); ++it)
            if (it->get() == m_pSelSet) {
                // Here the erase comes before the selection is cleared, which works because the
                // loop ends at once and m_pSelSet is reset without being read again.
                m_listOverlaySet.erase(it);
                break;
            }
        m_pSelSet = nullptr;
        m_nSelPane = -1;
        WriteChartState(nullptr);
        if (HasBars()) {
            CalcScales(0);
            LayoutMainTitleRow(FALSE);
        }
        SaveOverlayIndicatorHabit();
    } else if (m_nSelPane >= 1 && m_nSelPane <= 4) {
        ShowPane(m_nSelPane, FALSE);
    }
    Redraw();
}

void CKLineWnd::RecalcSelectedIndicator() {
    if (!m_pSelSet) return;
    if (HasBars()) {
        ComputeIndicator(m_pSelSet);
        if (m_nSelPane >= 1) LayoutSubTitleRow(m_pSelSet, m_nSelPane, FALSE);
        if (m_nSelPane == 0) LayoutMainTitleRow(FALSE);
        if (m_nSelPane >= 0) CalcScales(m_nSelPane);
    }
    Redraw();
}

// Hidden sub panes are skipped, so they need computing when they are shown. This method itself
// calls neither CalcScales nor Redraw; a caller that needs new scales or a repaint must ask for
// them.
void CKLineWnd::RecalcAllIndicators() {
    if (!HasBars()) return;
    for (int p = 1; p <= 4; ++p) {
        if (!m_vecPane[static_cast<std::size_t>(p)]->visible) continue;
        ComputeIndicator(PaneSet(p));
        LayoutSubTitleRow(PaneSet(p), p, FALSE);
    }
    for (auto& s : m_listOverlaySet) ComputeIndicator(s.get());
    LayoutMainTitleRow(FALSE);
}

// Only names are restored here, without computing anything. A stored name whose formula can't be
// found is passed over and the pane keeps the name it had. PaneSet is used without a null check,
// so the four sub pane sets must exist before this runs.
void CKLineWnd::LoadSubIndicatorHabits() {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int chart = ChartNumber();
    for (int p = 1; p <= 4; ++p) {
        if (!habit->HasSubIndicator(0, chart, p)) continue;
        const CString name = habit->GetSubIndicator(0, chart, p);
        if (KLineWndInputStore().FindFormular(name)) PaneSet(p)->name = name;
    }
}

// Brings the chart in line with a changed formula list. Sub panes whose formula is gone are
// hidden, overlays whose formula is gone are erased, and the others are computed again. Without
// bars none of this happens and there is only a repaint.
void CKLineWnd::OnIndicatorsChange() {
    if (HasBars()) {
        for (int p = 1; p <= 4; ++p) {
            if (!m_vecPane[static_cast<std::size_t>(p)]->visible) continue;
            if (KLineWndInputStore().FindFormular(PaneSet(p)->name)) {
                ComputeIndicator(PaneSet(p));
                LayoutSubTitleRow(PaneSet(p), p, FALSE);
            } else {
                ShowPane(p, FALSE);
            }
        }
        bool removed = false;
        for (auto it = m_listOverlaySet.begin(); it != m_listOverlaySet.end();) {
            if (KLineWndInputStore().FindFormular((*it)->name)) {
                ComputeIndicator(it->get());
                ++it;
                continue;
            }
            if (it->get() == m_pSelSet) {
                m_pSelSet = nullptr;
                m_nSelPane = -1;
            }
            // erase hands back the element after the removed one, so the loop goes on from there
            // and must not also step forward.
            it = m_listOverlaySet.erase(it);
            removed = true;
        }
        if (removed) {
            WriteChartState(nullptr);
            SaveOverlayIndicatorHabit();
        }
        LayoutMainTitleRow(FALSE);
        // Scales come last because they read the line counts and value ranges of the sets, and the
        // overlays left in the list, all of which the loops above may have changed. CalcScales
        // itself skips hidden panes.
        for (int p = 0; p < 5; ++p) CalcScales(p);
    }
    Redraw();
}

// Sets visible directly instead of calling ShowPane, so that state, splitters and layout are dealt
// with once at the end and not for each pane. The count includes pane 0 and is held to 1 to 5.
void CKLineWnd::SetPaneCount(int n) {
    n = std::clamp(n, 1, 5);
    const int visible = GetPaneCount();
    if (n == visible) return;
    if (n < visible) {
        int left = visible;
        // Panes close from the bottom up. With panes 0 to 3 visible and n = 2, pane 3 goes, then
        // pane 2, and the loop stops. Pane 0 can't be hidden here: by the time p is 0 at most one
        // pane is left, and n is at least 1.
        for (int p = 4; p >= 0 && left > n; --p)
            if (m_vecPane[static_cast<std::size_t>(p)]->visible) {
                m_vecPane[static_cast<std::size_t>(p)]->visible = FALSE;
                --left;
            }
    } else {
        std::vector<CString> before;
        for (int p = 1; p <= 4; ++p)
            if (m_vecPane[static_cast<std::size_t>(p)]->visible) before.push_back(PaneSet(p)->name);
        CFormularList& list = KLineWndInputStore().GetFormularList();
        int cursor = 0;
        int have = visible;
        for (int p = 0; p < 5 && have < n; ++p) {
            KLinePane& pane = *m_vecPane[static_cast<std::size_t>(p)];
            if (pane.visible) continue;
            pane.visible = TRUE;
            ++have;
            if (p == 0) continue;
            // A newly shown sub pane gets the next frequently used formula that isn't for the main
            // chart and wasn't already in a visible pane. cursor lives outside the pane loop and
            // moves past each formula taken, so two new panes don't get the same list entry. When
            // the list runs out, the pane keeps its old name.
            for (; cursor < list.GetCount(); ++cursor) {
                CFormularContent* f = list.At(cursor);
                if (!f || f->data.onMainChart || !f->data.frequentlyUsed) continue;
                if (std::find(before.begin(), before.end(), f->name) != before.end()) continue;
                PaneSet(p)->name = f->name;
                ++cursor;
                break;
            }
        }
    }
    if (m_nSelPane >= 0 && !m_vecPane[static_cast<std::size_t>(m_nSelPane)]->visible) {
        m_nSelPane = -1;
        m_pSelSet = nullptr;
    }
    if (m_nActivePane >= 1 && !m_vecPane[static_cast<std::size_t>(m_nActivePane)]->visible) m_nActivePane = FirstVisibleSubPane();
    if (m_nActivePane < 1) m_nActivePane = FirstVisibleSubPane();
    WriteChartState(nullptr);
    for (auto& p : m_vecPane)
        if (p->splitter && m_pScreen) m_pScreen->ShowWnd(p->splitter.get(), p->visible);
    LayoutPanes();
    if (HasBars())
        for (int p = 1; p <= 4; ++p) {
            if (!m_vecPane[static_cast<std::size_t>(p)]->visible) continue;
            // With a line count of 0, CalcScales ignores the set's old range and goes on to its
            // fallback cases.
            if (!ComputeIndicator(PaneSet(p))) PaneSet(p)->lineCount = 0;
            LayoutSubTitleRow(PaneSet(p), p, FALSE);
            CalcScales(p);
        }
    Redraw();
}

// ---- selection

void CKLineWnd::SelectAt(int x, int y) {
    (void)x;
    (void)y;
    // The old selection goes before any test, so a click on empty space or on a chart without bars
    // deselects.
    m_pSelOverlay = nullptr;
    m_nSelPane = -1;
    m_pSelSet = nullptr;
    if (!HasBars()) return;
    int pane = 0, area = 0;
    // The test uses the stored pointer, not the arguments. OnLButtonDown therefore stores its
    // point before calling, and a right click is tested at the last stored position.
    const int mx = m_ptMouse.x, my = m_ptMouse.y;
    if (!HitTest(mx, my, &pane, &area)) return;
    if (pane >= 1) {
        ZhiBiaoLineSet* s = PaneSet(pane);
        if (HitIndicatorLines(s, pane, mx, my) || HitSubIndicatorTitle(s, pane, mx, my)) {
            m_nSelPane = pane;
            m_pSelSet = s;
        }
        // The pane becomes active wherever in it the click landed, even if no line or title was
        // hit; SetIndicator then uses it as its target.
        m_nActivePane = pane;
        if (m_pOwner) m_pOwner->RebuildSwitchTabs();
        return;
    }
    // HitTest gives area 1 for the title row and 3 for the plot. Once other products are laid over
    // the chart, their bars are selectable in the plot and the overlay indicators no longer are.
    if (area == 1 && m_vecOverlay.empty()) {
        ZhiBiaoLineSet* hit = nullptr;
        if (HitMainIndicatorTitle(mx, my, &hit)) {
            m_nSelPane = 0;
            m_pSelSet = hit;
        }
    } else if (area == 3) {
        if (m_vecOverlay.empty()) {
            for (auto& s : m_listOverlaySet)
                if (HitIndicatorLines(s.get(), 0, mx, my)) {
                    m_nSelPane = 0;
                    m_pSelSet = s.get();
                    break;
                }
        } else {
            for (std::size_t i = 0; i < m_vecOverlay.size() && !m_pSelOverlay; ++i) {
                const KLineSeries& s = m_vecOverlay[i]->series;
                if (s.shownCount <= 0) continue;
                const int c = XToIndex(mx);
                // Bar(c) is read below, so a column outside the visible bars has to be ruled out
                // first.
                if (c < FirstVisible() || c >= FirstVisible() + VisibleCount()) continue;
                for (int k = s.firstShownIndex; k < s.firstShownIndex + s.shownCount; ++k) {
                    if (CompareBarTime(s.bars[static_cast<std::size_t>(k)].time, Bar(c).time) != 0) continue;
                    const KLineBar& b = s.bars[static_cast<std::size_t>(k)];
                    const int yh = ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(b.high, 0, static_cast<int>(i))), 0));
                    const int yl = ToIntWithTolerance(AxisToY(static_cast<float>(PriceToAxis(b.low, 0, static_cast<int>(i))), 0));
                    // The pointer must be on the bar's body width, not in the gap to its right,
                    // which XToIndex counts as the same column. On a reversed axis the high lies
                    // below the low on screen, hence the min and max.
                    if (mx >= IndexToX(c) && mx < IndexToX(c) + m_nBarWidth && my >= std::min(yh, yl) && my <= std::max(yh, yl))
                        m_pSelOverlay = m_vecOverlay[i].get();
                    break;
                }
            }
        }
    }
}

// ---- mouse

BOOL CKLineWnd::OnSetCursor(int x, int y) {
    // The checks run by priority: a running time axis drag, a range selection, the time axis
    // strip, drawn lines, then trade lines. A range selection returns FALSE early so that no line
    // under the pointer changes the cursor.
    if (m_bLButtonDown && m_bDragging) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    if (m_bLButtonDown && m_bRangeSel) return FALSE;
    if (HasBars() && y >= m_nTimeAxisY && y < m_nTimeAxisY + 15 && x >= GetChartLeft() && x < GetChartRight()) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    for (CDrawLineMgr* m : ShownDrawLineMgrs())
        if (m->OnSetCursor()) return TRUE;
    if (m_pTradeLineMgr && m_vecPane[0]->visible) return m_pTradeLineMgr->OnSetCursor();
    return FALSE;
}

void CKLineWnd::OnMouseEnter() {
    m_bMouseIn = TRUE;
    for (CDrawLineMgr* m : ShownDrawLineMgrs()) m->ClipCursorToPane();
    if (m_pTradeLineMgr && m_vecPane[0]->visible) m_pTradeLineMgr->OnMouseEnter();
}

void CKLineWnd::OnMouseLeave() {
    m_bMouseIn = FALSE;
    if (m_pTradeLineMgr && m_vecPane[0]->visible) m_pTradeLineMgr->OnMouseLeave();
    if (m_pScreen && m_pScreen->IsWndShown(this)) m_pScreen->InvalidateWnd(2, this);
}

void CKLineWnd::OnMouseMove(int x, int y) {
    if (x == m_ptMouse.x && y == m_ptMouse.y) return;
    m_bMouseIn = TRUE;
    if (m_bDragging) {
        TimeAxisDrag(x);
        return;
    }
    if (m_bRangeSel) {
        // The rectangles follow from the stored range, so they are collected once with the old end
        // point and again with the new one. Leaving out the first would leave parts of a shrinking
        // selection on screen.
        std::vector<RECT> before;
        CollectRangeSelRects(before);
        InvalidateList(2, before);
        m_ptRangeEnd = POINT{x, y};
        std::vector<RECT> after;
        CollectRangeSelRects(after);
        InvalidateList(2, after);
        return;
    }
    auto hover = [&](std::vector<TitleButton>& row) {
        for (TitleButton& b : row) {
            const BOOL in = x >= b.rect.left && x < b.rect.right && y >= b.rect.top && y < b.rect.bottom;
            // Only a change of the hover state repaints a button; moving about inside one costs
            // nothing.
            if ((b.hover != 0) != (in != 0)) {
                b.hover = in ? 1 : 0;
                if (m_pScreen) m_pScreen->InvalidateWnd(2, this, &b.rect);
            }
        }
    };
    for (int p = 1; p <= 4; ++p)
        if (m_vecPane[static_cast<std::size_t>(p)]->visible) hover(m_vecPane[static_cast<std::size_t>(p)]->titleButtons);
    for (auto& row : m_vecTitleButtons) hover(row);
    for (CDrawLineMgr* m : ShownDrawLineMgrs()) m->OnMouseMove(x, y);
    if (m_pTradeLineMgr && m_vecPane[0]->visible) m_pTradeLineMgr->OnMouseMove(x, y);
    // InvalidateCross takes no position, so it is called before the pointer is stored, for the old
    // place, and again after it, for the new one.
    InvalidateCross();
    m_ptMouse = POINT{x, y};
    m_dCrossY = y;
    UpdateInfoBox();
    InvalidateCross();
}

void CKLineWnd::OnLButtonDown(int x, int y) {
    m_bLButtonDown = TRUE;
    m_ptMouse = POINT{x, y};
    m_dCrossY = y;
    if (HasBars() && y >= m_nTimeAxisY && y < m_nTimeAxisY + 15 && x >= GetChartLeft() && x < GetChartRight()) {
        m_bDragging = TRUE;
        m_nDragX = x;
        // A first time of -1 makes sure TimeAxisDrag doesn't take the first step of this drag for
        // a repeat of the last step of an earlier one.
        m_nDragFirstTime = -1;
        Redraw();
        return;
    }
    // A drawing tool or a drawn line takes the press before the chart's own selection.
    for (CDrawLineMgr* m : ShownDrawLineMgrs())
        if (m->OnLButtonDown(x, y)) return;
    SelectAt(x, y);
    // Runs after SelectAt, so a hit on a parameter button replaces whatever SelectAt chose. The
    // return leaves only this helper: the other rows are still tried and a range selection may
    // still start.
    auto press = [&](std::vector<TitleButton>& row, int pane, ZhiBiaoLineSet* set) {
        for (TitleButton& b : row) {
            if (!(x >= b.rect.left && x < b.rect.right && y >= b.rect.top && y < b.rect.bottom)) continue;
            if (b.params) {
                if (pane > 0) b.shown = b.shown ? 0 : 1;
                m_nSelPane = pane;
                m_pSelSet = set;
                if (m_pOwner) m_pOwner->PostViewCommand(33416);
                return;
            }
            b.shown = b.shown ? 0 : 1;
            if (m_pScreen) {
                m_pScreen->InvalidateWnd(2, this, &b.rect);
                m_pScreen->InvalidateWnd(0, this);
            }
        }
    };
    for (int p = 1; p <= 4; ++p)
        if (m_vecPane[static_cast<std::size_t>(p)]->visible) press(m_vecPane[static_cast<std::size_t>(p)]->titleButtons, p, PaneSet(p));
    std::size_t k = 0;
    for (auto& s : m_listOverlaySet) {
        // Title rows and overlay sets are matched by position alone, so both must be in the same
        // order. The size check covers a list that has more sets than rows laid out.
        if (k < m_vecTitleButtons.size()) press(m_vecTitleButtons[k], 0, s.get());
        ++k;
    }
    if (m_pTradeLineMgr && m_vecPane[0]->visible && m_pTradeLineMgr->OnLButtonDown(x, y)) return;
    m_bRangeSel = TRUE;
    m_ptRangeStart = m_ptRangeEnd = POINT{x, y};
    Redraw();
}

void CKLineWnd::OnLButtonUp(int x, int y) {
    m_bLButtonDown = FALSE;
    // Drawn lines hear of the release even when a drag or range selection ends with it. Trade
    // lines are reached only when neither was running, as after a press that OnRangeSel's start
    // never followed.
    for (CDrawLineMgr* m : ShownDrawLineMgrs()) m->OnLButtonUp(x, y);
    if (m_bDragging) {
        m_bDragging = FALSE;
        Redraw();
        return;
    }
    if (m_bRangeSel) {
        std::vector<RECT> r;
        CollectRangeSelRects(r);
        InvalidateList(2, r);
        m_bRangeSel = FALSE;
        return;
    }
    if (HasBars() && m_pTradeLineMgr && m_vecPane[0]->visible) m_pTradeLineMgr->OnLButtonUp(x, y);
}

void CKLineWnd::OnLButtonDblClk(int x, int y) {
    m_bCross = !m_bCross;
    CalendarTime = 0;  // the calendar counts from today until the crosshair names a bar
    WriteChartState(nullptr);
    UpdateInfoBox();
    m_pSelOverlay = nullptr;
    m_nSelPane = -1;
    m_pSelSet = nullptr;
    if (HasBars()) {
        int pane = 0, area = 0;
        if (HitTest(m_ptMouse.x, m_ptMouse.y, &pane, &area)) {
            if (pane >= 1) {
                ZhiBiaoLineSet* s = PaneSet(pane);
                if (HitIndicatorLines(s, pane, m_ptMouse.x, m_ptMouse.y) || HitSubIndicatorTitle(s, pane, m_ptMouse.x, m_ptMouse.y)) {
                    m_nSelPane = pane;
                    m_pSelSet = s;
                    if (m_pOwner) m_pOwner->PostViewCommand(33416);
                }
                m_nActivePane = pane;
                if (m_pOwner) m_pOwner->RebuildSwitchTabs();
            } else if (m_vecOverlay.empty()) {
                ZhiBiaoLineSet* hit = nullptr;
                // The empty branch is intended to be reached: the call in the condition fills in
                // hit, which is used below.
                if (area == 1 && HitMainIndicatorTitle(m_ptMouse.x, m_ptMouse.y, &hit)) {
                } else if (area == 3) {
                    for (auto& s : m_listOverlaySet)
                        if (HitIndicatorLines(s.get(), 0, m_ptMouse.x, m_ptMouse.y)) {
                            hit = s.get();
                            break;
                        }
                }
                if (hit) {
                    m_nSelPane = 0;
                    m_pSelSet = hit;
                    if (m_pOwner) m_pOwner->PostViewCommand(33416);
                }
            }
        }
    }
    (void)x;
    (void)y;
    Redraw();
}

void CKLineWnd::OnRButtonDown(int x, int y) {
    SelectAt(x, y);
    Redraw();
}

void CKLineWnd::OnRButtonUp(int x, int y) {
    for (CDrawLineMgr* m : ShownDrawLineMgrs())
        if (m->OnRButtonUp(x, y)) return;
    if (HasBars() && m_pTradeLineMgr && m_vecPane[0]->visible && m_pTradeLineMgr->OnRButtonUp()) return;
    if (m_pOwner) m_pOwner->ShowContextMenu(x, y);
}

// ---- keys

void CKLineWnd::OnKeyDown(UINT vk) {
    switch (vk) {
        case VK_RETURN:
            if (m_pOwner) m_pOwner->CycleChartType();
            break;
        case VK_ESCAPE:
            // Escape works in two steps: the first press closes the crosshair, and only a press
            // without one reaches the owner.
            if (m_bData && m_bCross) {
                m_bCross = FALSE;
                CalendarTime = 0;
                WriteChartState(nullptr);
                UpdateInfoBox();
                Redraw();
            } else if (m_pOwner) {
                m_pOwner->OnChartEscape();
            }
            break;
        case VK_PRIOR:
            if (m_pOwner) m_pOwner->StepProduct(-1);
            break;
        case VK_NEXT:
            if (m_pOwner) m_pOwner->StepProduct(1);
            break;
        case VK_LEFT:
            CrossKey(true);
            break;
        case VK_RIGHT:
            CrossKey(false);
            break;
        case VK_UP:
            ZoomIn();
            break;
        case VK_DOWN:
            ZoomOut();
            break;
        case VK_DELETE:
            // Delete goes by priority: a selected overlay product, then a selected indicator, then
            // the drawn lines. The indicator is not removed here; a command is posted to the
            // owner.
            if (m_pSelOverlay) {
                RemoveSelectedOverlayProduct();
                if (m_pOwner) m_pOwner->RebuildSwitchTabs();
            } else if (m_pSelSet && m_pOwner) {
                m_pOwner->PostViewCommand(33415);
            } else {
                for (CDrawLineMgr* m : ShownDrawLineMgrs()) m->OnDeleteKey();
            }
            break;
        default:
            break;
    }
}
