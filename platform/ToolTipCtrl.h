// CToolTipCtrl: tooltips ("tooltips_class32"), a top-level window showing the text of the tool
// under the mouse. The owner feeds it mouse messages with RelayEvent (usually from
// PreTranslateMessage); a tool added with TTF_SUBCLASS is watched without relaying. The tip
// appears after the initial delay, disappears after the auto-pop delay, on a click, or when the
// mouse leaves the tool.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(static_cast<std::intptr_t>(-1)))

class CToolTipCtrl : public CWnd {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    using CWnd::Create;

    // A tool: the whole window (rect null and id 0) or a rectangle of it with an id.
    BOOL AddTool(CWnd* wnd, LPCWSTR text, LPCRECT toolRect = nullptr, UINT_PTR toolId = 0);
    BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT toolRect = nullptr, UINT_PTR toolId = 0);
    BOOL AddTool(const TOOLINFO* info);
    void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
    void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId = 0);
    void GetText(CString& text, CWnd* wnd, UINT_PTR toolId = 0) const;
    void SetToolRect(CWnd* wnd, UINT_PTR toolId, LPCRECT rect);
    int GetToolCount() const;
    void RelayEvent(LPMSG msg);
    void Activate(BOOL activate);
    void SetDelayTime(UINT delayMs);
    void SetDelayTime(DWORD which, int ms);
    int SetMaxTipWidth(int width);
    // TTDT_INITIAL, TTDT_RESHOW or TTDT_AUTOPOP, in milliseconds.
    int GetDelayTime(DWORD which) const;
    int GetMaxTipWidth() const;
    void SetTipBkColor(COLORREF c);
    void SetTipTextColor(COLORREF c);
    BOOL SetTitle(UINT icon, LPCWSTR title);
    void Pop();
    void Popup();
    void Update() { SendMessage(TTM_UPDATE); }
    // The tool whose tip shows now; FALSE when none.
    BOOL GetCurrentTool(TOOLINFO* info) const;
};
