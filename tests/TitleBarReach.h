// What of a chart's title bar a user cannot reach. Every control either stands on the bar (shown,
// whole within the bar's width, clear of the other controls standing, a caption not cut) or is an
// item of the overflow menu, which the overflow button then opens from the bar; the linkage button
// always stands. The tools counted are those of the chart whose controls the bar carries
// (`chartType`: 0 K-line, 1 intraday, 2 tick chart; the chart under a full tick list).
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "chart/TitleWnd.h"
#include "controls/VirtualScreen.h"
#include "platform/Dc.h"
#include "platform/Menu.h"

namespace kvz3test {

// A caption button's text wider than the room it leaves beside its arrow (the product's text
// starts 10 px in), in the button's font: drawn with "…".
inline bool CaptionCut(CTitleTextButton& b) {
    CString text;
    b.GetWindowText(text);
    CRect rc;
    b.GetClientRect(&rc);
    CDC dc;
    if (text.IsEmpty() || !dc.CreateCompatibleDC(nullptr)) return false;
    CFont* old = dc.SelectObject(b.m_pFont ? b.m_pFont : &b.m_font);
    const int needed = static_cast<int>(dc.GetTextExtent(text).cx);
    dc.SelectObject(old);
    return needed > rc.Width() - (b.m_bLeftAlign ? 10 : 0) - (b.m_bArrow ? 12 : 0);
}

// The controls that cannot be reached, as "name (why)" separated by "; ", empty when none.
inline std::string UnreachableTitleControls(CTitleWnd& t, CVirtualScreen& screen, int chartType) {
    const RECT bar = screen.GetWndRect(&t);
    const int width = bar.right - bar.left;
    struct Standing {
        std::string name;
        RECT rc;
    };
    std::vector<Standing> standing;
    std::string faults;
    auto fault = [&](const std::string& name, const char* why) { faults += (faults.empty() ? "" : "; ") + name + " (" + why + ")"; };
    // Child controls are placed in the screen's coordinates, the bar's tools in its own.
    auto stands = [&](const std::string& name, RECT rc) {
        OffsetRect(&rc, -bar.left, -bar.top);
        if (rc.left < 0 || rc.right > width || rc.right <= rc.left) {
            fault(name, "cut by the bar's edge");
            return;
        }
        for (const Standing& s : standing)
            if (rc.left < s.rc.right && s.rc.left < rc.right) fault(name, ("over " + s.name).c_str());
        standing.push_back({name, rc});
    };
    auto child = [](CWnd& b) { return b.GetSafeHwnd() && b.IsWindowVisible(); };
    auto childRect = [&](CWnd& b) {
        CRect rc;
        b.GetWindowRect(&rc);
        screen.ScreenToClient(&rc);
        return static_cast<RECT>(rc);
    };

    std::set<UINT> menu;
    const bool overflowShown = child(t.m_btnOverflow);
    if (overflowShown) {
        stands("overflow", childRect(t.m_btnOverflow));
        platform::SetPopupMenuHook([&](HMENU m) {
            for (int i = 0; i < GetMenuItemCount(m); ++i) menu.insert(GetMenuItemID(m, i));
            return 0u;
        });
        t.OnButtonClick(TITLE_BTN_OVERFLOW);
        platform::SetPopupMenuHook(nullptr);
    }

    struct Caption {
        const char* name;
        CTitleTextButton* button;
        UINT folded;  // its overflow item; 0: it must stand
    } captions[] = {{"product", &t.m_btnProduct, 0},
                    {"period", &t.m_btnPeriod, CTitleWnd::kFoldedPeriod},
                    {"style", &t.m_btnStyle, CTitleWnd::kFoldedStyle},
                    {"indicator", &t.m_btnIndicator, CTitleWnd::kFoldedIndicator},
                    {"price line", &t.m_btnPriceLine, CTitleWnd::kFoldedPriceLine}};
    for (const Caption& c : captions) {
        if (c.button == &t.m_btnStyle && chartType != 0) continue;
        if (child(*c.button)) {
            stands(c.name, childRect(*c.button));
            if (CaptionCut(*c.button)) fault(c.name, "caption cut");
        } else if (!c.folded || !menu.count(c.folded)) {
            fault(c.name, "neither on the bar nor in the overflow menu");
        }
    }
    if (child(t.m_btnLink)) stands("linkage", childRect(t.m_btnLink));
    else fault("linkage", "not on the bar");
    const std::vector<CVirtualButton*>* tools = chartType == 0   ? &t.m_klineTools
                                                : chartType == 1 ? &t.m_intradayTools
                                                : chartType == 2 ? &t.m_tickTools
                                                                 : nullptr;
    if (tools)
        for (CVirtualButton* b : *tools) {
            const std::string name = "tool " + std::to_string(b->m_nID);
            RECT rc = screen.GetWndRect(b);  // in the bar's own coordinates
            OffsetRect(&rc, bar.left, bar.top);
            if (screen.IsWndShown(b)) stands(name, rc);
            else if (!menu.count(b->m_nID + 1)) fault(name, "neither on the bar nor in the overflow menu");
        }
    const std::pair<CPngButtonEx*, UINT> indents[] = {{&t.m_btnIndentLeft, 38}, {&t.m_btnIndentRight, 39}};
    for (const auto& [b, item] : indents) {
        const std::string name = item == 38 ? "left indent" : "right indent";
        if (child(*b)) stands(name, childRect(*b));
        else if (!menu.count(item)) fault(name, "neither on the bar nor in the overflow menu");
    }
    return faults;
}

}  // namespace kvz3test
