// The system settings dialog ("系统设置"): the chart view page and the general page with start at
// logon and hide to the notification area on close. OK applies both pages and writes
// config/syssetting.ini [system] autorun and tray; Cancel changes nothing.
#pragma once

#include <functional>
#include <memory>

#include "controls/MySkinCheckBox.h"
#include "controls/PngButtonEx.h"
#include "controls/TabCtlBarEx.h"
#include "dlg/DlgDefaultSetting.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CDlgSysSetting : public CDialog {
public:
    static constexpr UINT kAutoRunId = 8030;
    static constexpr UINT kTrayId = 8031;
    static constexpr UINT kTemplateId = 114;
    static constexpr UINT kTabId = 1033;
    static constexpr UINT kOkMsg = WM_USER + 531;
    static constexpr UINT kCancelMsg = WM_USER + 532;
    static constexpr UINT kTabMsg = WM_USER + 540;

    explicit CDlgSysSetting(CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

    // The general page's state as loaded: start at logon is what the desktop really does (the
    // ini is corrected to match), hide to tray is the ini's.
    static bool LoadAutoRun();
    // Writes both switches and the run-at-logon entry.
    static void Apply(bool autoRun, bool tray);

    void SelectTab(int index);
    int m_nTab = 0;
    CString m_strTitle;
    CTabCtlBarEx m_tab;
    CMySkinCheckBox m_chkAutoRun;
    CMySkinCheckBox m_chkTray;
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    // The chart view page, when the program has one: it applies itself on OK.
    CWnd* m_pPage = nullptr;
    std::function<void()> m_applyPage;
    std::unique_ptr<CDlgDefaultSetting> m_page;

    // Tests see each dialog once it is up. Without a hook, a run with no window system answers
    // Cancel (nobody chose anything).
    using ShowHook = std::function<void(CDlgSysSetting&)>;
    static void SetShowHook(ShowHook hook);

protected:
    LRESULT OnOkButton(WPARAM, LPARAM);
    LRESULT OnCancelButton(WPARAM, LPARAM);
    LRESULT OnTabChange(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CFont m_buttonFont;
    CFont m_checkFont;
    CBrush m_brCheck;
};
