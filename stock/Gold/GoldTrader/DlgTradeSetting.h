// The trade settings dialog: how a price click trades (confirm, one click, double click), how a
// single position is closed (confirm or at once) and which lots a one-click order uses (the
// product's last traded lots or a fixed size). Two pages; the values live in the trade store and
// in the account's TradeSetting.ini.
#pragma once

#include <functional>

#include "controls/BaseSkinDialog.h"
#include "controls/PngButtonEx.h"
#include "controls/RadioEx.h"
#include "controls/TabCtlBarEx.h"
#include "controls/TradeCombobox.h"

class CTradeData;

class CDlgTradeSetting : public IBaseSkinDialog {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 400;

    CDlgTradeSetting();
    ~CDlgTradeSetting() override;

    // Reads the settings into the store; when the account has no settings file yet, the defaults
    // (confirm, confirm, last traded lots, 1.00) are stored and written. True when the file existed.
    static bool LoadSettings(CTradeData* store);

    void SetStore(CTradeData* store) { m_store = store; }
    // Asks for the trade disclaimer before a faster way of trading is switched on; IDOK accepts.
    using DisclaimerFn = std::function<int()>;
    void SetDisclaimerFn(DisclaimerFn fn) { m_disclaimer = std::move(fn); }
    using MessageFn = std::function<void(const CString& text)>;
    void SetMessageFn(MessageFn fn) { m_message = std::move(fn); }

    // Shows the stored values on both pages and the first page.
    void ShowSettings();
    // Title, tabs, buttons and page texts in the interface language of now.
    void ChangeLanguage();
    // Pictures and colours of the skin of now (a skin change reaches the window, shown or not).
    void ApplySkin();
    // The pages' working copy.
    void SetPage1(int tradeMode, int closeMode);
    void GetPage1(int& tradeMode, int& closeMode) const;
    void SetPage2(bool fixed, double lots);
    bool GetPage2(bool& fixed, double& lots);
    void RefreshLotList();
    void SelectPage(int page);
    // Width of the "fixed lots" label on the lots page, by language.
    static int FixedLabelWidth();
    int CurrentPage() const { return m_nPage; }

    LRESULT OnApply(WPARAM = 0, LPARAM = 0);
    LRESULT OnCancelButton(WPARAM = 0, LPARAM = 0);
    LRESULT OnRestore(WPARAM = 0, LPARAM = 0);

    // The two pages' tabs ("Trade settings", "Lot settings"); a click on one posts WM_USER+2.
    CTabCtlBarEx m_tab;
    // Radios that only paint; a click on one comes as its button's click and checks it here.
    CRadioEx m_radioConfirm, m_radioOneClick, m_radioDoubleClick;
    CRadioEx m_radioCloseConfirm, m_radioCloseAtOnce;
    CRadioEx m_radioLastLots, m_radioFixedLots;
    CTradeCombobox m_comboLots;
    CPngButtonEx m_btnOk, m_btnCancel, m_btnRestore;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void Select(CRadioEx& chosen, std::initializer_list<CRadioEx*> group);
    void ApplyPageVisibility();

    CTradeData* m_store = nullptr;
    DisclaimerFn m_disclaimer;
    MessageFn m_message;
    int m_nPage = 1;
    int m_nSkinWorn = -1;  // the skin the pictures and colours are of (1 white)
    CFont m_font, m_smallFont, m_boldFont;
};
