// Light-weight owner-drawn drop-down list (the login window's language menu): closes on a click
// outside it and its anchor, follows the arrow keys, and posts the chosen index to its owner.
// While it is open it watches the input of the program's own windows only.
#pragma once

#include <vector>

#include "platform/Bitmap.h"
#include "platform/Wnd.h"

class CFont;

struct PopMenuItem {
    CString text;
    CRect rect;
    int showPicture = 0;
    CBitmap* picture = nullptr;  // borrowed from the owner
};

class CPopMenuWnd : public CWnd {
public:
    ~CPopMenuWnd() override;

    using CWnd::Create;
    BOOL Create(const RECT& rect, CWnd* parent);
    void AddItem(LPCWSTR text, int showPicture, CBitmap* picture);
    // show nonzero: at (x, y) of the owner's client area, on top; zero: hidden.
    void ShowAt(int show, int x, int y);
    // The menu open now, or null.
    static HWND OpenMenu();

    COLORREF m_crBack = 0xF0F0F0;
    COLORREF m_crHover = 0xF3EDDF;
    COLORREF m_crText = 0x000000;
    COLORREF m_crFrame = 0xF0F0F0;
    int m_nItemHeight = 26;
    int m_nWidth = 75;
    int m_nCount = 0;
    CRect m_rcAnchor;  // screen rectangle of the control that opens the menu
    int m_nHover = 0;
    std::vector<PopMenuItem> m_items;
    CFont* m_pFont = nullptr;
    CWnd* m_pOwner = nullptr;
    UINT m_nNotifyMsg = 0;
    int m_bTracking = 0;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKillFocus(CWnd* newWnd) override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    void Choose();
    void StartWatching();
    void StopWatching();
};
