// A window-less push button of the trade strip: the sell and buy price buttons (a side word and
// the price with its two big digits enlarged), the one-click mode toggle and the lot presets. It
// paints from a PNG frame strip or a background bitmap and reports clicks and double clicks by id.
#pragma once

#include "controls/VirtualWnd.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Font.h"

namespace Gdiplus {
class Image;
}

class CPriceButtonExEventHandler {
public:
    virtual ~CPriceButtonExEventHandler() = default;
    virtual void OnPriceButtonClick(int id) = 0;
    virtual void OnPriceButtonDblClick(int id) = 0;
};

// The parts of a price string: the head, the two enlarged digits and the tail.
struct SplitPrice {
    CString head, big, tail;
};
// Splits a price string by the product's digits and pip ratio (see the button's paint).
SplitPrice SplitPriceString(const CString& price, unsigned digits, unsigned pipRatio);

// A price button's caption: its side label (one character, or the three letters of "Ask", "Bid",
// "Mua" or "Bán") and the price string after it, trimmed.
struct SideCaption {
    CString label, price;
};
SideCaption SplitSideCaption(const CString& text);

class CPriceButtonEx : public CVirtualWnd {
public:
    CPriceButtonEx();
    ~CPriceButtonEx() override;

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    BOOL CanFocus() override { return FALSE; }
    BOOL OnSetCursor(int x, int y) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnLButtonDblClk(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;

    CString GetText() const { return m_strText; }
    // Takes ownership of a PNG frame strip (null clears it).
    void SetImage(Gdiplus::Image* image, int frames);

    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nCtrlId = 0;
    CPriceButtonExEventHandler* m_pHandler = nullptr;
    int m_bPressed = 0;
    int m_bHover = 0;
    CBitmap m_bitmap;
    CString m_strText;
    Gdiplus::Image* m_pImage = nullptr;  // owned
    int m_nFrames = 2;
    CString m_strTip;
    CFont* m_pFont = nullptr;
    COLORREF m_crText = 0xFFFFFF;
    COLORREF m_crDisabledText = 0xCCCCCC;
    int m_bEnabled = 1;
    int m_bSplit = 0;
    int m_nSide = 0;
    CFont m_fontBig, m_fontLabel, m_fontTail;
    unsigned m_nDigits = 0;
    unsigned m_nPipRatio = 0;
    int m_bLargeTail = 1;

private:
    void Invalidate();
    void DrawSplit(CDC* dc);
};
