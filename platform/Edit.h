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
    // A balloon under the edit: a title, a text and an icon (TTI_*). It goes with
    // HideBalloonTip, a new text, the focus leaving or the edit hidden.
    BOOL ShowBalloonTip(LPCWSTR title, LPCWSTR text, INT icon = TTI_ERROR);
    BOOL HideBalloonTip();
    // A character typed that the edit's input pattern refuses: a beep. A number box says why.
    virtual void OnTypingRefused();
};

namespace platform {

// Refuses what was just typed into the edit, visibly: a beep, a balloon under the edit with the
// title and text, and a hold. While it holds, every further character typed is refused too, so
// the characters on either side of a refused one never join ("0;10" never reads "010"). Backspace
// takes the refusal back (and deletes nothing); moving the caret, a click, a new text or the focus
// leaving ends it.
void RefuseTyping(HWND edit, const CString& title, const CString& text);
bool IsTypingRefused(HWND edit);
// The balloon the edit shows now: its title, text and place on the screen. False when none is shown.
bool GetBalloonTip(HWND edit, CString* title = nullptr, CString* text = nullptr, RECT* where = nullptr);

}  // namespace platform
