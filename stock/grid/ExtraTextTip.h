// The tooltip that shows a cell's extra text while the mouse rests over it.
#pragma once

#include "platform/GdiTypes.h"
#include "platform/Wnd.h"

class CExtraTextTip : public CWnd {
public:
    BOOL CreateFor(CWnd* owner, int maxWidth);
    void SetTool(const CString& text, const CRect& rect);
    void SetDelay(int ms) { m_nDelay = ms; }
    int GetDelay() const { return m_nDelay; }
    CString GetText() const { return m_strText; }
    CRect GetToolRect() const { return m_rect; }
    // Mouse messages of the owner: shows the text after the delay while inside the tool rectangle.
    void RelayEvent(const MSG* msg);
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    CWnd* m_pOwner = nullptr;
    CString m_strText;
    CRect m_rect;
    int m_nDelay = 500;
    int m_nMaxWidth = 200;
    CPoint m_lastScreen;
};
