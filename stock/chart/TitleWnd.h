// The strip of controls across the top of a chart view: product, period, style, indicator and
// price-line drop-downs, the tool buttons of the chart shown (move, zoom, crosshair, drawing
// tools, move to last), linkage and indent buttons, and an overflow menu of whatever does not fit.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "chart/ChartPanelHost.h"
#include "controls/PngButtonEx.h"
#include "controls/VirtualButton.h"
#include "controls/VirtualWnd.h"
#include "platform/Bitmap.h"
#include "platform/CString.h"
#include "platform/Font.h"

class CKLineWnd;

namespace Gdiplus {
class Image;
}

// Ids of the title bar's child buttons and of their notify messages.
enum TitleCtrlId : UINT {
    TITLE_BTN_OVERFLOW = 5100,
    TITLE_BTN_INDICATOR = 5101,
    TITLE_BTN_LINK = 5102,
    TITLE_BTN_PRODUCT = 5103,
    TITLE_BTN_STYLE = 5104,
    TITLE_BTN_PERIOD = 5105,
    TITLE_BTN_PRICELINE = 5106,
    TITLE_BTN_INDENT_LEFT = 5200,
    TITLE_BTN_INDENT_RIGHT = 5201,
};
enum TitleNotify : UINT {
    TITLE_MSG_TOOL26 = 1912,
    TITLE_MSG_REFRESH = 1913,
    TITLE_MSG_OVERFLOW = 1934,
    TITLE_MSG_LINK = 1935,
    TITLE_MSG_INDICATOR = 1936,
    TITLE_MSG_PRODUCT = 1937,
    TITLE_MSG_STYLE = 1938,
    TITLE_MSG_PERIOD = 1939,
    TITLE_MSG_PRICELINE = 1940,
    TITLE_MSG_INDENT_LEFT = 1944,
    TITLE_MSG_INDENT_RIGHT = 1945,
};

// One row of a tool-button table.
struct TitleToolButtonRow {
    int id;
    int bitmapId;
    int spareTextId;
    int fontIndex;
    int colorIndex;
    const char16_t* label;
};

// A drop-down text button keeping its current and previous menu item.
class CTitleTextButton : public CPngButtonEx {
public:
    int m_nCurItem = 0;
    int m_nPrevItem = 0;
    void SetCurItem(int item) {
        m_nPrevItem = m_nCurItem == -1 ? item : m_nCurItem;
        m_nCurItem = item;
    }
    void SetCaption(const CString& text);
};

class CTitleWnd : public CVirtualWnd, public CVirtualButtonEventHandler {
public:
    CTitleWnd();
    ~CTitleWnd() override;

    void Create(CVirtualScreen* screen, int width, int height) override;
    void OnSize(int width, int height) override;
    void Draw(int layer, CDC* dc) override;
    void OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL CanFocus() override { return FALSE; }
    void OnButtonClick(UINT id) override;

    void SetCharts(CKLineWnd* kline, CVirtualWnd* intraday, CVirtualWnd* tick) {
        m_pKLineWnd = kline;
        m_pFenShiWnd = intraday;
        m_pTickWnd = tick;
    }
    void RecalcLayout();
    void RefreshControls();
    void UpdateLang();
    void ApplyTheme();
    void GetLinkButtonRect(RECT* out) const;
    static CString GetToolButtonTip(int id, bool afterLanguageChange = false);
    // The bitmap resource shown beside a tool's overflow-menu item (0: none); the ids 36 (move to
    // last), 37 and 38 (the indents) have pictures of their own for the menu only.
    static constexpr UINT kMenuLastBitmap = 53200, kMenuIndentLeftBitmap = 53201, kMenuIndentRightBitmap = 53202;
    static UINT GetMenuBitmapId(int id);
    int CalcOverflowCount() const;

    // ---- menus and captions
    void SeedMarketGroups();
    void RebuildProductCatalogue();
    void ShowProductMenu(bool onlyRebuild);
    void SetProduct(int id);
    void ShowPeriodMenu(bool onlyCaption);
    void SelectPeriodButton(int id);
    void UpdateChartTypeText();
    void SetKlinePeriodCaption(int period, int count);
    void RestorePeriodCaption();
    void ShowKlineStyleMenu(bool onlyCaption);
    void SetKlineStyleText(int style);
    void ShowIndicatorMenu();
    void ShowPriceLineMenu();
    // The product groups of the product menu, in menu order.
    std::vector<std::uint32_t> GetOrderedMarketGroups() const;
    // Sort-key ordered entries of one group: (id, name).
    std::vector<std::pair<int, CString>> GetGroupEntries(std::uint32_t key) const;

    // The period menu's texts by item, in the current language.
    static std::map<int, CString> PeriodMenuTexts();
    // The item id of a period code in the period menu (0 when none).
    static int PeriodItemOfCode(int period);
    static int PeriodCodeOfItem(int item);

    // ---- state the view and the tests read
    CTitleTextButton m_btnProduct, m_btnPeriod, m_btnStyle, m_btnIndicator, m_btnPriceLine;
    CPngButtonEx m_btnIndentLeft, m_btnIndentRight, m_btnOverflow, m_btnLink;
    std::vector<CVirtualButton*> m_klineTools, m_intradayTools, m_tickTools;
    int m_nOverflow = 0;
    // What the last layout put in the overflow menu: the last tool buttons of the chart type's
    // list, and the indent pair. The linkage button always stands.
    int m_nHiddenTools = 0;
    bool m_bIndentsHidden = false;
    // Caption buttons folded into the overflow menu, from the right: the price-line button, then
    // the indicator button, then (K-line chart) the style button, then the period button.
    int m_nFolded = 0;
    static constexpr UINT kFoldedStyle = 101, kFoldedIndicator = 102, kFoldedPriceLine = 103, kFoldedPeriod = 104;
    bool PeriodFolded() const;
    // The caption buttons' recorded left edges and widths (product, period, style, indicator,
    // price line), each at its own width unless its text needs more; and the indicator's and
    // price line's widths beside the intraday and tick charts.
    std::vector<int> m_textButtonX, m_textButtonW;
    std::array<int, 2> m_nIntradayW{60, 60};
    std::map<int, CString> m_periodTexts;
    int m_nKlinePeriod = 16;
    int m_nCustomCount = 0;
    int m_nWidth = 0, m_nHeight = 0;

private:
    IChartPanelHost* View() const;
    int ViewChartType() const;
    // The chart type whose controls the bar shows: the view's, or the chart under its tick list.
    int BarChartType() const;
    const std::vector<CVirtualButton*>* ToolsOf(int chartType) const;
    void ShowControlsOf(int chartType);
    void LayoutControls();
    int CalcFoldedCaptions() const;
    // Where the indicator and price-line buttons stand beside a chart type, and where the tools
    // begin.
    struct CaptionPlaces {
        int indicatorX, indicatorW, priceLineX, priceLineW, toolsX;
    };
    CaptionPlaces PlacesOf(int chartType) const;
    // True when a caption button's width or place changed.
    bool FitTextButtons();
    // After a caption changed: widths again, and the layout when they moved.
    void RefitTextButtons();
    void SyncPressedStates();
    void ShowOverflowMenu();
    void Repaint(CWnd& button);
    POINT MenuPointUnder(CWnd& button);
    CString PeriodCaption(int period, int count) const;

    CVirtualScreen* m_pScreen = nullptr;
    CKLineWnd* m_pKLineWnd = nullptr;
    CVirtualWnd* m_pFenShiWnd = nullptr;
    CVirtualWnd* m_pTickWnd = nullptr;
    class CTickWnd* Tick() const;
    CFont m_titleFont;
    std::vector<std::unique_ptr<Gdiplus::Image>> m_images;
    // The overflow menu's item pictures by bitmap resource id; the menu borrows them.
    std::map<UINT, std::unique_ptr<CBitmap>> m_menuBitmaps;
    int m_nCompanyMask = 0;
    using Entry = std::pair<int, CString>;
    std::map<std::uint32_t, std::map<int, std::pair<long long, CString>>> m_catalogueById;
    std::map<std::uint32_t, std::multimap<long long, Entry>> m_catalogueByOrder;
};
