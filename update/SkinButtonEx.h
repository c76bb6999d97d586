// The update window's push button: a child window painted from a four-state skin (normal, hover,
// pressed while hovered, disabled, stacked top to bottom), its ends kept and its middle stretched;
// a click released over it posts the owner's message to the parent.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Font.h"
#include "platform/Wnd.h"

namespace updater {

class CSkinButtonEx : public CWnd {
public:
    CSkinButtonEx();
    ~CSkinButtonEx() override;

    using CWnd::Create;
    BOOL Create(LPCWSTR text, const RECT& rect, CWnd* parent, UINT id, UINT message);
    void SetText(LPCWSTR text);

    // The owner sets these before the first paint.
    CBitmap* m_pSkin = nullptr;
    int m_nImageWidth = 0;
    int m_nStateHeight = 0;
    int m_nLeftMargin = 0;
    int m_nRightMargin = 0;
    COLORREF m_crFill = RGB(82, 81, 82);
    COLORREF m_crText = RGB(214, 214, 214);
    COLORREF m_crDisabledText = RGB(206, 203, 206);
    CFont m_font;

    bool m_bPressed = false;
    bool m_bHover = false;
    UINT m_nMessage = 0;

    // The state band painted now: 3 disabled, 2 hovered and pressed, 1 hovered or pressed, else 0.
    int StateIndex() const;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override { return TRUE; }
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
};

// The fonts of the updater: character set 136, proof quality, Swiss family, height in pixels.
void CreateUpdaterFont(CFont& font, int height, LPCWSTR face);

}  // namespace updater
