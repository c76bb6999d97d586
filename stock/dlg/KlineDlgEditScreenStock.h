// The indicator formula editor: name, password, description, placement, up to eight parameters,
// reference lines, notes and the formula text, checked and coloured by the formula compiler as
// the user types, and saved into the user's formula library.
#pragma once

#include <array>

#include "controls/PngButtonEx.h"
#include "controls/TabCtlBarEx.h"
#include "controls/TextFitter.h"
#include "dlg/FloatEdit.h"
#include "dlg/RichEditFormular.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CFormularContent;

class CKlineDlgEditScreenStock : public CDialog {
public:
    static constexpr UINT kNameId = 917;
    static constexpr UINT kProtectId = 877;
    static constexpr UINT kPasswordId = 875;
    static constexpr UINT kDescriptionId = 1106;
    static constexpr UINT kGroupId = 1000;
    static constexpr UINT kFavouriteId = 1086;
    static constexpr UINT kMainId = 973;
    static constexpr UINT kSubId = 974;
    static constexpr UINT kTabPlaceId = 933;
    static constexpr UINT kTabId = 1226;
    static constexpr UINT kLinesId = 990;
    static constexpr UINT kResultId = 870;
    static constexpr UINT kTextId = 922;
    static constexpr UINT kTermId = 1065;
    static constexpr UINT kExplanationId = 876;
    static constexpr UINT kUsablePeriodsId = 1132;
    // Parameter rows on screen: name, maximum, minimum, default.
    static constexpr UINT kRowIds[4][4] = {
        {915, 1024, 956, 944}, {983, 960, 1028, 940}, {980, 968, 951, 938}, {971, 963, 947, 1034}};
    static constexpr int kNoError = -1;
    // Token colours by the compiler's token kind.
    // Text of no token (and of what follows a fault).
    static constexpr COLORREF kPlainColour = 0;
    // "%s (line %d, column %d)": a fault in the formula text with its place.
    static constexpr UINT kErrorPlaceText = 41108;
    static CString WithPlace(const CString& message, const CString& text, int position);
    static constexpr COLORREF kTokenColours[10] = {0xFF0000, 0x009600, 0x000078, 0x0000FF, 0xFFFF00,
                                                   0x780000, 0,        0,        0,        0};

    CKlineDlgEditScreenStock(UINT templateId, CWnd* parent);
    ~CKlineDlgEditScreenStock() override;

    INT_PTR DoModal() override;

    // Inputs.
    CString m_strOpenName;  // empty for a new formula
    CString m_strGroup;
    int m_nFavouriteSubCharts = 0;  // in and out

    // Result: the saved record (owned by the formula store).
    CFormularContent* m_pRecord = nullptr;

    std::array<std::array<CString, 4>, 8> m_params;
    int m_nParamPage = 0;
    std::array<std::uint8_t, 16> m_usablePeriods{};
    CString m_strParamGuide;
    CString m_strName;
    CString m_strPassword;
    CString m_strDescription;
    CString m_strExplanation;
    int m_bProtect = 0;
    int m_bFavourite = 0;
    CString m_strLines;
    CString m_strTerm;
    CString m_strResult;
    int m_nErrorPos = kNoError;
    CString m_strError;
    bool m_bFavouriteAtOpen = false;
    bool m_bMainAtOpen = false;

    CRichEditFormular m_edit;
    CTabCtlBarEx m_tab;
    // Labels, check boxes and radio buttons whose text is wider than its box in the language; run
    // once the texts are in.
    CTextFitter m_fitter;
    void FitLabels();
    std::array<std::array<CFloatEdit, 3>, 4> m_numbers;
    CPngButtonEx m_btnOk, m_btnCancel, m_btnFunction, m_btnTest, m_btnHidden, m_btnGuide, m_btnColour,
        m_btnExplain;

    // The input check; afterwards m_nErrorPos is -1 or says where the fault is.
    void CheckInput();
    void ColorizeText();
    bool IsValidParamName(CString name);
    static bool IsNumberText(const CString& text);
    CString GetParamCellText(int row, int column);
    // Fills the four visible rows (visibleOnly) or the whole table from the record.
    void FillParamFields(bool visibleOnly);
    void OnParamPageChanged(int index);
    void InsertFunction();
    void InsertColor();
    void EditParamGuide();
    void EditExplanation();
    void OnUsablePeriods();
    // The text an insert-function choice puts into the formula.
    static CString InsertedFunctionText(const CString& chosen);
    // The values of a lines text: at most seven.
    static std::array<float, 7> ParseLines(const CString& lines);
    // The shown form of a stored parameter value: 5, 0.5, "" for -1000.
    static CString FormatParam(float value);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override {
        m_fitter.RelayEvent(msg);
        return CDialog::PreTranslateMessage(msg);
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CFont m_font;
    CBrush m_brBack;
    HICON m_hMainIcon = nullptr;  // the window's icon, the program's icon file
    bool m_bOpened = false;
    void CopyRowsToTable(int firstParam);
    void FillRowsFromTable(int firstParam);
    CString TextOfEdit();
};
