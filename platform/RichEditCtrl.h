// CRichEditCtrl: formatted multi-line text ("RichEdit20W"): selections, character formats
// (colour, bold, italic, underline, face, size) on the selection or the whole text, read-only,
// undo and the clipboard. EN_CHANGE goes to the parent only when the event mask has ENM_CHANGE,
// and only for the user's edits, as on Windows.
#pragma once

#include "platform/CtrlTypes.h"
#include "platform/Wnd.h"

constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXLIMITTEXT = WM_USER + 53;
constexpr UINT EM_EXLINEFROMCHAR = WM_USER + 54;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_GETSELTEXT = WM_USER + 62;
constexpr UINT EM_SETBKGNDCOLOR = WM_USER + 67;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_SETEVENTMASK = WM_USER + 69;
constexpr UINT EM_GETEVENTMASK = WM_USER + 59;
constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_CANPASTE = WM_USER + 50;
constexpr UINT EM_SELECTIONTYPE = WM_USER + 66;
constexpr UINT EM_CHARFROMPOS = 0x00D7;
constexpr UINT EM_POSFROMCHAR = 0x00D6;

class CRichEditCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetSel(long start, long end);
    void SetSel(CHARRANGE& cr) { SetSel(cr.cpMin, cr.cpMax); }
    void GetSel(long& start, long& end) const;
    void GetSel(CHARRANGE& cr) const {
        long a = 0, b = 0;
        GetSel(a, b);
        cr = CHARRANGE{static_cast<LONG>(a), static_cast<LONG>(b)};
    }
    CString GetSelText() const;
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    long GetTextLength() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    void LimitText(long max = 0);
    DWORD SetEventMask(DWORD mask);
    DWORD GetEventMask() const;
    COLORREF SetBackgroundColor(BOOL useSysColor, COLORREF c);
    BOOL SetSelectionCharFormat(CHARFORMAT& cf);
    BOOL SetDefaultCharFormat(CHARFORMAT& cf);
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
    int GetLineCount() const;
    int LineIndex(int line = -1) const;
    int LineLength(int line = -1) const;
    long LineFromChar(long charIndex) const;
    void LineScroll(int lines, int chars = 0);
    int CharFromPos(CPoint pt) const;
    CPoint PosFromChar(UINT charIndex) const;
    WORD GetSelectionType() const;
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    BOOL CanPaste(UINT format = 0) const;
    void Copy();
    void Cut();
    void Paste();
    void Clear();
    void HideSelection(BOOL, BOOL) {}
};
