/*
 * Tries the configured icon path first and the shipped file second; the zero sizes make LoadImageW
 * keep the dimensions stored in the file.
 */
#include "dlg/MainIcon.h"

#include "core/ClientConfig.h"
#include "platform/AppDir.h"
#include "platform/Bitmap.h"

HICON LoadMainIcon() {
    const CString named = CClientConfig::GetPicPath(PIC_MAIN_ICO);
    if (!named.IsEmpty())
        if (HANDLE icon = ::LoadImageW(named.GetString(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)) return static_cast<HICON>(icon);
    const CString shipped = GetAppDir() + u"img/main.ico";
    return static_cast<HICON>(::LoadImageW(shipped.GetString(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}
