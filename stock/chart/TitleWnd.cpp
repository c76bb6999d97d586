/*
 * Runs the bar of controls above a chart: caption buttons that open menus, a set of tool buttons
 * for each chart type, and the linkage, indent and overflow buttons. Text changes are measured
 * first, and the layout then works out from the widths how many captions fold and how many tools
 * hide. Those counts are shared state: the showing step and the overflow menu read them, so a
 * layout has to run before either. Choices from buttons and menus mostly meet in one click
 * handler, which calls the chart panes directly or posts to the host view. Product names come from
 * a catalogue grouped by market, rebuilt from the dictionary, the trade data and the watch list.
 */
#include "chart/TitleWnd.h"

#include <algorithm>
#include <list>

#include "Gold/GoldTrader/TradeData.h"
#include "chart/KLineWnd.h"
#include "chart/TickWnd.h"
#include "data/DataBase.h"
#include "controls/SkinImages.h"
#include "controls/VirtualScreen.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/FenLei.h"
#include "data/ZiXuan.h"
#include "lang/TextRes.h"
#include "platform/GdiPlus.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"

namespace {
// A tool button is 24 px wide with 1 px after it; the linkage and overflow buttons take a step each.
constexpr int kToolStep = 25;

// The row order is the order on the bar from left to right, and tools are hidden from the end. The
// row counts 7, 2 and 7 are written out again in Create and ShowOverflowMenu, so a row added or
// removed here must be matched there.
constexpr TitleToolButtonRow kKlineToolButtons[] = {
    {21, 302, 6140, -1, -1, u""}, {16, 186, 6125, -1, -1, u""}, {15, 185, 6124, -1, -1, u""},
    {18, 303, 6126, -1, -1, u""}, {17, 304, 6127, -1, -1, u""}, {36, 605, 6128, -1, -1, u""},
    {26, 606, 4158, -1, -1, u""},
};
constexpr TitleToolButtonRow kIntradayToolButtons[] = {
    {27, 302, 6140, -1, -1, u""},
    {26, 606, 4158, -1, -1, u""},
};
// Moving and zooming have ids of their own here (28 to 31 against the K-line's 15 to 18), which is
// how OnButtonClick knows which chart to drive. Ids 26 and 36 are common to both tables and act
// through the view.
constexpr TitleToolButtonRow kTickToolButtons[] = {
    {34, 302, 6140, -1, -1, u""}, {29, 186, 6125, -1, -1, u""}, {28, 185, 6124, -1, -1, u""},
    {31, 303, 6126, -1, -1, u""}, {30, 304, 6127, -1, -1, u""}, {26, 606, 4158, -1, -1, u""},
    {36, 606, 4158, -1, -1, u""},
};

// The picture and the tip texts of a tool, by button id. The first tip is used when the button is
// made, the second when UpdateLang sets the tips again.
struct ToolLook {
    int id;
    const char16_t* picture;
    int tip;
    int tipAfterLang;
};
constexpr ToolLook kToolLooks[] = {
    {15, u"kline-right.png", 10840, 10840}, {28, u"kline-right.png", 10840, 10840},
    {16, u"kline-left.png", 10836, 10836},  {29, u"kline-left.png", 10836, 10836},
    {17, u"zoom-in.png", 10920, 10828},     {30, u"zoom-in.png", 10920, 10828},
    {18, u"zoom-out.png", 10844, 10844},    {31, u"zoom-out.png", 10844, 10844},
    {21, u"kline-+Line.png", 10832, 10832}, {27, u"kline-+Line.png", 10832, 10832},
    {34, u"kline-+Line.png", 10832, 10832}, {26, u"kline-linetool.png", 10916, 10916},
    {36, u"KlinePos.png", 10888, 10888},
};

// Null for an id without a row; the callers then leave the button without a picture or with an
// empty tip.
const ToolLook* FindLook(int id) {
    for (const ToolLook& l : kToolLooks)
        if (l.id == id) return &l;
    return nullptr;
}

// Pairs of menu item and period code, searched in both directions, so neither side may hold a
// number twice. Item 3 stands for code 1, for example, and code 5 for item 9.
constexpr std::pair<int, int> kPeriodButtonMap[] = {{1, 35}, {2, 36}, {3, 1}, {4, 2},  {5, 3},  {6, 4},
                                                    {7, 37}, {8, 38}, {9, 5}, {10, 6}, {11, 7}};

// One chart style under its three numbers: the menu command, which is also the button's current
// item, the text id and the style number that SetKlineStyleText receives.
struct StyleRow {
    UINT command;
    int text;
    int style;
};
constexpr StyleRow kStyles[] = {{33471, 7519, 0},  {33472, 13314, 1}, {33473, 13290, 2}, {33480, 13294, 3},
                                {33474, 13298, 4}, {33478, 13302, 5}, {33477, 13306, 6}};

// The order of the market groups in the product menu. The watch group is not listed, because it
// follows the others and only when it has entries.
constexpr std::uint32_t kGroupSeedOrder[] = {0x080302, 0x080301, 0x080304, 0x080305, 0x080307, 0x080303};
constexpr std::uint32_t kWatchGroup = 255;

CString TitleWndText(int id) { return CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(id), 1); }

// Empty when there is no trade data or the product is not in it.
CString ProductName(int id, int lang) {
    CTradeData* trade = CTradeData::GetInstance();
    const TradeProductEntry* e = trade ? trade->FindProductById(id) : nullptr;
    if (!e) return CString();
    return trade->DisplayNameByLang(lang, e->nameCode);
}

}  // namespace

// A caption may be set before the button has a window, so the repaint is asked for only when there
// is one.
void CTitleTextButton::SetCaption(const CString& text) {
    SetWindowText(text);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// The title font is made here, before Create, because the buttons keep a pointer to it and the
// widths are measured with it.
CTitleWnd::CTitleWnd() {
    LOGFONTW lf{};
    lf.lfHeight = 18;
    lf.lfWeight = 400;
    lf.lfCharSet = 136;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = 32;
    const char16_t face[] = u"微软雅黑";
    // The copy includes the terminating zero of the face name.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    m_titleFont.CreateFontIndirect(&lf);
    RegisterSkinImages();
    // Loaded once and kept as members, because a menu only borrows the bitmaps given to its items.
    // One that fails to load is left out, and its menu item then appears without a picture.
    for (UINT id : {606u, 607u, 608u, 609u, 610u, 670u, kMenuLastBitmap, kMenuIndentLeftBitmap, kMenuIndentRightBitmap}) {
        auto bmp = std::make_unique<CBitmap>();
        if (bmp->LoadBitmap(id)) m_menuBitmaps[id] = std::move(bmp);
    }
}

// Tools that do the same job on different charts share a picture, as 15 and 28 do. An id without
// one gives 0, and the overflow menu then adds the item without a bitmap.
UINT CTitleWnd::GetMenuBitmapId(int id) {
    switch (id) {
        case 15: case 28: return 608;
        case 16: case 29: return 607;
        case 17: case 30: return 609;
        case 18: case 31: return 610;
        case 21: case 27: case 34: return 670;
        case 26: return 606;
        case 36: return kMenuLastBitmap;
        case 37: return kMenuIndentLeftBitmap;
        case 38: return kMenuIndentRightBitmap;
        default: return 0;
    }
}

// The tool buttons were made with new in Create and belong to these lists. The images they point
// to are in m_images, a member, so they outlive the buttons deleted here.
CTitleWnd::~CTitleWnd() {
    for (auto* list : {&m_klineTools, &m_intradayTools, &m_tickTools}) {
        for (CVirtualButton* b : *list) delete b;
        list->clear();
    }
    // The windows go while the button objects and the title font they point to still exist. A
    // button that never got a window is passed over.
    for (CPngButtonEx* b : {static_cast<CPngButtonEx*>(&m_btnProduct), static_cast<CPngButtonEx*>(&m_btnPeriod),
                            static_cast<CPngButtonEx*>(&m_btnStyle), static_cast<CPngButtonEx*>(&m_btnIndicator),
                            static_cast<CPngButtonEx*>(&m_btnPriceLine), &m_btnIndentLeft, &m_btnIndentRight,
                            &m_btnOverflow, &m_btnLink})
        if (b->GetSafeHwnd()) b->DestroyWindow();
}

// Null when there is no tick pane or the pane is of another type, so callers test it before use.
CTickWnd* CTitleWnd::Tick() const { return dynamic_cast<CTickWnd*>(m_pTickWnd); }

// The host is looked up through the screen's parent at each call rather than stored. It is null
// while the screen has no window, or when the parent is not a chart host, and callers have to
// allow for that.
IChartPanelHost* CTitleWnd::View() const {
    CWnd* parent = m_pScreen && m_pScreen->GetSafeHwnd() ? m_pScreen->GetParent() : nullptr;
    return dynamic_cast<IChartPanelHost*>(parent);
}

int CTitleWnd::ViewChartType() const {
    IChartPanelHost* v = View();
    return v ? v->GetChartType() : -1;
}

// Layout and visibility go by this type, while the period caption goes by ViewChartType. The two
// differ only while the full tick list (type 4) is shown: over a tick chart this gives 2 and the
// other gives 4.
int CTitleWnd::BarChartType() const {
    IChartPanelHost* v = View();
    if (!v) return -1;
    // The full tick list keeps the controls of the chart it goes back to, laid out for the bar's
    // width like that chart's, also when a start opens the list before any chart was shown.
    const int type = v->GetChartType();
    return type == 4 ? v->GetChartTypeUnderList() : type;
}

// Null for a type outside 0 to 2, which LayoutControls takes as a reason to leave the controls
// where they are.
const std::vector<CVirtualButton*>* CTitleWnd::ToolsOf(int chartType) const {
    switch (chartType) {
        case 0: return &m_klineTools;
        case 1: return &m_intradayTools;
        case 2: return &m_tickTools;
        default: return nullptr;
    }
}

CString CTitleWnd::GetToolButtonTip(int id, bool afterLanguageChange) {
    const ToolLook* l = FindLook(id);
    return l ? TitleWndText(afterLanguageChange ? l->tipAfterLang : l->tip) : CString();
}

// Makes all the controls, but places the picture and tool buttons nowhere yet: they start hidden,
// and their rectangles come with the first layout. The market groups must be seeded before the
// catalogue is built, since a product whose group does not exist is filed in the watch group.
void CTitleWnd::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    SeedMarketGroups();
    const DWORD style = 0x56002800;
    // Each call appends to the place and width lists, so the order of the calls fixes the indexes
    // used everywhere else: 0 product, 1 period, 2 style, 3 indicator, 4 price line.
    auto setupText = [&](CTitleTextButton& b, UINT id, UINT msg, const CString& text, int x, int w) {
        const RECT rc{x, 2, x + w, 22};
        b.Create(text, rc, screen, id, msg);
        b.ModifyStyle(0, style);
        b.m_bArrow = 1;
        b.m_bFrame = 1;
        b.m_pFont = &m_titleFont;
        screen->AddChildCtrl(this, &b, id, TRUE, text, rc);
        m_textButtonX.push_back(x);
        m_textButtonW.push_back(w);
    };
    m_textButtonX.clear();
    m_textButtonW.clear();
    setupText(m_btnProduct, TITLE_BTN_PRODUCT, TITLE_MSG_PRODUCT, CString(), 3, 85);
    m_btnProduct.m_bLeftAlign = 1;
    // This may set the product's caption and ask for a new fit while the lists are still being
    // filled. FitTextButtons refuses until the price-line button, the last of the five, has its
    // window; otherwise the later calls would append to lists that are already complete.
    RebuildProductCatalogue();
    if (screen->GetSafeHwnd()) screen->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_titleFont)), TRUE);
    // The places leave 3 px between buttons: 3 + 85 + 3 = 91, then 91 + 80 + 3 = 174, then 174 +
    // 83 + 3 = 260, then 260 + 80 + 3 = 343. FitTextButtons arrives at the same places when no
    // text needs more room.
    int x = 91;
    setupText(m_btnPeriod, TITLE_BTN_PERIOD, TITLE_MSG_PERIOD, TitleWndText(15636), x, 80);
    // Item 9 of the period menu carries text 15636, so the caption just given and the current item
    // agree. The same holds for style command 33471 and text 7519 below.
    m_btnPeriod.SetCurItem(9);
    x += 83;
    setupText(m_btnStyle, TITLE_BTN_STYLE, TITLE_MSG_STYLE, TitleWndText(7519), x, 83);
    m_btnStyle.SetCurItem(33471);
    x += 86;
    setupText(m_btnIndicator, TITLE_BTN_INDICATOR, TITLE_MSG_INDICATOR, TitleWndText(10928), x, 80);
    x += 83;
    setupText(m_btnPriceLine, TITLE_BTN_PRICELINE, TITLE_MSG_PRICELINE, TitleWndText(13543), x, 80);

    const CString dir = GetImgDir(0);
    // Size_left, Size_right and kline-btn-list are shared with the tool strip, whose strips lie side by side.
    auto setupPicture = [&](CPngButtonEx& b, UINT id, UINT msg, const char16_t* picture, int frames, int tip, int direction) {
        b.Create(u"", RECT{0, 0, 0, 0}, screen, id, msg);
        b.ModifyStyle(0, style);
        b.m_pFont = &m_titleFont;
        b.m_image.SetImage(dir + picture, frames, direction, u"png");
        if (tip) b.SetToolTip(TitleWndText(tip), 500);
        screen->AddChildCtrl(this, &b, id, FALSE, CString(), RECT{0, 0, 0, 0});
    };
    setupPicture(m_btnIndentLeft, TITLE_BTN_INDENT_LEFT, TITLE_MSG_INDENT_LEFT, u"Size_left.png", 3, 10880, 0);
    setupPicture(m_btnIndentRight, TITLE_BTN_INDENT_RIGHT, TITLE_MSG_INDENT_RIGHT, u"Size_right.png", 3, 10876, 0);
    setupPicture(m_btnOverflow, TITLE_BTN_OVERFLOW, TITLE_MSG_OVERFLOW, u"kline-btn-list.png", 2, 0, 0);
    setupPicture(m_btnLink, TITLE_BTN_LINK, TITLE_MSG_LINK, u"kline-link.png", 2, 10908, 1);
    // The button works as a switch; RefreshControls sets its on state from the view, so the
    // picture follows the view's linkage.
    m_btnLink.m_bToggle = 1;

    auto build = [&](const TitleToolButtonRow* rows, int count, std::vector<CVirtualButton*>& list, bool intraday,
                     bool klineTable) {
        // The rows are taken from the last to the first and each button goes to the front of the
        // list, so the list ends up in the table's order although the screen receives the buttons
        // in reverse.
        for (int i = count - 1; i >= 0; --i) {
            const TitleToolButtonRow& row = rows[i];
            auto* b = new CVirtualButton();
            b->m_nID = static_cast<UINT>(row.id);
            b->m_pHandler = this;
            b->m_nFrames = (row.id == 36 && klineTable) ? 3 : 2;
            b->m_strTip = GetToolButtonTip(row.id);
            // A row with an empty label makes a button that shows only its picture.
            if (row.label && *row.label) {
                b->m_strText = row.label;
                b->m_nFontIndex = row.fontIndex;
                b->m_nColorIndex = row.colorIndex;
            }
            if (const ToolLook* l = FindLook(row.id)) {
                std::unique_ptr<Gdiplus::Image> img(Gdiplus::Image::FromFile(dir + l->picture));
                // GDI+ returns an image object even for a file it could not read; a width of 0
                // tells such a one apart, and it is dropped.
                if (img && img->GetWidth() > 0) {
                    // The button holds a bare pointer and m_images owns the image. Moving the
                    // owning pointer into the list does not move the image itself.
                    b->m_pImage = img.get();
                    m_images.push_back(std::move(img));
                }
            }
            // Only the intraday tools fall back on a bitmap resource when their picture file is
            // missing.
            if (intraday && !b->m_pImage) b->m_bitmap.LoadBitmap(static_cast<UINT>(row.bitmapId));
            screen->AddWnd(b, this, FALSE, RECT{0, 0, 24, 20});
            list.insert(list.begin(), b);
        }
    };
    build(kKlineToolButtons, 7, m_klineTools, false, true);
    build(kIntradayToolButtons, 2, m_intradayTools, true, false);
    build(kTickToolButtons, 7, m_tickTools, false, false);
    ApplyTheme();
    // This only measures; the controls are put in place by a later layout, such as the one OnSize
    // runs.
    FitTextButtons();
}

void CTitleWnd::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
    RecalcLayout();
}

// Estimates how many tools go to the overflow, in slots of 24 px, and gives 0 when all fit. On a
// K-line bar 600 px wide with x4 = 343 and an 80 px price-line button, (600 - 403 - 20) / 24 = 7
// slots, so the result is 10 - 7 + 1 = 4. Which tools really hide is worked out separately in
// LayoutControls.
int CTitleWnd::CalcOverflowCount() const {
    if (m_textButtonX.size() < 5) return 0;
    const int x4 = m_textButtonX[4];
    const int type = BarChartType();
    int slots = 0, total = 0;
    switch (type) {
        case 0:
            // A price-line button wider than its 80 px pushes the tools right by as much.
            slots = (m_nWidth - (x4 + 60 + (m_textButtonW[4] - 80)) - 20) / 24;
            total = 10;
            break;
        case 1:
        case 2:
            // The tools begin at x4 unless a widened button pushes them further.
            slots = (m_nWidth - std::max(x4, PlacesOf(type).toolsX) - 20) / 24;
            total = type == 1 ? 5 : 10;
            break;
        default:
            return 0;
    }
    return slots > total - 1 ? 0 : total - slots + 1;
}

CTitleWnd::CaptionPlaces CTitleWnd::PlacesOf(int chartType) const {
    const int x2 = m_textButtonX[2], x3 = m_textButtonX[3], x4 = m_textButtonX[4];
    if (chartType == 0) return {x3, m_textButtonW[3], x4, m_textButtonW[4], x4 + std::max(83, m_textButtonW[4] + 3)};
    // Without the style button the indicator takes its place and the price line follows it as
    // the captions follow one another: the indicator's own place would leave a blank between
    // the two, its button being narrower here.
    const int px = x2 + m_nIntradayW[0] + 3;
    // With both buttons at 60 px and x2 = 174, the price line stands at 237 and the tools start at
    // 237 + 83 = 320. The minimum of 83 keeps the tools where they are until the price-line button
    // grows beyond 80 px.
    return {x2, m_nIntradayW[0], px, m_nIntradayW[1], px + std::max(83, m_nIntradayW[1] + 3)};
}

// Works out the widths and places of the five caption buttons from their texts and tells whether
// anything changed. It moves nothing itself: a caller that gets true has to lay the bar out again.
bool CTitleWnd::FitTextButtons() {
    if (!m_btnPriceLine.GetSafeHwnd()) return false;
    // Each caption button keeps its width unless a text it shows would not fit there in the
    // title font; then it widens to that text and the buttons after it move. Measured on a
    // memory DC: the chart window's DC would make and fill its whole image.
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) return false;
    // The previous font is selected back before the DC goes, as GDI expects of any object selected
    // into a DC.
    CFont* old = dc.SelectObject(&m_titleFont);
    auto widest = [&](const std::vector<CString>& texts) {
        int w = 0;
        for (const CString& t : texts) w = std::max(w, static_cast<int>(dc.GetTextExtent(t).cx));
        return w;
    };
    auto caption = [](CWnd& b) {
        CString text;
        b.GetWindowText(text);
        return text;
    };
    // A text fits where the button leaves room for it beside the arrow's 12 px (the product's
    // starts 10 px in from the left); a button widened for it keeps 2 px from the frame on
    // either side.
    constexpr int kArrow = 12, kMargin = 2;
    // For a place of 80 and no lead, a text of 68 px just fits (68 + 12 = 80), while one of 70
    // needs 82 and widens the button to 86. The product's lead of 10 counts as its left margin, so
    // a text of 70 there needs 92 and gives 94.
    auto fit = [](int place, int text, int lead) {
        const int room = lead + text + kArrow;
        if (room <= place) return place;
        return room + (lead ? kMargin : 2 * kMargin);
    };
    // All the menu's texts are measured, not only the one shown, so choosing another period does
    // not shift the bar. The present caption is added because a custom period's caption is not
    // among them.
    std::vector<CString> periods;
    for (const auto& [item, text] : PeriodMenuTexts()) periods.push_back(text);
    periods.push_back(caption(m_btnPeriod));
    // As all the style texts count here, changing the style never calls for a new fit, and the
    // style functions below do not ask for one.
    std::vector<CString> styles;
    for (const StyleRow& r : kStyles) styles.push_back(TitleWndText(r.text));
    const int indicator = widest({caption(m_btnIndicator)}), priceLine = widest({caption(m_btnPriceLine)});
    const std::vector<int> widths = {
        fit(85, widest({caption(m_btnProduct)}), 10), fit(80, widest(periods), 0), fit(83, widest(styles), 0),
        fit(80, indicator, 0), fit(80, priceLine, 0),
    };
    // Widths for the charts without a style button, where the indicator and price-line buttons
    // start from 60 px instead of 80.
    const std::array<int, 2> intraday = {fit(60, indicator, 0), fit(60, priceLine, 0)};
    dc.SelectObject(old);
    // The places are summed from the left, so a widened button pushes all those after it.
    std::vector<int> xs = {3};
    for (std::size_t i = 1; i < widths.size(); ++i) xs.push_back(xs[i - 1] + widths[i - 1] + 3);
    const bool changed = widths != m_textButtonW || xs != m_textButtonX || intraday != m_nIntradayW;
    m_textButtonW = widths;
    m_textButtonX = xs;
    m_nIntradayW = intraday;
    return changed;
}

// To be called after a caption has changed. When the widths come out as before it costs only the
// measuring, with no layout and no repaint.
void CTitleWnd::RefitTextButtons() {
    if (!FitTextButtons()) return;
    RecalcLayout();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// The order matters: LayoutControls sets the fold and hide counts that ShowControlsOf then reads.
void CTitleWnd::RecalcLayout() {
    LayoutControls();
    const int type = BarChartType();
    if (type >= 0 && type <= 2) ShowControlsOf(type);
}

// A pane too narrow for the caption buttons and the linkage and overflow buttons after them folds
// the caption buttons, the least used first, into the overflow menu (every tool goes there too)
// rather than letting the bar's edge cut them.
int CTitleWnd::CalcFoldedCaptions() const {
    const int type = BarChartType();
    if (m_textButtonX.size() < 5 || type < 0 || type > 2) return 0;
    // The product button is not in the list, so it never folds. Only the K-line has a style
    // button, which makes four foldable buttons there and three on the other charts.
    std::vector<int> ends;  // right ends of the foldable buttons, left to right
    const CaptionPlaces p = PlacesOf(type);
    ends.push_back(m_textButtonX[1] + m_textButtonW[1]);
    if (type == 0) ends.push_back(m_textButtonX[2] + m_textButtonW[2]);
    ends.push_back(p.indicatorX + p.indicatorW);
    ends.push_back(p.priceLineX + p.priceLineW);
    // Buttons fold from the right until the last one standing leaves 3 px and two tool steps. With
    // K-line ends of 171, 257, 340 and 423 and a bar of 400 px, 423 + 53 is too much but 340 + 53
    // = 393 fits, so one button folds.
    int shown = static_cast<int>(ends.size());
    while (shown > 0 && ends[static_cast<std::size_t>(shown - 1)] + 3 + 2 * kToolStep > m_nWidth) --shown;
    return static_cast<int>(ends.size()) - shown;
}

// The period is the leftmost foldable button and so the last to go: it is folded only when all the
// foldable ones are.
bool CTitleWnd::PeriodFolded() const { return m_nFolded >= (BarChartType() == 0 ? 4 : 3); }

// Decides what folds and what hides, then moves the controls to their places. It changes no
// visibility; ShowControlsOf must follow for the result to be seen.
void CTitleWnd::LayoutControls() {
    const int type = BarChartType();
    m_nFolded = CalcFoldedCaptions();
    const int n = m_nFolded > 0 ? (type == 1 ? 5 : 10) + 1 : CalcOverflowCount();
    m_nOverflow = n;
    const std::vector<CVirtualButton*>* tools = ToolsOf(type);
    // The counts above are stored even when this returns, so a type without tools still leaves a
    // fold count of 0.
    if (!tools || !m_pScreen) return;
    int x = 0, lastCaption = 0;
    if (m_textButtonX.size() >= 5) {
        auto place = [&](CWnd& b, int left, int width) { m_pScreen->MoveChildCtrl(this, &b, RECT{left, 2, left + width, 22}); };
        place(m_btnProduct, m_textButtonX[0], m_textButtonW[0]);
        place(m_btnPeriod, m_textButtonX[1], m_textButtonW[1]);
        // The style button is given its place on the other charts too; ShowControlsOf keeps it
        // hidden there.
        place(m_btnStyle, m_textButtonX[2], m_textButtonW[2]);
        const CaptionPlaces p = PlacesOf(type);
        place(m_btnPriceLine, p.priceLineX, p.priceLineW);
        place(m_btnIndicator, p.indicatorX, p.indicatorW);
        x = p.toolsX;
        lastCaption = p.priceLineX + p.priceLineW;
    }
    if (m_nFolded > 0 && m_textButtonX.size() >= 5) {
        // The linkage and overflow buttons follow the last caption button left standing.
        CWnd* last = PeriodFolded() ? static_cast<CWnd*>(&m_btnProduct) : &m_btnPeriod;
        // On the K-line one folded button leaves the indicator last, two the style, three the
        // period and four the product. Elsewhere there is no style, so one leaves the indicator,
        // two the period and three the product.
        if (type == 0 && m_nFolded < 3) last = m_nFolded == 2 ? static_cast<CWnd*>(&m_btnStyle) : &m_btnIndicator;
        if (type != 0 && m_nFolded < 2) last = &m_btnIndicator;
        RECT rc{};
        // The button was moved just above, so its window tells where it now ends. That rectangle
        // is in screen coordinates and has to be converted before it is used as a place.
        last->GetWindowRect(&rc);
        POINT right{rc.right, rc.top};
        m_pScreen->ScreenToClient(&right);
        x = right.x + 3;
        lastCaption = right.x;
    }
    // What stands is worked out in pixels, so nothing reaches past the bar's edge or under the
    // indent pair. The linkage button stands in every width (a linked chart must stay unlinkable):
    // the indent pair goes to the overflow menu first, then the tool buttons from the last.
    const int size = static_cast<int>(tools->size());
    const int indentLeft = m_nWidth - 70;
    // The tools and the linkage button must end before the indent pair. With x = 426 and seven
    // tools they end at 426 + 8 * 25 - 1 = 625, so the pair stays from a bar width of 695 upwards.
    m_bIndentsHidden = m_nFolded > 0 || x + (size + 1) * kToolStep - 1 > indentLeft;
    m_nHiddenTools = 0;
    if (m_bIndentsHidden) {
        // Room for the linkage and overflow buttons after the tools kept.
        int room = (m_nWidth - x + 1) / kToolStep - 2;
        if (room < 0) {
            // Pulled back beside the last caption (the tools' place may lie further right).
            x = std::min(x, lastCaption + 3);
            room = 0;
        }
        m_nHiddenTools = m_nFolded > 0 ? size : std::max(0, size - room);
    }
    for (int k = 0; k < size - m_nHiddenTools; ++k) {
        m_pScreen->MoveWnd((*tools)[static_cast<std::size_t>(k)], RECT{x, 0, x + 24, 20});
        x += kToolStep;
    }
    m_pScreen->MoveChildCtrl(this, &m_btnLink, RECT{x, 0, x + 24, 24});
    x += kToolStep;
    // The indent pair and the overflow button take turns: when the pair is hidden, the overflow
    // menu offers its two commands instead.
    if (!m_bIndentsHidden) {
        m_pScreen->MoveChildCtrl(this, &m_btnIndentLeft, RECT{indentLeft, 0, m_nWidth - 48, 22});
        m_pScreen->MoveChildCtrl(this, &m_btnIndentRight, RECT{m_nWidth - 47, 0, m_nWidth - 25, 22});
    } else {
        m_pScreen->MoveChildCtrl(this, &m_btnOverflow, RECT{x, 0, x + 24, 20});
    }
}

// Applies the counts of the last layout to what is visible. The tools of all three charts are
// hidden first, so none of the previous chart's stay behind after a switch.
void CTitleWnd::ShowControlsOf(int chartType) {
    if (!m_pScreen) return;
    for (auto* list : {&m_klineTools, &m_intradayTools, &m_tickTools})
        for (CVirtualButton* b : *list) m_pScreen->ShowWnd(b, FALSE);
    const int folded = m_nFolded;
    // The limits follow the folding order: the price line goes at one fold, the indicator at two,
    // the K-line's style at three. ShowOverflowMenu tests the same limits, so a button is either
    // on the bar or in the menu.
    m_pScreen->ShowChildCtrl(this, &m_btnIndicator, folded < 2);
    m_pScreen->ShowChildCtrl(this, &m_btnStyle, chartType == 0 && folded < 3);
    m_pScreen->ShowChildCtrl(this, &m_btnPriceLine, folded < 1);
    m_pScreen->ShowChildCtrl(this, &m_btnPeriod, !PeriodFolded());
    if (const std::vector<CVirtualButton*>* tools = ToolsOf(chartType)) {
        const int size = static_cast<int>(tools->size());
        for (int k = 0; k < size - m_nHiddenTools; ++k) m_pScreen->ShowWnd((*tools)[static_cast<std::size_t>(k)], TRUE);
    }
    m_pScreen->ShowChildCtrl(this, &m_btnLink, TRUE);
    m_pScreen->ShowChildCtrl(this, &m_btnIndentLeft, !m_bIndentsHidden);
    m_pScreen->ShowChildCtrl(this, &m_btnIndentRight, !m_bIndentsHidden);
    m_pScreen->ShowChildCtrl(this, &m_btnOverflow, m_bIndentsHidden);
}

void CTitleWnd::SyncPressedStates() {
    // No tool of the title bar stays pressed while the drawing palette is not shown.
    for (auto* list : {&m_klineTools, &m_intradayTools, &m_tickTools})
        for (CVirtualButton* b : *list) {
            if (b->m_bSelected) {
                b->m_bSelected = 0;
                if (m_pScreen) m_pScreen->InvalidateWnd(0, b);
            }
        }
}

// Brings visibility, pressed states and the linkage picture up to date without a new layout; the
// places and counts stay those of the last one.
void CTitleWnd::RefreshControls() {
    const int type = BarChartType();
    if (type >= 0 && type <= 2) ShowControlsOf(type);
    SyncPressedStates();
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
    if (IChartPanelHost* v = View()) {
        m_btnLink.m_bOn = v->IsLinkedView() ? 1 : 0;
        Repaint(m_btnLink);
    }
}

void CTitleWnd::Repaint(CWnd& button) {
    if (button.GetSafeHwnd()) button.Invalidate(FALSE);
}

// Sets all texts again in the present language. The captions come first and the fit and layout
// after them, since the widths depend on the new texts.
void CTitleWnd::UpdateLang() {
    for (auto* list : {&m_klineTools, &m_intradayTools, &m_tickTools})
        for (CVirtualButton* b : *list) b->m_strTip = GetToolButtonTip(static_cast<int>(b->m_nID), true);
    if (m_btnLink.GetSafeHwnd()) m_btnLink.SetToolTip(TitleWndText(10908), 500);
    if (m_btnIndentLeft.GetSafeHwnd()) m_btnIndentLeft.SetToolTip(TitleWndText(10880), 500);
    if (m_btnIndentRight.GetSafeHwnd()) m_btnIndentRight.SetToolTip(TitleWndText(10876), 500);
    SymbolInfo info;
    const int id = m_btnProduct.m_nCurItem;
    // Item 0 means that no product is chosen, and the caption then stays as it is.
    if (id && CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) {
        const CString name = ProductName(id, CTextRes::GetInstance()->GetLangType());
        WriteLog(LOG_LEVEL_EVENT, u"CTitelWnd:UpdateLang nid=%d, name=%s", id, name.GetString());
        m_btnProduct.SetCaption(name);
    }
    UpdateChartTypeText();
    // With true, this call and the next open no menu: one only sets the style caption, the other
    // rebuilds the catalogue, whose names are stored in one language.
    ShowKlineStyleMenu(true);
    ShowProductMenu(true);
    m_btnIndicator.SetCaption(TitleWndText(10928));
    m_btnPriceLine.SetCaption(TitleWndText(13543));
    // Whether the widths changed does not matter here, because the layout and the repaint follow
    // in either case.
    FitTextButtons();
    RecalcLayout();
    // After the buttons moved: the strip is painted again where they were too.
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

void CTitleWnd::ApplyTheme() {
    const bool white = CConfig::GetInstance()->m_nSkin == 1;
    for (CPngButtonEx* b : {static_cast<CPngButtonEx*>(&m_btnProduct), static_cast<CPngButtonEx*>(&m_btnPeriod),
                            static_cast<CPngButtonEx*>(&m_btnStyle), static_cast<CPngButtonEx*>(&m_btnIndicator),
                            static_cast<CPngButtonEx*>(&m_btnPriceLine), &m_btnIndentLeft, &m_btnIndentRight,
                            &m_btnOverflow, &m_btnLink}) {
        b->m_crArrowFill = white ? 0x000000 : 0xFFFFFF;
        b->m_crArrowOutline = white ? 0x646464 : 0xC8C8C8;
        // The old brush has to be deleted before the same object can take a new one, since a theme
        // may be applied many times.
        b->m_frameBrush.DeleteObject();
        // These colours keep blue in the high byte: 0xCBC4B9 is red 0xB9, green 0xC4 and blue
        // 0xCB.
        b->m_frameBrush.CreateSolidBrush(white ? 0xCBC4B9 : 0x4C4C4C);
        const bool pale = b == &m_btnOverflow || b == &m_btnLink;
        b->m_crBack = white ? (pale ? 0xF9F6F1 : 0xFFFFFF) : 0x1A1A1A;
        b->m_crPressedBack = white ? 0xF5F5F5 : 0x141414;
        b->m_crText = white ? 0x000000 : 0xFFFFFF;
        b->m_crDisabledText = white ? 0x000000 : 0xFFFFFF;
        Repaint(*b);
    }
}

// The rectangle is in screen coordinates, and all zeros while the button has no window.
void CTitleWnd::GetLinkButtonRect(RECT* out) const {
    if (!out) return;
    *out = RECT{0, 0, 0, 0};
    if (m_btnLink.GetSafeHwnd()) m_btnLink.GetWindowRect(out);
}

// Only the background layer is filled.
void CTitleWnd::Draw(int layer, CDC* dc) {
    if (layer != 0 || !dc) return;
    dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, CColorManager::GetInstance()->GetColor(50));
}

// Lets other windows trigger two of the bar's actions by message: the click of tool 26, and a data
// update of the view for its own product.
void CTitleWnd::OnMessage(UINT msg, WPARAM, LPARAM) {
    if (msg == TITLE_MSG_TOOL26) {
        OnButtonClick(26);
    } else if (msg == TITLE_MSG_REFRESH) {
        if (IChartPanelHost* v = View()) PostMessage(v->GetViewHwnd(), WM_DATA_UPDATE, 30, v->GetProduct());
    }
}

// TRUE tells the message loop that the message is used up, so it is not dispatched a second time.
BOOL CTitleWnd::PreTranslateMessage(MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message == TITLE_MSG_TOOL26 || msg->message == TITLE_MSG_REFRESH) {
        OnMessage(msg->message, msg->wParam, msg->lParam);
        return TRUE;
    }
    return FALSE;
}

// 0 when the period has no item of its own, which the caption code treats as a custom period. The
// opposite lookup gives -1 for an unknown item instead.
int CTitleWnd::PeriodItemOfCode(int period) {
    for (const auto& [item, code] : kPeriodButtonMap)
        if (code == period) return item;
    return 0;
}

int CTitleWnd::PeriodCodeOfItem(int item) {
    for (const auto& [i, code] : kPeriodButtonMap)
        if (i == item) return code;
    return -1;
}

// Carries out both the tool buttons and the choices of the period and overflow menus, so menu
// items and button ids share one range of numbers: 1 to 14 are the period menu's items. An unknown
// id does nothing.
void CTitleWnd::OnButtonClick(UINT uid) {
    const int id = static_cast<int>(uid);
    IChartPanelHost* v = View();
    const HWND viewWnd = v ? v->GetViewHwnd() : nullptr;
    if (id >= 1 && id <= 11) {
        if (!v) return;
        // The K-line is brought up before its period is set, so that a period chosen over another
        // chart also leads back to the K-line.
        if (v->GetChartType() != 0) v->SwitchChartType(0);
        if (m_pKLineWnd) m_pKLineWnd->SetPeriod(PeriodCodeOfItem(id), TRUE);
        // The menu item is stored, not the period code, under the chart's own number. Items 12 and
        // 13 below go under the same key, so one value remembers both chart type and period.
        CUserUsageHabit::GetInstance()->SetChartInt(v->GetChartNumber(), u"MinuteType", id);
        return;
    }
    switch (id) {
        case 12:
        case 13:
            if (!v) return;
            v->SwitchChartType(id == 12 ? 1 : 2);
            CUserUsageHabit::GetInstance()->SetChartInt(v->GetChartNumber(), u"MinuteType", id);
            return;
        case 14:
            // Posted rather than called, so the view acts after this click has been dealt with.
            if (viewWnd) PostMessage(viewWnd, WM_COMMAND, 32899, 0);
            return;
        case 15:
            if (m_pKLineWnd) m_pKLineWnd->MoveForward();
            return;
        case 16:
            if (m_pKLineWnd) m_pKLineWnd->MoveBackward();
            return;
        case 17:
            if (m_pKLineWnd) m_pKLineWnd->ZoomOut();
            return;
        case 18:
            if (m_pKLineWnd) m_pKLineWnd->ZoomIn();
            return;
        case 21:
            // This tool, like 27 and 34 on the other charts, runs the chart's own double-click
            // handling at point 0, 0.
            if (m_pKLineWnd) m_pKLineWnd->OnLButtonDblClk(0, 0);
            return;
        case 27:
            if (m_pFenShiWnd) m_pFenShiWnd->OnLButtonDblClk(0, 0);
            return;
        case 34:
            if (m_pTickWnd) m_pTickWnd->OnLButtonDblClk(0, 0);
            return;
        case 25:
            if (viewWnd) PostMessage(viewWnd, TITLE_MSG_LINK, 0, 0);
            return;
        case 26:
            if (viewWnd) PostMessage(viewWnd, WM_COMMAND, 33442, 0);
            return;
        case 28:
            if (Tick()) Tick()->MoveForward();
            return;
        case 29:
            if (Tick()) Tick()->MoveBackward();
            return;
        case 30:
            if (Tick()) Tick()->ZoomOut();
            return;
        case 31:
            if (Tick()) Tick()->ZoomIn();
            return;
        case 36:
            if (v) v->ToggleMoveToLast();
            return;
        case 37:
        case 38:
            if (viewWnd) PostMessage(viewWnd, id == 37 ? TITLE_MSG_INDENT_LEFT : TITLE_MSG_INDENT_RIGHT, 0, 0);
            return;
        case TITLE_BTN_OVERFLOW:
            ShowOverflowMenu();
            return;
        default:
            return;
    }
}

// Gives a point in screen coordinates, as TrackPopupMenu wants, 1 px below the button.
POINT CTitleWnd::MenuPointUnder(CWnd& button) {
    RECT rc{};
    // A button folded into the overflow menu opens its menu under the overflow button.
    CWnd& under = button.GetSafeHwnd() && !button.IsWindowVisible() && m_btnOverflow.GetSafeHwnd() ? m_btnOverflow : button;
    if (under.GetSafeHwnd()) under.GetWindowRect(&rc);
    return POINT{rc.left, rc.bottom + 1};
}

// Lists what the last layout took off the bar: folded captions first, then hidden tools, then the
// indent pair. A folded caption opens its own menu once this one has closed.
void CTitleWnd::ShowOverflowMenu() {
    const int type = BarChartType();
    const TitleToolButtonRow* rows = nullptr;
    int count = 0;
    if (type == 0) {
        rows = kKlineToolButtons;
        count = 7;
    } else if (type == 1) {
        rows = kIntradayToolButtons;
        count = 2;
    } else if (type == 2) {
        rows = kTickToolButtons;
        count = 7;
    } else {
        return;
    }
    HMENU menu = CreatePopupMenu();
    auto caption = [&](CWnd& b, UINT command) {
        CString text;
        b.GetWindowText(text);
        AppendMenuW(menu, MF_STRING, command, text.GetString());
    };
    if (PeriodFolded()) caption(m_btnPeriod, kFoldedPeriod);
    if (type == 0 && m_nFolded >= 3) caption(m_btnStyle, kFoldedStyle);
    if (m_nFolded >= 2) caption(m_btnIndicator, kFoldedIndicator);
    if (m_nFolded >= 1) caption(m_btnPriceLine, kFoldedPriceLine);
    for (int i = 0; i < count; ++i) {
        // The tools still on the bar are the first ones of the table, so only the tail is listed:
        // with seven tools and two hidden, rows 5 and 6.
        if (i < count - m_nHiddenTools) continue;
        // The commands are the button ids plus 1, and the last line takes the 1 off again: tool 26
        // travels as 27. The indent commands 38 and 39 below are ids 37 and 38 in the same way.
        const UINT command = static_cast<UINT>(rows[i].id + 1);
        AppendMenuW(menu, MF_STRING, command, GetToolButtonTip(rows[i].id).GetString());
        const auto picture = m_menuBitmaps.find(GetMenuBitmapId(rows[i].id));
        if (picture != m_menuBitmaps.end())
            SetMenuItemBitmaps(menu, command, MF_BYCOMMAND, *picture->second, *picture->second);
    }
    if (m_bIndentsHidden) {
        AppendMenuW(menu, MF_STRING, 38, TitleWndText(10880).GetString());
        AppendMenuW(menu, MF_STRING, 39, TitleWndText(10876).GetString());
        for (UINT command : {38u, 39u}) {
            const auto picture = m_menuBitmaps.find(GetMenuBitmapId(static_cast<int>(command) - 1));
            if (picture != m_menuBitmaps.end())
                SetMenuItemBitmaps(menu, command, MF_BYCOMMAND, *picture->second, *picture->second);
        }
    }
    POINT pt{m_nWidth - 30, m_nHeight};
    if (m_pScreen && m_pScreen->GetSafeHwnd()) m_pScreen->ClientToScreen(&pt);
    const int c = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0,
                                 m_pScreen ? m_pScreen->GetSafeHwnd() : nullptr, nullptr);
    // The choice is already held in c, so the menu can go before another one is opened.
    DestroyMenu(menu);
    if (c == static_cast<int>(kFoldedPeriod)) ShowPeriodMenu(false);
    else if (c == static_cast<int>(kFoldedStyle)) ShowKlineStyleMenu(false);
    else if (c == static_cast<int>(kFoldedIndicator)) ShowIndicatorMenu();
    else if (c == static_cast<int>(kFoldedPriceLine)) ShowPriceLineMenu();
    else if (c > 0) OnButtonClick(static_cast<UINT>(c - 1));
}

// ---- product catalogue

void CTitleWnd::SeedMarketGroups() {
    CFenLei& fenlei = CData::GetInstance()->GetFenLei();
    for (std::uint32_t key : kGroupSeedOrder) {
        if (m_catalogueById.count(key)) continue;
        if (fenlei.GetTradableCount(key) > 0) {
            // Naming the key is enough to create an empty group; RebuildProductCatalogue files
            // products only under groups that exist.
            m_catalogueById[key];
            m_catalogueByOrder[key];
        }
    }
    // The watch group must exist at all times, because products of unlisted groups go there.
    m_catalogueById[kWatchGroup];
    m_catalogueByOrder[kWatchGroup];
}

void CTitleWnd::RebuildProductCatalogue() {
    // The groups themselves stay and only their contents go, so the seeding is not lost.
    for (auto& [key, map] : m_catalogueById) map.clear();
    for (auto& [key, map] : m_catalogueByOrder) map.clear();
    const int lang = CTextRes::GetInstance()->GetLangType();
    // Read from the configuration once and then kept; it is read again only while it is 0.
    if (m_nCompanyMask == 0) m_nCompanyMask = CClientConfig::GetInt(u"CONFIGVALUE", u"company-mode", 1);
    const std::int64_t mask = static_cast<std::int64_t>(m_nCompanyMask);
    CData* data = CData::GetInstance();
    CTradeData* trade = CTradeData::GetInstance();
    const std::map<std::int32_t, int> fxGroup = data->FindMarketGroup(0x080302);
    auto insert = [&](std::uint32_t key, int id, long long sortKey, const CString& name) {
        // A product whose market group was not seeded goes to the watch group, so it can still be
        // found and chosen.
        if (!m_catalogueById.count(key)) key = kWatchGroup;
        m_catalogueById[key][id] = {sortKey, name};
        m_catalogueByOrder[key].emplace(sortKey, Entry{id, name});
    };
    for (std::int32_t id : data->GetDict().GetIds()) {
        SymbolInfo info;
        if (!data->GetDict().GetSymbolInfo(id, &info)) continue;
        // A product is kept when it shares at least one bit with the mask: type 6 passes a mask of
        // 2 and fails a mask of 1.
        if ((info.CompanyType & mask) == 0) continue;
        const TradeProductEntry* e = trade ? trade->FindProductById(id) : nullptr;
        if (!e) continue;
        const CString name = trade->DisplayNameByLang(lang, e->nameCode);
        // Products sort by id, except those of group 0x080302, which take their listed position
        // when they have one.
        long long sortKey = id;
        if (info.Key() == 0x080302) {
            auto it = fxGroup.find(id);
            if (it != fxGroup.end()) sortKey = it->second;
        }
        insert(info.Key(), id, sortKey, name);
    }
    std::list<std::int32_t> watch;
    // The block is looked up by its name text, in the language now in use.
    data->GetZiXuan().GetBlockItems(TitleWndText(11985), watch);
    const std::map<std::int32_t, int> watchGroup = data->FindMarketGroup(kWatchGroup);
    for (std::int32_t id : watch) {
        const TradeProductEntry* e = trade ? trade->FindProductById(id) : nullptr;
        if (!e) continue;
        auto it = watchGroup.find(id);
        const long long value = it != watchGroup.end() ? it->second : id;
        const CString name = trade->DisplayNameByLang(lang, e->nameCode);
        // The complement reverses the order: values 0, 1 and 2 become -1, -2 and -3, so the
        // greatest comes first. Being negative, they also sort before products filed here under a
        // positive id.
        m_catalogueById[kWatchGroup][id] = {~value, name};
        m_catalogueByOrder[kWatchGroup].emplace(~value, Entry{id, name});
    }
    // Sets the product again so that its caption takes the name from the new catalogue.
    if (IChartPanelHost* v = View()) SetProduct(v->GetProduct());
}

// A seeded group is returned even when it is empty; the watch group, which exists regardless, only
// when it has something to show.
std::vector<std::uint32_t> CTitleWnd::GetOrderedMarketGroups() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t key : kGroupSeedOrder)
        if (m_catalogueByOrder.count(key)) out.push_back(key);
    auto w = m_catalogueByOrder.find(kWatchGroup);
    if (w != m_catalogueByOrder.end() && !w->second.empty()) out.push_back(kWatchGroup);
    return out;
}

std::vector<std::pair<int, CString>> CTitleWnd::GetGroupEntries(std::uint32_t key) const {
    std::vector<std::pair<int, CString>> out;
    auto it = m_catalogueByOrder.find(key);
    if (it == m_catalogueByOrder.end()) return out;
    for (const auto& [sortKey, entry] : it->second) out.push_back(entry);
    return out;
}

// The catalogue is rebuilt whenever the menu is opened, so names and the watch list are current.
// With onlyRebuild the menu is thrown away unseen.
void CTitleWnd::ShowProductMenu(bool onlyRebuild) {
    RebuildProductCatalogue();
    HMENU menu = CreatePopupMenu();
    for (std::uint32_t key : GetOrderedMarketGroups()) {
        HMENU sub = CreatePopupMenu();
        for (const auto& [id, name] : GetGroupEntries(key)) {
            // The product's id is the command itself, so the value returned by the menu needs no
            // translation.
            AppendMenuW(sub, MF_STRING | (id == m_btnProduct.m_nCurItem ? MF_CHECKED : 0), static_cast<UINT_PTR>(id),
                        name.GetString());
        }
        // A pop-up attached this way belongs to the main menu and is destroyed with it.
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), CClientConfig::GetBlockNameById(static_cast<int>(key)).GetString());
    }
    if (onlyRebuild) {
        DestroyMenu(menu);
        return;
    }
    const POINT pt = MenuPointUnder(m_btnProduct);
    const int d = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0,
                                 m_pScreen ? m_pScreen->GetSafeHwnd() : nullptr, nullptr);
    DestroyMenu(menu);
    // 0 means the menu was closed without a choice.
    if (d <= 0) return;
    if (IChartPanelHost* v = View()) v->ChooseProduct(d);
    SetProduct(d);
}

// Makes a product current and shows its name, from the catalogue if it is there and otherwise from
// the dictionary. The item is set even when no name is found, and the old caption then stays.
void CTitleWnd::SetProduct(int id) {
    SeedMarketGroups();
    m_btnProduct.SetCurItem(id);
    for (const auto& [key, map] : m_catalogueById) {
        auto it = map.find(id);
        if (it != map.end()) {
            m_btnProduct.SetCaption(it->second.second);
            RefitTextButtons();
            return;
        }
    }
    SymbolInfo info;
    if (id == 0 || !CData::GetInstance()->GetDict().GetSymbolInfo(id, &info)) return;
    const int lang = CTextRes::GetInstance()->GetLangType();
    CString name;
    if (lang == 1) {
        name = info.strNameCht;
    } else if (lang == 0) {
        // A Chinese interface shows the Chinese name.
        name = info.strNameChs.IsEmpty() ? info.NameEng : info.strNameChs;
    } else {
        name = info.NameEng;
    }
    m_btnProduct.SetCaption(name);
    RefitTextButtons();
}

// ---- period

std::map<int, CString> CTitleWnd::PeriodMenuTexts() {
    std::map<int, CString> texts;
    const CString minute = TitleWndText(7415);
    const char16_t* digits[] = {u"1", u"3", u"5", u"15", u"30", u"60"};
    for (int i = 0; i < 6; ++i) texts[i + 1] = CString(digits[i]) + minute;
    const int ids[] = {15628, 15632, 15636, 15640, 15648, 10860, 10864, 10868};
    for (int i = 0; i < 8; ++i) texts[7 + i] = TitleWndText(ids[i]);
    return texts;
}

void CTitleWnd::ShowPeriodMenu(bool onlyCaption) {
    // Loaded again at each call, so the texts follow a change of language.
    m_periodTexts = PeriodMenuTexts();
    auto textOf = [&](int item) {
        auto it = m_periodTexts.find(item);
        return it == m_periodTexts.end() ? CString() : it->second;
    };
    if (onlyCaption) {
        if (m_btnPeriod.GetSafeHwnd()) {
            // For item 0, a custom period, the text is empty; UpdateChartTypeText sets the proper
            // caption right after.
            m_btnPeriod.SetCaption(textOf(m_btnPeriod.m_nCurItem));
            RefitTextButtons();
        }
        return;
    }
    // A custom period shown on the K-line (current item 0) ticks the custom item.
    const int period = m_pKLineWnd ? m_pKLineWnd->m_nPeriod : m_nKlinePeriod;
    const bool custom = m_btnPeriod.m_nCurItem == 0 && ViewChartType() == 0 && period >= 15 && period <= 17;
    // The items are numbered from 1 without gaps, so the size of the list, 14, is also the number
    // of the last item, the custom one.
    const int ticked = custom ? static_cast<int>(m_periodTexts.size()) : m_btnPeriod.m_nCurItem;
    HMENU menu = CreatePopupMenu();
    for (const auto& [item, text] : m_periodTexts)
        AppendMenuW(menu, MF_STRING | (item == ticked ? MF_CHECKED : 0), static_cast<UINT_PTR>(item), text.GetString());
    const POINT pt = MenuPointUnder(m_btnPeriod);
    const int c = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0,
                                 m_pScreen ? m_pScreen->GetSafeHwnd() : nullptr, nullptr);
    DestroyMenu(menu);
    if (c <= 0) return;
    OnButtonClick(static_cast<UINT>(c));
    // Set after the click, so the chosen item has the last word over a caption set while the chart
    // was switching. Item 14 only posts a command, so its word stands until SetKlinePeriodCaption
    // or RestorePeriodCaption settles it.
    m_btnPeriod.SetCurItem(c);
    m_btnPeriod.SetCaption(textOf(c));
    RefitTextButtons();
}

// Chooses a period or chart type as the menu would, without opening it. Item 14 is refused, since
// it names no definite period.
void CTitleWnd::SelectPeriodButton(int id) {
    if (id < 1 || id > 13) return;
    // Fills the texts when no menu or caption call has done so yet; the caption below would
    // otherwise be blank.
    if (m_periodTexts.empty()) ShowPeriodMenu(true);
    const CString text = m_periodTexts.count(id) ? m_periodTexts[id] : CString();
    OnButtonClick(static_cast<UINT>(id));
    m_btnPeriod.SetCurItem(id);
    m_btnPeriod.SetCaption(text);
    RefitTextButtons();
}

// Goes by the chart really shown, so over the full tick list (type 4) the caption is only
// refreshed for the current item. The refresh comes first because the cases below read its texts.
void CTitleWnd::UpdateChartTypeText() {
    ShowPeriodMenu(true);
    switch (ViewChartType()) {
        case 0:
            // The chart's own count: the bar's is 0 until the chart's period is first set, which a
            // restored chart never does.
            if (m_pKLineWnd) SetKlinePeriodCaption(m_pKLineWnd->m_nPeriod, m_pKLineWnd->CustomPeriodCount());
            else SetKlinePeriodCaption(m_nKlinePeriod, m_nCustomCount);
            break;
        case 1:
            m_btnPeriod.SetCurItem(12);
            m_btnPeriod.SetCaption(TitleWndText(10860));
            break;
        case 2:
            m_btnPeriod.SetCurItem(13);
            m_btnPeriod.SetCaption(TitleWndText(10864));
            break;
        case 3:
            m_btnPeriod.SetCaption(TitleWndText(10868));
            break;
        default:
            break;
    }
    RefitTextButtons();
}

// Empty for a period outside 15 to 17; the callers then either put the custom item's word in its
// place or let the caption be blank.
CString CTitleWnd::PeriodCaption(int period, int count) const {
    // The count and the unit word: minutes, hours or days ("10分钟", "4小时", "3日").
    const int unit = period == 16 ? 7415 : period == 17 ? 7419 : period == 15 ? 19728 : 0;
    CString s;
    if (unit != 0) s.Format(u"%d%s", count, TitleWndText(unit).GetString());
    return s;
}

void CTitleWnd::SetKlinePeriodCaption(int period, int count) {
    // Both are kept, because RestorePeriodCaption rebuilds a custom caption from them.
    m_nKlinePeriod = period;
    m_nCustomCount = count;
    const int entries = static_cast<int>(m_periodTexts.size());
    // True when the custom item was the last one chosen, so this call brings its outcome. The test
    // for entries above 0 keeps item 0 from matching while no texts are loaded.
    if (entries > 0 && m_btnPeriod.m_nCurItem == entries) {
        m_btnPeriod.SetCurItem(0);
        CString caption = PeriodCaption(period, count);
        if (caption.IsEmpty()) caption = TitleWndText(10868);
        m_btnPeriod.SetCaption(caption);
    } else if (const int item = PeriodItemOfCode(period)) {
        // A period with its own item takes that item's text: code 5 gives item 9. Anything else
        // falls to the last case, with item 0 and a count and unit as caption.
        m_btnPeriod.SetCurItem(item);
        auto it = m_periodTexts.find(item);
        if (it != m_periodTexts.end()) m_btnPeriod.SetCaption(it->second);
    } else {
        m_btnPeriod.SetCurItem(0);
        m_btnPeriod.SetCaption(PeriodCaption(period, count));
    }
    RefitTextButtons();
}

// Takes back a choice in the period menu. If item 3 was current and the custom item was then
// chosen and given up, the previous item 3 and its text return.
void CTitleWnd::RestorePeriodCaption() {
    const int p = m_btnPeriod.m_nPrevItem;
    // Item 0 is the custom period's own caption: the custom item chosen again over a custom
    // period and cancelled gives that caption back, not the custom item's word.
    if (p <= 0 || p >= static_cast<int>(m_periodTexts.size())) {
        m_btnPeriod.SetCurItem(0);
        CString caption = PeriodCaption(m_nKlinePeriod, m_nCustomCount);
        if (caption.IsEmpty()) caption = TitleWndText(10868);
        m_btnPeriod.SetCaption(caption);
    } else {
        // Both are set directly, so the item given up does not remain as the previous one.
        m_btnPeriod.m_nCurItem = m_btnPeriod.m_nPrevItem = p;
        auto it = m_periodTexts.find(p);
        if (it != m_periodTexts.end()) m_btnPeriod.SetCaption(it->second);
    }
    RefitTextButtons();
}

// ---- style, indicators, price lines

void CTitleWnd::ShowKlineStyleMenu(bool onlyCaption) {
    HMENU menu = CreatePopupMenu();
    for (const StyleRow& r : kStyles)
        AppendMenuW(menu, MF_STRING | (static_cast<int>(r.command) == m_btnStyle.m_nCurItem ? MF_CHECKED : 0), r.command,
                    TitleWndText(r.text).GetString());
    if (onlyCaption) {
        for (const StyleRow& r : kStyles)
            if (static_cast<int>(r.command) == m_btnStyle.m_nCurItem) m_btnStyle.SetCaption(TitleWndText(r.text));
        DestroyMenu(menu);
        return;
    }
    const POINT pt = MenuPointUnder(m_btnStyle);
    const int h = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0,
                                 m_pScreen ? m_pScreen->GetSafeHwnd() : nullptr, nullptr);
    DestroyMenu(menu);
    if (h <= 0) return;
    for (const StyleRow& r : kStyles)
        if (static_cast<int>(r.command) == h) {
            m_btnStyle.SetCurItem(h);
            m_btnStyle.SetCaption(TitleWndText(r.text));
        }
    // The view receives the menu command, not the style number.
    if (IChartPanelHost* v = View()) v->SetKlineStyle(static_cast<UINT>(h));
}

// Goes the other way, from the style number to the command: style 3 is 33480 and style 5 is 33478.
// An unknown style leaves button and caption alone.
void CTitleWnd::SetKlineStyleText(int style) {
    for (const StyleRow& r : kStyles)
        if (r.style == style) {
            m_btnStyle.SetCurItem(static_cast<int>(r.command));
            m_btnStyle.SetCaption(TitleWndText(r.text));
        }
}

void CTitleWnd::ShowIndicatorMenu() {
    IChartPanelHost* v = View();
    if (!v) return;
    const int type = v->GetChartType();
    // Asks for the type actually shown, so there is no indicator menu over the full tick list.
    if (type < 0 || type > 2) return;
    // The chart context menu's indicator pop-up, filled the way the view fills it for its menu.
    HMENU bar = CTextRes::GetInstance()->LoadMenuFromId(type == 0 ? 5673 : 5690, 1);
    HMENU first = bar ? GetSubMenu(bar, 0) : nullptr;
    HMENU sub = nullptr;
    if (first) {
        // The pop-up to fill is recognised by being empty, and the search runs from the last item.
        // GetSubMenu gives null for plain items, which are passed over.
        for (int i = GetMenuItemCount(first) - 1; i >= 0 && !sub; --i) {
            HMENU s = GetSubMenu(first, i);
            if (s && GetMenuItemCount(s) == 0) sub = s;
        }
    }
    if (!sub) {
        if (bar) DestroyMenu(bar);
        return;
    }
    v->FillIndicatorMenu(sub, type);
    const POINT pt = MenuPointUnder(m_btnIndicator);
    // The view is the owner and notifications are left on, so it receives the menu's messages
    // while the menu is open.
    const int c = TrackPopupMenu(sub, TPM_RETURNCMD, pt.x, pt.y, 0, v->GetViewHwnd(), nullptr);
    // The pop-up is part of the loaded menu and goes with it.
    DestroyMenu(bar);
    // With TPM_RETURNCMD the choice is only returned, so the command has to be posted to the view
    // here.
    if (c > 0) PostMessage(v->GetViewHwnd(), WM_COMMAND, static_cast<WPARAM>(c), 0);
}

void CTitleWnd::ShowPriceLineMenu() {
    IChartPanelHost* v = View();
    if (!v) return;
    static constexpr UINT kMenus[] = {116, 199, 203, 200};
    // The language picks the menu resource; a number outside 0 to 3 is brought to the nearest end,
    // so 5 would use the last one.
    const int lang = std::clamp(CTextRes::GetInstance()->GetLangType(), 0, 3);
    HMENU bar = CTextRes::GetInstance()->LoadMenuFromId(kMenus[lang], 0);
    HMENU menu = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!menu) {
        if (bar) DestroyMenu(bar);
        return;
    }
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    // The ticks show the stored settings; a setting never stored counts as on for the ask and bid
    // prices and as off for the two deal lines.
    auto check = [&](UINT id, const char16_t* key, int def) {
        CheckMenuItem(menu, id, MF_BYCOMMAND | (habit->ReadInt(u"ChartParas", key, def) ? MF_CHECKED : MF_UNCHECKED));
    };
    check(40012, u"AskPrice", 1);
    check(40013, u"BidPrice", 1);
    check(40015, u"DealAverageLine", 0);
    check(40023, u"DealLine", 0);
    RemoveMenu(menu, 40014, MF_BYCOMMAND);
    RemoveMenu(menu, 40016, MF_BYCOMMAND);
    // The two deal lines are offered on the K-line only, so they are taken out for the other
    // charts.
    if (v->GetChartType() != 0) {
        RemoveMenu(menu, 40023, MF_BYCOMMAND);
        RemoveMenu(menu, 40015, MF_BYCOMMAND);
    }
    const POINT pt = MenuPointUnder(m_btnPriceLine);
    const int c = TrackPopupMenu(menu, TPM_RETURNCMD, pt.x, pt.y, 0, v->GetViewHwnd(), nullptr);
    DestroyMenu(bar);
    if (c > 0) PostMessage(v->GetViewHwnd(), WM_COMMAND, static_cast<WPARAM>(c), 0);
}
