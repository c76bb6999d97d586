// The tick view: the business window at the right of the default page. One screen hosts the
// trade strip on top and the tick list below it, or, in place of both, the full-page tick list.
// The view follows the product chosen in the linked views, relays data notifications to its
// panes, switches between its two lists (maximising itself for the full list) and folds to a
// 1-pixel strip at the page's edge.
#pragma once

#include <cstdint>

#include "chart/FenBiWnd.h"
#include "chart/FullFenBiWnd.h"
#include "chart/TradeWndEx.h"
#include "controls/PngButtonEx.h"
#include "controls/VirtualScreen.h"
#include "controls/VirtualSplitterWnd.h"
#include "views/BusinessWnd.h"

#pragma pack(push, 1)
// The tick view's pane record: the common head and 112 zero bytes.
struct FenbiPaneRecord : PaneRecord {
    std::uint8_t reserved[112] = {};
};
#pragma pack(pop)
static_assert(sizeof(FenbiPaneRecord) == 136, "the tick view's record is 136 bytes");

// The fold button tells its view with WM_USER+101.
constexpr UINT kFenbiFoldButtonId = 1001;
constexpr UINT WM_FENBIVIEW_FOLD = WM_USER + 101;

class CFenbiView : public IBusinessWnd, public CVirtualSplitterWndEventHandler, public IFenBiHost {
public:
    // List states: the full tick list shown, or the trade strip with the tick list.
    static constexpr int kFullList = 3;
    static constexpr int kTickList = 4;
    static constexpr int kFixedWidth = 300;

    CFenbiView();
    ~CFenbiView() override;

    // ---- IBusinessWnd
    int GetViewKind() const override { return BUSINESS_TICK_VIEW; }
    PaneRecord* SavePaneRecord() const override;
    void RestorePaneRecord(const PaneRecord* record) override;
    bool RefreshData() override;
    void UpdateMaxButton() override;
    // The trade strip's lots and range boxes and the full list's volume filter.
    bool IsInputChild(HWND target) const override;

    // ---- IFenBiHost
    int GetHostViewKind() const override { return BUSINESS_TICK_VIEW; }
    void ToggleFullTickList() override;
    void OnFullTickListEscape() override;

    void OnSplitterMoved(UINT id) override { RecalcLayout(); }

    void SetProduct(int codeId);
    void SetProductWithKey(int codeId, int marketKey);
    void ShowList(int state);
    // Folds the view to a 1-pixel strip, or back.
    void ToggleFold();
    void RecalcLayout();
    LRESULT OnDataUpdate(int kind, LPARAM lParam);

    int GetProduct() const { return m_nCodeId; }
    int GetListState() const { return m_nListState; }
    bool IsFolded() const { return m_bFolded; }
    // The trade strip's height for the shown product: 250 with the expiry row, else 230.
    int StripHeight() const;
    CVirtualScreen& GetScreen() { return m_screen; }
    CFenBiWnd& GetTickList() { return m_list; }
    CFullFenBiWnd& GetFullList() { return m_full; }
    CTradeWndEx& GetTradeStrip() { return m_strip; }

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnDestroy() override;
    // The key goes to the pane that has the screen's focus.
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void RegisterWithStores(bool add);
    bool FullPresent() const { return m_bFullHosted; }
    void PostMaximiseToggle();
    bool ShowsExpiry() const;

    CVirtualScreen m_screen;
    CFullFenBiWnd m_full;
    CTradeWndEx m_strip;
    CFenBiWnd m_list;
    CToolTipCtrl m_tooltip;
    int m_nCodeId = 0;
    int m_bTradable = 0;
    std::uint8_t m_marketKey[4] = {};
    int m_nListState = -1;
    CPngButtonEx m_btnFold;
    bool m_bFolded = false;
    bool m_bFullHosted = false;
};
