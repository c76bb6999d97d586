/*
 * Supplies the indicator template and its captions to the shared formula editor; loading, checking
 * and saving stay in the base class. The constructor registers a layout built as text, and
 * OnInitDialog lets the base create its controls before it sets the texts. The control ids in the
 * layout are the contract with the base, which finds its fields by them.
 */
#include "dlg/KlineDlgEditIndecator.h"

#include <string>

#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"

namespace {

// The static initialiser runs once per process, so opening the editor again does not register the
// layout a second time. An id changed here must also be changed where the base class or the text
// list below uses it.
void RegisterKlineDlgEditIndecatorLayout() {
    static const bool once = [] {
        std::string l = "DIALOG 0 0 740 540 0x90C800C8\n";
        // Name, password, description, group and placement.
        l += "CONTROL Static 1054 10 14 96 20 0x50000200\n";
        l += "CONTROL Edit 917 108 12 120 22 0x50810080\n";
        l += "CONTROL Button 877 236 14 152 20 0x50010003\n";
        l += "CONTROL Static 1062 390 14 60 20 0x50000200\n";
        l += "CONTROL Edit 875 452 12 90 22 0x588100A0\n";
        l += "CONTROL Static 1055 10 42 96 20 0x50000200\n";
        l += "CONTROL Edit 1106 108 40 434 22 0x50810080\n";
        l += "CONTROL Static 1056 10 70 96 20 0x50000200\n";
        l += "CONTROL Edit 1000 108 68 120 22 0x50810880\n";
        l += "CONTROL Button 1086 238 70 90 20 0x50010003\n";
        l += "CONTROL Button 973 332 70 100 20 0x50030009\n";
        l += "CONTROL Button 974 436 70 106 20 0x50010009\n";
        // Parameter page tabs and the four rows (name, minimum, maximum, default on screen).
        l += "CONTROL SysTabControl32 933 11 100 204 24 0x54000000\n";
        l += "CONTROL Static 1057 15 129 62 18 0x50000200\n";
        l += "CONTROL Static 1058 80 129 42 18 0x50000200\n";
        l += "CONTROL Static 1059 125 129 42 18 0x50000200\n";
        l += "CONTROL Static 1060 170 129 42 18 0x50000200\n";
        // ids[r][c] is placed at xs[c] and y = 149 + 21 * r. The last row's first field, 971, thus
        // stands at x = 15, y = 212; the base class measures this field to find where the formula
        // text begins.
        const int ids[4][4] = {{915, 956, 1024, 944}, {983, 1028, 960, 940}, {980, 951, 968, 938}, {971, 947, 963, 1034}};
        const int xs[4] = {15, 80, 125, 170};
        const int ws[4] = {62, 42, 42, 42};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                l += "CONTROL Edit " + std::to_string(ids[r][c]) + " " + std::to_string(xs[c]) + " " +
                     std::to_string(149 + 21 * r) + " " + std::to_string(ws[c]) + " 20 0x50810080\n";
        // Reference lines and the check result.
        l += "CONTROL Static 1061 230 129 330 18 0x50000200\n";
        l += "CONTROL Edit 990 230 150 312 22 0x50810080\n";
        l += "CONTROL Static 870 230 182 500 40 0x50000000\n";
        // Buttons.
        l += "CONTROL Button 1 556 12 84 24 0x40010001\n";
        l += "CONTROL Button 2 646 12 84 24 0x40010000\n";
        l += "CONTROL Button 919 556 42 84 24 0x40010000\n";
        l += "CONTROL Button 924 646 42 84 24 0x40010000\n";
        l += "CONTROL Button 1227 556 72 84 24 0x40010000\n";
        l += "CONTROL Button 1229 646 72 84 24 0x40010000\n";
        l += "CONTROL Button 1131 556 102 84 24 0x40010000\n";
        l += "CONTROL Button 1228 646 102 84 24 0x40010000\n";
        // The base class hides this button during initialisation.
        l += "CONTROL Button 927 556 132 84 24 0x40010000\n";
        l += "CONTROL Button 1132 646 132 84 24 0x40010000\n";
        // Hidden term and explanation; the formula text below the rows.
        l += "CONTROL ComboBox 1065 0 0 10 100 0x00200003\n";
        l += "CONTROL Edit 876 0 0 10 10 0x00000004\n";
        l += "CONTROL RichEdit20W 922 5 243 730 290 0x50A11044\n";
        platform::Resource::Register(platform::ResType::Dialog, CKlineDlgEditIndecator::IDD,
                                     std::vector<std::uint8_t>(l.begin(), l.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

// The comma expression makes sure the template exists before the base constructor passes its id
// on.
CKlineDlgEditIndecator::CKlineDlgEditIndecator(CWnd* parent)
    : CKlineDlgEditScreenStock((RegisterKlineDlgEditIndecatorLayout(), IDD), parent) {}

// The base must run first, since it creates the skinned buttons captioned below. It also ends the
// dialog when the formula to open is not found, hence the window test before the texts are set.
BOOL CKlineDlgEditIndecator::OnInitDialog() {
    CKlineDlgEditScreenStock::OnInitDialog();
    if (!GetSafeHwnd()) return TRUE;
    SetWindowText(LANG_TEXT(16012));
    const CString colon = u"：";
    // Ids absent from the template are passed over; 1063, 1064 and 1066, for example, are not in
    // the layout above.
    auto set = [this](UINT id, const CString& text) {
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->SetWindowText(text);
    };
    set(1054, LANG_TEXT(16016) + colon);
    set(1055, LANG_TEXT(16024) + colon);
    set(1056, LANG_TEXT(16032) + colon);
    set(877, LANG_TEXT(16028));
    set(1086, LANG_TEXT(15976));
    set(973, LANG_TEXT(16040));
    set(974, LANG_TEXT(16044));
    set(1057, LANG_TEXT(16056));
    set(1058, LANG_TEXT(16060));
    set(1059, LANG_TEXT(16064));
    set(1060, LANG_TEXT(16068));
    set(1061, LANG_TEXT(16072));
    set(1132, LANG_TEXT(16084));
    set(1062, LANG_TEXT(16420));
    set(1063, LANG_TEXT(13884));
    set(1064, LANG_TEXT(16040));
    set(1066, LANG_TEXT(16044));
    // The base creates these buttons with text id 0, so their captions come from here.
    m_btnOk.SetWindowText(LANG_TEXT(18392));
    m_btnCancel.SetWindowText(LANG_TEXT(15776));
    m_btnFunction.SetWindowText(LANG_TEXT(16088));
    m_btnTest.SetWindowText(LANG_TEXT(16092));
    m_btnGuide.SetWindowText(LANG_TEXT(16080));
    m_btnColour.SetWindowText(LANG_TEXT(20412));
    m_btnExplain.SetWindowText(LANG_TEXT(16076));
    // Runs after the texts are set, because the fitting depends on the final text of each label.
    FitLabels();
    // Uses the base class as the hook's type, the same one that the inherited DoModal asks for
    // permission.
    DialogShowHook<CKlineDlgEditScreenStock>::Schedule(this);
    return TRUE;
}
