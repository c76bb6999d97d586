// The frame's menu bar: a window that draws the bar items of a menu side by side and opens an
// item's pop-up under it. Chosen commands go to the command target as WM_COMMAND. The menu is
// not owned: its keeper (the main view) replaces it and calls LoadMenu again.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

class CMenuBar : public CWnd {
public:
    CMenuBar();
    ~CMenuBar() override;

    using CWnd::Create;
    BOOL Create(CWnd* parent, UINT id);
    // Takes the bar items of the menu (null empties the bar) and measures them again.
    void LoadMenu(HMENU menu);
    HMENU GetMenu() const { return m_hMenu; }
    void SetCommandTarget(HWND target) { m_hTarget = target; }
    void SetColours(COLORREF back, COLORREF text, COLORREF hot);

    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    // Bar text without the '&' marks.
    CString GetItemText(int index) const;
    CRect GetItemRect(int index) const;
    // Sum of the items' widths: the width the bar needs.
    int GetBarWidth() const;
    int HitItem(CPoint client) const;
    // Opens the pop-up of the item under it; returns the command chosen (0 none), which has then
    // been posted to the command target.
    UINT OpenItem(int index);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;

    static CString StripMnemonic(const CString& text);

private:
    struct Item {
        CString text;
        int left = 0;
        int width = 0;
    };
    void Measure();

    HMENU m_hMenu = nullptr;
    HWND m_hTarget = nullptr;
    std::vector<Item> m_items;
    CFont m_font;
    COLORREF m_clrBack = 0x1E1E1E;
    COLORREF m_clrText = 0xE0E0E0;
    COLORREF m_clrHot = 0x505050;
    int m_nHot = -1;
    bool m_bTracking = false;
};
