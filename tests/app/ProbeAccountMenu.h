#pragma once

#include <string>

#include "MainFrm.h"
#include "TopLogoWnd.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"

// A person's click on the account button of the title bar, then the menu entry that reads the
// text numbered text. Returns the entries the menu offered, "|" between them.
inline std::string ChooseFromAccountMenu(CMainFrame& frame, int text) {
    CPngButtonEx& button = frame.m_wndTitleBar.m_wndTopLogo.m_buttons[CTopLogoWnd::BTN_ACCOUNT];
    std::string offered;
    platform::SetPopupMenuHook([&](HMENU menu) -> UINT {
        UINT chosen = 0;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char16_t buf[128] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), buf, 128, MF_BYPOSITION);
            offered += (offered.empty() ? "" : "|") + platform::Utf16ToUtf8(buf);
            if (CString(buf) == LANG_TEXT(text)) chosen = GetMenuItemID(menu, i);
        }
        return chosen;
    });
    CRect rc;
    button.GetClientRect(&rc);
    platform::testinput::SendMouse(button.GetSafeHwnd(), platform::testinput::Mouse::Move, platform::testinput::Button::None,
                                   rc.CenterPoint());
    platform::testinput::SendClick(button.GetSafeHwnd(), rc.CenterPoint());
    platform::PumpPending();
    platform::SetPopupMenuHook(nullptr);
    return offered;
}
