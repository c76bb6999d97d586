// The web report dialog's caption band: the page's title shows on it in the caption font; the
// window carries its icon.
#include <gtest/gtest.h>

#include "lang/TextRes.h"
#include "platform/Bitmap.h"
#include "platform/RenderWindow.h"
#include "web/DlgReportHtml.h"

namespace {

// Pixels in the band's text area that are much lighter than the band itself.
int LightPixelsInBand(CDlgReportHtml& dlg) {
    platform::WindowImage img;
    if (!platform::RenderWindow(dlg.GetSafeHwnd(), img)) return -1;
    int light = 0;
    for (int y = 3; y < 18; ++y)
        for (int x = 10; x < 200; ++x) {
            const COLORREF c = img.Pixel(x, y);
            light += GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200;
        }
    return light;
}

TEST(ReportDialogCaption, TheTitleShowsOnTheBand) {
    CTextRes::GetInstance()->SetLangType(0);
    CDlgReportHtml dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.ShowWindow(SW_SHOW);
    EXPECT_GT(LightPixelsInBand(dlg), 20) << "the opening title";
    dlg.SetWindowText(u"Financial Calendar");
    EXPECT_GT(LightPixelsInBand(dlg), 40) << "a page's title replaces it";
    dlg.DestroyWindow();
    CTextRes::GetInstance()->SetLangType(0);
}

// The report window shows the program's mark as its icon (the shipped img/html-logo.ico, which
// the configuration's picture key may replace), for the task bar and the window switcher.
TEST(ReportDialogCaption, TheWindowHasItsIcon) {
    CDlgReportHtml dlg;
    ASSERT_NE(dlg.GetReportIcon(), nullptr) << "img/html-logo.ico beside the program";
    ASSERT_TRUE(dlg.Create(nullptr));
    EXPECT_EQ(dlg.GetIcon(TRUE), dlg.GetReportIcon());
    EXPECT_EQ(dlg.GetIcon(FALSE), dlg.GetReportIcon());
    BITMAP bm{};
    ASSERT_TRUE(CBitmap::FromHandle(reinterpret_cast<HBITMAP>(dlg.GetReportIcon()))->GetBitmap(&bm));
    EXPECT_EQ(bm.bmWidth, 32) << "at the size the file holds";
    EXPECT_EQ(dlg.GetNewsIcon(), nullptr) << "no news icon configured";
    dlg.DestroyWindow();
}

}  // namespace
