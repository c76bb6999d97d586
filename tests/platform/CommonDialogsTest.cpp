/*
 * Drives the common file, colour and font dialogs without showing any, and checks how
 * Windows-style filters are rewritten for the desktop. A test installs a hook; DoModal hands it a
 * request holding the dialog's initial values, the hook edits that request in place, and its true
 * or false comes back as IDOK or IDCANCEL. The getters then read what the hook left behind. The
 * hook is shared by the whole program, so it must be set before DoModal and cleared after each
 * test.
 */
#include "WndTestUtil.h"
#include "platform/CommonDialogs.h"

namespace {

class CommonDialogsTest : public ::testing::Test {
protected:
    // A hook left in place would hold references to a finished test's locals and would also break
    // the headless test, which relies on having none.
    void TearDown() override { platform::SetCommonDialogHook(nullptr); }
};

TEST_F(CommonDialogsTest, FileDialogPassesTheRequestAndAddsTheDefaultExtension) {
    std::vector<platform::CommonDialogRequest> seen;
    platform::SetCommonDialogHook([&](platform::CommonDialogRequest& r) {
        // Copied before the answer is written, so seen[0] keeps the proposed "my.fnc" and not the
        // chosen path.
        seen.push_back(r);
        // The answer has no extension, so the dialog appends its default "fnc", giving
        // "export.fnc".
        r.fileName = u"/home/u/公式/export";
        return true;
    });
    CFileDialog dlg(FALSE, u"fnc", u"my.fnc", OFN_OVERWRITEPROMPT, u"Formula (*.fnc)|*.fnc|All (*.*)|*.*||");
    dlg.m_ofn.lpstrInitialDir = u"/home/u";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, platform::CommonDialogKind::SaveFile);
    EXPECT_EQ(seen[0].fileName, CString(u"my.fnc"));
    EXPECT_EQ(seen[0].initialDir, CString(u"/home/u"));
    EXPECT_EQ(dlg.GetPathName(), CString(u"/home/u/公式/export.fnc"));
    EXPECT_EQ(dlg.GetFileName(), CString(u"export.fnc"));
    EXPECT_EQ(dlg.GetFileTitle(), CString(u"export"));
    EXPECT_EQ(dlg.GetFileExt(), CString(u"fnc"));
    EXPECT_EQ(dlg.GetFolderPath(), CString(u"/home/u/公式"));

    platform::SetCommonDialogHook([](platform::CommonDialogRequest&) { return false; });
    CFileDialog open(TRUE);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    EXPECT_EQ(open.GetPathName(), CString());
}

TEST_F(CommonDialogsTest, ColourAndFontDialogsReturnTheChoice) {
    platform::SetCommonDialogHook([](platform::CommonDialogRequest& r) {
        if (r.kind == platform::CommonDialogKind::Colour) {
            EXPECT_EQ(r.colour, RGB(1, 2, 3));
            r.colour = RGB(255, 0, 128);
        } else {
            EXPECT_EQ(CString(r.font.lfFaceName), CString(u"宋体"));
            r.font.lfHeight = -16;
            r.font.lfWeight = FW_BOLD;
            r.colour = RGB(0, 0, 255);
        }
        return true;
    });
    CColorDialog colour(RGB(1, 2, 3));
    ASSERT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(255, 0, 128));

    LOGFONTW lf{};
    lf.lfHeight = -12;
    // Three units: two characters and the terminating null.
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"宋体", 3);
    CFontDialog font(&lf);
    ASSERT_EQ(font.DoModal(), IDOK);
    EXPECT_TRUE(font.IsBold());
    // GetSize counts in tenths of a point: 16 * 72 / 96 = 12, hence 120.
    EXPECT_EQ(font.GetSize(), 120);  // 16 px at 96 dpi is 12 points
    EXPECT_EQ(font.GetColor(), RGB(0, 0, 255));
}

TEST_F(CommonDialogsTest, HeadlessWithoutAHookCancels) {
    CColorDialog colour(RGB(9, 9, 9));
    EXPECT_EQ(colour.DoModal(), IDCANCEL);
    EXPECT_EQ(colour.GetColor(), RGB(9, 9, 9));
}

}  // namespace

// What the desktop's file dialog lists for the Windows-style filters the windows pass.
TEST(FileDialogFilter, PairsBecomeEntriesAndAPatternAloneIsListedAsItStands) {
    struct Case {
        const char16_t* filter;
        const char16_t* listed;
    };
    // Patterns are joined by spaces and entries by ";;". A name that already shows its pattern, as
    // "BMP Files (*.bmp)" does, does not get it twice.
    for (const Case& c : {Case{u"*.xj||", u"*.xj"},
                          Case{u"*.xj;*.fnc||", u"*.xj *.fnc"},
                          Case{u"BMP Files (*.bmp)|*.bmp||", u"BMP Files (*.bmp)"},
                          Case{u"Formulas|*.fnc;*.xj|All|*.*||", u"Formulas (*.fnc *.xj);;All (*.*)"},
                          Case{u"", u""}}) {
        EXPECT_EQ(platform::DesktopFileFilter(c.filter), CString(c.listed)) << platform::Utf16ToUtf8(c.filter);
    }
}
