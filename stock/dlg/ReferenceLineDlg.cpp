/*
 * Edits a product's reference prices in a dialog built from a text template, and reads and writes
 * them as a small XML file. FilePath gives the file's place, ReadFile fills a list, the dialog
 * shows and replaces m_listRefLine, and WriteFile stores a list. The dialog itself never touches
 * the file: after IDOK the caller has to save. An empty path, which means no user directory,
 * passes harmlessly through both file methods.
 */
#include "dlg/ReferenceLineDlg.h"

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <string>

#include "core/Config.h"
#include "core/XmlDoc.h"
#include "data/PriceHelpers.h"
#include "dlg/DialogShowHook.h"
#include "lang/TextRes.h"
#include "platform/DecimalText.h"
#include "platform/DialogTemplate.h"
#include "platform/Resource.h"
#include "platform/Utf.h"

namespace {

using ReferenceLineDlgHook = DialogShowHook<CReferenceLineDlg>;

void RegisterReferenceLineDlgLayout() {
    // The static initialiser registers the template once per process, however many dialogs are
    // constructed.
    static const bool once = [] {
        std::string layout = "DIALOG 0 0 190 330 0x90C800C8\n";
        for (int i = 0; i < CReferenceLineDlg::kFields; ++i) {
            // Rows are 32 units apart: 14, 46, 78 and so on. With a height of 22 and the buttons
            // at 280, eight rows fit; a ninth would start at 270 and run into them.
            const std::string y = std::to_string(14 + 32 * i);
            layout += "CONTROL Static " + std::to_string(1000 + i) + " 15 " + y + " 18 22 0x50000200 \"" +
                      std::to_string(i + 1) + "\"\n";
            layout += "CONTROL Edit " + std::to_string(CReferenceLineDlg::kFirstEditId + i) + " 38 " + y +
                      " 135 22 0x50810080\n";
        }
        layout += "CONTROL Button 1 15 280 75 26 0x50010001\n";
        layout += "CONTROL Button 2 98 280 75 26 0x50010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CReferenceLineDlg::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

}  // namespace

// The comma operator registers the template before the base class receives its id.
CReferenceLineDlg::CReferenceLineDlg(CWnd* parent) : CDialog((RegisterReferenceLineDlgLayout(), IDD), parent) {}

INT_PTR CReferenceLineDlg::DoModal() {
    // A refusal by the hook looks like a cancel to the caller, so the prices stay unchanged.
    if (!ReferenceLineDlgHook::MayRun()) return IDCANCEL;
    return CDialog::DoModal();
}

CString CReferenceLineDlg::FilePath(std::int32_t productId) {
    const CString dir = CConfig::GetUserDir(CConfig::GetInstance()->GetAccount());
    if (dir.IsEmpty()) return CString();
    CString path;
    // Nothing is put between the directory and "DrawLineData", so the user directory must end with
    // a separator.
    path.Format(u"%sDrawLineData/%d.xml", dir.GetString(), productId);
    return path;
}

std::vector<float> CReferenceLineDlg::ReadFile(const CString& path) {
    std::vector<float> prices;
    CString text;
    if (path.IsEmpty() || !CXmlDoc::LoadTextFile(text, nullptr, path.GetString())) return prices;
    // Top-level ReferenceLine elements without a common root: scanned in order.
    const std::u16string t(text.GetString());
    std::size_t at = 0;
    while ((at = t.find(u"<ReferenceLine", at)) != std::u16string::npos) {
        const std::size_t end = t.find(u'>', at);
        const std::size_t attr = t.find(u"price=\"", at);
        // Steps past the 14 characters of "<ReferenceLine" before any continue; otherwise an
        // element without a price would be found again forever.
        at += 14;
        // A price found beyond this element's ">" belongs to a later element, so this one is
        // skipped.
        if (attr == std::u16string::npos || (end != std::u16string::npos && attr > end)) continue;
        const std::size_t close = t.find(u'"', attr + 7);
        if (close == std::u16string::npos) break;
        // A comma is the point an earlier build wrote under a comma locale.
        prices.push_back(static_cast<float>(platform::LeadingDecimal(std::u16string_view(t).substr(attr + 7, close - attr - 7))));
    }
    return prices;
}

// The whole file is replaced. An empty list writes just the declaration, which removes the lines
// saved before.
bool CReferenceLineDlg::WriteFile(const CString& path, const std::vector<float>& prices) {
    if (path.IsEmpty()) return false;
    CString text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (float p : prices) {
        CString line;
        line.Format(u"<ReferenceLine price=\"%f\"/>\r\n", static_cast<double>(p));
        text += line;
    }
    // With the error code, a failed directory creation does not throw; the result of the save
    // decides what is returned.
    std::error_code ec;
    std::filesystem::create_directories(
        std::filesystem::path(platform::Utf16ToUtf8(path.GetString())).parent_path(), ec);
    return CXmlDoc::SaveTextFile(text, nullptr, path.GetString());
}

// Digits and points are accepted, so a sign, a comma, an exponent or the "---" placeholder is
// refused. Pass null for value to check the text only.
bool CReferenceLineDlg::ParsePrice(const CString& raw, float* value) {
    CString text = raw;
    text.Trim();
    if (text.IsEmpty()) return false;
    CString digits = text;
    digits.Remove(u'.');
    for (int i = 0; i < digits.GetLength(); ++i)
        if (digits[i] < u'0' || digits[i] > u'9') return false;
    if (value) *value = static_cast<float>(std::strtod(platform::Utf16ToUtf8(text.GetString()).c_str(), nullptr));
    return true;
}

BOOL CReferenceLineDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int digits = GetPriceDigits(m_nProductId);
    if (digits < 0) digits = 3;
    for (int i = 0; i < kFields && i < static_cast<int>(m_listRefLine.size()); ++i) {
        const float p = m_listRefLine[static_cast<std::size_t>(i)];
        // A price near zero is shown as "---", which ParsePrice refuses, so an untouched
        // placeholder drops out of the list on OK.
        const CString shown = std::fabs(p) < 1e-5f ? CString(u"---") : FormatFloatPrice(digits, p, false);
        if (CWnd* edit = GetDlgItem(static_cast<int>(kFirstEditId) + i)) edit->SetWindowText(shown);
    }
    SetWindowText(LANG_TEXT(20996));
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(LANG_TEXT(18392));
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->SetWindowText(LANG_TEXT(15776));
    ReferenceLineDlgHook::Schedule(this);
    return TRUE;
}

void CReferenceLineDlg::OnOK() {
    // The list is rebuilt from the fields, so gaps close up: "100", empty, "102.5" becomes two
    // prices that fill the first two fields next time. Prices beyond kFields were never shown and
    // are lost here.
    m_listRefLine.clear();
    for (int i = 0; i < kFields; ++i) {
        CWnd* edit = GetDlgItem(static_cast<int>(kFirstEditId) + i);
        if (!edit) continue;
        CString text;
        edit->GetWindowText(text);
        float value = 0;
        if (ParsePrice(text, &value)) m_listRefLine.push_back(value);
    }
    EndDialog(IDOK);
}
