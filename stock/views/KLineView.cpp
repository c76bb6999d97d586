/*
 * Runs one chart pane: a K-line, an intraday and a tick chart and a full tick list take turns on
 * one screen, sharing a title bar, an indicator strip, a quote column and one product. Commands go
 * through RunCommand, which offers them to the drawing tools, the indicators, the price lines and
 * the view commands in turn; store notices go through OnDataUpdate. LoadProduct hands the product
 * to the charts, SwitchChartType picks the one shown, and RecalcLayout places the panes by the
 * current flags. OnCreate must have built the screen before the layout can work. SavePaneRecord
 * and RestorePaneRecord carry a view to and from a page as one byte record.
 */
#include "views/KLineView.h"

#include <algorithm>
#include <cstring>

#include "Gold/GoldTrader/TradeData.h"
#include "controls/ChartFormat.h"
#include "core/Config.h"
#include "core/ClientConfig.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"
#include "data/PriceHelpers.h"
#include "data/FenLei.h"
#include "data/MarketClock.h"
#include "data/State.h"
#include "data/ZiXuan.h"
#include "dlg/DlgDrawlineProprety.h"
#include "dlg/InputText.h"
#include "dlg/DialogGSGLMM.h"
#include "dlg/DlgZhibiaoSetting.h"
#include "dlg/RenYiZhouqi.h"
#include "dlg/DialogLOGGSSM.h"
#include "dlg/DlgProduct.h"
#include "dlg/KlineDlgChangeIndexParam.h"
#include "dlg/KlineDlgEditIndecator.h"
#include "dlg/ReferenceLineDlg.h"
#include "controls/SelectDayDlg.h"
#include "dlg/SkinMessageBox.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/MessageBox.h"
#include "views/IndicatorMenu.h"
#include "views/ToolsView.h"

namespace {

// The Text tool's input and the line attributes run as the program's dialogs.
CDrawLineMgr::TextInput RunTextInput(const LOGFONTW& font, COLORREF colour) {
    // The ok flag is raised only after IDOK, so a cancelled dialog hands back a
    // default-constructed input and the caller must test ok before it uses the text.
    CInputText dlg;
    dlg.m_logfont = font;
    dlg.m_color = colour;
    CDrawLineMgr::TextInput in;
    if (dlg.DoModal() != IDOK) return in;
    in.ok = true;
    in.text = dlg.m_strText;
    in.font = dlg.m_logfont;
    in.colour = dlg.m_color;
    return in;
}

// The result starts as a copy of the current attributes, so a cancel returns them as they came,
// the ok flag included. The period and the digit count go into the dialog but are not read back;
// the prices come back narrowed to float.
CDrawLineMgr::AttributeInput RunLineAttributes(const CDrawLineMgr::AttributeInput& cur, int type) {
    CDlgDrawlineProprety dlg;
    dlg.m_tBegin = cur.t1;
    dlg.m_tEnd = cur.t2;
    dlg.m_dBeginPrice = cur.p1;
    dlg.m_dEndPrice = cur.p2;
    dlg.m_crColor = cur.colour;
    dlg.m_nLineType = type;
    dlg.m_nPeriod = cur.period;
    dlg.m_nDigits = cur.digits;
    CDrawLineMgr::AttributeInput out = cur;
    if (dlg.DoModal() != IDOK) return out;
    out.ok = true;
    out.t1 = dlg.m_tBegin;
    out.t2 = dlg.m_tEnd;
    out.p1 = static_cast<float>(dlg.m_dBeginPrice);
    out.p2 = static_cast<float>(dlg.m_dEndPrice);
    out.colour = dlg.m_crColor;
    return out;
}

}  // namespace

// Shared by the views: the destructor writes it and LoadInitialProduct prefers it to the product
// it is asked for. Zero means that nothing is remembered.
int CKLineView::LastClosedProduct = 0;

namespace {
// Every K-line view alive, for the notices one view sends the others.
std::vector<CKLineView*>& LiveViews() {
    // A function-local static is built at first use, so a view may register whatever the order of
    // start-up. The pointers are not owned: the constructor adds a view and the destructor takes
    // it out.
    static std::vector<CKLineView*> views;
    return views;
}
}  // namespace
// Written together with LastClosedProduct. Zero leaves a new chart on the period it already has.
int CKLineView::LastClosedPeriod = 0;
namespace {
// While this is true, the destructor of a closing view leaves LastClosedProduct and
// LastClosedPeriod alone.
bool g_holdLastClosed = false;
}  // namespace

void CKLineView::ForgetLastClosed(bool hold) {
    // Clearing alone would not last: the views closed next would fill the pair again from their
    // destructors. With hold true the zeros stay until a later call passes false.
    LastClosedProduct = LastClosedPeriod = 0;
    // The look a new chart takes from the last one set up (its period, custom count and panes).
    CKLineWnd::ClearLastChartState();
    g_holdLastClosed = hold;
}

namespace {

// Pairs a menu command with a formula name. RunCommand passes the name on to SetIndicator
// unchanged, so the spelling in the table is what the chart is asked for.
struct IndicatorCommand {
    UINT id;
    const char16_t* name;
};

// The 74 indicator commands and the formula each one sets.
constexpr IndicatorCommand kIndicatorCommands[] = {
    {33250, u"MA"},       {33251, u"BOLL"},     {33252, u"MIKE"},  {33253, u"BBI"},     {33254, u"VOL"},
    {33255, u"MACD"},     {33256, u"RSI"},      {33257, u"KD"},    {33258, u"KDJ"},     {33259, u"W&R"},
    {33260, u"LW&R"},     {33261, u"ARBR"},     {33262, u"BIAS"},  {33263, u"OBV"},     {33264, u"CCI"},
    {33268, u"ENV"},      {33269, u"PBX"},      {33270, u"SAR"},   {33271, u"BBIBOLL"}, {33272, u"CDP"},
    {33273, u"DKX"},      {33274, u"EXPMA"},    {33275, u"RAIL"},  {33276, u"DMA"},     {33277, u"DMI"},
    {33278, u"MTM"},      {33279, u"PRICEOSC"}, {33280, u"TRIX"},  {33281, u"DDI"},     {33282, u"VMACD"},
    {33283, u"STD"},      {33284, u"ZIG"},      {33285, u"DBCD"},  {33286, u"DPO"},     {33287, u"ROC"},
    {33288, u"SI"},       {33289, u"SLOWKD"},   {33290, u"SRDM"},  {33291, u"VROC"},    {33292, u"VRSI"},
    {33293, u"B3612"},    {33294, u"CR"},       {33295, u"PSY"},   {33296, u"VR"},      {33297, u"ASI"},
    {33298, u"PVT"},      {33299, u"SOBV"},     {33300, u"WVAD"},  {33301, u"AMOUNT"},  {33302, u"OI"},
    {33303, u"ADTM"},     {33304, u"MFI"},      {33305, u"AD"},    {33306, u"ATR"},     {33307, u"MI"},
    {33308, u"MICD"},     {33309, u"RC"},       {33310, u"RCCD"},  {33311, u"SRMI"},    {33312, u"ZDZB"},
    {33313, u"QSS"},      {33314, u"QHLSR"},    {33315, u"LONG"},  {33316, u"SHORT"},   {33318, u"波段看盘"},
    {33319, u"波段预警"}, {33321, u"ZVOL"},     {33322, u"ZAMOUNT"}, {33436, u"股市黑洞"}, {33437, u"天河彩虹"},
    {33438, u"天河飞龙"}, {33439, u"天河江龙"}, {33440, u"天河魔王"}, {33441, u"BDDTQ"},
};
// The ids have gaps, so the table is searched and not indexed: 33267, for instance, is the overlay
// toggle and 33324 to 33328 set the pane count. The check stops an entry from being lost or added
// unnoticed.
static_assert(sizeof(kIndicatorCommands) / sizeof(kIndicatorCommands[0]) == 74);

// The code is the value CKLineWnd::SetPeriod takes.
struct PeriodCommand {
    UINT id;
    int code;
};
// The ids and the codes do not run in step (32890 is code 1, 32889 is code 2, 32891 is code 35),
// so a code cannot be worked out from its id and a new period needs its own entry.
constexpr PeriodCommand kPeriodCommands[] = {{32891, 35}, {50243, 36}, {32890, 1},  {32889, 2},
                                             {32888, 3},  {32892, 4},  {50244, 37}, {50245, 38},
                                             {32896, 5},  {32897, 6},  {32898, 7}};

}  // namespace

// An empty string means that the id is no indicator command; RunCommand relies on that to go on to
// its next group.
CString CKLineView::IndicatorCommandName(UINT id) {
    for (const IndicatorCommand& c : kIndicatorCommands)
        if (c.id == id) return c.name;
    return CString();
}

// Returns -1 for an unknown id. The codes in the table are all positive, so RunCommand can test
// for zero or more.
int CKLineView::PeriodCommandCode(UINT id) {
    for (const PeriodCommand& c : kPeriodCommands)
        if (c.id == id) return c.code;
    return -1;
}

// Wires the members together before any window exists. What needs a window handle, such as the
// notices of the line managers and the store registration, waits for OnCreate.
CKLineView::CKLineView() {
    m_tradeLines.SetWnd(&m_kline);
    m_kline.SetOwner(this);
    m_kline.SetTradeLineMgr(&m_tradeLines);
    m_fenshi.SetOwner(this);
    m_tick.SetOwner(this);
    m_fullTicks.SetHost(this);
    // The providers are shared by the program's line managers, not held by one view. One that is
    // already set is kept, so the first view fills them and later views change nothing.
    if (!CDrawLineMgr::TextInputProvider()) CDrawLineMgr::TextInputProvider() = &RunTextInput;
    if (!CDrawLineMgr::AttributesProvider()) CDrawLineMgr::AttributesProvider() = &RunLineAttributes;
    if (!CZhiBiaoSwitchWnd::SettingsDialogHook()) CZhiBiaoSwitchWnd::SettingsDialogHook() = &CDlgZhibiaoSetting::Run;
    m_drawChart.SetWnd(&m_kline);
    m_fenshiDrawChart.SetWnd(&m_fenshi);
    m_tickDrawChart.SetWnd(&m_tick);
    // Five line managers for each chart kind, one per pane. Both sides are told: the manager
    // learns its pane number and the chart learns its manager. GetLineMgr clamps to the same
    // range, 0 to 4.
    for (int p = 0; p < 5; ++p) {
        m_drawLines[p].SetChart(&m_drawChart, p);
        m_kline.SetDrawLineMgr(p, &m_drawLines[p]);
        m_fenshiLines[p].SetChart(&m_fenshiDrawChart, p);
        m_fenshi.SetDrawLineMgr(p, &m_fenshiLines[p]);
        m_tickLines[p].SetChart(&m_tickDrawChart, p);
        m_tick.SetDrawLineMgr(p, &m_tickLines[p]);
    }
    m_title.SetCharts(&m_kline, &m_fenshi, &m_tick);
    m_switch.SetCharts(&m_kline, &m_fenshi, &m_tick);
    // A view is listed before it has a window, which is why the code that collects other views
    // from the list tests GetSafeHwnd.
    LiveViews().push_back(this);
}

CKLineView::~CKLineView() {
    // Out of the list first, so that no other view can reach this one while it is being taken
    // down.
    std::erase(LiveViews(), this);
    if (m_nSubscribed) {
        CDataInterface::GetInstance()->RemoveSubscription(m_nSubscribed, false);
        CDataInterface::GetInstance()->SendSubscription(true);
    }
    // A view without a product leaves the remembered pair as it was, and so does one closed under
    // g_holdLastClosed. Otherwise the last view destroyed decides what the next new chart opens
    // on.
    if (m_nProduct && !g_holdLastClosed) {
        LastClosedProduct = m_nProduct;
        LastClosedPeriod = m_kline.m_nPeriod;
    }
    // The window is destroyed here, while the members are still whole: OnDestroy cancels drawings
    // and deactivates the charts, which would be gone once the base destructor runs.
    if (GetSafeHwnd()) DestroyWindow();
}

// One list serves both directions, so a store added here is also the one removed later; a new
// store belongs in this list. It uses m_hWnd, so it must run after the window is created and
// before it is gone.
void CKLineView::RegisterWithStores(bool add) {
    CData* data = CData::GetInstance();
    CDataBase* stores[] = {data, &data->GetMarketData(), &data->GetKLineData(), &data->GetUptrendData(), &data->GetDetailData(), CConfig::GetInstance(),
                           CState::GetInstance(), &data->GetDict(), &data->GetZiXuan(), CUserUsageHabit::GetInstance()};
    for (CDataBase* s : stores) {
        if (!s) continue;
        if (add)
            s->AddWnd(m_hWnd);
        else
            s->RemoveWnd(m_hWnd);
    }
    if (add) {
        CLangPublic::GetInstance()->AddWnd(m_hWnd);
        // Products withdrawn from trading; the trade store has no removal: a posting to a handle
        // that is gone does nothing.
        CTradeData::GetInstance()->AddWnd(m_hWnd);
    } else {
        CLangPublic::GetInstance()->RemoveWnd(m_hWnd);
    }
}

int CKLineView::OnCreate(LPCREATESTRUCT cs) {
    if (IBusinessWnd::OnCreate(cs) == -1) return 1;
    m_nChartType = m_nPrevChartType = CT_NONE;
    m_bListMode = 0;
    m_screen.CreateScreen(this, CRect(0, 0, 0, 0), 1);
    for (int n : {0, 1, 2}) m_screen.AddLayer(n);
    // The show mode is kept by chart number, so m_nChartNumber has to be set before the window is
    // created.
    m_tradeLines.LoadShowMode(m_nChartNumber);
    // The managers could not be given the handle in the constructor, since the window exists only
    // now.
    for (int k = DCK_KLINE; k < DCK_COUNT; ++k)
        for (int p = 0; p < 5; ++p) GetLineMgr(k, p).SetNotifyWnd(m_hWnd);
    // The column's grip first: the first pane added is the top one, for the pointer and the paint.
    m_columnSplitter.m_nOrientation = 1;
    m_columnSplitter.m_nID = 1;
    m_columnSplitter.m_pHandler = this;
    m_screen.AddWnd(&m_columnSplitter, nullptr, FALSE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_title, nullptr, m_bTitle ? TRUE : FALSE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_titleLine, nullptr, m_bTitle ? TRUE : FALSE, RECT{0, 0, 0, 0});
    // The chart bodies join the screen hidden and with empty rectangles. SwitchChartType shows one
    // of them later and RecalcLayout gives them their places.
    m_screen.AddWnd(&m_kline, nullptr, FALSE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_fenshi, nullptr, FALSE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_tick, nullptr, FALSE, RECT{0, 0, 0, 0});
    ApplyIndicatorHabits();
    m_screen.AddWnd(&m_fullTicks, nullptr, FALSE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_stripLine, nullptr, FALSE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_switch, nullptr, FALSE, RECT{0, 0, 0, 0});
    // The column's container works on parts that are members of this view: it gets pointers to
    // them before it joins the screen, and they must outlive its use of them.
    m_tradeWnd.m_pPriceWnd = &m_priceWnd;
    m_tradeWnd.m_pMarketWnd = &m_marketWnd;
    m_tradeWnd.m_pLastWnd = &m_columnTicks;
    m_screen.AddWnd(&m_columnLine, nullptr, FALSE, RECT{0, 0, 0, 0});
    m_screen.AddWnd(&m_tradeWnd, nullptr, FALSE, RECT{0, 0, 0, 0});
    SetUserTimeZone(GetUserTimeZone());
    RegisterWithStores(true);
    // Posted and not sent, so OnInitialHabits runs after the creation has returned. A page record
    // restored directly after creating the view thus comes first, and the m_bPeriodFromPage it
    // sets is known in time.
    PostMessage(WM_KLINEVIEW_INIT, 0, 0);
    return 0;
}

void CKLineView::OnInitialHabits() {
    // The period last picked on the period button starts a new chart; a chart of a page comes back
    // on the period its page kept (one set with a period key, which the button does not note, too).
    const int minute = CUserUsageHabit::GetInstance()->GetChartInt(m_nChartNumber, u"MinuteType", -1);
    // The default of -1 and any stored number outside 1 to 14 count as no choice, and the chart
    // keeps its period.
    if (minute >= 1 && minute <= 14 && !m_bPeriodFromPage) m_title.SelectPeriodButton(minute);
    const int overlay = CUserUsageHabit::GetInstance()->GetChartInt(m_nChartNumber, u"OverlayID", 0);
    // An overlay that the chart already has, for instance from a restored page state, is not
    // replaced by the saved one.
    if (overlay > 0 && m_kline.m_vecOverlay.empty()) m_kline.SetOverlayProduct(overlay);
}

void CKLineView::OnDestroy() {
    // A chart closed in the middle of a drawing: nothing of it is kept, and its tool ends with it.
    CancelDrawing();
    // Must run while m_hWnd is still valid, since the stores are asked to drop exactly this
    // handle. From here on those that can remove it post no more notices.
    RegisterWithStores(false);
    if (IBusinessWnd::GetActivePane() == this) IBusinessWnd::Activate(nullptr);
    m_kline.SetActive(FALSE);
    m_fenshi.SetActive(FALSE);
    m_tick.SetActive(FALSE);
    m_fullTicks.SetActive(FALSE);
    // The screen goes after its charts are inactive and before the base class finishes the view's
    // own destruction.
    if (m_screen.GetSafeHwnd()) m_screen.DestroyWindow();
    IBusinessWnd::OnDestroy();
}

void CKLineView::OnSize(UINT type, int cx, int cy) {
    IBusinessWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

void CKLineView::OnSetFocus(CWnd* oldWnd) {
    IBusinessWnd::OnSetFocus(oldWnd);
    // The keyboard focus is passed on to the inner screen, so key messages carry the screen's
    // handle. PreTranslateMessage therefore accepts the title messages for either window.
    if (m_screen.GetSafeHwnd()) m_screen.SetFocus();
}

void CKLineView::RecalcLayout() {
    if (!m_screen.GetSafeHwnd()) return;
    CRect c;
    GetClientRect(&c);
    c.DeflateRect(1, 1);
    // Comes before the column questions below: IsQuoteColumnShown and QuoteColumnWidth measure the
    // client area of m_screen, so with the old size they would answer for the old layout.
    m_screen.MoveWindow(&c);
    const int W = c.Width(), H = c.Height();
    // Kept as 0 or 1 so that the rectangles can multiply by them: a hidden title bar gives back
    // its 25 pixels and a hidden strip its 17.
    const int t = m_bTitle ? 1 : 0, s = m_bStrip ? 1 : 0;
    // The full tick list has no indicator strip: it fills the view under the title bar.
    const int strip = m_nChartType == CT_TICK_LIST ? 0 : s;
    if (CVirtualWnd* body = ChartBody(m_nChartType)) {
        m_screen.ShowWnd(body, TRUE);
        m_screen.ShowWnd(&m_switch, strip);
        m_screen.ShowWnd(&m_stripLine, strip);
    }
    // The title bar spans the view; under it the quote column stands against the left edge, then
    // its 1-pixel border, then the charts and their strip in the rest of the width.
    const bool column = IsQuoteColumnShown();
    const int QW = column ? QuoteColumnWidth() : 0;
    const int X = column ? QW + 1 : 0;
    m_screen.ShowWnd(&m_tradeWnd, column ? TRUE : FALSE);
    m_screen.ShowWnd(&m_columnLine, column ? TRUE : FALSE);
    m_screen.ShowWnd(&m_columnSplitter, column ? TRUE : FALSE);
    if (column) {
        m_screen.MoveWnd(&m_tradeWnd, RECT{0, 25 * t, QW, H});
        m_screen.MoveWnd(&m_columnLine, RECT{QW, 25 * t, QW + 1, H});
        // A five-pixel grip over the border, dragged between the column's and the charts' least widths.
        m_screen.MoveWnd(&m_columnSplitter, RECT{QW - 2, 25 * t, QW + 3, H});
        // (The grip follows the pointer's place in it, centred: its limits are offsets of that place.)
        m_columnSplitter.m_nLowerLimit = std::min(0, kMinColumnWidth - QW) + 2;
        // The limits are the distance the border may still travel, plus 2 for the centre of the
        // grip. A column 40 pixels below its greatest width gets an upper limit of 42; one at its
        // least width gets a lower limit of 2, which is no travel at all.
        m_columnSplitter.m_nUpperLimit = std::max(0, W - 1 - kMinChartWidth - QW) + 2;
    }
    // The hidden panes are moved as well, so a chart shown later already has its rectangle. The
    // full tick list starts at 0 and ends at H, because it has neither the column nor the strip
    // beside it.
    m_screen.MoveWnd(&m_title, RECT{0, 0, W, 24});
    m_screen.MoveWnd(&m_titleLine, RECT{0, 24, W, 25});
    m_screen.MoveWnd(&m_stripLine, RECT{X, H - 18, W, H - 17});
    m_screen.MoveWnd(&m_kline, RECT{X, 25 * t, W, H + t - 17 * s});
    m_screen.MoveWnd(&m_fenshi, RECT{X, 25 * t, W, H + t - 17 * s});
    m_screen.MoveWnd(&m_tick, RECT{X, 25 * t, W, H + t - 17 * s});
    m_screen.MoveWnd(&m_switch, RECT{X, H - 17, W, H});
    m_screen.MoveWnd(&m_fullTicks, RECT{0, 25 * t, W, H});
    // A column that has just become visible, through a wider window or the toggle, receives its
    // product here.
    SyncQuoteColumn();
    m_title.RefreshControls();
    m_kline.Redraw();
    m_fenshi.Redraw();
    m_tick.Redraw();
}

// A width is saved per chart number; one below kMinColumnWidth, the default 0 included, counts as
// not saved. Then language type 3 gets 300 pixels and the others 240.
int CKLineView::PreferredColumnWidth() const {
    const int saved = CUserUsageHabit::GetInstance()->GetChartInt(m_nChartNumber, u"QuoteColumnWidth", 0);
    if (saved >= kMinColumnWidth) return saved;
    return CTextRes::GetInstance()->GetLangType() == 3 ? 300 : 240;
}

// The wish of PreferredColumnWidth, cut to what is left after the border pixel and the charts'
// least width. In a narrow view the result can fall below the column's least width or even below
// zero, so callers ask IsQuoteColumnShown first.
int CKLineView::QuoteColumnWidth() const {
    if (!m_screen.GetSafeHwnd()) return 0;
    CRect c;
    m_screen.GetClientRect(&c);
    return std::min(PreferredColumnWidth(), c.Width() - 1 - kMinChartWidth);
}

// m_bInfoBar is what the user wants; this adds whether it fits. The saved width is not touched
// when the column does not fit, so it comes back at its old width once the view is wide enough.
bool CKLineView::IsQuoteColumnShown() const {
    if (!m_bInfoBar || m_nChartType == CT_NONE || m_nChartType == CT_TICK_LIST || !m_screen.GetSafeHwnd()) return false;
    return QuoteColumnWidth() >= kMinColumnWidth;
}

void CKLineView::OnSplitterMoved(UINT) {
    if (!m_screen.GetSafeHwnd()) return;
    CRect c;
    m_screen.GetClientRect(&c);
    // The grip begins 2 pixels left of the border, as RecalcLayout placed it: a left edge of 298
    // means a column 300 wide.
    const int border = m_screen.GetWndRect(&m_columnSplitter).left + 2;
    // The inner std::max keeps the upper bound from falling under the lower one in a narrow view;
    // std::clamp is undefined when its bounds are crossed.
    const int width = std::clamp(border, kMinColumnWidth, std::max(kMinColumnWidth, c.Width() - 1 - kMinChartWidth));
    // Saved before the layout, since RecalcLayout reads the width back through
    // PreferredColumnWidth.
    CUserUsageHabit::GetInstance()->SetChartInt(m_nChartNumber, u"QuoteColumnWidth", width);
    RecalcLayout();
}

// Fills the column on demand. While it is hidden a change of product costs nothing, and
// m_nColumnProduct keeps the old id; the next layout that shows the column sees the difference and
// loads it.
void CKLineView::SyncQuoteColumn() {
    if (!m_nProduct || m_nProduct == m_nColumnProduct || !IsQuoteColumnShown()) return;
    m_nColumnProduct = m_nProduct;
    m_priceWnd.SetProduct(m_nProduct);
    m_marketWnd.SetProduct(m_nProduct);
    m_columnTicks.SetProduct(m_nProduct);
    m_priceWnd.SetActive(1);
    m_marketWnd.SetActive(1);
    m_columnTicks.SetActive(TRUE);
    // The ladder's and the table's heights follow the product's market kind.
    m_tradeWnd.RecalcLayout();
}

void CKLineView::RelayToQuoteColumn(int kind, int id) {
    // A skin or language change repaints the column even before it has a product.
    if (!m_nColumnProduct && kind != DU_CONFIG && kind != DU_LANGUAGE) return;
    // The test above goes by the column's product and not by its visibility, so a column hidden
    // after it was filled keeps receiving notices and is current when it returns.
    switch (kind) {
        case DU_PRODUCT:
        case 4:
        case DU_ALL_QUOTES:
            m_priceWnd.UpdateData(id, 0);
            m_marketWnd.UpdateData(id, 0);
            if (kind == DU_ALL_QUOTES) m_columnTicks.UpdateData(id, 0);
            break;
        case DU_DETAIL:
        case DU_DETAIL_TICK:
            m_columnTicks.UpdateData(id, 0);
            break;
        case DU_BUYSELL:
            m_priceWnd.UpdateData(id, 0);
            break;
        case DU_CONFIG:
            m_priceWnd.Repaint();
            m_priceWnd.ApplyTheme();
            m_marketWnd.BuildItems();
            break;
        case DU_LANGUAGE:
            m_priceWnd.RefreshLevels();
            m_priceWnd.Repaint();
            m_marketWnd.BuildItems();
            RecalcLayout();  // the column's width follows the language
            break;
        case DU_BOURSE_CLEARED:
            // The id in the notice is not used: the column's parts are updated for the view's own
            // product, with 1 as the second argument where the ordinary notices pass 0.
            m_priceWnd.UpdateData(m_nProduct, 1);
            m_marketWnd.UpdateData(m_nProduct, 1);
            m_columnTicks.UpdateData(m_nProduct, 1);
            break;
        default:
            return;
    }
    // Only a skin or language change touches these panes as a whole. The price pane is missing
    // from the list because both cases above have repainted it. The casts give the braces one
    // element type.
    if (kind == DU_CONFIG || kind == DU_LANGUAGE)
        for (CVirtualWnd* w : {static_cast<CVirtualWnd*>(&m_marketWnd), static_cast<CVirtualWnd*>(&m_columnTicks),
                               static_cast<CVirtualWnd*>(&m_columnLine), static_cast<CVirtualWnd*>(&m_tradeWnd.m_topBorder),
                               static_cast<CVirtualWnd*>(&m_tradeWnd.m_bottomBorder)})
            m_screen.InvalidateWnd(0, w);
}

// Puts the view on a product. A key of 0 is looked up in the dictionary, CT_NONE keeps the chart
// type (or opens the K-line chart when there is none yet), and keepLines goes on to the three
// charts.
void CKLineView::LoadProduct(int id, int key, int type, int keepLines) {
    const int before = m_nProduct;
    // Loading the same product again, as a page restore may do, leaves the subscription alone.
    // m_nSubscribed names the one to replace, so it must not be changed before this call.
    if (id != m_nSubscribed) {
        CDataInterface::GetInstance()->ReplaceSubscription(m_nSubscribed, id, false);
        CDataInterface::GetInstance()->SendSubscription(true);
    }
    // Set before SwitchChartType below, which loads the full tick list with m_nProduct when that
    // is the type chosen.
    m_nProduct = m_nSubscribed = id;
    if (key == 0) {
        SymbolInfo info;
        if (CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) key = static_cast<int>(info.Key());
    }
    // The key is split with its low byte first: 66305 (0x010301) gives the bytes 1, 3, 1.
    // ChangeProduct and StepProduct put it together again in the same order. If the dictionary
    // does not know the product, the key stays 0.
    m_marketKey[0] = static_cast<std::uint8_t>(key & 0xFF);
    m_marketKey[1] = static_cast<std::uint8_t>((key >> 8) & 0xFF);
    m_marketKey[2] = static_cast<std::uint8_t>((key >> 16) & 0xFF);
    m_marketKey[3] = 0;
    if (type != CT_NONE)
        SwitchChartType(type);
    else if (m_nChartType == CT_NONE)
        SwitchChartType(CT_KLINE);
    // The three charts take the product whether shown or not, so a later switch of type finds them
    // ready. Language type 3 gets an axis 15 pixels wider than the others on each of them.
    m_kline.SetProduct(id, keepLines);
    m_kline.m_nAxisWidth = datasvc::LangType() == 3 ? 75 : 60;
    m_kline.UpdateInfoBox();
    m_kline.Redraw();
    m_fenshi.SetProduct(id, keepLines);
    m_fenshi.m_nAxisWidth = datasvc::LangType() == 3 ? 80 : 65;
    m_fenshi.UpdateInfoBox();
    m_fenshi.Redraw();
    m_switch.RebuildTabs();
    m_title.RefreshControls();
    m_title.SetProduct(id);
    m_title.SetKlineStyleText(m_kline.m_nKlineType);
    Invalidate(FALSE);
    m_tick.SetProduct(id, keepLines);
    m_tick.m_nAxisWidth = datasvc::LangType() == 3 ? 80 : 65;
    m_tick.UpdateInfoBox();
    m_tick.Redraw();
    // SwitchChartType may already have loaded the list with this product; a second SetProduct is
    // spared.
    if (m_fullTicks.m_nId != id) m_fullTicks.SetProduct(id);
    SyncQuoteColumn();
    // The earlier id was noted at the top because m_nProduct has since been overwritten. A reload
    // of the same product and an id of 0 do not reach the hook.
    if (id != before && id > 0 && GetHooks().productShown) GetHooks().productShown(id, this);
}

void CKLineView::ChangeProduct(int id, int key) {
    // A zero key stands for the market the view is on: the bytes 1, 3, 1 become 1 + 3 * 256 + 1 *
    // 65536 = 66305. If those bytes are zero too, LoadProduct asks the dictionary.
    if (key == 0) key = m_marketKey[0] | m_marketKey[1] << 8 | m_marketKey[2] << 16;
    LoadProduct(id, key, CT_NONE, 0);
}

// A first load that prefers the product of the last closed view to the id given. Unlike
// LoadProduct it changes no subscription and does not call the productShown hook.
void CKLineView::LoadInitialProduct(int id, int key, int type) {
    const int product = LastClosedProduct ? LastClosedProduct : id;
    m_nProduct = product;
    m_marketKey[0] = static_cast<std::uint8_t>(key & 0xFF);
    m_marketKey[1] = static_cast<std::uint8_t>((key >> 8) & 0xFF);
    m_marketKey[2] = static_cast<std::uint8_t>((key >> 16) & 0xFF);
    if (type != CT_NONE)
        SwitchChartType(type);
    else if (m_nChartType == CT_NONE)
        SwitchChartType(CT_KLINE);
    m_kline.SetProduct(product, FALSE);
    m_fenshi.SetProduct(product, FALSE);
    m_tick.SetProduct(product, FALSE);
    m_fullTicks.SetProduct(product);
    m_switch.RebuildTabs();
    // After SetProduct, so the remembered period is applied to the chart with its product in
    // place; zero means that none is remembered.
    if (LastClosedPeriod) m_kline.SetPeriod(LastClosedPeriod, TRUE);
    m_title.SetProduct(product);
    m_title.RefreshControls();
    SyncQuoteColumn();
}

// Walks to the next or previous product that the trade store knows: through the watch list
// m_strBlock in list mode, otherwise through the tradable products of the view's market.
void CKLineView::StepProduct(bool next) {
    const int start = m_nProduct;
    const std::uint32_t key = m_marketKey[0] | m_marketKey[1] << 8 | m_marketKey[2] << 16;
    int id = m_nProduct;
    // The walk normally ends by one of the two breaks. The count is for a ring that neither stands
    // still nor comes back to the starting product, which would otherwise hang the view.
    for (int guard = 0; guard < 10000; ++guard) {
        int ask = id;
        if (m_bListMode)
            id = next ? CData::GetInstance()->GetZiXuan().GetNextItem(m_strBlock, ask) : CData::GetInstance()->GetZiXuan().GetPrevItem(m_strBlock, ask);
        else
            id = next ? CData::GetInstance()->GetFenLei().GetNextTradable(ask, key) : CData::GetInstance()->GetFenLei().GetPrevTradable(ask, key);
        // The same id again means the list has no further product; the starting id means a full
        // circle.
        if (id == ask || id == start) break;
        if (CTradeData::GetInstance()->FindProductById(id)) break;
    }
    // An id of 0 is no product, so the configured first product takes its place.
    if (id == 0) id = CClientConfig::GetInt(u"CONFIGVALUE", u"firstqueryid", 0x313031);
    LoadProduct(id, static_cast<int>(key), CT_NONE, 0);
}

// Null for CT_NONE, the state between OnCreate and the first load, so callers test the result.
CVirtualWnd* CKLineView::ChartBody(int type) {
    switch (type) {
        case CT_KLINE: return &m_kline;
        case CT_INTRADAY: return &m_fenshi;
        case CT_TICK: return &m_tick;
        case CT_TICK_LIST: return &m_fullTicks;
        default: return nullptr;
    }
}

void CKLineView::SetBodyActive(int type, BOOL active) {
    if (type == CT_KLINE) m_kline.SetActive(active);
    else if (type == CT_INTRADAY) m_fenshi.SetActive(active);
    else if (type == CT_TICK) m_tick.SetActive(active);
    else if (type == CT_TICK_LIST) m_fullTicks.SetActive(active);
}

// Returns the type shown before, or the same type when nothing changes. The old body is made
// inactive and hidden before the type changes, because the calls that do it still go by
// m_nChartType.
int CKLineView::SwitchChartType(int type) {
    if (type == m_nChartType) return type;
    if (CVirtualWnd* old = ChartBody(m_nChartType)) {
        SetBodyActive(m_nChartType, FALSE);
        m_screen.ShowWnd(old, FALSE);
        m_screen.ShowWnd(&m_switch, FALSE);
        m_screen.ShowWnd(&m_stripLine, FALSE);
    }
    const int old = m_nChartType;
    // Kept for the way back: CycleChartType returns to it and GetChartTypeUnderList finds the
    // chart that the full tick list covers.
    m_nPrevChartType = m_nChartType;
    m_nChartType = type;
    // Every switch of chart type starts the full tick list over, unfiltered.
    m_fullTicks.ResetFilter();
    if (CVirtualWnd* body = ChartBody(type)) {
        m_screen.ShowWnd(body, TRUE);
        if (type == CT_TICK_LIST) {
            // LoadProduct and LoadInitialProduct keep the list on the view's product; this covers
            // a list that is still on another one when it opens.
            if (m_nProduct && m_fullTicks.m_nId != m_nProduct) m_fullTicks.SetProduct(m_nProduct);
            m_screen.SetFocusWnd(body);
        } else if (!m_screen.GetFocusWnd() || m_screen.GetFocusWnd() == &m_fullTicks) {
            // Reached when no pane holds the keyboard or when the list being left held it. A focus
            // held by any other pane is not taken away here.
            m_screen.SetFocusWnd(body);
        }
        SetBodyActive(type, TRUE);
        const BOOL strip = m_bStrip && type != CT_TICK_LIST ? TRUE : FALSE;
        m_screen.ShowWnd(&m_switch, strip);
        m_screen.ShowWnd(&m_stripLine, strip);
    }
    // After the list there is no way back into it: the next "back" leaves the pane and does not
    // reopen the list.
    if (old == CT_TICK_LIST) m_nPrevChartType = CT_NONE;
    // Must follow the change of type, since the list has neither column nor strip and the charts
    // may have both.
    RecalcLayout();
    m_title.RefreshControls();
    m_switch.RebuildTabs();
    m_title.UpdateChartTypeText();
    IBusinessWnd::Activate(this);
    return old;
}

bool CKLineView::IsInputChild(HWND target) const {
    // Without this test a null target would match an edit box that has not been created, as
    // GetSafeHwnd is null for it.
    if (!target) return false;
    return target == m_fullTicks.m_editFrom.GetSafeHwnd() || target == m_fullTicks.m_editTo.GetSafeHwnd();
}

// Falls back to the K-line chart when no earlier type is known, so leaving the list ends on a
// chart in any case.
int CKLineView::GetChartTypeUnderList() const {
    return m_nPrevChartType != CT_NONE && m_nPrevChartType != CT_TICK_LIST ? m_nPrevChartType : CT_KLINE;
}

void CKLineView::OnFullTickListEscape() {
    if (m_nChartType != CT_TICK_LIST) return;
    SwitchChartType(GetChartTypeUnderList());
}

void CKLineView::ShowIntradayDays(int day, int days) {
    m_fenshi.m_nDay = day;
    // The callers pass a day of 0 when they have no particular day. The count is held to 1 to 6,
    // the span the menu commands can ask for.
    m_fenshi.m_nDays = std::clamp(days, 1, 6);
    // The info box is refreshed only when LoadData reports success; the redraw comes either way,
    // so the chart does not keep showing the former days.
    if (m_fenshi.LoadData(true, false)) m_fenshi.UpdateInfoBox();
    m_fenshi.Redraw();
}

// Forward goes K-line, intraday, tick and round again, and does nothing in the full tick list.
// Back returns one step to the earlier type; without one it asks the pane for BWC_BACK.
void CKLineView::CycleChartType(bool forward) {
    if (!forward) {
        if (m_nPrevChartType != CT_NONE) {
            // Copied first because SwitchChartType overwrites the member with the type being left.
            // It is cleared afterwards, so a second "back" leaves the pane and does not swing
            // between two charts.
            const int prev = m_nPrevChartType;
            SwitchChartType(prev);
            m_nPrevChartType = CT_NONE;
        } else {
            PostPaneCmd(BWC_BACK);
        }
        return;
    }
    if (m_nChartType == CT_KLINE) {
        // The intraday chart opens on the day of the bar under the K-line crosshair.
        const int t = m_kline.GetCrossBarTime();
        m_fenshi.m_nDay = t ? static_cast<int>(GetTradingDayStart(t)) : 0;
        m_fenshi.m_nDays = 1;
        SwitchChartType(CT_INTRADAY);
    } else if (m_nChartType == CT_INTRADAY) {
        SwitchChartType(CT_TICK);
    } else if (m_nChartType == CT_TICK) {
        SwitchChartType(CT_KLINE);
    }
}

int CKLineView::GetPaneCount() const {
    if (m_nChartType == CT_KLINE) return m_kline.GetPaneCount();
    if (m_nChartType == CT_INTRADAY) return m_fenshi.GetPaneCount();
    if (m_nChartType == CT_TICK) return m_tick.GetPaneCount();
    return 0;
}

void CKLineView::SetKlineStyle(UINT command) {
    // The ids do not follow the styles: 33480 is style 3 and 33474 is style 4. An id in
    // RunCommand's range 33471 to 33480 without an entry here leaves the style as it is.
    static constexpr std::pair<UINT, int> kMap[] = {{33471, 0}, {33472, 1}, {33473, 2}, {33480, 3},
                                                    {33474, 4}, {33478, 5}, {33477, 6}};
    for (const auto& [id, style] : kMap)
        if (id == command) m_kline.SetKlineType(style);
}

// The bid switch drives m_bShowSellLine, and SetShowAskLine drives m_bShowBuyLine. The three
// charts are set together, shown or not, so the choice survives a switch of type.
void CKLineView::SetShowBidLine(bool on) {
    m_kline.m_bShowSellLine = on;
    m_fenshi.m_bShowSellLine = on;
    m_tick.m_bShowSellLine = on;
    m_kline.Redraw();
    m_fenshi.Redraw();
    m_tick.Redraw();
}

void CKLineView::SetShowAskLine(bool on) {
    m_kline.m_bShowBuyLine = on;
    m_fenshi.m_bShowBuyLine = on;
    m_tick.m_bShowBuyLine = on;
    m_kline.Redraw();
    m_fenshi.Redraw();
    m_tick.Redraw();
}

// Takes the setting from the saved habits and not from an argument, so a caller that changes it
// must have written it first, as RunPriceLineCommand does. The trade lines are told before the
// reload, which then works with the new setting.
void CKLineView::ApplyDealAverageLine() {
    const int on = CUserUsageHabit::GetInstance()->ReadInt(u"ChartParas", u"DealAverageLine", 0) != 0;
    m_kline.m_bDealAverageLine = on;
    m_tradeLines.SetAverageLines(on);
    m_tradeLines.Reload(m_kline.m_nId);
    m_kline.Redraw();
}

// Works as ApplyDealAverageLine does, on the ConsignLine setting; the same rule of writing first
// applies.
void CKLineView::ApplyConsignLine() {
    const int on = CUserUsageHabit::GetInstance()->ReadInt(u"ChartParas", u"ConsignLine", 0) != 0;
    m_kline.m_bConsignLine = on;
    m_tradeLines.SetOrderLines(on);
    m_tradeLines.Reload(m_kline.m_nId);
    m_kline.Redraw();
}

// The margin is 20 or 0 and exists for the tick and K-line charts; other types ignore the call.
// The panes are laid out before the redraw, or they would be painted at their old width.
void CKLineView::SetRightMargin(bool on) {
    if (m_nChartType == CT_TICK) {
        m_tick.SetRightMargin(on ? 20 : 0);
        m_tick.LayoutPanes();
        m_tick.Redraw();
        return;
    }
    if (m_nChartType != CT_KLINE) return;
    m_kline.SetRightMargin(on ? 20 : 0);
    m_kline.LayoutPanes();
    m_kline.Redraw();
}

// Posted, so the command runs through OnCommand after the present handler has returned. A caller
// may be in the middle of work that the command would disturb.
void CKLineView::PostViewCommand(UINT id) { PostMessage(WM_COMMAND, id, 0); }

CDrawLineMgr& CKLineView::GetLineMgr(int kind, int pane) {
    // A pane number from a message or a shared table cannot run past the arrays: 7 becomes 4 and
    // -1 becomes 0. Any kind other than intraday or tick means the K-line chart.
    pane = std::clamp(pane, 0, 4);
    if (kind == DCK_FENSHI) return m_fenshiLines[pane];
    if (kind == DCK_TICK) return m_tickLines[pane];
    return m_drawLines[pane];
}

bool CKLineView::CancelDrawing() {
    bool dropped = false;
    // The call stands left of the ||, so each manager is asked even after one has reported a
    // dropped drawing. The other way round, the first success would skip the rest.
    for (int k = DCK_KLINE; k < DCK_COUNT; ++k)
        for (int p = 0; p < 5; ++p) dropped = GetLineMgr(k, p).CancelDrawing() || dropped;
    if (dropped && m_palette && m_palette->GetSafeHwnd()) m_palette->ResetToolButton();
    return dropped;
}

void CKLineView::CancelDrawingEverywhere() {
    for (CKLineView* v : LiveViews()) {
        v->CancelDrawing();
        // Done again here because CancelDrawing resets the button only when it dropped something;
        // a tool that was chosen but not yet used must be released too.
        if (v->m_palette && v->m_palette->GetSafeHwnd()) v->m_palette->ResetToolButton();
    }
    for (int& tool : CurDrawLineType) tool = DLT_NONE;
}

// Handles the ids 697 to 733: a few act at once, the others choose the tool for the chart kind
// shown. False lets RunCommand go on trying.
bool CKLineView::RunDrawToolCommand(UINT id) {
    if (id < 697 || id > 733) return false;
    // The tools act on the chart kind shown.
    const int kind = m_nChartType == CT_INTRADAY ? DCK_FENSHI : m_nChartType == CT_TICK ? DCK_TICK : DCK_KLINE;
    // Delete Line and Delete All Lines reach every pane of the K-line chart but only the first two
    // panes of the intraday and tick charts: lines in their later sub-panes stay.
    const int linePanes = kind == DCK_KLINE ? 5 : 2;
    switch (id) {
        case 727:
            for (int p = 0; p < linePanes; ++p) GetLineMgr(kind, p).DeleteSelectedLine();
            return true;
        case 728:
            // One pane is edited, the active one of this chart kind, whereas the delete commands
            // go through several panes.
            GetLineMgr(kind, ActiveDrawPane[kind]).EditLineAttributes();
            return true;
        case 729:
            for (int p = 0; p < linePanes; ++p) GetLineMgr(kind, p).DeleteAllLines();
            return true;
        case 719:
            // The calendar belongs to the K-line chart's first pane. On another chart the command
            // is still consumed.
            if (m_nChartType == CT_KLINE) m_drawLines[0].ToggleCalendar();
            return true;
        default:
            break;
    }
    int tool = DLT_NONE;
    if (!DrawToolOfCommand(id, &tool)) return false;
    // The tool is noted by chart kind, so choosing one for the intraday chart does not change the
    // K-line chart's tool.
    CurDrawLineType[kind] = tool;
    return true;
}

// The palette is made at its first use and kept for later. If its window cannot be created the
// object is dropped, so the next command starts afresh.
void CKLineView::ShowDrawPalette() {
    if (m_nChartType == CT_TICK_LIST || !GetSafeHwnd()) return;
    if (!m_palette) {
        m_palette = std::make_unique<CDlgDrawTool>();
        if (!m_palette->CreatePalette(this)) {
            m_palette.reset();
            return;
        }
    }
    // The place is set once; showing the palette again leaves it where the user put it.
    if (!m_bPalettePlaced) {
        // First shown at the view's top-right corner; the user drags it by its label band.
        CRect rc;
        GetWindowRect(&rc);
        m_palette->SetWindowPos(nullptr, rc.right - CDlgDrawTool::kWidth - 4, rc.top + 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_bPalettePlaced = true;
    }
    m_palette->ShowWindow(SW_SHOW);
}

// The first group to claim an id wins, so the order counts where groups overlap: 33479 lies in the
// range of the K-line styles, but RunViewCommand takes it earlier as a period step. A false result
// sends the command to the base class.
bool CKLineView::RunCommand(UINT id) {
    if (RunDrawToolCommand(id)) return true;
    if (id == 33442) {
        ShowDrawPalette();
        return true;
    }
    CKLineWnd& k = m_kline;
    const CString indicator = IndicatorCommandName(id);
    if (!indicator.IsEmpty()) {
        // The fixed indicator commands belong to the K-line chart, shown or not; the intraday and
        // tick charts take theirs from the indicator menus and tabs.
        k.SetIndicator(indicator);
        m_switch.RebuildTabs();
        return true;
    }
    if (RunPriceLineCommand(id)) return true;
    if (RunViewCommand(id)) return true;
    if (id >= indicatormenu::kMainFirst && id <= indicatormenu::kLast) {
        // The item ids of the indicator menus change with the formula store, so the menu is built
        // again the same way and the formula is found by the item's text.
        HMENU lists = CreatePopupMenu();
        indicatormenu::AppendChartLists(lists, m_nChartType);
        const CString name = indicatormenu::NameOfItem(lists, id);
        // The name is a copy, so the menu can go before the formula is applied.
        DestroyMenu(lists);
        // The name is empty when the formula has left the store since the menu was shown; the
        // command then does nothing but still counts as handled.
        if (!name.IsEmpty()) ApplyIndicatorByName(name);
        return true;
    }
    const int period = PeriodCommandCode(id);
    if (period >= 0) {
        // Set before the switch, so the K-line chart comes up on the new period already. The hook
        // is given the command id and not the period code.
        k.SetPeriod(period, TRUE);
        SwitchChartType(CT_KLINE);
        if (GetHooks().periodChosen) GetHooks().periodChosen(id);
        return true;
    }
    if (id >= 33471 && id <= 33480) {
        SetKlineStyle(id);
        return true;
    }
    if (id >= 33324 && id <= 33328) {
        // The pane count: the shown chart takes it, and the saved defaults of this chart number
        // follow for that chart and the ones after it (K-line -> intraday -> tick).
        const int n = static_cast<int>(id - 33324) + 1;
        // 33324 stands for one pane and 33328 for five. Choosing three on the intraday chart saves
        // 3 for the intraday and tick charts and leaves the K-line default alone. The full tick
        // list goes with the K-line branch.
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        if (m_nChartType == CT_TICK) {
            m_tick.SetPaneCount(n);
        } else if (m_nChartType == CT_INTRADAY) {
            m_fenshi.SetPaneCount(n);
            habit->SetFenShiViewCount(m_nChartNumber, n);
        } else {
            k.SetPaneCount(n);
            habit->SetKLineViewCount(m_nChartNumber, n);
            habit->SetFenShiViewCount(m_nChartNumber, n);
        }
        habit->SetTickViewCount(m_nChartNumber, n);
        m_switch.RebuildTabs();
        return true;
    }
    // 33346 is one day; 33340 to 33344 are two to six days, so 33342 gives 33342 - 33340 + 2 = 4.
    // Day 0 drops a day that was chosen earlier.
    if (id == 33346 || (id >= 33340 && id <= 33344)) {
        ShowIntradayDays(0, id == 33346 ? 1 : static_cast<int>(id - 33340) + 2);
        return true;
    }
    if (id == 33345) {
        // One day of the intraday chart from the chosen date; the store asks the server for a day
        // it does not hold and the chart fills in when it arrives.
        CSelectDayDlg dlg(this);
        dlg.m_time = CTime::GetCurrentTime();
        if (dlg.DoModal() != IDOK) return true;
        ShowIntradayDays(static_cast<int>(dlg.m_time.GetTime()), 1);
        return true;
    }
    switch (id) {
        case 33337:
            CycleChartType(false);
            return true;
        case 33233:
            SwitchChartType(CT_KLINE);
            return true;
        case 33231:
            SwitchChartType(CT_TICK);
            return true;
        case 33232:
            // The chart remembers its day, perhaps one taken from the crosshair. It is reset to 0
            // before the switch, or the plain intraday command would open on that old day.
            ShowIntradayDays(0, 1);
            SwitchChartType(CT_INTRADAY);
            return true;
        case 33380: {
            // The time under the K-line crosshair is read whichever chart is shown; without a bar
            // there the day is 0.
            const int t = k.GetCrossBarTime();
            ShowIntradayDays(t ? static_cast<int>(GetTradingDayStart(t)) : 0, 1);
            SwitchChartType(CT_INTRADAY);
            return true;
        }
        case 33415: {
            const CString selected = m_nChartType == CT_INTRADAY ? m_fenshi.GetSelectedIndicatorName()
                                     : m_nChartType == CT_TICK   ? m_tick.GetSelectedIndicatorName()
                                                                 : k.GetSelectedIndicatorName();
            // Nothing selected: the command ends before the question, and also before the strip is
            // put away.
            if (selected.IsEmpty()) return true;
            if (SkinMessageBox(CTextRes::GetInstance()->LoadStringW(20776, 1).GetString(), MB_ICONQUESTION | MB_YESNO, m_hWnd) !=
                IDYES)
                return true;
            // The deletion also puts the indicator strip away, for this view and as the default.
            m_bStrip = 0;
            m_screen.ShowWnd(&m_stripLine, FALSE);
            m_screen.ShowWnd(&m_switch, FALSE);
            // The option has to change with m_bStrip: the next DU_CONFIG notice copies the option
            // back, and the strip would return.
            CConfig::GetInstance()->m_aOptions[20] = 0;
            if (m_nChartType == CT_INTRADAY)
                m_fenshi.DeleteSelectedIndicator();
            else if (m_nChartType == CT_TICK)
                m_tick.DeleteSelectedIndicator();
            else
                k.DeleteSelectedIndicator();
            m_switch.RebuildTabs();
            RecalcLayout();
            return true;
        }
        case 33416: {
            const bool intraday = m_nChartType == CT_INTRADAY;
            const bool tick = m_nChartType == CT_TICK;
            const CString name = intraday ? m_fenshi.GetSelectedIndicatorName()
                                 : tick   ? m_tick.GetSelectedIndicatorName()
                                          : k.GetSelectedIndicatorName();
            if (name.IsEmpty()) return true;
            CKlineDlgChangeIndexParam dlg(this);
            dlg.m_strName = name;
            dlg.m_nChartKind = intraday ? 1 : (m_nChartType == CT_TICK || m_nChartType == CT_TICK_LIST) ? 2 : 0;
            dlg.m_nPeriod = k.m_nPeriod;
            if (dlg.DoModal() != IDOK) return true;
            // Only the chart shown is worked out again. The K-line chart goes through
            // OnIndicatorsChange, the same call a DU_INDICATORS notice makes.
            if (intraday)
                m_fenshi.RecalcSelectedIndicator();
            else if (tick)
                m_tick.RecalcSelectedIndicator();
            else
                k.OnIndicatorsChange();
            return true;
        }
        case 32919: {
            // The product's reference lines: read, edited, written back and shown.
            const CString path = CReferenceLineDlg::FilePath(k.m_nId);
            CReferenceLineDlg dlg(this);
            dlg.m_listRefLine = CReferenceLineDlg::ReadFile(path);
            dlg.m_nProductId = k.m_nId;
            // A cancel leaves the file and the chart's lines untouched.
            if (dlg.DoModal() != IDOK) return true;
            if (!CReferenceLineDlg::WriteFile(path, dlg.m_listRefLine))
                WriteLog(LOG_LEVEL_WARNING, u"reference lines of %d not written", k.m_nId);
            // A failed write is logged and does not stop here: the chart loads its lines and is
            // redrawn in both cases.
            k.LoadReferenceLines();
            k.Redraw();
            return true;
        }
        case 32899: {
            // A custom count of minutes, hours or days.
            CRenYiZhouqi dlg(this);
            if (dlg.DoModal() != IDOK) {
                // The period button shows again what was chosen before the custom item.
                m_title.RestorePeriodCaption();
                if (GetHooks().periodKept) GetHooks().periodKept();
                return true;
            }
            k.SetPeriod(dlg.m_nPeriod, TRUE);
            SwitchChartType(CT_KLINE);
            if (GetHooks().periodChosen) GetHooks().periodChosen(32899);
            return true;
        }
        case 33417:
        case 33414: {
            // The indicator selected in the chart shown: the K-line, intraday or tick chart.
            const CString selected = m_nChartType == CT_INTRADAY ? m_fenshi.GetSelectedIndicatorName()
                                     : m_nChartType == CT_TICK   ? m_tick.GetSelectedIndicatorName()
                                                                 : k.GetSelectedIndicatorName();
            CFormularContent* r = CData::GetInstance()->GetKLineData().FindFormular(selected);
            // No formula is found when nothing is selected or the selected one has left the store.
            if (!r) return true;
            if (id == 33414) {
                CDialogLOGGSSM note(this);
                note.m_bReadOnly = 0;
                note.m_nMode = CDialogLOGGSSM::kExplanation;
                note.m_strText = r->note1;
                note.DoModal();
                return true;
            }
            // The password dialog is given the expected text and reports a match through IDOK;
            // with any other result the editor does not open.
            if (r->data.passwordProtected) {
                CDialogGSGLMM password(this);
                password.m_strExpected = r->password;
                if (password.DoModal() != IDOK) return true;
            }
            CKlineDlgEditIndecator editor(this);
            editor.m_strOpenName = r->name;
            editor.m_strGroup = r->group;
            if (editor.DoModal() != IDOK) return true;
            k.OnIndicatorsChange();
            if (GetHooks().indicatorsEdited) GetHooks().indicatorsEdited();
            Activate();
            return true;
        }
        // The intraday chart has its own overlay switch; for the other types, the tick chart
        // included, the K-line chart's is turned.
        case 33267:
            if (m_nChartType == CT_INTRADAY)
                m_fenshi.SetMultiOverlay(!m_fenshi.m_bMultiOverlay);
            else
                k.SetMultiOverlay(!k.m_bMultiOverlay);
            return true;
        // The crosshair flag is kept by each chart separately, so the one shown is turned and the
        // others keep theirs.
        case 33443:
            if (m_nChartType == CT_TICK) {
                m_tick.m_bCross = !m_tick.m_bCross;
                m_tick.WriteChartState(nullptr);
                m_tick.UpdateInfoBox();
                m_tick.Redraw();
                return true;
            }
            if (m_nChartType == CT_INTRADAY) {
                m_fenshi.m_bCross = !m_fenshi.m_bCross;
                m_fenshi.WriteChartState(nullptr);
                m_fenshi.UpdateInfoBox();
                m_fenshi.Redraw();
                m_screen.InvalidateWnd(2, &m_fenshi);
                return true;
            }
            k.m_bCross = !k.m_bCross;
            k.WriteChartState(nullptr);
            k.UpdateInfoBox();
            k.Redraw();
            return true;
        case 33371:
            k.SetCoordinateReverse(!k.m_bReverse);
            return true;
        case 33373:
            // The sub-panes' axes turn only with the price axis: with both normal the user is asked
            // to turn the price axis first.
            if (!k.m_bReverse && !k.m_bSubReverse) {
                if (SkinMessageBox(CTextRes::GetInstance()->LoadStringW(20780, 1).GetString(), MB_YESNO, m_hWnd) != IDYES)
                    return true;
                k.SetCoordinateReverse(TRUE);
            }
            // The question is put only when both axes are normal. With the sub-panes already
            // reversed the command turns them back at once, whatever the price axis does.
            k.SetSubCoordinateReverse(!k.m_bSubReverse);
            return true;
        case 33365:
            k.SetCoordinateType(0);
            return true;
        case 33370:
            k.SetCoordinateType(1);
            return true;
        case 33369:
            k.SetCoordinateType(2);
            return true;
        case 33363:
            k.ClearOverlayProducts();
            return true;
        // The ids give the modes 0, 1 and 2. The mode lives in the shared configuration and is
        // written before the K-line chart is activated anew, so the chart sees the new value.
        case 33245:
        case 33246:
        case 33247:
            CConfig::GetInstance()->m_nExRightsMode = static_cast<int>(id - 33245);
            k.SetActive(TRUE);
            return true;
        case 33347:
            k.SetTimeAxisSync(!k.m_bTimeAxisSync);
            return true;
        // The ids 8001, 8002 and 8003 turn the options 17, 18 and 14. ShowContextMenu ticks its
        // items from the same three numbers, so the two places must change together.
        case 8001:
        case 8002:
        case 8003: {
            const int opt = id == 8001 ? 17 : id == 8002 ? 18 : 14;
            CConfig::GetInstance()->m_aOptions[opt] = !CConfig::GetInstance()->m_aOptions[opt];
            CConfig::GetInstance()->NotifySettingsChanged();
            return true;
        }
        case 8004:
            m_tradeLines.SetShowMode(!m_tradeLines.GetShowMode());
            k.Redraw();
            return true;
        case 5005:
            RefreshData();
            return true;
        case 9513:
            SwitchChartType(CT_TICK);
            return true;
        // Scrolling and zooming act on the tick chart when it is shown and otherwise on the K-line
        // chart, even when that one is not on the screen.
        case 9515:
            if (m_nChartType == CT_TICK) m_tick.MoveForward(); else k.MoveForward();
            return true;
        case 9516:
            if (m_nChartType == CT_TICK) m_tick.MoveBackward(); else k.MoveBackward();
            return true;
        case 9517:
            if (m_nChartType == CT_TICK) m_tick.ZoomOut(); else k.ZoomOut();
            return true;
        case 9518:
            if (m_nChartType == CT_TICK) m_tick.ZoomIn(); else k.ZoomIn();
            return true;
        default:
            return false;
    }
}

BOOL CKLineView::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only the low word is used, so a command runs the same whether it came from a menu, an
    // accelerator or PostViewCommand.
    if (RunCommand(static_cast<UINT>(LOWORD(wParam)))) return TRUE;
    return IBusinessWnd::OnCommand(wParam, lParam);
}

// The coordinates x and y are relative to the chart pane shown and are turned into desktop
// coordinates only for the pop-up itself.
void CKLineView::ShowContextMenu(int x, int y) {
    // The K-line menu of the interface language (menus 5673-5676), its indicator pop-up filled with
    // the formulas of the indicator commands, and the current states checked.
    const int lang = std::clamp(datasvc::LangType(), 0, 3);
    const bool intraday = m_nChartType == CT_INTRADAY;
    const bool tick = m_nChartType == CT_TICK;
    // A selected indicator has its own menu, and this comes before the choice by chart type.
    const bool onIndicator = !(intraday ? m_fenshi.GetSelectedIndicatorName()
                               : tick   ? m_tick.GetSelectedIndicatorName()
                                        : m_kline.GetSelectedIndicatorName())
                                  .IsEmpty();
    // The menus lie in runs of four, one per language: intraday with language 2 is 5679 + 2 =
    // 5681, and a selected indicator with language 0 is 5711.
    HMENU bar = CTextRes::GetInstance()->LoadMenuFromId(
        static_cast<UINT>((onIndicator ? 5711 : intraday ? 5679 : tick ? 5690 : 5673) + lang), 0);
    // The pop-up is a part of the loaded bar. Destroying the bar destroys it as well, so the bar
    // must live until the menu has been used.
    HMENU menu = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!menu) {
        if (bar) DestroyMenu(bar);
        return;
    }
    // The empty "choose indicator" pop-up takes the chart's indicator lists.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        // Searched from the bottom; the first sub-menu found without items is filled and the
        // search ends, so other empty ones stay as they are.
        HMENU sub = GetSubMenu(menu, i);
        if (!sub || GetMenuItemCount(sub) != 0) continue;
        indicatormenu::AppendChartLists(sub, m_nChartType);
        break;
    }
    // The reverse of the pane commands in RunCommand: one pane ticks 33324, five tick 33328.
    CheckMenuItem(menu, static_cast<UINT>(33323 + GetPaneCount()), MF_BYCOMMAND | MF_CHECKED);
    // The days asked of the intraday chart, once it has a product.
    if (intraday && m_fenshi.m_bData) {
        // The reverse of the day commands: one day ticks 33346, two days 33340 and six days 33344.
        const int n = m_fenshi.m_nDays;
        CheckMenuItem(menu, n == 1 ? 33346u : n >= 2 && n <= 6 ? static_cast<UINT>(33338 + n) : 33345u, MF_BYCOMMAND | MF_CHECKED);
    }
    CheckMenuItem(menu, 33267, MF_BYCOMMAND | (m_kline.m_bMultiOverlay ? MF_CHECKED : MF_UNCHECKED));
    // Coordinate type 2 has no item of its own in the menu: neither of the two is ticked.
    if (m_kline.m_nCoordType == 0 || m_kline.m_nCoordType == 1)
        CheckMenuItem(menu, m_kline.m_nCoordType == 1 ? 33370 : 33365, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(menu, 33371, MF_BYCOMMAND | (m_kline.m_bReverse ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 33373, MF_BYCOMMAND | (m_kline.m_bSubReverse ? MF_CHECKED : MF_UNCHECKED));
    // Without an overlay the item that clears them is ticked, otherwise the one that picks an
    // overlay product.
    CheckMenuItem(menu, m_kline.m_vecOverlay.empty() ? 33363 : 33362, MF_BYCOMMAND | MF_CHECKED);
    const int chartMode = CUserUsageHabit::GetInstance()->m_nChartMode;
    if (chartMode >= 0 && chartMode <= 2) CheckMenuItem(menu, static_cast<UINT>(8006 + chartMode), MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(menu, 8004, MF_BYCOMMAND | (m_tradeLines.GetShowMode() ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 50232, MF_BYCOMMAND | (m_bStrip ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 33350, MF_BYCOMMAND | (m_bInfoBar ? MF_CHECKED : MF_UNCHECKED));
    const int* opt = CConfig::GetInstance()->m_aOptions;
    CheckMenuItem(menu, 8001, MF_BYCOMMAND | (opt[17] ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 8002, MF_BYCOMMAND | (opt[18] ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 8003, MF_BYCOMMAND | (opt[14] ? MF_CHECKED : MF_UNCHECKED));
    POINT pt = m_screen.WndToScreen(intraday ? static_cast<CVirtualWnd*>(&m_fenshi)
                                    : tick   ? static_cast<CVirtualWnd*>(&m_tick)
                                             : &m_kline,
                                    x, y);
    m_screen.ClientToScreen(&pt);
    // TPM_RETURNCMD hands the choice back and posts no WM_COMMAND, so the menu can be destroyed
    // before the command runs; a dialog or a page change started by it then finds no menu left
    // behind. Zero means the menu was dismissed.
    const UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd, nullptr));
    DestroyMenu(bar);
    if (cmd) RunCommand(cmd);
}

// lParam is a product id for most kinds but a payload for DU_KLINE_REQUEST, so it must not be used
// as an id without looking at the kind. The quote column gets the notice first, then the charts.
LRESULT CKLineView::OnDataUpdate(int kind, LPARAM lParam) {
    const int id = static_cast<int>(lParam);
    RelayToQuoteColumn(kind, id);
    switch (kind) {
        case DU_PRODUCT:
        case 4:
        case DU_ALL_QUOTES:
            // The hidden charts are updated too and are current when shown. The full tick list is
            // updated here only while it is the type on the screen.
            m_kline.UpdateData(id, FALSE);
            m_fenshi.UpdateData(id, 0);
            m_tick.UpdateData(id, 0);
            if (kind == DU_ALL_QUOTES && m_nChartType == CT_TICK_LIST) m_fullTicks.UpdateData(id, 0);
            break;
        case DU_DETAIL:
        case DU_DETAIL_TICK:
            m_tick.UpdateData(id, 0);
            if (m_nChartType == CT_TICK_LIST) m_fullTicks.UpdateData(id, 0);
            break;
        case DU_KLINE:
            m_kline.UpdateData(id, FALSE);
            break;
        case DU_UPTREND:
        case DU_UPTREND_TICK:
            m_fenshi.UpdateData(id, 0);
            break;
        case DU_CONFIG: {
            // Changed defaults reach open views: the information bar and the strip as configured.
            // A title bar the user hid stays hidden (flag and windows together, so the layout
            // leaves no empty band and the next toggle shows it).
            CConfig* config = CConfig::GetInstance();
            // The configuration wins over what this view had. This is why the toggles of the bar
            // and the strip in RunViewCommand write their option as well.
            m_bInfoBar = config->m_aOptions[1] != 0 ? 1 : 0;
            m_bStrip = config->m_aOptions[20] != 0 ? 1 : 0;
            const BOOL strip = m_bStrip && m_nChartType != CT_NONE && m_nChartType != CT_TICK_LIST ? TRUE : FALSE;
            m_screen.ShowWnd(&m_switch, strip);
            m_screen.ShowWnd(&m_stripLine, strip);
            // Both flags must be up to date by now: the layout decides from them about the column
            // and the height of the charts.
            RecalcLayout();
            // A skin change comes as a configuration change: the chart's lines, the sub-pane
            // splitter bars and the palette take the new skin's colours.
            m_kline.ApplyTheme();
            m_fenshi.ApplyTheme();
            m_tick.ApplyTheme();
            for (int p = 0; p < 5; ++p) {
                m_fenshiLines[p].ApplyTheme();
                m_tickLines[p].ApplyTheme();
            }
            if (m_palette && m_palette->GetSafeHwnd()) m_palette->ApplyTheme();
            m_kline.OnConfigChange();
            m_fenshi.OnConfigChange();
            m_tick.OnConfigChange();
            m_screen.InvalidateWnd(0, &m_fullTicks);
            m_title.ApplyTheme();
            // The bars around the chart are painted in the new skin too, not only their buttons.
            for (CVirtualWnd* w : {static_cast<CVirtualWnd*>(&m_title), static_cast<CVirtualWnd*>(&m_titleLine),
                                   static_cast<CVirtualWnd*>(&m_switch), static_cast<CVirtualWnd*>(&m_stripLine)})
                m_screen.InvalidateWnd(0, w);
            break;
        }
        case DU_TRADE_PRODUCT: {
            // The charted product was withdrawn from trading: the chart steps on to the next
            // tradable product, or to the first product of the dictionary when none follows.
            if (id != m_nProduct || id == 0) break;
            // StepProduct returns nothing; whether it moved is seen by comparing m_nProduct with
            // the withdrawn id afterwards.
            StepProduct(true);
            if (m_nProduct != id) break;
            const int first = CData::GetInstance()->GetDict().GetFirstQueryId();
            SymbolInfo info;
            // Nothing is loaded when the first product is the withdrawn one itself or is not in
            // the dictionary; the view then stays where it is.
            if (first == id || !CData::GetInstance()->GetDict().GetSymbolInfo(first, &info)) break;
            SetLinked(true);
            LoadInitialProduct(first, static_cast<int>(info.Key()), -1);
            break;
        }
        case DU_LANGUAGE:
            m_kline.OnLanguageChange();
            m_fenshi.OnLanguageChange();
            m_tick.OnLanguageChange();
            m_fullTicks.UpdateLanguage();
            if (m_palette && m_palette->GetSafeHwnd()) m_palette->UpdateLanguage();
            m_title.UpdateLang();
            m_switch.RebuildTabs();
            break;
        case DU_INDICATORS:
            m_kline.OnIndicatorsChange();
            m_fenshi.OnIndicatorsChange();
            m_tick.OnIndicatorsChange();
            m_switch.RebuildTabs();
            break;
        case 15:
        case 25:
            m_title.SeedMarketGroups();
            m_title.RebuildProductCatalogue();
            break;
        case 38:
            m_title.RebuildProductCatalogue();
            break;
        case DU_BOURSE_CLEARED:
            // As in the quote column, the view's own product is refreshed and the id of the notice
            // is left aside.
            m_kline.UpdateData(m_nProduct, TRUE);
            if (m_nChartType == CT_INTRADAY) m_fenshi.SetActive(TRUE);
            m_tick.UpdateData(m_nProduct, 1);
            if (m_nChartType == CT_TICK_LIST) m_fullTicks.UpdateData(m_nProduct, 1);
            break;
        case DU_DETAIL_RESET:
            m_kline.UpdateData(m_nProduct, FALSE);
            m_kline.Redraw();
            m_fenshi.UpdateData(m_nProduct, 0);
            m_tick.UpdateData(m_nProduct, 0);
            break;
        case DU_USER_HABIT:
            m_kline.RefreshTradeLines();
            break;
        // The note arrives as an owned payload, so it has to be taken even though nothing reads
        // it; otherwise nobody would free it.
        case DU_KLINE_REQUEST:
            // The store's request note is this window's own copy.
            platform::TakePayload<KLineRequestNote>(lParam);
            break;
        default:
            break;
    }
    return 0;
}

// The base class may refuse, and then nothing is refreshed. The chart shown is renewed; the full
// tick list has no branch of its own but still reports true.
bool CKLineView::RefreshData() {
    if (!IBusinessWnd::RefreshData()) return false;
    if (m_nChartType == CT_KLINE) {
        m_kline.UpdateData(-1, TRUE);
    } else if (m_nChartType == CT_INTRADAY) {
        // The stored intraday data is thrown away before the chart is activated again, so the
        // chart cannot settle for what was held.
        CData::GetInstance()->GetUptrendData().ClearData(m_nProduct);
        m_fenshi.SetActive(TRUE);
    } else if (m_nChartType == CT_TICK) {
        m_tick.UpdateData(m_nProduct, 1);
    }
    return true;
}

int CKLineView::SerialSize() {
    // One byte more than the total SavePaneRecord uses: 136 for the fixed part with the three size
    // words, plus the three chart states. A change to the record's layout has to be made in both.
    return 137 + m_kline.GetChartStateSize(true) + m_fenshi.GetChartStateSize(true) + m_tick.GetChartStateSize(true);
}

// Writes 124 fixed bytes, then for the K-line, intraday and tick charts in turn a 4-byte size and
// the state itself. The sizes are measured first because they settle both the allocation and the
// offsets.
PaneRecord* CKLineView::SavePaneRecord() const {
    const int ks = const_cast<CKLineWnd&>(m_kline).GetChartStateSize(true);
    const int fs = m_fenshi.GetChartStateSize(true);
    const int ts = m_tick.GetChartStateSize(true);
    const int total = 136 + ks + fs + ts;
    // Raw storage, since the record is followed by a tail whose length varies. The pointer goes to
    // the caller, who owns it from then on.
    void* mem = ::operator new(static_cast<std::size_t>(total));
    std::memset(mem, 0, static_cast<std::size_t>(total));
    auto* raw = new (mem) KLinePaneRecord();
    FillPaneHead(raw, BUSINESS_KLINE_VIEW, total);
    raw->partSize = 124;
    raw->codeId = m_nProduct;
    std::memcpy(raw->marketKey, m_marketKey, 4);
    // A view that has no chart type yet is stored as 0, the K-line chart, so a negative type does
    // not reach the page.
    raw->chartType = m_nChartType < 0 ? 0 : m_nChartType;
    raw->infoBar = m_bInfoBar;
    raw->reserved44 = 0;
    raw->listMode = m_bListMode;
    // At most 29 characters are kept, with index 29 left for the terminator; two bytes are copied
    // for each.
    const int n = std::min(m_strBlock.GetLength(), 29);
    std::memcpy(raw->blockName, m_strBlock.GetString(), static_cast<std::size_t>(n) * 2);
    raw->strip = m_bStrip;
    raw->title = m_bTitle;
    raw->chartNumber = m_nChartNumber;
    auto* bytes = reinterpret_cast<std::uint8_t*>(raw);
    // Example with states of 200, 150 and 100 bytes: the sizes stand at 124, 328 and 482, the
    // states at 128, 332 and 486, and the record ends at 586, which is 136 + 450. The sizes are
    // copied bytewise because those places need not be aligned.
    std::memcpy(bytes + 124, &ks, 4);
    const_cast<CKLineWnd&>(m_kline).WriteChartState(bytes + 128);
    std::memcpy(bytes + 128 + ks, &fs, 4);
    const_cast<CFenShiWnd&>(m_fenshi).WriteChartState(bytes + 132 + ks);
    std::memcpy(bytes + 132 + ks + fs, &ts, 4);
    const_cast<CTickWnd&>(m_tick).WriteChartState(bytes + 136 + ks + fs);
    return raw;
}

// The pane count goes in before the sub-indicators are loaded, so the panes they belong to are
// there. A count is applied only if one was saved for this chart number. With kline false the
// K-line chart is left as a page state set it.
void CKLineView::ApplyIndicatorHabits(bool kline) {
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    if (kline && habit->HasViewCount(0, m_nChartNumber)) m_kline.SetPaneCount(habit->GetKLineViewCount(m_nChartNumber));
    if (kline) m_kline.LoadSubIndicatorHabits();
    if (habit->HasViewCount(1, m_nChartNumber)) m_fenshi.SetPaneCount(habit->GetFenShiViewCount(m_nChartNumber));
    m_fenshi.LoadSubIndicatorHabits();
    if (habit->HasViewCount(2, m_nChartNumber)) m_tick.SetPaneCount(habit->GetTickViewCount(m_nChartNumber));
    m_tick.LoadSubIndicatorHabits();
}

void CKLineView::RestorePaneRecord(const PaneRecord* record) {
    if (!record) return;
    IBusinessWnd::RestorePaneRecord(record);
    // A record of view kind 0 carries nothing for this view, so it opens the first product of the
    // dictionary on the K-line chart.
    if (record->viewKind == 0) {
        const int id = CData::GetInstance()->GetDict().GetFirstQueryId();
        LoadProduct(id, m_marketKey[0] | m_marketKey[1] << 8 | m_marketKey[2] << 16, CT_KLINE, 0);
        return;
    }
    // A complete record with defaults is prepared first and then overwritten as far as the page's
    // record reaches, so a shorter one still yields a product, a market and a chart type.
    KLineProductRecord work;
    InitKLinePaneRecord(&work);
    work.codeId = 1;
    work.marketKey[0] = 1;
    work.marketKey[1] = 3;
    work.marketKey[2] = 1;
    work.chartType = 0;
    work.listMode = 0;
    // Header and fixed part are copied separately, because the stored header may differ in length
    // from the 24 bytes used here: whatever its size, the part lands at offset 24.
    const int head = std::min(record->headerSize, 24);
    if (head > 0) std::memcpy(static_cast<void*>(&work), record, static_cast<std::size_t>(head));
    // For a record of 586 bytes with a header of 24 this is min(562, 100) = 100, which fills the
    // work record up to byte 124. With nothing behind the header the restore ends here and loads
    // no product.
    const int part = std::min(record->totalSize - record->headerSize, 100);
    if (part < 1) return;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&work) + 24,
                reinterpret_cast<const std::uint8_t*>(record) + record->headerSize, static_cast<std::size_t>(part));
    // In these fields -1 means not set, and the view keeps its own value.
    if (work.infoBar != -1) m_bInfoBar = work.infoBar;
    if (work.strip != -1) m_bStrip = work.strip;
    if (work.title != -1) m_bTitle = work.title;
    if (work.listMode != -1) m_bListMode = work.listMode;
    // The name comes from stored bytes and may fill the whole field; the terminator is set so that
    // the CString cannot read past it.
    work.blockName[29] = 0;
    m_strBlock = CString(work.blockName);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(record);
    // The chart state follows the fixed part: its size, then the string; a damaged one is refused
    // by the chart with a log line and the chart keeps its look.
    if (record->totalSize >= 128) {
        std::int32_t ks = 0;
        // Copied out bytewise, as the record need not be aligned for an int. The size is then
        // checked against the bytes that are left before it is used.
        std::memcpy(&ks, bytes + 124, 4);
        if (ks > 0 && ks <= record->totalSize - 128)
            m_bPeriodFromPage = m_kline.LoadChartState(bytes + 128, ks) || m_bPeriodFromPage;
        else if (ks != 0)
            WriteLog(LOG_LEVEL_WARNING, u"CKLineView::RestorePaneRecord: chart state size %d does not fit the record of %d bytes; refused", ks, record->totalSize);
        // The intraday chart's state follows, with its size first.
        if (ks >= 0 && ks <= record->totalSize - 132) {
            // There is room for this size word because the condition above kept 4 bytes free
            // behind the K-line state. A size that does not fit ends the walk, since the places of
            // the later states are counted from it.
            std::int32_t fs = 0;
            std::memcpy(&fs, bytes + 128 + ks, 4);
            if (fs > 0 && fs <= record->totalSize - 132 - ks) m_fenshi.LoadChartState(bytes + 132 + ks, fs);
            // Then the tick chart's state, with its size first.
            if (fs >= 0 && fs <= record->totalSize - 136 - ks) {
                std::int32_t ts = 0;
                std::memcpy(&ts, bytes + 132 + ks + fs, 4);
                if (ts > 0 && ts <= record->totalSize - 136 - ks - fs) m_tick.LoadChartState(bytes + 136 + ks + fs, ts);
            }
        }
    }
    // Low byte first, as in LoadProduct; the defaults 1, 3, 1 make 66305.
    const int key = work.marketKey[0] | work.marketKey[1] << 8 | work.marketKey[2] << 16;
    // With chart states the charts keep the lines the states brought (the page's own lines).
    const bool states = record->totalSize >= 136;
    // The K-line comes back with the panes and indicators of the page's state; the intraday and
    // tick charts' states bring no indicators, so the user's choices on this chart number stand.
    if (states) ApplyIndicatorHabits(false);
    LoadProduct(work.codeId, key, work.chartType == -1 ? CT_NONE : work.chartType, states ? 1 : 0);
    // The record may switch the information bar, strip or title bar; a page that keeps the pane's
    // size sends no WM_SIZE, so the view lays itself out now.
    RecalcLayout();
}

// Takes the title bar's messages and Escape before the base class sees them. A message inside the
// title range that RouteTitleMessage does not know goes on as usual.
BOOL CKLineView::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message >= TITLE_MSG_TOOL26 && pMsg->message <= TITLE_MSG_INDENT_RIGHT &&
        (pMsg->hwnd == m_hWnd || pMsg->hwnd == m_screen.GetSafeHwnd()) && RouteTitleMessage(pMsg->message))
        return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        // The view takes Escape, in its boxes too: the base's "back" would give the pane away.
        // Escape first drops a drawing left half-made; the next one does what Escape does.
        if (CancelDrawing()) return TRUE;
        // Escape goes to the chart type shown and not to the pane with the focus, as other keys
        // do, so it works while a box or the title bar holds the keyboard.
        if (m_nChartType == CT_TICK_LIST)
            m_fullTicks.OnKeyDown(VK_ESCAPE);
        else if (m_nChartType == CT_TICK)
            m_tick.OnKeyDown(VK_ESCAPE);
        else if (m_nChartType == CT_INTRADAY)
            m_fenshi.OnKeyDown(VK_ESCAPE);
        else
            m_kline.OnKeyDown(VK_ESCAPE);
        return TRUE;
    }
    // Other keys reach the chart through the view's own key-down: the application hands every
    // key it does not take itself to the active pane (a hot key's Enter too).
    return IBusinessWnd::PreTranslateMessage(pMsg);
}

void CKLineView::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    // The pane with the focus gets the key first; the base class gets it afterwards in any case.
    if (m_screen.GetSafeHwnd())
        if (CVirtualWnd* focus = m_screen.GetFocusWnd()) focus->OnKeyDown(ch);
    IBusinessWnd::OnKeyDown(ch, repeat, flags);
}

LRESULT CKLineView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DATA_UPDATE:
            return OnDataUpdate(static_cast<int>(wParam), lParam);
        case WM_KLINEVIEW_INIT:
            OnInitialHabits();
            return 0;
        // The text comes as a payload owned by the receiver: taking it into the unique_ptr frees
        // it once the box is closed. Without a text no box is shown.
        case WM_CHART_TIPTEXT:
            if (std::unique_ptr<CString> text = platform::TakePayload<CString>(lParam)) SkinMessageBox(text->GetString(), 0, m_hWnd);
            return 0;
        // wParam is the pane number, which GetLineMgr clamps; the chart kind is that of the chart
        // shown when the message arrives.
        case WM_DRAWTOOL_EDITTEXT:
            GetLineMgr(m_nChartType == CT_INTRADAY ? DCK_FENSHI : m_nChartType == CT_TICK ? DCK_TICK : DCK_KLINE,
                       static_cast<int>(wParam))
                .EditText();
            return 0;
        case WM_DRAWTOOL_END:
            if (m_palette && m_palette->GetSafeHwnd()) m_palette->ResetToolButton();
            return 0;
        // The colour goes to all line managers of this view, those of the hidden charts too, so
        // the next line has it after a switch of type.
        case WM_DRAWTOOL_COLOR:
            for (int k = DCK_KLINE; k < DCK_COUNT; ++k)
                for (int p = 0; p < 5; ++p) GetLineMgr(k, p).m_crLine = static_cast<COLORREF>(lParam);
            return 0;
        default:
            return IBusinessWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- The side panels

void CKLineView::OnPeriodShown(int period, int count) {
    m_title.SetKlinePeriodCaption(period, count);
    m_title.RefreshControls();
}

bool CKLineView::RouteTitleMessage(UINT message) {
    switch (message) {
        case TITLE_MSG_TOOL26: m_title.OnButtonClick(26); return true;
        case TITLE_MSG_REFRESH: RefreshData(); return true;
        case TITLE_MSG_OVERFLOW: m_title.OnButtonClick(TITLE_BTN_OVERFLOW); return true;
        case TITLE_MSG_LINK:
            // The state is saved under the chart number at once. Command 33349 comes through here
            // as well, so both ways of linking are remembered alike.
            SetLinked(!IsLinked());
            CUserUsageHabit::GetInstance()->SetChartBool(m_nChartNumber, u"Linkage", IsLinked());
            m_title.RefreshControls();
            return true;
        case TITLE_MSG_INDICATOR: m_title.ShowIndicatorMenu(); return true;
        case TITLE_MSG_PRODUCT: m_title.ShowProductMenu(false); return true;
        case TITLE_MSG_STYLE: m_title.ShowKlineStyleMenu(false); return true;
        case TITLE_MSG_PERIOD: m_title.ShowPeriodMenu(false); return true;
        case TITLE_MSG_PRICELINE: m_title.ShowPriceLineMenu(); return true;
        case TITLE_MSG_INDENT_LEFT:
        case TITLE_MSG_INDENT_RIGHT:
            // Folding the page's quote board (left) or tick view (right) is the strip's side toggle.
            if (CToolsWnd::GetActions().toggleSide) CToolsWnd::GetActions().toggleSide(message == TITLE_MSG_INDENT_LEFT ? 0 : 1);
            return true;
        default: return false;
    }
}

// Claims the ids 40012 to 40023. The flags are changed first, in memory and in the habits, and
// then applied to the charts in one go.
bool CKLineView::RunPriceLineCommand(UINT id) {
    if (id < 40012 || id > 40023) return false;
    ChartLineFlags& f = GetChartLineFlags();
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    // Keeps the flag in memory and its saved copy in step and brings both to 0 or 1. The flag is
    // taken by reference, so the calls below change the shared flags themselves.
    auto write = [&](const char16_t* key, int& flag, int value) {
        flag = value ? 1 : 0;
        habit->WriteInt(u"ChartParas", key, flag);
    };
    switch (id) {
        case 40012: write(u"AskPrice", f.askLine, !f.askLine); break;
        case 40013: write(u"BidPrice", f.bidLine, !f.bidLine); break;
        case 40014:
        case 40023: {
            // The deal line leads and the consign line follows it. From deal 0, consign 1, average
            // 1 the command gives 1, 1, 0; given again it makes 0, 0, 0, since switching off does
            // not bring the average line back.
            const int on = !f.dealLine;
            write(u"DealLine", f.dealLine, on);
            write(u"ConsignLine", f.consignLine, on);
            if (on) write(u"DealAverageLine", f.dealAverageLine, 0);
            break;
        }
        case 40015: write(u"DealAverageLine", f.dealAverageLine, !f.dealAverageLine); break;
        case 40016: write(u"ConsignLine", f.consignLine, !f.consignLine); break;
        case 40017:
            write(u"AskPrice", f.askLine, 0);
            write(u"BidPrice", f.bidLine, 0);
            write(u"DealLine", f.dealLine, 0);
            write(u"ConsignLine", f.consignLine, 0);
            write(u"DealAverageLine", f.dealAverageLine, 0);
            break;
        // The ids 40018 to 40022 lie in the range but have no line; they count as handled and
        // nothing is saved or redrawn.
        default: return true;
    }
    // Ask and bid take the flags directly, while the average and consign calls read the saved
    // habits, so all writes must be done before this point.
    SetShowAskLine(f.askLine != 0);
    SetShowBidLine(f.bidLine != 0);
    ApplyDealAverageLine();
    ApplyConsignLine();
    if (CToolsWnd::GetActions().refreshCharts) CToolsWnd::GetActions().refreshCharts();
    return true;
}

void CKLineView::ChooseProduct(int id) {
    // Zero and negative ids are no products; the view and its linked partners stay as they are.
    if (id <= 0) return;
    ChangeProduct(id, 0);
    if (IsLinked()) {
        std::vector<HWND> others;
        GetOtherChartViews(others);
        for (HWND h : others) {
            // The handles are looked up again for each view, and the cast skips a window that is
            // not a chart view. The partners get ChangeProduct and not ChooseProduct, or linked
            // views would call each other without end.
            auto* v = dynamic_cast<CKLineView*>(CWnd::FromHandle(h));
            if (v && v->IsLinked()) v->ChangeProduct(id, 0);
        }
    }
    // The board's selection, the tick view and its trade strip follow the chosen product.
    if (GetHooks().linkProduct) GetHooks().linkProduct(id, this);
}

void CKLineView::GetOtherChartViews(std::vector<HWND>& out) const {
    // Leaves out this view and those that have no window yet or no longer.
    for (CKLineView* v : LiveViews())
        if (v != this && v->GetSafeHwnd()) out.push_back(v->GetSafeHwnd());
}

void CKLineView::FillIndicatorMenu(HMENU menu, int chartType) {
    // The same item ids as the chart's context menu, so RunCommand finds the formula by its item.
    auto text = [](int id) { return CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(id), 1); };
    // The K-line chart gets the main-chart, sub-chart, favourite and user lists in this order. The
    // numbers are positions in the menu, and an item already there is replaced.
    if (chartType == CT_KLINE) {
        indicatormenu::Build(menu, 0, true, false, text(20748), nullptr);
        indicatormenu::Build(menu, 1, false, false, text(20752), nullptr);
        indicatormenu::Build(menu, 2, false, true, text(20756), nullptr);
        indicatormenu::BuildCustom(menu, 3, nullptr);
        return;
    }
    // The other two charts have no main-chart list, and their pop-ups are narrowed to the formulas
    // they can take. Any other type leaves the menu untouched.
    if (chartType != CT_INTRADAY && chartType != CT_TICK) return;
    const std::vector<CString>* allowed = &CZhiBiaoSwitchWnd::ChartIndicatorList(chartType);
    indicatormenu::Build(menu, 0, false, false, text(20752), allowed);
    indicatormenu::Build(menu, 1, false, true, text(20756), allowed);
    indicatormenu::BuildCustom(menu, 2, allowed);
}

// True only when the chart shown has taken the formula. The tick list and a view without a chart
// refuse.
bool CKLineView::ApplyIndicatorByName(const CString& name) {
    CFormularContent* f = CData::GetInstance()->GetKLineData().FindFormular(name);
    if (m_nChartType == CT_KLINE) {
        if (!f) return false;
        m_kline.SetIndicator(name);
        m_switch.RebuildTabs();
        return true;
    }
    if (m_nChartType != CT_INTRADAY && m_nChartType != CT_TICK) return false;
    // The intraday and tick charts take their own short list, and any user formula.
    const std::vector<CString>& allowed = CZhiBiaoSwitchWnd::ChartIndicatorList(m_nChartType);
    // A listed name passes even if the store does not hold it; a name that is not listed needs a
    // formula in the store whose isSystem is 0.
    const bool listed = std::find(allowed.begin(), allowed.end(), name) != allowed.end();
    if (!listed && !(f && f->data.isSystem == 0)) return false;
    // The result is the chart's pane count, so zero or less means that there is no pane to show
    // the indicator in.
    if (SetChartIndicator(m_nChartType, name) <= 0) return false;
    m_switch.RebuildTabs();
    return true;
}

CString CKLineView::GetActiveIndicatorName(int chartType) {
    if (chartType == CT_INTRADAY) return m_fenshi.GetActivePaneIndicatorName();
    if (chartType == CT_TICK) return m_tick.GetActivePaneIndicatorName();
    if (chartType == CT_KLINE) return m_kline.GetActivePaneIndicatorName();
    return CString();
}

// Serves the intraday and tick charts and returns their pane count. Any other type gives 0, which
// callers read as not set; the K-line chart is set through m_kline directly.
int CKLineView::SetChartIndicator(int chartType, const CString& name) {
    if (chartType == CT_TICK) {
        m_tick.SetIndicator(name);
        return m_tick.GetPaneCount();
    }
    if (chartType != CT_INTRADAY) return 0;
    m_fenshi.SetIndicator(name);
    return m_fenshi.GetPaneCount();
}

void CKLineView::ToggleMoveToLast() {
    // The hook can take the command over by returning true; this view's flag and margin then stay
    // as they are.
    if (GetHooks().moveToLast && GetHooks().moveToLast()) return;
    m_bMoveToLast = !m_bMoveToLast;
    SetRightMargin(m_bMoveToLast);
}

void CKLineView::ApplyChartLineFlags(bool ask, bool bid, bool deal) {
    SetShowAskLine(ask);
    SetShowBidLine(bid);
    // The show mode is set before the two calls below, because each of them reloads the trade
    // lines.
    m_tradeLines.SetShowMode(deal ? 1 : 0);
    ApplyConsignLine();
    ApplyDealAverageLine();
    if (m_nChartType == CT_KLINE) m_kline.Redraw();
}

// ---- Commands beyond the chart

CKLineView::Hooks& CKLineView::GetHooks() {
    // One set for the whole program. A hook may be left empty, so each use tests it before
    // calling.
    static Hooks hooks;
    return hooks;
}

// Handles what reaches beyond the chart itself: the parent, the watch list, the hooks and the
// parts around the chart. RunCommand asks it before its own switch.
bool CKLineView::RunViewCommand(UINT id) {
    CConfig* config = CConfig::GetInstance();
    // The watch-list blocks and the period cycle order belong to the main view.
    if (id >= 32760 && id <= 32766) {
        // Posted to the parent together with this view's product; without a parent the command is
        // still consumed.
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_USER + 300, id, m_nProduct);
        return true;
    }
    if (id == 33364) {
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, id, 0);
        return true;
    }
    switch (id) {
        case 33688:
            CData::GetInstance()->GetZiXuan().AddToBlock(CTextRes::GetInstance()->LoadStringW(13764, 1), m_nProduct);
            return true;
        case 8000:
            if (GetHooks().openOrder) GetHooks().openOrder(m_nProduct);
            return true;
        case 8006:
        case 8007:
        case 8008:
            CUserUsageHabit::GetInstance()->SetChartMode(static_cast<int>(id - 8006));
            // The page is rebuilt later: it may take this view away.
            if (GetHooks().applyChartMode) GetHooks().applyChartMode();
            return true;
        case 33244:
        case 33362: {
            CDlgProduct dlg(this);
            // Both commands share the dialog and differ in the pick mode: 33244 changes the
            // product of the view, 33362 adds the product as an overlay on the K-line chart alone.
            dlg.m_nPickMode = id == 33244 ? 2 : 3;
            if (dlg.DoModal() != IDOK || dlg.Picked().nid <= 0) return true;
            const int product = dlg.Picked().nid;
            if (id == 33362) {
                m_kline.SetOverlayProduct(product);
                return true;
            }
            const int key = static_cast<int>(dlg.Picked().Key());
            // The linked views are gathered first and loaded afterwards, because LoadProduct calls
            // a hook and the list of live views must not change while it is being walked.
            std::vector<CKLineView*> targets{this};
            if (IsLinked())
                for (CKLineView* v : LiveViews())
                    if (v != this && v->GetSafeHwnd() && v->IsLinked()) targets.push_back(v);
            for (CKLineView* v : targets) v->LoadProduct(product, key, CT_NONE, 0);
            if (GetHooks().linkProduct) GetHooks().linkProduct(product, this);
            return true;
        }
        case 33350:
            // The full tick list has no column, so the command is consumed and the setting stays.
            if (m_nChartType == CT_TICK_LIST) return true;
            m_bInfoBar = !m_bInfoBar;
            // The option follows the flag, otherwise the next configuration notice would undo the
            // toggle.
            config->m_aOptions[1] = m_bInfoBar;
            RecalcLayout();
            return true;
        case 50232:
            if (m_nChartType == CT_TICK_LIST) return true;
            m_bStrip = !m_bStrip;
            config->m_aOptions[20] = m_bStrip;
            m_screen.ShowWnd(&m_switch, m_bStrip && m_nChartType != CT_NONE ? TRUE : FALSE);
            m_screen.ShowWnd(&m_stripLine, m_bStrip && m_nChartType != CT_NONE ? TRUE : FALSE);
            RecalcLayout();
            return true;
        // Unlike the column and the strip, the title bar's state is not written to the
        // configuration; it stays with this view and its page record.
        case 33351:
            m_bTitle = !m_bTitle;
            m_screen.ShowWnd(&m_title, m_bTitle ? TRUE : FALSE);
            m_screen.ShowWnd(&m_titleLine, m_bTitle ? TRUE : FALSE);
            RecalcLayout();
            return true;
        case 33349:
            RouteTitleMessage(TITLE_MSG_LINK);
            return true;
        case 32971:
        case 33479:
            StepPeriod(id == 33479);
            return true;
        case 32975:
        case 32976:
            StepSubIndicator(id == 32976);
            return true;
        case 5004:
            m_title.OnButtonClick(26);
            return true;
        case 9513:
            SwitchChartType(CT_TICK);
            return true;
        case 33352:
            return true;
        default:
            break;
    }
    // These ids count as handled without any action here, so neither the rest of RunCommand nor
    // the base class sees them.
    return id >= 9600 && id <= 9620;
}

// Steps through the configured periods, in which a code of zero or less stands for the tick chart.
// From the intraday chart and the tick list there is no stepping.
void CKLineView::StepPeriod(bool forward) {
    const std::vector<PeriodItem>& cycle = CConfig::GetInstance()->GetPeriods();
    if (cycle.empty() || (m_nChartType != CT_KLINE && m_nChartType != CT_TICK)) return;
    const int n = static_cast<int>(cycle.size());
    // The tick chart counts as code 0, so stepping can go from it into the periods and back.
    const int current = m_nChartType == CT_KLINE ? m_kline.m_nPeriod : 0;
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (cycle[static_cast<std::size_t>(i)].code == current) at = i;
    // Unknown current code: the search starts one before the last (back) or at the second (forward).
    int i = at >= 0 ? at + (forward ? 1 : -1) : (forward ? 1 : n - 2);
    // At most one full round, so a list in which no item is shown ends without a change.
    for (int tries = 0; tries < n; ++tries, i += forward ? 1 : -1) {
        // The second modulo repairs negative numbers: with five items, -1 % 5 is -1, plus 5 is 4,
        // the last item. Going forward, 5 becomes 0.
        i = ((i % n) + n) % n;
        const PeriodItem& item = cycle[static_cast<std::size_t>(i)];
        if (!item.shown) continue;
        if (item.code > 0) {
            // The period is set before the switch, so the K-line chart does not appear on its old
            // period first.
            m_kline.SetPeriod(item.code, FALSE);
            if (m_nChartType == CT_TICK) SwitchChartType(CT_KLINE);
        } else {
            SwitchChartType(CT_TICK);
        }
        return;
    }
}

// Puts the next sub-chart formula by name into the chart, or the previous one. Without an
// indicator in the active pane, or in the full tick list, nothing happens.
void CKLineView::StepSubIndicator(bool forward) {
    const CString current = GetActiveIndicatorName(m_nChartType);
    if (current.IsEmpty()) return;
    std::vector<CString> names;
    CData::GetInstance()->GetKLineData().GetFormularList().ForEach([&](CFormularContent& f) {
        if (!f.data.onMainChart) names.push_back(f.name);
    });
    // The list is turned round for a step back, so the search below needs one direction only. With
    // KD, MACD and RSI, forward from MACD gives RSI; reversed to RSI, MACD, KD it gives KD.
    std::sort(names.begin(), names.end());
    if (!forward) std::reverse(names.begin(), names.end());
    const std::vector<CString>& allowed = CZhiBiaoSwitchWnd::ChartIndicatorList(m_nChartType);
    auto acceptable = [&](const CString& name) {
        // The K-line chart takes any of the names; the intraday and tick charts take those in
        // their own list.
        return m_nChartType == CT_KLINE || std::find(allowed.begin(), allowed.end(), name) != allowed.end();
    };
    auto from = std::find(names.begin(), names.end(), current);
    // Starts just behind the current name, or at the first one when the current formula is not
    // among the sub-chart formulas, as a main-chart formula is not.
    const std::size_t start = from == names.end() ? 0 : static_cast<std::size_t>(from - names.begin()) + 1;
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Wraps past the end: with three names and the last one current, start is 3 and 3 % 3
        // gives the first. An empty list does not enter the loop, so there is no division by zero.
        const CString& name = names[(start + k) % names.size()];
        // The current name is skipped, so a chart with no other acceptable formula keeps the one
        // it has.
        if (name == current || !acceptable(name)) continue;
        if (m_nChartType == CT_KLINE)
            m_kline.SetIndicator(name);
        else
            SetChartIndicator(m_nChartType, name);
        m_switch.RebuildTabs();
        return;
    }
}
