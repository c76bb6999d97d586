/*
 * Shows a local HTML page in an embedded browser above one picture button. OnInitDialog picks the
 * page from the current skin and language, loads it and creates the button without a size; a
 * posted WM_SIZE then lets OnSize place it. A click comes back as WM_MZSM_OK, which WindowProc
 * turns into the normal OK.
 */
#include "dlg/DialogMZSM.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

void RegisterDialogMZSMLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 560 440 0x90C800C8\n"
            "CONTROL Button 1 230 400 100 25 0x50010001\n"
            ;
        platform::Resource::Register(platform::ResType::Dialog, CDialogMZSM::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// Kinds are two above the colour manager's index: kind 179 reads colour 177.
COLORREF DialogMZSMKind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }

}  // namespace

// The comma expression registers the layout before the CDialog base receives the IDD that refers
// to it.
CDialogMZSM::CDialogMZSM(CWnd* parent) : CDialog((RegisterDialogMZSMLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 0, 0, u"宋体");
}

CString CDialogMZSM::PageFor(int skin, int lang) {
    static const char16_t* const kBlack[] = {u"htmlpage/Disclaimer_meg.html", u"htmlpage/Disclaimer_meg_tr.html",
                                             u"htmlpage/Disclaimer_meg_en.html", u"htmlpage/Disclaimer_meg_vi.html"};
    static const char16_t* const kWhite[] = {
        u"htmlpage/Disclaimer_meg_white.html", u"htmlpage/Disclaimer_meg_tr_white.html",
        u"htmlpage/Disclaimer_meg_en_white.html", u"htmlpage/Disclaimer_meg_vi_white.html"};
    // A language outside 1 to 3 gets the first page of the skin's table.
    const int i = lang >= 1 && lang <= 3 ? lang : 0;
    return GetAppDir() + (skin == 1 ? kWhite[i] : kBlack[i]);
}

BOOL CDialogMZSM::OnInitDialog() {
    CDialog::OnInitDialog();
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    m_strPage = PageFor(white ? 1 : 0, CLangPublic::GetInstance()->GetLang());
    m_page.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(12, 12, 548, 384), this, 2031);
    m_page.Navigate(m_strPage);
    m_btnOk.Create(LANG_TEXT(15772), CRect(0, 0, 0, 0), this, 110001, WM_MZSM_OK);
    m_btnOk.m_pFont = &m_font;
    m_btnOk.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
    m_btnOk.m_crBack = DialogMZSMKind(179);
    m_btnOk.m_crText = DialogMZSMKind(95);
    m_btnOk.SetFocus();
    if (CWnd* ok = GetDlgItem(IDOK)) ok->ShowWindow(SW_HIDE);
    // The button still has an empty rectangle here. The zero sizes do no harm, because OnSize
    // reads the client area itself.
    PostMessage(WM_SIZE, 0, 0);
    SetWindowText(LANG_TEXT(18344));
    return TRUE;
}

void CDialogMZSM::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // A size message can arrive before OnInitDialog has created the button.
    if (!m_btnOk.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    m_btnOk.MoveWindow(client.Width() / 2 - 50, client.Height() - 35, 100, 25);
}

LRESULT CDialogMZSM::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MZSM_OK) {
        CDialog::OnOK();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
