// The disclaimer the user can open at any time after the login: the broker's disclaimer page of
// the language and skin, and one OK button. Nothing is stored.
#pragma once

#include "controls/Explorer.h"
#include "controls/PngButtonEx.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

constexpr UINT WM_MZSM_OK = WM_USER + 501;

class CDialogMZSM : public CDialog {
public:
    enum { IDD = 337 };

    explicit CDialogMZSM(CWnd* parent = nullptr);

    // The page of a skin (1 white) and language, under the program folder.
    static CString PageFor(int skin, int lang);
    CString GetPage() const { return m_strPage; }

    CExplorer m_page;  // the page, without a context menu
    CPngButtonEx m_btnOk;

    BOOL OnInitDialog() override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CFont m_font;
    CString m_strPage;
};
