// The About dialog: the program's version and a notice line on the skin's background, closed by a
// picture button in its top right corner.
#pragma once

#include "controls/PngButtonEx.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

    // "version：%d.%d.%d" from section Version of config/zpsvr.ini (each number 1 when missing).
    static CString VersionLine();

    CPngButtonEx m_btnClose;
    CString m_strLine1;
    CString m_strLine2;
    CFont m_font;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

protected:
    LRESULT OnCloseButton(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The About command of the application.
void ShowAboutDialog();
