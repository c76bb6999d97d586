#include "controls/SkinMenu.h"

CSkinMenu::~CSkinMenu() {
    m_imageList.DeleteImageList();
    m_font.DeleteObject();
}
