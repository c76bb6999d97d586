// A push button on the window-less controls of the tile host: a state strip (normal, hovered or
// pressed, hovered and pressed, disabled) at its own size or as a three-part image, or a flat
// rectangle, with a caption; an optional hit region. Clicks go to its handler.
#pragma once

#include "controls/VirtualWndBase.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/Rgn.h"

class ISkinBtnEventHandler {
public:
    virtual ~ISkinBtnEventHandler() = default;
    virtual void OnSkinBtnClick(int id) = 0;
    virtual void OnSkinBtnDblClick(int id) = 0;
};

class CVirtualSkinButton : public CVirtualWndBase {
public:
    CVirtualSkinButton();

    BOOL Create(const RECT& rect, CTradeVirtualWnd* host, CVirtualWndBase* parent, int id, ISkinBtnEventHandler* handler);
    using CVirtualWndBase::Create;
    // Takes a four-state strip (not owned): its width, a quarter of its height per state, and the
    // widths of its fixed left and right edges. A bitmap without a handle changes nothing.
    void SetImage(CBitmap* bitmap, int leftCap, int rightCap);
    void SetRegion(CRgn* shape);
    CString GetText() const { return m_strText; }
    // The state drawn now: 0 normal, 1 hovered or pressed, 2 both, 3 disabled.
    int GetState() const;

    void Draw(CDC* dc) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnMouseMove(int x, int y) override;
    void OnMouseLeave() override;

    CBitmap m_icon;
    CBitmap* m_pImage = nullptr;  // not owned
    int m_nImageWidth = 0;
    int m_nStateHeight = 0;
    int m_nLeftCap = 0;
    int m_nRightCap = 0;
    int m_bPressed = 0;
    int m_bHover = 0;
    CFont m_font;
    CFont* m_pCustomFont = nullptr;
    COLORREF m_crText = 0xD6D6D6;
    COLORREF m_crDisabledText = 0xCECBCE;
    int m_bShowIcon = 1;
    int m_bLeftAlign = 0;
    int m_bEnabled = 1;
    ISkinBtnEventHandler* m_pHandler = nullptr;
    CString m_strText;
    int m_nID = 0;
    int m_bUseRegion = 0;
    CRgn m_region;
    int m_bInsideRegion = 0;

private:
    bool OutsideRegion(int x, int y) const { return m_bUseRegion && !m_region.PtInRegion(x, y); }
    bool InRect(int x, int y) const { return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight; }
};
