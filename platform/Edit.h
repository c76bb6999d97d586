// CEdit: the edit control ("Edit"), single-line (a Qt line edit) or ES_MULTILINE. Sends EN_CHANGE
// (also for WM_SETTEXT on a single-line edit, as Windows does), EN_SETFOCUS and EN_KILLFOCUS to
// its parent. ES_NUMBER takes digits only, ES_UPPERCASE/ES_LOWERCASE fold what is typed.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    void SetLimitText(UINT max);
    void LimitText(int max = 0) { SetLimitText(static_cast<UINT>(max)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void SetPasswordChar(WCHAR ch);
    // Single-line: what may be typed or pasted, as a regular expression the whole text must match
    // (empty: anything). Text set by the program is not checked.
    void SetInputPattern(const CString& pattern);
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    int GetLineCount() const;
    int LineIndex(int line = -1) const;
    int LineLength(int charIndex = -1) const;
    int LineFromChar(int charIndex = -1) const;
    int GetLine(int line, LPWSTR buffer, int max) const;
    void SetMargins(UINT, UINT) {}
};
