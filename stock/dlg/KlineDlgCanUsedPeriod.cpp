/*
 * A modal dialog that edits fourteen period flags through one check box per flag. The caller fills
 * the flags with SetFlags, runs DoModal and, after IDOK, reads them back with GetFlags; data
 * exchange moves them between m_nFlags and the boxes. The layout is built as text in code and
 * registered under the dialog's id before the base class looks it up.
 */
#include "dlg/KlineDlgCanUsedPeriod.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dlg/DialogShowHook.h"
#include "dlg/SkinMessageBox.h"
#include "lang/TextRes.h"
#include "platform/DataExchange.h"
#include "platform/Resource.h"

namespace {

// The box texts belong to the layout and stay Chinese in every language.
constexpr const char* kBoxTexts[CKlineDlgCanUsedPeriod::kCount] = {
    "闪电图", "分时图", "1分钟线", "5分钟线", "15分钟线", "30分钟线", "1小时线",
    "2小时线", "4小时线", "日线",   "周线",   "月线",   "任意分", "任意天"};

void RegisterKlineDlgCanUsedPeriodLayout() {
    static const bool once = [] {
        std::string l = "DIALOG 0 0 260 250 0x90C800C8 0 \"可用周期\"\n";
        for (int i = 0; i < CKlineDlgCanUsedPeriod::kCount; ++i) {
            // Two columns filled row by row: box 5 lands at x = 20 + 1 * 120 = 140, y = 16 + 2 *
            // 26 = 68.
            const int x = 20 + (i % 2) * 120, y = 16 + (i / 2) * 26;
            l += "CONTROL Button " + std::to_string(CKlineDlgCanUsedPeriod::kBoxIds[i]) + " " + std::to_string(x) +
                 " " + std::to_string(y) + " 110 20 0x50010003 0 \"" + kBoxTexts[i] + "\"\n";
        }
        l += "CONTROL Button 1 40 206 80 26 0x50010001 0 \"确定\"\n";
        l += "CONTROL Button 2 140 206 80 26 0x50010000 0 \"取消\"\n";
        platform::Resource::Register(platform::ResType::Dialog, CKlineDlgCanUsedPeriod::IDD,
                                     std::vector<std::uint8_t>(l.begin(), l.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

// The comma expression registers the layout before CDialog receives the id. Until SetFlags is
// called, every period counts as ticked.
CKlineDlgCanUsedPeriod::CKlineDlgCanUsedPeriod(CWnd* parent) : CDialog((RegisterKlineDlgCanUsedPeriodLayout(), IDD), parent) {
    m_nFlags.fill(1);
}

INT_PTR CKlineDlgCanUsedPeriod::DoModal() {
    if (!DialogShowHook<CKlineDlgCanUsedPeriod>::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

// Reads kCount bytes, so the caller's array must be at least that long; GetFlags writes as many.
void CKlineDlgCanUsedPeriod::SetFlags(const std::uint8_t* flags) {
    for (int i = 0; i < kCount; ++i) m_nFlags[static_cast<std::size_t>(i)] = flags[i];
}

void CKlineDlgCanUsedPeriod::GetFlags(std::uint8_t* flags) const {
    for (int i = 0; i < kCount; ++i) flags[i] = static_cast<std::uint8_t>(m_nFlags[static_cast<std::size_t>(i)] & 0xFF);
}

void CKlineDlgCanUsedPeriod::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < kCount; ++i) DDX_Check(pDX, static_cast<int>(kBoxIds[i]), m_nFlags[static_cast<std::size_t>(i)]);
}

BOOL CKlineDlgCanUsedPeriod::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(16084));
    DialogShowHook<CKlineDlgCanUsedPeriod>::Schedule(this);
    return TRUE;
}

// The boxes are already copied into m_nFlags when an empty choice is refused. The dialog then
// stays open, so a caller that gets IDOK has at least one flag set.
void CKlineDlgCanUsedPeriod::OnOK() {
    if (!UpdateData(TRUE)) return;
    // An indicator usable in no period at all is refused.
    if (std::all_of(m_nFlags.begin(), m_nFlags.end(), [](int f) { return f == 0; })) {
        SkinMessageBox(LANG_TEXT(18632).GetString(), 0, GetSafeHwnd());
        return;
    }
    EndDialog(IDOK);
}
