// Balloon information tip: a borderless popup shaped as a rounded rectangle with a pointer at its
// lower right, shown after a delay with the pointer at a remembered point, hidden as soon as the
// cursor leaves that point.
#pragma once

#include <map>

#include "platform/Rgn.h"
#include "platform/Wnd.h"

class CFont;

class CXInfoTip : public CWnd {
public:
    struct TipToolInfo {
        CString text;
        HICON icon = nullptr;
    };

    CXInfoTip();
    ~CXInfoTip() override;

    using CWnd::Create;
    // The popup window, owned by parent.
    BOOL Create(CWnd* parent);
    void SetIcon(HICON icon);
    void SetFont(CFont* font) { m_pFont = font; }
    // Remembers the anchor point and the text and starts the show delay.
    void Show(const CString& text, POINT anchor);
    void AddTool(HWND window, const CString& text, HICON icon = nullptr);
    // The balloon's region for the current text; size receives the body's width and height.
    void BuildRegion(CDC* dc, CRgn& rgn, CSize& body) const;

    int m_nShowDelay = 500;
    POINT m_ptAnchor{0, 0};
    UINT_PTR m_nTimer = 0;
    CString m_strText;
    HICON m_hIcon = nullptr;
    int m_nIconWidth = 0;
    int m_nIconHeight = 0;
    CFont* m_pFont = nullptr;
    std::map<HWND, TipToolInfo> m_tools;

    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    void OnDestroy() override;

private:
    CRgn m_rgn;
};
