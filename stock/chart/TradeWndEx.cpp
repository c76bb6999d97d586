/*
 * Shows and trades one product in a strip: its price, change and statistics, sell and buy buttons,
 * lot presets, a mode toggle and two numeric edits. SetProduct stores the product id and then
 * loads the quote, the symbol's limits and the remembered order inputs; OnQuote later refreshes
 * the prices, and Draw paints from what was loaded. The trade mode is kept in the shared
 * CTradeData settings and decides whether a click opens the order callback or a click or double
 * click sends the order directly. Orders and the disclaimer go out through the callbacks held by
 * Actions.
 */
#include "chart/TradeWndEx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/DecimalText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "chart/ChartHelpers.h"
#include "controls/ImageHelpers.h"
#include "controls/VirtualScreen.h"
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/MarketClock.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/PaintDc.h"
#include "platform/GdiPlus.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

using chartpaint::Kind;

namespace {

// The notice the trade windows get when the trade settings change.
constexpr int kTradeSettingsChanged = 36;

CString TradeWndExText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

void MakeFont(CFont& f, int height, int weight, const char16_t* face = u"宋体") {
    f.CreateFont(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, 136, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                 PROOF_QUALITY, FF_SWISS, face);
}

bool WhiteSkin() { return CConfig::GetInstance()->IsWhiteSkin(); }

// The change ratio the quote store fills for the product's market kind.
float ChangeRatio(const QuoteRecord& q) {
    switch (q.marketKey[2]) {
        case 1:
        case 3: return QuoteWord(q.quote, 76);
        case 2: return q.d1;
        default: return QuoteWord(q.quote, 64);
    }
}

// Returns null when the resource does not load. The arrows obtained here belong to the strip,
// which deletes them in its destructor, and Draw skips an arrow that is null.
Gdiplus::Image* LoadPng(UINT id) {
    Gdiplus::Image* img = nullptr;
    return LoadPngFromResource(id, &img) ? img : nullptr;
}

void TextIn(CDC* dc, const CString& s, const RECT& r, COLORREF c, UINT align) {
    // DrawText takes a rectangle it may write to, so it gets a copy and the stored layout stays as
    // it is.
    RECT rc = r;
    dc->SetTextColor(c);
    dc->DrawText(s, &rc, align | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

TradeStripActions& CTradeWndEx::Actions() {
    // One set of callbacks is shared by all strips. A callback may be unset, so the callers test
    // it before the call.
    static TradeStripActions actions;
    return actions;
}

CTradeWndEx::CTradeWndEx() {
    MakeFont(m_fontTitle, 25, 700);
    MakeFont(m_fontPrice, 22, 700);
    MakeFont(m_fontSmall, 12, 400);
    MakeFont(m_fontEdit, 13, 400);
    MakeFont(m_fontButton, 16, 400);
    MakeFont(m_fontStats, 12, 700);
    MakeFont(m_fontChange, 14, 700);
    // Draw picks an arrow by skin and direction: entries 0 and 1 are up and down on the white
    // skin, 2 and 3 the same on the other skin. Keep this order when the pictures change.
    m_arrows[0] = LoadPng(588);
    m_arrows[1] = LoadPng(587);
    m_arrows[2] = LoadPng(707);
    m_arrows[3] = LoadPng(708);
    m_spinUp.LoadBitmap(690);
    m_spinDown.LoadBitmap(689);
    // Draw reads the quote fields without looking at the valid flag, so they need defined values
    // before the first quote arrives.
    m_quote.valid = 0;
    for (float* f : {&m_quote.quote.prevClose, &m_quote.quote.open, &m_quote.quote.high, &m_quote.quote.low,
                     &m_quote.quote.price, &m_quote.quote.change, &m_quote.quote.buy, &m_quote.quote.sell})
        *f = 0;
}

CTradeWndEx::~CTradeWndEx() {
    for (Gdiplus::Image* img : m_arrows) delete img;
    for (CWnd* e : {static_cast<CWnd*>(&m_lotsEdit), static_cast<CWnd*>(&m_rangeEdit)})
        if (e->GetSafeHwnd()) e->DestroyWindow();
}

const KVZ3_DATA_SYMBOL* CTradeWndEx::Symbol() const {
    // Looks the symbol up at each call instead of keeping a pointer. The result is null without a
    // product or when CTradeData has no entry for it, so callers test it first.
    if (!m_nProductId) return nullptr;
    const TradeProductEntry* e = CTradeData::GetInstance()->FindProduct(ProductIdToKey(m_nProductId));
    return e ? e->symbol : nullptr;
}

int CTradeWndEx::TradeMode() { return CTradeData::GetInstance()->m_TradeSetting.TradeMode; }

void CTradeWndEx::StoreTradeMode(int mode) {
    // Only the mode changes; the other settings are written back as they are.
    CTradeData* store = CTradeData::GetInstance();
    // The new mode is stored and saved before the notice goes out, so a window that reads the
    // settings in answer to it already finds the new mode.
    store->m_TradeSetting.TradeMode = mode;
    store->SaveTradeSetting();
    // The other windows that trade by the mode (the depth board's tiles) follow at once, as they
    // do a change made in the trade settings.
    store->Notify(kTradeSettingsChanged, 0);
}

void CTradeWndEx::Invalidate() {
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

// ---- creation and layout

void CTradeWndEx::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    // The children are added with empty rectangles; the OnSize call at the end of Create gives
    // them their places.
    screen->AddWnd(&m_bandBorder, this, TRUE, RECT{0, 0, 0, 0});
    screen->AddWnd(&m_bottomBorder, this, TRUE, RECT{0, 0, 0, 0});
    static const char16_t* const kPresetCaptions[kPresets] = {u"0.05", u"0.1", u"0.5", u"1", u"2", u"5", u"10", u"20"};
    for (int i = 0; i < kPresets; ++i) {
        CPriceButtonEx& p = m_presets[static_cast<std::size_t>(i)];
        // The ids run on from kPresetId, so OnPriceButtonClick gets a preset's index back by
        // subtraction. The captions set here stand until LoadLotSettings writes the product's own.
        p.m_nCtrlId = kPresetId + i;
        p.m_pHandler = this;
        p.m_strText = kPresetCaptions[i];
        p.m_pFont = &m_fontSmall;
        p.SetImage(LoadPng(586), 3);
        screen->AddWnd(&p, this, FALSE, RECT{0, 0, 0, 0});
    }
    // The numeric edits are real windows of the screen that move and show with the strip.
    const DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_CENTER;
    m_lotsEdit.Create(editStyle, RECT{0, 0, 0, 0}, screen, kLotsEditId);
    // The font is sent as a message, so the edit's window must have been created first. The edit
    // goes on using the font handle, which therefore has to live as long as the window does.
    m_lotsEdit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontEdit.GetSafeHandle()), TRUE);
    screen->AddChildCtrl(this, &m_lotsEdit, kLotsEditId, TRUE, CString(), RECT{0, 0, 0, 0});
    m_lotsEdit.SetWindowText(u"0.05");
    m_rangeEdit.Create(editStyle, RECT{0, 0, 0, 0}, screen, kRangeEditId);
    m_rangeEdit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontEdit.GetSafeHandle()), TRUE);
    screen->AddChildCtrl(this, &m_rangeEdit, kRangeEditId, TRUE, CString(), RECT{0, 0, 0, 0});
    m_lotsEdit.SetDecimals(2);
    m_rangeEdit.SetDecimals(0);
    // The button's side number runs opposite to the order's side: here sell is 0 and buy is 1,
    // while the click handlers pass 1 for sell and 0 for buy. Do not use one in place of the
    // other.
    for (auto [button, id, side] : {std::tuple{&m_sellButton, kSellId, 0}, std::tuple{&m_buyButton, kBuyId, 1}}) {
        button->m_nCtrlId = id;
        button->m_pHandler = this;
        button->m_bSplit = 1;
        button->m_nSide = side;
        button->m_pFont = &m_fontButton;
        screen->AddWnd(button, this, FALSE, RECT{0, 0, 0, 0});
    }
    m_modeToggle.m_nCtrlId = kToggleId;
    m_modeToggle.m_pHandler = this;
    m_modeToggle.m_pFont = &m_fontSmall;
    m_modeToggle.SetImage(LoadPng(585), 2);
    ApplyTradeMode();
    screen->AddWnd(&m_modeToggle, this, FALSE, RECT{0, 0, 0, 0});
    ApplySkin();
    // This comes last because it moves and shows the children, which must all be on the screen by
    // then.
    OnSize(width, height);
}

void CTradeWndEx::OnSize(int W, int H) {
    m_nWidth = W;
    m_nHeight = H;
    if (!m_pScreen) return;
    const int lang = CTextRes::GetInstance()->GetLangType();
    const bool en = lang == 2, vi = lang == 3;
    const int a = en ? 20 : vi ? 25 : 0;
    // With W = 300, P is 112, B is 142 and Q is 33. The sell button then spans 5 to 147 and the
    // buy button 153 to 295, and the eight presets stand 36 apart, the last one from 257 to 290.
    const int P = (W - 25) / 2 - 25, B = (W - 15) / 2, Q = (W - 10) / 8 - 3;
    m_rcTitle = RECT{0, 0, W, 40};
    m_rcPrice = RECT{10, 40, 10 + P, 65};
    m_rcArrow = RECT{12 + P, 42, 25 + P, 62};
    m_rcChange = RECT{W / 2, 40, W / 2 + 60, 65};
    m_rcRatio = RECT{W / 2 + 65, 40, W / 2 + 115, 65};
    const RECT sell{5, 70, 5 + B, 108}, buy{W - 5 - B, 70, W - 5, 108};
    // The row under the price buttons at its places for the language; a label or the mode toggle
    // whose text would not fit there in the row's font widens to it, and what follows moves.
    int toggleW = en ? 86 : vi ? 50 : 66;
    int lotsW = en || vi ? 35 : 30;
    const int lotsEditW = vi ? 35 : 50;
    int rangeW = en ? 36 : vi ? 98 : 55;
    const int rangeGap = vi ? 8 : 3;
    const int rangeEditW = en ? 45 : vi ? 35 : 50;
    // Measured on a memory DC: the chart window's DC would make and fill its whole image.
    if (CDC dc; m_pScreen->GetSafeHwnd() && dc.CreateCompatibleDC(nullptr)) {
        CFont* old = dc.SelectObject(&m_fontSmall);
        auto width = [&](UINT id) { return static_cast<int>(dc.GetTextExtent(TradeWndExText(id)).cx); };
        // The toggle is as wide as its widest caption, so the row keeps its place when the mode
        // changes; its caption keeps 2 px from either edge.
        const int toggleText = std::max({width(13322), width(13326), width(13330)}) + 4;
        const int rangeText = width(13338);
        // Raising each width to at least its text also keeps the differences in the clamps below
        // from going negative, since std::clamp needs an upper bound that is not less than the
        // lower one.
        toggleW = std::max(toggleW, toggleText);
        lotsW = std::max(lotsW, width(10050));
        rangeW = std::max(rangeW, rangeText);
        dc.SelectObject(old);
        // A row that would run past the strip's right edge gives back the room the range label,
        // then the toggle, have beyond their texts, so the range arrows stay inside.
        const int end = 6 + toggleW + 5 + lotsW + 3 + lotsEditW + 12 + 3 + rangeW + rangeGap + rangeEditW + 12;
        // For example, an end of 296 in a strip 290 wide is 6 over. A range label 36 wide whose
        // text needs 32 gives back 4, and the toggle gives the remaining 2 if it has them. A row
        // that fits has a negative excess, which the clamps turn into 0, so nothing shrinks.
        int over = end - W;
        const int fromRange = std::clamp(over, 0, rangeW - rangeText);
        rangeW -= fromRange;
        over -= fromRange;
        toggleW -= std::clamp(over, 0, toggleW - toggleText);
    }
    // From here x walks along the row with the same widths and gaps that are summed in end above.
    // A gap changed in one place has to be changed in the other, or the fitting works with a wrong
    // right edge.
    const RECT toggle{6, 117, 6 + toggleW, 137};
    int x = toggle.right + 5;
    m_rcLotsLabel = RECT{x, 117, x + lotsW, 137};
    x = m_rcLotsLabel.right + 3;
    m_rcLotsEdit = RECT{x, 120, x + lotsEditW, 136};
    x = m_rcLotsEdit.right;
    // The two spin arrows are 12 x 8 boxes stacked at the right of the edit and together as high
    // as it. They are not windows: DrawEditFrame paints them and OnLButtonDown tests clicks
    // against these rectangles.
    m_rcLotsUp = RECT{x, 120, x + 12, 128};
    m_rcLotsDown = RECT{x, 128, x + 12, 136};
    x = m_rcLotsUp.right + 3;
    m_rcRangeLabel = RECT{x, 117, x + rangeW, 137};
    x = m_rcRangeLabel.right + rangeGap;
    m_rcRangeEdit = RECT{x, 120, x + rangeEditW, 136};
    x = m_rcRangeEdit.right;
    m_rcRangeUp = RECT{x, 120, x + 12, 128};
    m_rcRangeDown = RECT{x, 128, x + 12, 136};
    // Entries 0 to 5 fill three rows of two columns, left before right, and entry 6 is a row of
    // its own for the expiry. Draw relies on this order. The extra label width a shifts the left
    // values once and the right values twice, because the right column's label has grown as well.
    const RECT labels[7] = {{5, 168, 55 + a, 188},   {150, 168, 200 + a, 188}, {5, 188, 55 + a, 208},
                            {150, 188, 200 + a, 208}, {5, 208, 65 + a, 228},   {150, 208, 210 + a, 228},
                            {5, 228, 55 + a, 248}};
    const RECT values[7] = {{70 + a, 168, 160 + a, 188},         {200 + 2 * a, 168, 290 + 2 * a, 188},
                            {70 + a, 188, 160 + a, 208},         {200 + 2 * a, 188, 290 + 2 * a, 208},
                            {70 + a, 208, 160 + a, 228},         {200 + 2 * a, 208, 290 + 2 * a, 228},
                            {60 + a, 228, W - 10, 248}};
    std::copy(std::begin(labels), std::end(labels), m_rcStatLabel);
    std::copy(std::begin(values), std::end(values), m_rcStatValue);
    m_pScreen->MoveWnd(&m_bandBorder, RECT{0, 165, W, 166});
    m_pScreen->MoveWnd(&m_bottomBorder, RECT{0, H - 1, W, H});
    m_pScreen->MoveWnd(&m_sellButton, sell);
    m_pScreen->MoveWnd(&m_buyButton, buy);
    m_pScreen->MoveWnd(&m_modeToggle, toggle);
    m_pScreen->ShowWnd(&m_sellButton, TRUE);
    m_pScreen->ShowWnd(&m_buyButton, TRUE);
    m_pScreen->ShowWnd(&m_modeToggle, TRUE);
    // All presets get a place, but those past the product's count stay hidden.
    for (int i = 0; i < kPresets; ++i) {
        CPriceButtonEx& p = m_presets[static_cast<std::size_t>(i)];
        m_pScreen->MoveWnd(&p, RECT{5 + i * (Q + 3), 145, 5 + i * (Q + 3) + Q, 159});
        m_pScreen->ShowWnd(&p, i < m_nPresetCount ? TRUE : FALSE);
    }
    m_pScreen->MoveChildCtrl(this, &m_lotsEdit, m_rcLotsEdit);
    m_pScreen->MoveChildCtrl(this, &m_rangeEdit, m_rcRangeEdit);
}

// ---- products and quotes

void CTradeWndEx::SetProduct(int id) {
    // Activate comes first because ReloadQuote drops the quote while the strip is inactive. The
    // old product id is still in place here, so this refreshes the former product; its quote is
    // then marked invalid below if the id changes.
    Activate(0);
    if (id != m_nProductId) {
        // The move colours compare a product's prices with its own earlier ones only.
        m_quote.valid = 0;
        m_bFreshProduct = true;
        // SetPriceBitmap leaves the picture alone when there is no move, so the former product's
        // colours must be removed here or they would stay on the new one's buttons.
        m_sellButton.m_bitmap.DeleteObject();
        m_buyButton.m_bitmap.DeleteObject();
    }
    // The id must be stored before the loads that follow, because Symbol and ReloadQuote look
    // things up by it. The digits must be known before UpdatePriceButtons formats the prices.
    m_nProductId = id;
    m_bHasProduct = 1;
    m_nDigits = GetPriceDigits(id);
    ApplyTradeMode();
    ReloadQuote();
    LoadTradeInfo();
    LoadLotSettings();
    UpdatePriceButtons();
    EnableByTradeMode();
    Invalidate();
}

void CTradeWndEx::ReloadQuote() {
    if (!m_bActive) {
        m_quote.valid = 0;
        return;
    }
    // The prices shown so far are saved as the base of the next move before GetOneMarket
    // overwrites them. Reading the same quote twice makes base and price equal, which counts as no
    // move and keeps the button colours.
    if (m_quote.valid) {
        m_fPrevBuy = m_quote.quote.buy;
        m_fPrevSell = m_quote.quote.sell;
    }
    // The strip reads what the store holds; it never subscribes itself. The store locks itself.
    if (!CData::GetInstance()->GetMarketData().GetOneMarket(m_nProductId, &m_quote, nullptr, false)) m_quote.valid = 0;
}

void CTradeWndEx::LoadTradeInfo() {
    SymbolInfo info;
    const KVZ3_DATA_SYMBOL* sym = Symbol();
    // The symbol info serves only as a check that the dictionary knows the product; the values
    // come from the trade symbol. When either is not found, the swap texts are emptied.
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(m_nProductId, &info) || !sym) {
        m_strBuySwap.Empty();
        m_strSellSwap.Empty();
        return;
    }
    m_strBuySwap.Format(u"%.2f%%", sym->SwapBuy);
    m_strSellSwap.Format(u"%.2f%%", sym->SwapSell);
    m_dLotStep = sym->VolumeStep;
    m_dMinLots = sym->MinVolume;
    for (CPriceButtonEx* b : {&m_sellButton, &m_buyButton}) {
        b->m_nDigits = sym->Digits;
        // The large pip ratio takes precedence, and a zero there means the ordinary ratio is used.
        b->m_nPipRatio = sym->LargePipsRatio ? sym->LargePipsRatio : sym->PipsRatio;
        b->m_bLargeTail = CTradeData::IsReferProduct(m_nProductId) ? 1 : 0;
    }
}

int CTradeWndEx::InitialRange(int band, int largest) {
    // A remembered band of 0 counts as none and gives the largest range, or 1 if that is 0 too.
    // Any other band is capped: 80 with a largest of 50 gives 50, and 0 with a largest of 50 also
    // gives 50.
    if (band == 0) return largest ? largest : 1;
    return std::min(band, largest);
}

CString CTradeWndEx::PresetCaption(double lots) {
    CString s;
    s.Format(u"%.2f", lots);
    // Drops the decimals of whole lots: 1 is formatted as "1.00" and becomes "1", while 0.5 stays
    // "0.50". OnPresetClick reads the number back from this caption, so it must remain a plain
    // decimal.
    if (s.GetLength() >= 3 && s.Right(2) == u"00") s = s.Left(s.GetLength() - 3);
    return s;
}

void CTradeWndEx::ClearPresets() {
    for (CPriceButtonEx& p : m_presets) p.m_strText.Empty();
}

void CTradeWndEx::LoadLotSettings() {
    const KVZ3_DATA_SYMBOL* sym = Symbol();
    // Without a symbol there are no limits to apply, so the edits and presets keep what they hold.
    if (!sym) return;
    // The order inputs remembered per product in the account's order file.
    int band = 0;
    double hands = 0.01;
    const CString product = GetTextAfterSlash(sym->Name);
    if (!product.IsEmpty()) CConfig::GetInstance()->LoadOrderDefaults(product, &band, &hands, nullptr);
    const int range = InitialRange(band, sym->uRange_);
    // The remembered lots are raised to the symbol's minimum: 0.01 with a minimum of 0.1 is shown
    // as "0.10".
    const double lots = std::max(hands, sym->MinVolume);
    CString text;
    text.Format(u"%.2f", lots);
    m_lotsEdit.SetRange(0, sym->MaxVolume);
    m_lotsEdit.SetDecimals(2);
    if (m_lotsEdit.GetSafeHwnd()) m_lotsEdit.SetWindowText(text);
    text.Format(u"%d", range);
    m_rangeEdit.SetRange(0, sym->uRange_ ? sym->uRange_ : 1);
    m_rangeEdit.SetDecimals(0);
    if (m_rangeEdit.GetSafeHwnd()) m_rangeEdit.SetWindowText(text);
    // A product may have fewer presets than the one before it, so the old captions go first; an
    // empty caption makes OnPresetClick do nothing. The count is capped at kPresets, the number of
    // buttons there are.
    ClearPresets();
    m_nPresetCount = static_cast<int>(std::min<std::size_t>(sym->LotPresets.size(), kPresets));
    for (int i = 0; i < m_nPresetCount; ++i)
        m_presets[static_cast<std::size_t>(i)].m_strText = PresetCaption(sym->LotPresets[static_cast<std::size_t>(i)]);
    if (m_pScreen)
        for (int i = 0; i < kPresets; ++i)
            m_pScreen->ShowWnd(&m_presets[static_cast<std::size_t>(i)], i < m_nPresetCount ? TRUE : FALSE);
}

// Returns 0 for no move, 1 for up and 2 for down, and writes the matching colour if the caller
// passes a pointer. The tolerance is a tenth of the last decimal: with 2 decimals it is 0.001, so
// a step of 0.01 counts as a move while the rounding noise of floats does not. Without a trade
// session 3 decimals are assumed.
int CTradeWndEx::GetMoveColor(float value, float reference, COLORREF* colour) const {
    TradeSession session;
    const int d = CData::GetInstance()->GetTradeSession(0, m_nProductId, &session) ? session.decimals : 3;
    const float tolerance = static_cast<float>(std::pow(10.0, -(d + 1)));
    const float diff = value - reference;
    int dir = 0, kind = 174;
    if (diff > tolerance) dir = 1, kind = 172;
    else if (diff < -tolerance) dir = 2, kind = 173;
    if (colour) *colour = Kind(kind);
    return dir;
}

void CTradeWndEx::SetPriceBitmap(CPriceButtonEx& button, int direction) {
    // No move keeps the present picture, so a button goes on showing the direction of its last
    // move.
    if (direction == 0) return;
    const bool white = WhiteSkin();
    const UINT id = direction == 1 ? (white ? 683 : 703) : (white ? 682 : 702);
    // The old bitmap is released before the object takes the new one.
    button.m_bitmap.DeleteObject();
    button.m_bitmap.LoadBitmap(id);
}

void CTradeWndEx::UpdatePriceButtons() {
    if (!m_quote.valid) {
        m_sellButton.m_strText.Empty();
        m_buyButton.m_strText.Empty();
    } else {
        m_sellButton.m_strText = TradeWndExText(13691) + FormatFloatPrice(m_nDigits, m_quote.quote.sell, false);
        m_buyButton.m_strText = TradeWndExText(13687) + FormatFloatPrice(m_nDigits, m_quote.quote.buy, false);
        if (m_bFreshProduct) {
            // The first prices of a product are the base of its moves. Until the first move its
            // boxes are coloured by the day's move (against the previous close; up when none),
            // rather than left without a colour.
            m_fPrevSell = m_quote.quote.sell;
            m_fPrevBuy = m_quote.quote.buy;
            m_bFreshProduct = false;
            const float prevClose = m_quote.quote.prevClose;
            const auto dayMove = [&](float price) {
                // A previous close of 0 or less cannot serve as a reference, so the comparison is
                // left out and the result falls back to up.
                const int dir = prevClose > 0 ? GetMoveColor(price, prevClose, nullptr) : 0;
                return dir == 0 ? 1 : dir;
            };
            SetPriceBitmap(m_sellButton, dayMove(m_quote.quote.sell));
            SetPriceBitmap(m_buyButton, dayMove(m_quote.quote.buy));
        }
        // Right after the first prices of a product the base equals the price, so these calls find
        // no move and the day's colour chosen above stays.
        SetPriceBitmap(m_sellButton, GetMoveColor(m_quote.quote.sell, m_fPrevSell, nullptr));
        SetPriceBitmap(m_buyButton, GetMoveColor(m_quote.quote.buy, m_fPrevBuy, nullptr));
    }
    if (m_pScreen) {
        m_pScreen->InvalidateWnd(0, &m_sellButton);
        m_pScreen->InvalidateWnd(0, &m_buyButton);
    }
}

void CTradeWndEx::OnQuote(int id) {
    // An id of -1 refreshes whatever product is shown; any other id must match it.
    if (!m_bHasProduct || (id != -1 && id != m_nProductId)) return;
    ReloadQuote();
    UpdatePriceButtons();
    Invalidate();
}

void CTradeWndEx::Activate(int) {
    // The flag is set before ReloadQuote runs, since that would otherwise discard the quote. The
    // argument is not used.
    m_bActive = 1;
    if (!m_bHasProduct) return;
    ReloadQuote();
    UpdatePriceButtons();
    Invalidate();
}

void CTradeWndEx::SetExpiryShown(int show) {
    m_bExpiryShown = show;
    const KVZ3_DATA_SYMBOL* sym = Symbol();
    // The expiry text is filled only if the symbol has both a start and an end time; otherwise it
    // is empty. It is worked out whether or not the row is shown, and Draw checks the flag.
    m_strExpiry = sym && sym->StartTime && sym->EndTime ? FormatUserTime(sym->EndTime) : CString();
    Invalidate();
}

void CTradeWndEx::OnSymbolUpdate(std::uint32_t symbolId) {
    const KVZ3_DATA_SYMBOL* sym = Symbol();
    if (!sym || sym->id != symbolId || !m_rangeEdit.GetSafeHwnd()) return;
    CString text;
    m_rangeEdit.GetWindowText(text);
    // The range in the edit is only ever lowered: 50 becomes 30 when the symbol's limit drops to
    // 30, while a raised limit leaves the user's entry alone.
    if (RangeOfText(text) > sym->uRange_) {
        text.Format(u"%d", static_cast<int>(sym->uRange_));
        m_rangeEdit.SetWindowText(text);
    }
}

void CTradeWndEx::OnLanguageChange() {
    // The mode caption and the button texts are fetched again in the new language, and OnSize then
    // measures the labels anew, because the row's widths depend on the language and its texts.
    ApplyTradeMode();
    UpdatePriceButtons();
    OnSize(m_nWidth, m_nHeight);
}

void CTradeWndEx::ApplySkin() {
    // White captions would vanish on the white skin's light preset face: dark there, greyed when off.
    const bool white = WhiteSkin();
    for (CPriceButtonEx& p : m_presets) {
        p.SetImage(LoadPng(white ? 586 : 637), 3);
        p.m_crText = white ? RGB(0x33, 0x33, 0x33) : RGB(0xFF, 0xFF, 0xFF);
        p.m_crDisabledText = white ? RGB(0x70, 0x70, 0x70) : RGB(0xCC, 0xCC, 0xCC);
    }
    for (CPriceButtonEx* b : {&m_sellButton, &m_buyButton}) b->m_crText = white ? RGB(0x33, 0x33, 0x33) : RGB(0xFF, 0xFF, 0xFF);
    Invalidate();
}

// ---- trade modes

void CTradeWndEx::ApplyTradeMode() {
    // Brings the toggle's caption and the price buttons' tips in line with the stored mode.
    // Confirm mode has no tip, as a click there only opens the order; the other two show the
    // mode's name on both buttons. An unknown mode changes nothing.
    switch (TradeMode()) {
        case TRADE_MODE_CONFIRM:
            m_modeToggle.m_strText = TradeWndExText(13322);
            m_sellButton.m_strTip.Empty();
            m_buyButton.m_strTip.Empty();
            break;
        case TRADE_MODE_SINGLE:
            m_modeToggle.m_strText = m_sellButton.m_strTip = m_buyButton.m_strTip = TradeWndExText(13330);
            break;
        case TRADE_MODE_DOUBLE:
            m_modeToggle.m_strText = m_sellButton.m_strTip = m_buyButton.m_strTip = TradeWndExText(13326);
            break;
        default:
            return;
    }
    EnableByTradeMode();
    Invalidate();
}

void CTradeWndEx::EnableByTradeMode() {
    // The lots and range inputs are read only by SendOneClick, which confirm mode never calls, so
    // they are disabled in that mode. The presets only carry a flag, which OnPresetClick tests.
    const BOOL enabled = TradeMode() != TRADE_MODE_CONFIRM;
    if (m_lotsEdit.GetSafeHwnd()) m_lotsEdit.EnableWindow(enabled);
    if (m_rangeEdit.GetSafeHwnd()) m_rangeEdit.EnableWindow(enabled);
    for (CPriceButtonEx& p : m_presets) p.m_bEnabled = enabled;
    Invalidate();
}

void CTradeWndEx::OnToggleClick() {
    // Going from single click back to confirm needs no consent. The steps into double or single
    // click ask for the disclaimer first, unless the user has chosen not to see it again.
    if (TradeMode() == TRADE_MODE_SINGLE) {
        StoreTradeMode(TRADE_MODE_CONFIRM);
        ApplyTradeMode();
        return;
    }
    if (CUserUsageHabit::GetInstance()->m_bFxsmNoShowAgain) {
        AdvanceTradeMode();
        return;
    }
    const auto& ask = Actions().disclaimer;
    // Without a disclaimer callback, or with any answer but OK, the mode stays as it was.
    if (ask && ask() == IDOK) AdvanceTradeMode();
}

void CTradeWndEx::AdvanceTradeMode() {
    // The cycle runs from confirm to double click to single click and back to confirm; a mode
    // outside these also ends at confirm. The mode is read once, before the store is changed.
    const int mode = TradeMode();
    StoreTradeMode(mode == TRADE_MODE_CONFIRM ? TRADE_MODE_DOUBLE : mode == TRADE_MODE_DOUBLE ? TRADE_MODE_SINGLE
                                                                                             : TRADE_MODE_CONFIRM);
    ApplyTradeMode();
}

// ---- clicks

void CTradeWndEx::OnPriceButtonClick(int id) {
    // The order side passed on is 1 for sell and 0 for buy.
    if (id == kToggleId) OnToggleClick();
    else if (id >= kPresetId && id < kPresetId + kPresets) OnPresetClick(id - kPresetId);
    else if (id == kSellId) PlaceOrderOnClick(1);
    else if (id == kBuyId) PlaceOrderOnClick(0);
}

void CTradeWndEx::OnPriceButtonDblClick(int id) {
    // A double click matters only for the two price buttons, and PlaceOrderOnDblClick drops it
    // unless the mode is double click.
    if (id == kSellId) PlaceOrderOnDblClick(1);
    else if (id == kBuyId) PlaceOrderOnDblClick(0);
}

void CTradeWndEx::OnPresetClick(int index) {
    const CPriceButtonEx& p = m_presets[static_cast<std::size_t>(index)];
    // The click handler itself has to honour the flag, so that a disabled preset does not change
    // the lots.
    if (!p.m_bEnabled) return;
    const CString caption = p.GetText();
    if (caption.IsEmpty() || !m_lotsEdit.GetSafeHwnd()) return;
    const double v = platform::LeadingDecimal(caption.view());
    CString text;
    text.Format(u"%.2f", v);
    m_lotsEdit.SetWindowText(text);
}

int CTradeWndEx::RangeOfText(const CString& text) {
    // strtol stops at the first character that is not part of the number and returns 0 if there is
    // none, so "12.5" gives 12 and an empty text 0. Numbers too long for a long come back as its
    // limit, which the clamp then brings into range: "-5" gives 0 and "70000" gives 65535.
    const long v = std::strtol(platform::Utf16ToUtf8(text.view()).c_str(), nullptr, 10);
    // A range beyond what the order carries is sent as its largest value, never wrapped.
    return static_cast<int>(std::clamp<long>(v, 0, 65535));
}

void CTradeWndEx::SendOneClick(int side) {
    CString lotsText, rangeText;
    if (m_lotsEdit.GetSafeHwnd()) m_lotsEdit.GetWindowText(lotsText);
    if (m_rangeEdit.GetSafeHwnd()) m_rangeEdit.GetWindowText(rangeText);
    // The order takes the lots and range as they stand in the edits at this moment. A lots value
    // that is not finite is sent as 0.
    const double lots = platform::LeadingDecimal(lotsText.view());
    if (const auto& send = Actions().addTrade) send(m_nProductId, side, RangeOfText(rangeText), std::isfinite(lots) ? lots : 0);
}

void CTradeWndEx::PlaceOrderOnClick(int side) {
    // In double click mode a single click ends in the default branch and does nothing, so the
    // first click of a double click cannot send an order by itself.
    switch (TradeMode()) {
        case TRADE_MODE_CONFIRM:
            if (const auto& open = Actions().openOrder) open(m_nProductId, side);
            break;
        case TRADE_MODE_SINGLE:
            SendOneClick(side);
            break;
        default:
            break;
    }
}

void CTradeWndEx::PlaceOrderOnDblClick(int side) {
    if (TradeMode() == TRADE_MODE_DOUBLE) SendOneClick(side);
}

void CTradeWndEx::StepLotsDown() {
    CString text;
    m_lotsEdit.GetWindowText(text);
    const double v = platform::LeadingDecimal(text.view()), m = m_dMinLots;
    // At the minimum, within 0.001, nothing happens. With a minimum and a step of 0.1, a value of
    // 0.15 would fall to 0.05 and is set to "0.10" instead, while 0.25 goes down to 0.15 in the
    // ordinary way. The 0.0001 keeps rounding from treating 0.2 minus 0.1 as below the minimum. A
    // value already under the minimum is raised to it.
    if (m - 0.001 < v && v < m + 0.001) return;
    if (m > v - m_dLotStep + 0.0001) {
        text.Format(u"%.2f", m);
        m_lotsEdit.SetWindowText(text);
    } else {
        m_lotsEdit.MinusValue(m_dLotStep);
    }
}

void CTradeWndEx::OnLButtonDown(int x, int y) {
    const POINT pt{x, y};
    auto in = [&](const RECT& r) { return PtInRect(&r, pt) != FALSE; };
    // An arrow works only while its edit exists and is enabled, so confirm mode blocks the arrows
    // together with the edits.
    const bool lots = m_lotsEdit.GetSafeHwnd() && m_lotsEdit.IsWindowEnabled();
    const bool range = m_rangeEdit.GetSafeHwnd() && m_rangeEdit.IsWindowEnabled();
    if (in(m_rcLotsUp) && lots) m_lotsEdit.AddValue(m_dLotStep);
    else if (in(m_rcLotsDown) && lots) StepLotsDown();
    else if (in(m_rcRangeUp) && range) m_rangeEdit.AddValue(1);
    else if (in(m_rcRangeDown) && range) m_rangeEdit.MinusValue(1.0);
}

// ---- painting

CString CTradeWndEx::ProductTitle() const {
    SymbolInfo info;
    if (!CData::GetInstance()->GetDict().GetSymbolInfo(m_nProductId, &info)) return CString();
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    if (mode == 2) {
        const KVZ3_DATA_SYMBOL* sym = Symbol();
        // In this display mode a symbol of this type is titled by its contract name, or by the
        // part of its code after the slash if no such name can be formed. All others take the
        // configured product name.
        if (sym && sym->SymbolType == 2) {
            CString name;
            if (FormatContractName(info.strCode, name)) return name;
            return GetTextAfterSlash(info.strCode);
        }
    }
    return CConfig::GetInstance()->ProductNameByMode(info.strNameChs, info.strNameCht, info.NameEng);
}

void CTradeWndEx::DrawEditFrame(CDC* dc, CTradeEdit2& edit, const RECT& up, const RECT& down) {
    CRect rc;
    // The edit is a real window, so its rectangle is taken from screen to client coordinates and
    // then to the strip's own, in which dc draws. The frame grows by 1 on three sides and by 13 on
    // the right, to take in the arrows' 12 and its own line.
    edit.GetWindowRect(&rc);
    m_pScreen->ScreenToClient(&rc);
    const POINT o = m_pScreen->GetWndOrigin(this);
    rc.OffsetRect(-o.x, -o.y);
    rc.InflateRect(1, 1, 13, 1);
    const bool enabled = edit.IsWindowEnabled() != FALSE;
    CPen pen(PS_SOLID, 1, 0x994101);
    CBrush brush(enabled ? 0xFFFFFF : 0xC8D0D4);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(&rc);
    // The old brush and pen go back before the local ones are destroyed, as a GDI object must not
    // be deleted while it is selected.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    CDC mem;
    mem.CreateCompatibleDC(dc);
    for (auto [bmp, r] : {std::pair{&m_spinUp, up}, std::pair{&m_spinDown, down}}) {
        if (!bmp->GetSafeHandle()) continue;
        CBitmap* old = mem.SelectObject(bmp);
        // Each spin bitmap holds two 12 x 8 pictures side by side, the disabled one at x 0 and the
        // enabled one at 12. White pixels are left out, so the frame's fill shows through.
        dc->TransparentBlt(r.left, r.top, r.right - r.left, r.bottom - r.top, &mem, enabled ? 12 : 0, 0, 12, 8, 0xFFFFFF);
        mem.SelectObject(old);
    }
}

void CTradeWndEx::Draw(int layer, CDC* dc) {
    if (layer != 0) return;
    const int W = m_nWidth, H = m_nHeight;
    dc->FillSolidRect(0, 0, W, H, Kind(82));
    // The band is 53 high and so ends at 165, the row where OnSize puts the band border.
    dc->FillSolidRect(0, 112, W, 53, Kind(86));
    {
        chartpaint::PenScope pen(dc, PS_SOLID, 1, Kind(166));
        dc->MoveTo(0, 112);
        dc->LineTo(W, 112);
    }
    dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(&m_fontTitle);
    if (m_bHasProduct) {
        const CString title = ProductTitle();
        // A title wider than the strip is aligned left, so that its beginning stays readable and
        // only the end is cut off.
        const bool fits = dc->GetTextExtent(title).cx <= W;
        TextIn(dc, title, m_rcTitle, Kind(158), fits ? DT_CENTER : DT_LEFT);
    }
    // Price row.
    const QuoteFields& q = m_quote.quote;
    COLORREF colour = 0;
    // The price's move against the previous close gives one colour for the price, the change and
    // the ratio, and also selects the arrow; without a move no arrow is drawn.
    const int dir = GetMoveColor(q.price, q.prevClose, &colour);
    dc->SelectObject(&m_fontPrice);
    TextIn(dc, FormatFloatPrice(m_nDigits, q.price, false), m_rcPrice, colour, DT_CENTER);
    const int skin = WhiteSkin() ? 0 : 2;
    if (dir != 0) {
        if (Gdiplus::Image* arrow = m_arrows[skin + (dir == 1 ? 0 : 1)])
            DrawImageStretch(dc, arrow, m_rcArrow.left, m_rcArrow.top, m_rcArrow.right, m_rcArrow.bottom);
    }
    dc->SelectObject(&m_fontChange);
    CString change;
    if (IsNoValue(q.change)) {
        change = u"---";
    } else {
        CString f;
        // The first Format builds the format for the second: 2 digits give "%0.2f". Changes under
        // 1e-8 are printed as a plain 0.0, so no "-0.00" appears.
        f.Format(u"%%0.%df", m_nDigits);
        change.Format(f.GetString(), std::fabs(q.change) < 1e-8 ? 0.0 : static_cast<double>(q.change));
    }
    TextIn(dc, change, m_rcChange, colour, DT_CENTER);
    // The ratio is a fraction and is shown as a percentage: 0.0125 becomes 1.2501 after the small
    // addition and prints as "1.25%". The addition lifts values that a float holds just below a
    // rounding step. A ratio with no value, or one that is not finite, shows dashes.
    const float ratio = ChangeRatio(m_quote);
    CString ratioText;
    if (IsNoValue(ratio) || !std::isfinite(ratio)) ratioText = u"---";
    else ratioText.Format(u"%0.2f%%", static_cast<double>(ratio) * 100 + 0.0001);
    TextIn(dc, ratioText, m_rcRatio, colour, DT_CENTER);
    // Lots and range labels.
    dc->SelectObject(&m_fontSmall);
    TextIn(dc, TradeWndExText(10050), m_rcLotsLabel, Kind(159), DT_LEFT);
    TextIn(dc, TradeWndExText(13338), m_rcRangeLabel, Kind(159), DT_LEFT);
    dc->SelectObject(&m_fontStats);
    if (m_bExpiryShown) {
        TextIn(dc, TradeWndExText(12053), m_rcStatLabel[6], Kind(159), DT_LEFT);
        TextIn(dc, m_strExpiry, m_rcStatValue[6], Kind(159), DT_LEFT);
    }
    const UINT labelIds[6] = {7180, 7176, 7184, 7188, 26864, 26868};
    for (int i = 0; i < 6; ++i) TextIn(dc, TradeWndExText(labelIds[i]), m_rcStatLabel[i], Kind(159), DT_LEFT);
    // High, open and low go to value places 0, 1 and 2, the order of the first three labels. Each
    // takes its colour from its distance to the previous close, which as the reference is itself
    // drawn in a fixed colour.
    const float moved[3] = {q.high, q.open, q.low};
    for (int i = 0; i < 3; ++i) {
        COLORREF c = 0;
        GetMoveColor(moved[i], q.prevClose, &c);
        TextIn(dc, FormatFloatPrice(m_nDigits, moved[i], false), m_rcStatValue[i == 0 ? 0 : i == 1 ? 1 : 2], c, DT_LEFT);
    }
    TextIn(dc, FormatFloatPrice(m_nDigits, q.prevClose, false), m_rcStatValue[3], Kind(161), DT_LEFT);
    TextIn(dc, m_strBuySwap, m_rcStatValue[4], Kind(161), DT_LEFT);
    TextIn(dc, m_strSellSwap, m_rcStatValue[5], Kind(161), DT_LEFT);
    // The font that was in dc at the start goes back, so none of the strip's fonts stays selected
    // in it.
    dc->SelectObject(oldFont);
    // Edit frames with their spin arrows.
    if (m_pScreen) {
        // The edits are created without a border, so the strip paints the frame and arrows around
        // each one, and only while that edit is visible.
        if (m_lotsEdit.GetSafeHwnd() && m_lotsEdit.IsWindowVisible()) DrawEditFrame(dc, m_lotsEdit, m_rcLotsUp, m_rcLotsDown);
        if (m_rangeEdit.GetSafeHwnd() && m_rangeEdit.IsWindowVisible())
            DrawEditFrame(dc, m_rangeEdit, m_rcRangeUp, m_rcRangeDown);
    }
}
