// Dialog data exchange: moving values between dialog controls and members (DDX_*) and checking
// them (DDV_*). A failed conversion or check tells the user why in a message box, puts the focus on
// the control and stops the save.
#pragma once

#include "platform/CString.h"
#include "platform/WinUser.h"

class CWnd;

// The prompts a failed exchange shows, by their string ids (Resource strings, which the program
// registers in the interface language; "%1" and "%2" stand for the bounds).
constexpr UINT AFX_IDP_PARSE_INT = 0xF110;          // "Please enter an integer."
constexpr UINT AFX_IDP_PARSE_REAL = 0xF111;         // "Please enter a number."
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 0xF112;    // "Please enter an integer between %1 and %2."
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 0xF113;   // "Please enter a number between %1 and %2."
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 0xF114;  // "Please enter no more than %1 characters."
constexpr UINT AFX_IDP_PARSE_UINT = 0xF117;         // "Please enter a positive integer."
constexpr UINT AFX_IDP_PARSE_DATETIME = 0xF118;     // "Please enter a valid date and/or time."

class CDataExchange {
public:
    CDataExchange(CWnd* dlg, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    // The control of the step in progress (the one to focus on failure).
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Marks the exchange as failed (the save stops at the first failure).
    void Fail();
    // Tells the user the prompt of the id, its "%1" and "%2" filled in, then fails.
    void Fail(UINT prompt, const CString& first = CString(), const CString& second = CString());
    bool Failed() const { return m_failed; }
    HWND LastCtrl() const { return m_lastCtrl; }

private:
    HWND m_lastCtrl = nullptr;
    bool m_failed = false;
};

void DDX_Text(CDataExchange* pDX, int id, CString& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Text(CDataExchange* pDX, int id, long& value);
void DDX_Text(CDataExchange* pDX, int id, double& value);
void DDX_Text(CDataExchange* pDX, int id, float& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The index of the checked button in the group starting at id (-1: none).
void DDX_Radio(CDataExchange* pDX, int id, int& value);
void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
// Binds the object to the control of the id (once; later calls do nothing).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);
