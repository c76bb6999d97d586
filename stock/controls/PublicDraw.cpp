#include "controls/PublicDraw.h"

#include "controls/SkinImages.h"
#include "core/Config.h"
#include "grid/GridCellBase.h"
#include "grid/GridCtrl.h"
#include "grid/GridDefaultCell.h"
#include "lang/TextRes.h"
#include "platform/Brush.h"
#include "platform/Pen.h"

namespace {

// The configuration's rising and falling colours, read at each call.
COLORREF DefaultRiseFall(bool rise) { return CConfig::GetInstance()->GetChangeColor(rise ? 1.0f : -1.0f); }
CPublicDraw::RiseFallSource g_riseFall = &DefaultRiseFall;

constexpr COLORREF kColors[39] = {
    0x494949, 0x000000, 0xFBFDF3, 0x62BCD7, 0xFFFFFF, 0x62BCD7, 0x000000, 0xFFFFFF, 0xCC824E, 0xAEAEAE,
    0xE39935, 0xD2D2D2, 0,        0,        0xFFFFFF, 0x92A6A6, 0x814827, 0xCC824E, 0xFFFFFF, 0xDF4400,
    0xFFFBF9, 0xFFF0E6, 0xDE9A69, 0xF8E0CF, 0xFFF8F4, 0x5543FF, 0x38BC6A, 0xDDDDDD, 0x4D3ED5, 0x359F5D,
    0xAAAAAA, 0x684100, 0x684100, 0x000000, 0xAFF7FF, 0x000000, 0x000000, 0xFFF0E6, 0x7D7D7D};

struct FontSpec {
    const char16_t* face;
    int height;
    int weight;
    BYTE underline;
    BYTE charset;
};
// F1..F18; F17 is built separately (its face and size follow the language).
constexpr FontSpec kFonts[19] = {
    {u"", 0, 0, 0, 0},
    {u"宋体", 12, 400, 0, 136},
    {u"宋体", 12, 600, 0, 136},
    {u"宋体", 12, 700, 1, 136},
    {u"宋体", 13, 400, 0, 136},
    {u"宋体", 14, 400, 0, 136},
    {u"宋体", 14, 700, 0, 136},
    {u"Microsoft Sans Serif", 14, 400, 0, 136},
    {u"Microsoft Sans Serif", 14, 600, 0, 136},
    {u"Microsoft Sans Serif", 15, 700, 0, 136},
    {u"Microsoft Sans Serif", 16, 700, 0, 136},
    {u"Microsoft Sans Serif", 29, 700, 0, 136},
    {u"Arial", 14, 900, 0, 136},
    {u"Arial", 32, 700, 0, 136},
    {u"Arial", 15, 700, 0, 1},
    {u"Arial", 17, 400, 0, 1},
    {u"Arial", 17, 700, 0, 1},
    {u"", 0, 0, 0, 0},
    {u"宋体", 12, 700, 0, 136},
};

// The bitmaps the holder loads; the index is the slot used below.
constexpr UINT kPublicDrawBitmapIds[29] = {329,   51010, 51007, 51000, 51003, 51001, 51002, 51009, 51004, 51012,
                                 51011, 51015, 51014, 51016, 492,   491,   485,   489,   490,   488,
                                 487,   486,   498,   51006, 51005, 51008, 51017, 51018, 266};

void MakeFont(CFont& f, const char16_t* face, int height, int weight, BYTE underline, BYTE charset) {
    f.CreateFont(height, 0, 0, 0, weight, 0, underline, 0, charset, 0, 0, 2, 32, face);
}

}  // namespace

void CPublicDraw::SetRiseFallSource(RiseFallSource source) { g_riseFall = source ? source : &DefaultRiseFall; }

CPublicDraw* CPublicDraw::GetInstance() {
    static CPublicDraw* instance = new CPublicDraw;
    return instance;
}

bool CPublicDraw::IsEnglish() { return CTextRes::GetInstance()->GetLangType() == LANG_ENG; }

CPublicDraw::CPublicDraw() {
    RegisterSkinImages();
    for (int i = 1; i <= 18; ++i) {
        if (i == 17) continue;
        const FontSpec& s = kFonts[i];
        MakeFont(m_fonts[i], s.face, s.height, s.weight, s.underline, s.charset);
    }
    if (IsEnglish()) MakeFont(m_fontF17, u"Microsoft Sans Serif", 16, 700, 0, 136);
    else MakeFont(m_fontF17, u"宋体", 14, 700, 0, 136);
    for (std::size_t i = 0; i < std::size(kPublicDrawBitmapIds); ++i) m_bitmaps[i].LoadBitmap(kPublicDrawBitmapIds[i]);
    m_imageList.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 8);
    m_imageList.Add(&m_bitmaps[28], 0xFF00FF);
}

CPublicDraw::~CPublicDraw() {
    m_imageList.DeleteImageList();
    for (auto& b : m_bitmaps) b.DeleteObject();
    for (auto& f : m_fonts) f.DeleteObject();
    m_fontF17.DeleteObject();
}

COLORREF CPublicDraw::GetColor(int kind) const {
    if (kind == 12) return g_riseFall(true);
    if (kind == 13) return g_riseFall(false);
    if (kind < 0 || kind > 38) return 0;
    return kColors[kind];
}

CFont* CPublicDraw::GetFont(CFont* def, int kind) {
    const bool en = IsEnglish();
    switch (kind) {
    case 0: case 21: return &m_fonts[16];
    case 1: return en ? &m_fonts[8] : &m_fonts[2];
    case 2: case 10: return en ? &m_fonts[7] : &m_fonts[1];
    case 3: return &m_fontF17;
    case 4: return &m_fonts[12];
    case 5: return &m_fonts[13];
    case 6: return &m_fonts[4];
    case 7: return &m_fonts[3];
    case 8: return &m_fonts[10];
    case 9: return &m_fonts[14];
    case 15: case 16: return &m_fonts[1];
    case 17: return &m_fonts[18];
    case 18: return &m_fonts[5];
    case 19: return &m_fonts[6];
    case 20: return &m_fonts[15];
    case 22: return &m_fonts[9];
    case 23: return &m_fonts[11];
    default: return def;  // 11-14, and kinds outside the table
    }
}

CBitmap* CPublicDraw::Loaded(UINT id) {
    for (std::size_t i = 0; i < std::size(kPublicDrawBitmapIds); ++i)
        if (kPublicDrawBitmapIds[i] == id) return &m_bitmaps[i];
    return &m_empty;
}

CBitmap* CPublicDraw::GetBitmap(CBitmap* def, int kind) {
    switch (kind) {
    case 0: return Loaded(329);
    case 1: return Loaded(51010);
    case 2: return Loaded(51007);
    case 3: return Loaded(51000);
    case 4: return Loaded(51003);
    case 5: return Loaded(51001);
    case 6: return Loaded(51002);
    case 7: return Loaded(51009);
    case 8: return Loaded(51004);
    case 9: return Loaded(51012);
    case 10: return Loaded(51011);
    case 11: return Loaded(51015);
    case 12: return Loaded(51014);
    case 73: return Loaded(51016);
    case 84: return Loaded(492);
    case 86: case 92: return Loaded(491);
    case 90: return Loaded(485);
    case 93: return Loaded(489);
    case 94: return Loaded(490);
    case 95: return Loaded(488);
    case 96: return Loaded(487);
    case 97: return Loaded(486);
    case 98: return Loaded(498);
    default: break;
    }
    if ((kind >= 13 && kind <= 15) || kind == 18 || (kind >= 20 && kind <= 22) || kind == 29 ||
        (kind >= 47 && kind <= 72) || (kind >= 74 && kind <= 83) || kind == 85 || (kind >= 87 && kind <= 89))
        return &m_empty;
    return def;
}

void CPublicDraw::DrawText(PublicTextItem item, COLORREF colour, CDC* dc) {
    if (!dc) return;
    CFont* font;
    switch (item.fontKind) {
    case 0: font = &m_fonts[1]; break;
    case 1: font = &m_fonts[18]; break;
    case 3: font = &m_fonts[6]; break;
    case 4: font = &m_fonts[15]; break;
    case 5: font = &m_fonts[16]; break;
    default: font = &m_fonts[5]; break;
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(colour);
    CFont* old = dc->SelectObject(font);
    UINT format = DT_END_ELLIPSIS | DT_VCENTER | (item.multiLine ? DT_WORDBREAK : DT_SINGLELINE);
    format |= item.align == 0 ? DT_RIGHT : item.align == 2 ? DT_CENTER : DT_LEFT;
    CRect rc = item.rect;
    dc->DrawText(item.text, &rc, format);
    dc->SelectObject(old);
}

void CPublicDraw::DrawLine(CDC* dc, COLORREF colour, int x1, int y1, int x2, int y2) {
    if (!dc) return;
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
    pen.DeleteObject();
}

void CPublicDraw::ApplyGridSkin(CGridCtrl* grid) {
    if (!grid) return;
    CBitmap* header = GetBitmap(nullptr, 73);
    const int rows = grid->GetRowCount();
    const int cols = grid->GetColumnCount();
    if (rows > 0 && cols > 0)
        for (int c = 0; c < cols; ++c)
            if (CGridCellBase* cell = grid->GetCell(0, c)) cell->SetBackPicture(header, FALSE);
    BITMAP bm{};
    if (rows > 0 && header->GetSafeHandle() && header->GetBitmap(&bm) && bm.bmHeight >= 0) {
        grid->SetRowHeight(0, bm.bmHeight);
        grid->ResetScrollBars();
    }
    grid->SetAlternateRowColours(TRUE, GetColor(20), GetColor(21));
    grid->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetFont(nullptr, IsEnglish() ? 2 : 10)->GetSafeHandle()),
                      TRUE);
    grid->SetGridLines(7);
    grid->ResetScrollBars();
    if (grid->GetSafeHwnd() && grid->m_bAllowDraw) grid->Invalidate(TRUE);
    grid->m_crGridLineColour = 0xDE9A69;
    grid->m_crFixedLineColour = 0xF8E0CF;
    if (CGridDefaultCell* def = grid->GetDefaultCell(FALSE, FALSE)) def->SetBackClr(0xDADADA);
    grid->m_crGridBkColour = 0xFFFFFF;
    for (int c = 0; c < cols; ++c) grid->SetItemFgColour(0, c, 0);
    // Our grid has no virtual mode, so the header texts always take kind 35.
    for (int c = 0; c < cols; ++c) grid->SetItemFgColour(0, c, GetColor(35));
    grid->ExpandColumnsToFit();
}
