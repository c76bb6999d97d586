/*
 * Shows messages through the modal CDlgMessage and returns its result. The functions differ in
 * which texts, caption and buttons they set before DoModal. A re-login request takes another path:
 * it goes to the handler installed with SetReLoginHandler.
 */
#include "dlg/SkinMessageBox.h"

#include "dlg/DlgMessage.h"
#include "platform/AppDir.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/Utf.h"

namespace {
std::function<void(const CString&)> g_reLogin;
}  // namespace

int SkinMessageBox(LPCWSTR text, UINT style, HWND parent) {
    CDlgMessage dlg(CWnd::FromHandle(parent));
    dlg.m_strText = text ? text : u"";
    // The style is added to the bits the dialog already has, not put in their place.
    dlg.m_nStyle |= style;
    return static_cast<int>(dlg.DoModal());
}

int SkinMessageBoxEx(LPCWSTR text, LPCWSTR caption, UINT style, HWND parent) {
    CDlgMessage dlg(CWnd::FromHandle(parent));
    dlg.m_strText = text ? text : u"";
    dlg.m_strCaption = caption ? caption : u"";
    dlg.m_nStyle |= style;
    return static_cast<int>(dlg.DoModal());
}

int SkinMessageBoxButtons(LPCWSTR text, LPCWSTR caption, HWND parent, LPCWSTR first, LPCWSTR second) {
    CDlgMessage dlg(CWnd::FromHandle(parent), first, second);
    dlg.m_strText = text ? text : u"";
    dlg.m_strCaption = caption ? caption : u"";
    dlg.m_nStyle |= MB_YESNO;
    return static_cast<int>(dlg.DoModal());
}

int ShowOleInitError() {
    // The failure may come before the string table is loaded, so the manifest is registered from
    // the program folder when string 101 is absent.
    if (!platform::Resource::FindString(101))
        platform::Resource::RegisterManifest(platform::Utf16ToUtf8(std::u16string_view(
            platform::PathJoin(GetAppDir(), u"res/program").GetString())));
    const auto text = platform::Resource::FindString(101);
    CDlgMessage dlg(nullptr);
    // If the string is still not found, the box appears with an empty text.
    dlg.m_strText = text ? *text : CString();
    return static_cast<int>(dlg.DoModal());
}

void SetReLoginHandler(std::function<void(const CString&)> handler) { g_reLogin = std::move(handler); }

void ShowReLoginDialog(CString reason) {
    // Without a handler the request is dropped and the reason is lost.
    if (g_reLogin) g_reLogin(reason);
}
