// Horizontal bar of text tabs in three styles (1 flat, 2 rounded, other values icon tabs), with
// optional sliced bitmaps; a new selection is posted to the parent.
#pragma once

#include <array>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

struct TabBarItem {
    CString caption;
    CRect rect;
};

class CTabCtlBarEx : public CWnd {
public:
    CTabCtlBarEx();
    ~CTabCtlBarEx() override;

    // Appends a tab; returns the number of tabs.
    int AddItem(LPCWSTR caption, BOOL relayout);
    void SetCurSel(int index);
    int GetCurSel() const { return m_nCurSel; }
    int HitTest(CPoint point) const;
    void RecalcLayout();

    // The flat bar in the current skin's colours (colour manager kinds): captions in 151, the
    // chosen one in 152 on its fill and over its underline; the bar's ground and its bottom line.
    struct SkinKinds {
        int ground = 90;
        int chosenFill = 91;
        int chosenLine = 148;
        int bottomLine = 166;
    };
    void UseSkinColours(const SkinKinds& kinds);
    void UseSkinColours() { UseSkinColours(SkinKinds{}); }

    std::array<CBitmap, 4> m_bitmaps;
    CBitmap* m_pBackImage = nullptr;
    CBitmap* m_pTabImage = nullptr;
    CBitmap* m_pSelImage = nullptr;
    CBitmap* m_pIconImage = nullptr;
    UINT m_nNotifyMsg = 0;
    int m_bTracking = 0;
    CFont m_titleFont;
    CFont m_normalFont;
    CFont* m_pTextFont = nullptr;
    CFont m_boldFont;
    CFont* m_pSelFont = nullptr;
    std::vector<TabBarItem> m_items;
    int m_nCurSel = -1;
    int m_nHover = -1;
    int m_nGap = 0;
    int m_nLeftMargin = 1;
    int m_nTabWidth = -1;
    int m_nTabHeight = -1;
    COLORREF m_crSelText = 0x000000;
    COLORREF m_crText = 0xFFFFFF;
    COLORREF m_crSelLine = 0x000000;
    COLORREF m_crSelFill = 0x000000;
    COLORREF m_crBack = 0x000000;
    COLORREF m_crLine = 0x000000;
    COLORREF m_crStyle2Fill = 0xFFFFFF;
    int m_nStyle = 1;
    int m_bBottomLine = 1;
    std::array<CFont, 2> m_spareFonts;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
};
