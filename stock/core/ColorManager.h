// Skin colours of the black (0) and white (1) skins, by colour kind 0-177, and the resource ids
// of the skin bitmaps.
#pragma once

#include <map>
#include <memory>

#include "platform/GdiTypes.h"
#include "platform/WinTypes.h"

class CBitmap;

class CColorManager {
public:
    static constexpr int kKinds = 178;
    static constexpr int kSets = 4;  // set 0 black, set 3 white; 1 and 2 are never read

    static CColorManager* GetInstance();

    // Any skin other than 1 reads the black set. Kinds outside 0-177 give white, not a stray read.
    COLORREF GetColor(int kind) const {
        if (kind < 0 || kind >= kKinds) return 0xFFFFFF;
        return m_colors[m_nSkin == 1 ? 3 : 0][kind];
    }
    // Rising, falling and unchanged values are kinds 172, 173 and 174; a non-zero up/down colour
    // mode swaps rising and falling.
    COLORREF GetRiseColor(int mode) const { return GetColor(mode == 0 ? 172 : 173); }
    COLORREF GetFallColor(int mode) const { return GetColor(mode == 0 ? 173 : 172); }
    void SetRiseFallColors(int theme);

    // Resource id of the bitmap of a kind for the current skin; 0 for the kinds without one.
    UINT GetBitmapResourceId(int kind) const;
    // The shared bitmap of a kind for the current skin, loaded on first use; null for the kinds
    // without one and for a resource that is not there.
    CBitmap* GetSkinObject(int kind);

    int m_nSkin = 0;  // written by the code that applies the user's theme

    virtual ~CColorManager();

private:
    CColorManager();
    COLORREF m_colors[kSets][kKinds];
    std::map<UINT, std::unique_ptr<CBitmap>> m_bitmaps;  // by resource id
};

// Process-wide scroll-bar skin that the trade module's start-up chooses: the skinned scroll
// bar's bitmap in a memory DC, and four colours (the thumb's face, its face while dragged, the
// track, the outline).
struct ScrollBarSkin {
    int inited = 1;
    COLORREF colour[4] = {0xF9F0AA, 0xFFF0C8, 0xF9F3E6, 0xD0AF7E};
};
ScrollBarSkin& GetScrollBarSkin();
// The memory DC holding the bitmap; null until the first InitScrollBarDC and after a release.
HDC GetScrollBarDC();
// Replaces the memory DC with a new one holding `bitmap` (the caller keeps the bitmap) and sets
// the grey (flag non-zero) or the violet colours; returns 1.
int InitScrollBarDC(CBitmap* bitmap, int flag);
// Deletes the memory DC: 1, or 0 when there is none.
int ReleaseScrollBarDC();
