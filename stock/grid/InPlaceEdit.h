// The editor a grid cell opens over itself: an edit control that reports the final text to the
// grid (code -176) and destroys itself, with numeric entry rules, an optional spin control and an
// optional check of every change by the grid's owner (code -199).
#pragma once

#include "grid/NumericEditRules.h"
#include "platform/Edit.h"

class CNumSpinCtrl;

class CInPlaceEdit : public CEdit {
public:
    CInPlaceEdit(CWnd* parent, const CRect& rect, DWORD style, UINT id, int row, int col, const CString& initText,
                 UINT firstChar, BOOL spin, UINT spinId);
    ~CInPlaceEdit() override;

    void SetNumericOptions(const CNumericEditRules::Options& o) { m_options = o; }
    const CNumericEditRules::Options& GetNumericOptions() const { return m_options; }
    CNumSpinCtrl* GetSpin() const { return m_pSpin; }
    UINT GetLastKey() const { return m_nLastChar; }
    void EndEdit();
    // Types one character as a key press would (the first key of an edit, keys sent by the cell).
    void TypeChar(UINT ch);
    // Types the key that started the edit, once its entry rules are set. Typed at once, before
    // any key after it (posted, it came after keys typed quickly behind it: "0.30" over "0.60"
    // gave "0.63").
    void TypeFirstChar();
    // Selects as the way the edit started wants (again after a spin set the text).
    void SelectForStart();
    // Closes without reporting (the cell is going away).
    void Abandon();

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKillFocus(CWnd* newWnd) override;
    void OnTypingRefused() override { Refuse(); }
    void PostNcDestroy() override;

private:
    // A refused character: a number cell shows why under the editor and holds, so the digits
    // around it never join; another cell beeps.
    void Refuse();
    // After a refused character, nothing typed joins the text until the user takes it back.
    bool HeldBack(UINT ch);
    void SetTextOwn(const CString& text);
    void LeaveToGrid();
    void OnTextChanged();
    LRESULT SendToGrid(int code, const CString& text);

    int m_nRow, m_nCol;
    CString m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows;
    CRect m_Rect;
    CNumSpinCtrl* m_pSpin = nullptr;
    CNumericEditRules::Options m_options;
    CString m_sLastText;
    bool m_bSettingText = false;
    bool m_bEnded = false;
    UINT m_nFirstChar = 0;  // the key that started the edit, not yet typed
    UINT m_nStartKey = 0;
};
