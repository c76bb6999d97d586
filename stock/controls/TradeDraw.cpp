/*
 * Holds the shared fonts, bitmaps and image list, all made in the constructor and handed out as
 * pointers that the object still owns. Create makes the single instance on its first call; until
 * then GetInstance returns null.
 */
#include "controls/TradeDraw.h"

#include <iterator>

#include "controls/SkinImages.h"

namespace {
// The order matters: the bitmap for an id sits at the same position in m_bitmaps.
constexpr UINT kIds[27] = {239, 240, 238, 255, 316, 266, 279, 321, 320, 282, 280, 284, 283, 286,
                           285, 287, 325, 327, 326, 339, 323, 324, 328, 329, 219, 335, 336};
CTradeDraw* g_trade = nullptr;
}  // namespace

CTradeDraw* CTradeDraw::Create() {
    if (!g_trade) g_trade = new CTradeDraw;
    return g_trade;
}

CTradeDraw* CTradeDraw::GetInstance() { return g_trade; }

CTradeDraw::CTradeDraw() {
    RegisterSkinImages();
    struct Spec {
        const char16_t* face;
        int height;
        int weight;
        BYTE charset;
        BYTE underline;
    };
    // The position is the kind GetFont takes, so 4 is the underlined face.
    const Spec specs[7] = {{u"宋体", 14, 400, 136, 0}, {u"宋体", 14, 600, 136, 0}, {u"宋体", 12, 400, 136, 0},
                           {u"Arial", 26, 700, 0, 0},  {u"宋体", 12, 700, 136, 1}, {u"Arial", 14, 700, 0, 0},
                           {u"Arial", 14, 0, 0, 0}};
    for (std::size_t i = 0; i < 7; ++i)
        m_fonts[i].CreateFont(specs[i].height, 0, 0, 0, specs[i].weight, 0, specs[i].underline, 0, specs[i].charset, 0,
                              0, 2, 32, specs[i].face);
    for (std::size_t i = 0; i < std::size(kIds); ++i) m_bitmaps[i].LoadBitmap(kIds[i]);
    m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 8);
    // Needs the bitmaps loaded above; 0xFF00FF is the colour masked out as transparent.
    m_imageList.Add(GetBitmapById(266), 0xFF00FF);
}

CTradeDraw::~CTradeDraw() {
    m_imageList.DeleteImageList();
    for (auto& b : m_bitmaps) b.DeleteObject();
    for (auto& f : m_fonts) f.DeleteObject();
}

// A kind outside 0 to 6 gets font 0, so the result is never null.
CFont* CTradeDraw::GetFont(CFont*, int kind) {
    if (kind < 0 || kind > 6) kind = 0;
    return &m_fonts[static_cast<std::size_t>(kind)];
}

CBitmap* CTradeDraw::GetBitmapById(UINT id) {
    for (std::size_t i = 0; i < std::size(kIds); ++i)
        if (kIds[i] == id) return &m_bitmaps[i];
    return nullptr;
}
