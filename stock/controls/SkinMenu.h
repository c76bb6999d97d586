// The framework's menu with a font and an image list of its own, released with it.
#pragma once

#include "platform/Font.h"
#include "platform/ImageList.h"
#include "platform/Menu.h"

class CSkinMenu : public CMenu {
public:
    ~CSkinMenu() override;
    CFont m_font;
    CImageList m_imageList;
};
