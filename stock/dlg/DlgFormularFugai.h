// The question asked while formulas are imported from a file and one of them is named like a
// formula the library already holds: replace it, replace every clash, skip it, or stop.
#pragma once

#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

// What the importer does with the clashing formula.
enum FormularClashChoice { kClashReplace = 0, kClashReplaceAll = 1, kClashSkip = 2, kClashSkipAll = 3 };

class CDlgFormularFugai : public CDialog {
public:
    enum { IDD = 436 };
    static constexpr UINT kReplaceId = 2063;
    static constexpr UINT kReplaceAllId = 3;
    static constexpr UINT kSkipId = 4;
    static constexpr UINT kSkipAllId = 2064;

    explicit CDlgFormularFugai(CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    CString m_strName;  // the imported formula's name
    // Stays "stop" unless a button says otherwise: closing the window or Escape ends the import.
    int m_nResult = kClashSkipAll;

    // The one or two lines of the question, as painted.
    CString QuestionLine() const;
    CString SecondLine() const;

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnClose() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FitButtons();
    CFont m_font;
};
