/*
 * The popup form of the default settings: it spreads the pictures over the window's width and
 * declines to run without a screen. Picking and storing stay in the base class.
 */
#include "dlg/DlgDefaultSettingFirst.h"

#include "core/GeneralLog.h"
#include "lang/TextRes.h"
#include "platform/Headless.h"

// IDD here is this class's own 646, not the base's 649.
CDlgDefaultSettingFirst::CDlgDefaultSettingFirst(CWnd* parent) : CDlgDefaultSetting(parent, IDD) { m_bPopup = 1; }

int CDlgDefaultSettingFirst::PickWidth(int lang) const { return lang == 3 ? 110 : lang == 2 ? 80 : 62; }

void CDlgDefaultSettingFirst::Layout(int w, int h) {
    const int pw = PickWidth(CTextRes::GetInstance()->GetLangType());
    // Spacing follows the client width. At 400, a is 62 / 3 - 3 = 17, so the skins span 17-186 and
    // 203-372; with pw 80, g is 53 and the layouts start at 10, 143 and 276.
    const int a = (w - 338) / 3 - 3;
    m_rects[0].SetRect(a, 16, a + 169, 100);
    m_rects[1].SetRect(2 * a + 169, 16, 2 * a + 338, 100);
    const int g = (w - 3 * pw) / 3;
    m_rects[2].SetRect(10, 132, 10 + pw, 194);
    m_rects[3].SetRect(10 + pw + g, 132, 10 + 2 * pw + g, 194);
    m_rects[4].SetRect(10 + 2 * pw + 2 * g, 132, 10 + 3 * pw + 2 * g, 194);
    m_rects[5].SetRect(322, 132, 384, 194);
    m_rects[6].SetRect(260, 132, 322, 194);
    m_rects[7].SetRect(w - 104, h - 32, w - 14, h - 6);
}

INT_PTR CDlgDefaultSettingFirst::DoModal() {
    if (platform::IsHeadless()) {
        GENERAL_LOG("[login] first-start settings not shown: no screen");
        return IDCANCEL;
    }
    return CDlgDefaultSetting::DoModal();
}

int CDlgDefaultSettingFirst::ShowForLogin() {
    CDlgDefaultSettingFirst dlg;
    return static_cast<int>(dlg.DoModal());
}
