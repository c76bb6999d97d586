// Colours of the main window's bars by colour kind: kind k is colour k - 2 of the current skin's
// set of the colour manager. The kit's parts of the frame (caption strip, menu bar, command bar)
// take the loaded kit style's colours instead while one is loaded; the page keeps the skin's.
#pragma once

#include "core/ColorManager.h"
#include "platform/XTPSkinManager.h"

inline COLORREF FrameColour(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }
inline bool FrameWhiteSkin() { return CColorManager::GetInstance()->m_nSkin == 1; }

// The kit style in force, null while none is loaded.
inline const XTPSkinColours* FrameKitStyle() {
    const CXTPSkinManager* kit = XTPSkinManager();
    return kit->IsLoaded() ? &kit->GetColours() : nullptr;
}

// The caption strip (logo, menu bar's ground, window boxes).
inline COLORREF CaptionBackColour() { return FrameKitStyle() ? FrameKitStyle()->captionBack : FrameColour(8); }
inline COLORREF CaptionTextColour() {
    return FrameKitStyle() ? FrameKitStyle()->captionText : (FrameWhiteSkin() ? 0x404040 : 0xD0D0D0);
}
inline COLORREF CaptionHotColour() {
    return FrameKitStyle() ? FrameKitStyle()->captionHot : (FrameWhiteSkin() ? 0xD8D8D8 : 0x505050);
}

// The main command bar.
inline COLORREF CommandBarBackColour() { return FrameKitStyle() ? FrameKitStyle()->commandBarBack : FrameColour(11); }
inline COLORREF CommandBarTextColour() { return FrameKitStyle() ? FrameKitStyle()->commandBarText : FrameColour(12); }
inline COLORREF CommandBarHotColour() {
    return FrameKitStyle() ? FrameKitStyle()->commandBarHot : (FrameWhiteSkin() ? 0xE8E8E8 : 0x2C2C2C);
}
inline COLORREF CommandBarPressedColour() {
    return FrameKitStyle() ? FrameKitStyle()->commandBarPressed : (FrameWhiteSkin() ? 0xD9D9D9 : 0x3A3A3A);
}

inline bool IsLightColour(COLORREF c) {
    return (299 * (c & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * ((c >> 16) & 0xFF)) / 1000 >= 128;
}
// Whether dark marks read on a bar: the white skin's pictures go on a light one.
inline bool CaptionIsLight() { return FrameKitStyle() ? IsLightColour(CaptionBackColour()) : FrameWhiteSkin(); }
inline bool CommandBarIsLight() { return FrameKitStyle() ? IsLightColour(CommandBarBackColour()) : FrameWhiteSkin(); }
