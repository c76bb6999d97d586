// The small pop-up that shows a formula function's description next to the mouse.
#pragma once

#include <vector>

#include "platform/Font.h"
#include "platform/Wnd.h"

class CTaiTestTipWin : public CWnd {
public:
    static constexpr UINT_PTR kShowTimer = 10;
    static constexpr COLORREF kBackColour = 0xDCFFFF;

    CTaiTestTipWin();
    ~CTaiTestTipWin() override;

    using CWnd::Create;
    BOOL Create(CWnd* owner);
    // Shows text (lines ending with "\n") 200 ms later beside a point of the owner's client area.
    void ShowTip(const CString& text, CPoint point);
    void Hide();
    void SetText(const CString& text);
    void Measure();

    const std::vector<CString>& Lines() const { return m_lines; }
    CSize TipSize() const { return {m_nWidth, m_nHeight}; }

    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL PreTranslateMessage(MSG* msg) override;

private:
    CWnd* m_pOwner = nullptr;
    std::vector<CString> m_lines;
    CPoint m_point;
    int m_nLineHeight = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CFont m_font;
};
