// Pictures and fonts shared by every list-style grid, and the one-call set-up of a grid as a plain
// list in the current skin.
#pragma once

#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Font.h"

#include <vector>

class CGridCtrl;

class CGridPublic {
public:
    static constexpr UINT kSkinBitmapId = 187;
    static constexpr UINT kCheckBitmapId = 219;

    CGridPublic() = default;
    virtual ~CGridPublic() = default;

    // Loads bitmaps 187 and 219 and makes the two 14-pixel "宋体" fonts; a bitmap missing from
    // the resources is drawn here instead, so the lists never lose their look.
    void LoadResources();
    // Deletes the GDI handles; the objects stay and can be loaded again.
    void ReleaseResources();
    void InitListGrid(const std::vector<CString>& titles, CGridCtrl* grid);

    CBitmap m_bmpSkin;
    CBitmap m_bmpCheck;
    CFont m_font1;
    CFont m_font2;
};

// The process-wide instance, made on first use.
CGridPublic* GetGridPublic();
