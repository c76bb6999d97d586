// Memory DC, shared drawing resources, the image object and the bitmap button.
#include "ControlsTestUtil.h"
#include "controls/ButtonEx.h"
#include "controls/MemDCLy.h"
#include "controls/PublicDraw.h"
#include "controls/TradeDraw.h"
#include "grid/GridCellBase.h"
#include "grid/GridCtrl.h"
#include "lang/TextRes.h"
#include "outside/control/ImageObj.h"
#include "platform/Resource.h"

namespace {

// An off-screen surface with a known fill, so that a test can tell drawn pixels from untouched
// ones.
struct DrawingCanvas {
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    DrawingCanvas(int w, int h, COLORREF fill) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    // GDI does not delete a bitmap that is still selected into a device context. The old one goes
    // back first, because the members are destroyed right after this body.
    ~DrawingCanvas() { dc.SelectObject(old); }
};

// Switches the text language for one block and puts the old one back at its end, also when a
// failed ASSERT leaves the test early.
class LangScope {
public:
    explicit LangScope(int lang) : m_old(CTextRes::GetInstance()->GetLangType()) {
        CTextRes::GetInstance()->SetLangType(lang);
    }
    ~LangScope() { CTextRes::GetInstance()->SetLangType(m_old); }

private:
    int m_old;
};

using DrawingTest = ControlsTest;

TEST_F(DrawingTest, MemDcCopiesToTheRectangleTopLeftOnDestruction) {
    DrawingCanvas target(64, 64, 0xFFFFFF);
    {
        // The inner block exists to end the life of this object, since its destructor does the
        // copy. Its own coordinates start at 0,0, which lands on 10,20 of the target.
        CMemDCLy mem(&target.dc, CRect(10, 20, 40, 50));
        mem.FillSolidRect(0, 0, 30, 30, 0x0000FF);
        mem.SetPixel(0, 0, 0x00FF00);
        // Nothing reaches the target before the copy.
        EXPECT_EQ(target.dc.GetPixel(10, 20), 0xFFFFFFu);
    }
    EXPECT_EQ(target.dc.GetPixel(10, 20), 0x00FF00u);
    // Right and bottom edges are exclusive: 39,49 is the last pixel copied, while 40 and 50 keep
    // the white fill.
    EXPECT_EQ(target.dc.GetPixel(39, 49), 0x0000FFu);
    EXPECT_EQ(target.dc.GetPixel(9, 20), 0xFFFFFFu);
    EXPECT_EQ(target.dc.GetPixel(40, 49), 0xFFFFFFu);
    EXPECT_EQ(target.dc.GetPixel(39, 50), 0xFFFFFFu);
}

TEST_F(DrawingTest, PublicDrawColoursAndTheConfiguredRiseFall) {
    auto* pd = CPublicDraw::GetInstance();
    EXPECT_EQ(pd->GetColor(0), 0x494949u);
    // Colours are in COLORREF order, blue in the high byte: 0xE39935 is red 35, green 99, blue E3.
    EXPECT_EQ(pd->GetColor(10), 0xE39935u);
    EXPECT_EQ(pd->GetColor(25), 0x5543FFu);
    EXPECT_EQ(pd->GetColor(38), 0x7D7D7Du);
    // Kinds 12 and 13 take their colour from this callback, not from the fixed table.
    CPublicDraw::SetRiseFallSource([](bool rise) -> COLORREF { return rise ? 0x0000FE : 0x00FE00; });
    EXPECT_EQ(pd->GetColor(12), 0x0000FEu);
    EXPECT_EQ(pd->GetColor(13), 0x00FE00u);
    // The source is static and would otherwise carry over into later tests.
    CPublicDraw::SetRiseFallSource(nullptr);
}

TEST_F(DrawingTest, PublicDrawFontsFollowTheLanguageAtEachCall) {
    auto* pd = CPublicDraw::GetInstance();
    CFont def;
    CFont* chineseKind1;
    CFont* chineseKind3;
    {
        LangScope chs(LANG_CHS);
        chineseKind1 = pd->GetFont(&def, 1);
        chineseKind3 = pd->GetFont(&def, 3);
    }
    LangScope eng(LANG_ENG);
    CFont* englishKind1 = pd->GetFont(&def, 1);
    // Kind 1 picks its font by language on each call, so the pointers must differ after the
    // switch.
    EXPECT_NE(chineseKind1, englishKind1);
    LOGFONTW lf{};
    englishKind1->GetLogFont(&lf);
    EXPECT_EQ(CString(lf.lfFaceName), CString(u"Microsoft Sans Serif"));
    EXPECT_EQ(lf.lfWeight, 600);
    // The language-dependent F17 keeps the language of its creation.
    EXPECT_EQ(pd->GetFont(&def, 3), chineseKind3);
    // Kinds without a font of their own hand back the caller's default, which is why pointers are
    // compared.
    for (int kind : {11, 12, 13, 14}) EXPECT_EQ(pd->GetFont(&def, kind), &def) << kind;
    EXPECT_EQ(pd->GetFont(&def, 0), pd->GetFont(&def, 21));
}

TEST_F(DrawingTest, PublicDrawBitmapsLoadedEmptyOrDefault) {
    auto* pd = CPublicDraw::GetInstance();
    CBitmap def;
    EXPECT_NE(pd->GetBitmap(&def, 1)->GetSafeHandle(), nullptr);
    EXPECT_NE(pd->GetBitmap(&def, 73)->GetSafeHandle(), nullptr);
    EXPECT_EQ(pd->GetBitmap(&def, 86), pd->GetBitmap(&def, 92));
    // Kind 20 holds no bitmap: callers test the handle and draw nothing.
    CBitmap* empty = pd->GetBitmap(&def, 20);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetSafeHandle(), nullptr);
    // Unlike kind 20, these give back the caller's bitmap. It has no handle either, so only the
    // pointer tells the two cases apart.
    for (int kind : {16, 17, 19, 23, 46, 91}) EXPECT_EQ(pd->GetBitmap(&def, kind), &def) << kind;
    EXPECT_EQ(pd->GetImageList()->GetImageCount(), 8);
}

TEST_F(DrawingTest, PublicDrawTextAlignments) {
    auto* pd = CPublicDraw::GetInstance();
    // Scans column by column from the left and returns the x of the first pixel that is not white,
    // or -1 for a blank strip.
    auto firstInk = [](CDC& dc, int w, int y0, int y1) {
        for (int x = 0; x < w; ++x)
            for (int y = y0; y < y1; ++y)
                if (dc.GetPixel(x, y) != 0xFFFFFFu) return x;
        return -1;
    };
    // 0 is right, 1 left and 2 centre; 7 is no known alignment and must fall back to left.
    for (int align : {0, 1, 2, 7}) {
        DrawingCanvas c(200, 20, 0xFFFFFF);
        PublicTextItem item;
        item.text = u"MMMM";
        item.rect = CRect(0, 0, 200, 20);
        item.align = align;
        pd->DrawText(item, 0x000000, &c.dc);
        const int x = firstInk(c.dc, 200, 0, 20);
        ASSERT_GE(x, 0) << align;
        if (align == 0) { EXPECT_GT(x, 120) << "right"; }
        else if (align == 2) { EXPECT_TRUE(x > 40 && x < 120) << "centre " << x; }
        else EXPECT_LT(x, 10) << "left for alignment " << align;
    }
}

TEST_F(DrawingTest, GridSkinGivesTheSharedLook) {
    auto* pd = CPublicDraw::GetInstance();
    // A null grid must be accepted without effect.
    pd->ApplyGridSkin(nullptr);
    HostWnd host(300, 200);
    // Declared after the host, so it is destroyed before its parent window.
    CGridCtrl grid;
    ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 200), &host, 7));
    grid.SetRowCount(4);
    grid.SetColumnCount(3);
    // The header row is fixed before the skin is applied, since the checks below expect row 0 to
    // be dressed as a header.
    grid.SetFixedRowCount(1);
    pd->ApplyGridSkin(&grid);
    BITMAP bm{};
    pd->GetBitmap(nullptr, 73)->GetBitmap(&bm);
    EXPECT_EQ(grid.GetRowHeight(0), bm.bmHeight) << "header as high as its bitmap";
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(grid.GetCell(0, c)->GetBackPicture(), pd->GetBitmap(nullptr, 73));
        EXPECT_EQ(grid.GetItemFgColour(0, c), pd->GetColor(35));
    }
    EXPECT_TRUE(grid.GetAlternateRowColours());
    EXPECT_EQ(grid.m_crGridLineColour, 0xDE9A69u);
    EXPECT_EQ(grid.m_crGridBkColour, 0xFFFFFFu);
    EXPECT_EQ(grid.GetGridLines(), 7);
    int total = 0;
    for (int c = 0; c < 3; ++c) total += grid.GetColumnWidth(c);
    CRect rc;
    grid.GetClientRect(&rc);
    // The 20 pixels of tolerance leave room for a scroll bar.
    EXPECT_GT(total, rc.Width() - 20) << "columns widened to the client width (less a scroll bar)";
}

TEST_F(DrawingTest, TradeDrawIsCreatedOnce) {
    CTradeDraw* a = CTradeDraw::Create();
    EXPECT_EQ(CTradeDraw::Create(), a);
    EXPECT_EQ(CTradeDraw::GetInstance(), a);
    CFont def;
    LOGFONTW lf{};
    a->GetFont(&def, 3)->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, 26);
    // Kind 9 shares the font of kind 0.
    EXPECT_EQ(a->GetFont(&def, 9), a->GetFont(&def, 0));
    EXPECT_NE(a->GetBitmapById(336)->GetSafeHandle(), nullptr);
}

TEST_F(DrawingTest, ImageObjDrawsOneStateStretched) {
    CImageObj img;
    ASSERT_TRUE(img.SetImage(640u, 3, 1, u"png"));
    EXPECT_EQ(img.GetWidth(), 76);
    EXPECT_EQ(img.GetHeight(), 24);
    // Each state in turn: the generated strip fills normal, pressed, hover.
    const COLORREF fills[3] = {0xE39935, 0xB4701E, 0xF5B25A};
    for (int state = 0; state < 3; ++state) {
        // Twice the image's 76 by 24, so the pixel read at the centre also proves the stretching.
        DrawingCanvas c(152, 48, 0x000000);
        img.DrawPng(&c.dc, CRect(0, 0, 152, 48), state);
        EXPECT_EQ(c.dc.GetPixel(76, 24), fills[state]) << state;
    }
    // A state the strip lacks draws state 0.
    DrawingCanvas c(76, 24, 0x000000);
    img.DrawPng(&c.dc, CRect(0, 0, 76, 24), PIC_DISABLED);
    EXPECT_EQ(c.dc.GetPixel(38, 12), fills[0]);
    // Missing resources and files leave the object empty.
    EXPECT_FALSE(img.SetImage(4242u, 3, 1, u"png"));
    EXPECT_FALSE(img.IsValid());
    EXPECT_FALSE(img.SetImage(u"/nonexistent/x.png", 1, 0, u"png"));
}

TEST_F(DrawingTest, ButtonExColourStatesAndStrip) {
    HostWnd host;
    CButtonEx button;
    ASSERT_TRUE(button.Create(u"", CRect(10, 10, 110, 40), &host, 7, WM_USER + 5));
    auto pic = Picture(host);
    // Host coordinates: 60,25 is the middle of the button and shows its fill, 10,10 is its corner
    // and shows the border.
    EXPECT_EQ(pic.At(60, 25), 0x3C3C3Cu);
    EXPECT_EQ(pic.At(10, 10), 0x9F9F9Fu);
    button.m_bHover = 1;
    pic = Picture(host);
    EXPECT_EQ(pic.At(60, 25), 0x5A5A5Au);
    // The hover flag stays set here, and both flags stay set when the button is disabled below.
    // The colours thus show the order of precedence: disabled over pressed, pressed over hover.
    button.m_bPressed = 1;
    pic = Picture(host);
    EXPECT_EQ(pic.At(60, 25), 0x282828u);
    button.EnableWindow(FALSE);
    pic = Picture(host);
    EXPECT_EQ(pic.At(60, 25), 0xF7F3F7u);
    EXPECT_EQ(pic.At(10, 10), 0xCECBCEu);
    KeepArtefact(pic, "button_ex_disabled");
}

TEST_F(DrawingTest, ButtonExTwoLineCaptionIsCentredAsABlock) {
    HostWnd host;
    CButtonEx button;
    // The two words together are too wide for 100 pixels, so the caption has to break at the
    // space.
    ASSERT_TRUE(button.Create(u"WWWWWWWW WWWWWWWW", CRect(0, 0, 100, 60), &host, 7, WM_USER + 5));
    button.m_crText = 0xFFFFFF;
    const auto pic = Picture(host);
    int top = -1, bottom = -1;
    // The outermost pixels are the border and are left out; inside it, whatever differs from the
    // fill colour belongs to the text.
    for (int y = 1; y < 59; ++y)
        for (int x = 1; x < 99; ++x)
            if (pic.At(x, y) != 0x3C3C3Cu) {
                if (top < 0) top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    // Two lines, and the block sits in the middle.
    EXPECT_GT(bottom - top, 16);
    // Compares the free rows above and below the text. With top 15 and bottom 43, for example,
    // these are 14 and 15, well within the 3 rows allowed.
    EXPECT_LE(std::abs((top - 1) - (58 - bottom)), 3);
    KeepArtefact(pic, "button_ex_two_lines");
}

}  // namespace
