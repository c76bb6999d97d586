// CDialog: a top-level window with the dialog behaviour the program relies on.
//
// - DoModal disables the owner, shows the dialog and runs a modal loop until EndDialog (called
//   from a handler, a timer, another window or a nested dialog) and returns its result; the
//   window is destroyed before DoModal returns. EndDialog on a dialog whose loop is outside a
//   running inner loop ends it once the inner loop has returned.
// - Create makes a modeless dialog; EndDialog then only hides it.
// - Enter sends WM_COMMAND IDOK (or the default button), Escape and WM_CLOSE send IDCANCEL;
//   OnOK saves the data (UpdateData) and ends with IDOK, OnCancel ends with IDCANCEL.
// - The layout comes from the dialog resource of the id when there is one (see DialogTemplate.h),
//   otherwise the dialog starts empty at its default size and OnInitDialog creates its controls.
#pragma once

#include "platform/DataExchange.h"
#include "platform/Wnd.h"

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

class CDialog : public CWnd {
public:
    CDialog();
    explicit CDialog(UINT idTemplate, CWnd* parent = nullptr);
    ~CDialog() override;

    // Modeless creation.
    virtual BOOL Create(UINT idTemplate, CWnd* parent = nullptr);
    BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override {
        return CWnd::Create(className, windowName, style, rect, parent, id, context);
    }
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // Moves the data between the controls and the members: FALSE fills the controls, TRUE reads
    // them back (and validates; FALSE when a DDX/DDV step failed).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* ctrl);
    // Dialog units of the layout to pixels (the base units of the dialog font).
    void MapDialogRect(LPRECT rect) const;

    UINT GetTemplateId() const { return m_nIDHelp; }
    BOOL IsModal() const { return m_modal; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDHelp = 0;          // the template id
    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Default size of a dialog without a layout resource.
    CSize m_defaultSize{400, 300};

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateDialogWindow(CWnd* parent, bool modal);
    bool m_modal = false;
    UINT m_defId = IDOK;
};

// Win32 spellings.
BOOL EndDialog(HWND hDlg, INT_PTR result);
BOOL IsDialogMessage(HWND hDlg, LPMSG msg);
BOOL MapDialogRect(HWND hDlg, LPRECT rect);
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned);
UINT GetDlgItemTextW(HWND hDlg, int id, LPWSTR buf, int max);
BOOL SetDlgItemTextW(HWND hDlg, int id, LPCWSTR text);
inline UINT GetDlgItemText(HWND h, int id, LPWSTR b, int n) { return GetDlgItemTextW(h, id, b, n); }
inline BOOL SetDlgItemText(HWND h, int id, LPCWSTR t) { return SetDlgItemTextW(h, id, t); }
LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND hDlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, int id);
BOOL CheckRadioButton(HWND hDlg, int first, int last, int check);
