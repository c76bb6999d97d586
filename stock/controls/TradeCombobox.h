// The editable combo box of the trading screens. Its edit part can be held to numbers within a
// maximum and a minimum and a number of decimals; every accepted change and every selection is
// reported to the owner (a posted message or the owner's handler), and a refused edit puts the
// last accepted text back.
#pragma once

#include "platform/Brush.h"
#include "platform/CString.h"
#include "platform/ComboBox.h"

class ITradeComboboxMessageHandler {
public:
    virtual ~ITradeComboboxMessageHandler() = default;
    virtual void OnTradeComboChanged(UINT id) = 0;
    virtual void OnTradeComboKillFocus(UINT id) = 0;
};

class CTradeCombobox : public CComboBox {
public:
    CTradeCombobox();
    ~CTradeCombobox() override;

    // What becomes of a change of the edit text (kept apart from the window for testing).
    struct EditVerdict {
        enum Kind {
            Report,     // the text stands, becomes the last accepted text and is reported
            Reject,     // the last accepted text is put back
            Restore,    // the last accepted text is put back; nothing else
            Replace,    // `text` becomes the last accepted text, is written in and reported
            Pending,    // the text stands unreported: a number on its way to the minimum
            TakeFocus,  // the control's own change: it takes the focus
        } kind = Report;
        CString text;
        bool takeFocus = false;
        bool report = true;  // Replace: the new text is reported (not while on its way to the minimum)
        bool heardOnly = false;  // Reject: a second leading zero, worth nothing: heard, not held
    };
    // text: the edit text after the change; caret: the end of the edit selection.
    EditVerdict CheckEdit(const CString& text, int caret) const;
    // The character rule for a typed character.
    BOOL IsCharAllowed(UINT ch) const;

    void SetColors(COLORREF background, COLORREF text, COLORREF frame);
    void RestoreText();
    const CString& GetLastText() const { return m_strLast; }

    int m_bNumeric = 0;
    int m_bDecimal = 0;
    double m_dMax = 0;
    double m_dMin = 0;
    int m_nMaxDecimals = 0;
    UINT m_nNotifyMsg = 0;
    int m_bLetters = 0;
    int m_bDropDown = 1;
    COLORREF m_clrFrame = RGB(0x4C, 0x4C, 0x4C);
    COLORREF m_clrText = RGB(0xFF, 0xFF, 0xFF);
    COLORREF m_clrBack = RGB(0x2B, 0x2A, 0x2A);
    CBrush m_brBack;
    CBrush m_brFrame;
    ITradeComboboxMessageHandler* m_pHandler = nullptr;
    CString m_strLast;
    int m_bSettingText = 0;
    int m_bSkinned = 0;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // The parts' WM_CTLCOLOR* (the edit part asks its box): the skinned form's colours.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    // The colours of the edit and list parts in the skinned form, for the parent's WM_CTLCOLOR.
    HBRUSH CtlColor(CDC* dc) const;
    // The parent's WM_CTLCOLOR comes back here: the skinned face colours the edit and list parts.
    HBRUSH ReflectCtlColor(CDC* dc, UINT ctlColor) override { return CtlColor(dc); }

protected:
    BOOL OnEditChange();
    BOOL OnSelChange();
    // The box as a whole (its edit part) lost the focus.
    BOOL OnComboKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    void Report();
    // A refused edit: the box's edit part shows why and holds.
    void RefuseTyped();
    bool CanReachMinimum(const CString& text) const;
};
