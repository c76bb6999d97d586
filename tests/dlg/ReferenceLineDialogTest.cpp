// The reference-line dialog's reading of typed prices and its file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "dlg/DialogShowHook.h"
#include "dlg/ReferenceLineDlg.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"

namespace {

// Checks how typed price text becomes a float, then takes a price list through a file, the modal
// dialog and back to the file. The first test feeds ParsePrice a table of texts and compares its
// verdict and result. The second writes and reads a list, hands it to the dialog, and edits the
// fields from a show hook that also presses OK. The list left after DoModal is what gets written
// last.
TEST(ReferenceLineDialog, OnlyPlainUnsignedNumbersAreTaken) {
    const struct {
        const char16_t* text;
        bool taken;
        float value;
    } cases[] = {{u"12.5", true, 12.5f}, {u" 1990 ", true, 1990}, {u"1.2.3", true, 1.2f}, {u".", true, 0},
                 {u"-5", false, 0},      {u"1e5", false, 0},      {u"1 2", false, 0},     {u"", false, 0},
                 {u"   ", false, 0},     {u"+3", false, 0},       {u"abc", false, 0}};
    for (const auto& c : cases) {
        // No accepted row expects -1, so a parse that reports success without storing a value
        // fails the comparison.
        float v = -1;
        EXPECT_EQ(CReferenceLineDlg::ParsePrice(c.text, &v), c.taken) << platform::Utf16ToUtf8(c.text);
        if (c.taken) { EXPECT_FLOAT_EQ(v, c.value) << platform::Utf16ToUtf8(c.text); }
    }
}

TEST(ReferenceLineDialog, FieldsInOrderZeroShownAsDashesAndEmptyFileKeepsTheDeclaration) {
    TempDir dir;
    const CString path = dir.File("DrawLineData/7.xml");
    ASSERT_TRUE(CReferenceLineDlg::WriteFile(path, {0.0f, 1234.5f}));
    const std::vector<float> read = CReferenceLineDlg::ReadFile(path);
    // Exact comparison works because 0 and 1234.5 have exact float representations.
    EXPECT_EQ(read, (std::vector<float>{0.0f, 1234.5f}));

    std::vector<CString> shown;
    CString caption;
    DialogShowHook<CReferenceLineDlg>::Set([&](CReferenceLineDlg& dlg) {
        dlg.GetWindowText(caption);
        // Reads one field past the two loaded prices, to see that an unused field stays blank.
        for (int i = 0; i < 3; ++i) {
            CString t;
            dlg.GetDlgItem(static_cast<int>(CReferenceLineDlg::kFirstEditId) + i)->GetWindowText(t);
            shown.push_back(t);
        }
        for (int i = 0; i < CReferenceLineDlg::kFields; ++i)
            dlg.GetDlgItem(static_cast<int>(CReferenceLineDlg::kFirstEditId) + i)->SetWindowText(u"");
        // The first test shows signed text being refused, so this field adds no price and the list
        // ends up empty.
        dlg.GetDlgItem(static_cast<int>(CReferenceLineDlg::kFirstEditId) + 7)->SetWindowText(u"-1");
        dlg.OnOK();
    });
    CReferenceLineDlg dlg;
    dlg.m_nProductId = 7;  // unknown to the trade store: three decimals
    dlg.m_listRefLine = read;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The callback holds references to this test's locals and must not outlive them.
    DialogShowHook<CReferenceLineDlg>::Set(nullptr);
    EXPECT_EQ(caption, LANG_TEXT(20996));
    EXPECT_EQ(shown, (std::vector<CString>{u"---", u"1234.500", u""}));
    EXPECT_TRUE(dlg.m_listRefLine.empty());
    ASSERT_TRUE(CReferenceLineDlg::WriteFile(path, dlg.m_listRefLine));
    std::ifstream in(dir.path() / "DrawLineData" / "7.xml");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    EXPECT_TRUE(CReferenceLineDlg::ReadFile(dir.File("missing.xml")).empty());
    platform::PumpPending();
}

}  // namespace
