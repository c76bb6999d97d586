// Colours of the main window's bars by colour kind: kind k is colour k - 2 of the current skin's
// set of the colour manager.
#pragma once

#include "core/ColorManager.h"

inline COLORREF FrameColour(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }
inline bool FrameWhiteSkin() { return CColorManager::GetInstance()->m_nSkin == 1; }
