/*
 * Runs one price tile: it holds a product's latest and previous quote, paints them, and turns
 * clicks on the sell and buy buttons into orders. OnMessage hands a quote to UpdateQuote, which
 * compares it with the previous record, updates directions and digits, and invalidates the parts
 * affected; Draw later paints from that stored state alone. The buttons and the lots box exist
 * only after Create, yet the constructor already calls Reset, so methods test those pointers for
 * null. Positions come from TileRects, which must be computed for the new size before the children
 * are moved. Orders leave through the shared Hooks, and CanOpen is asked first.
 */
#include "views/TradeCell.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/DecimalText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "controls/PublicDraw.h"
#include "controls/TradeVirtualWnd.h"
#include "core/ColorManager.h"
#include "core/SystemIntegration.h"
#include "data/MarketData.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/Brush.h"
#include "platform/Cursor.h"
#include "platform/Dc.h"
#include "platform/Pen.h"
#include "platform/Rgn.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

namespace {

std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// Two palettes with separate numbering: 25 and 26 are used with both in Draw and must not be
// swapped between them.
COLORREF TradeCellKind(int k) { return CColorManager::GetInstance()->GetColor(k); }
COLORREF Shared(int k) { return CPublicDraw::GetInstance()->GetColor(k); }
CFont* Font(int k) { return CPublicDraw::GetInstance()->GetFont(nullptr, k); }
constexpr COLORREF kTradeCellGrey = RGB(119, 119, 119);

}  // namespace

// Copies everything except the product id and the previous close, which keep what `prev` already
// had. Code that compares with m_prev must not take those two as the last quote's values.
void TileDisplayRecord::CopyTo(TileDisplayRecord& prev) const {
    const std::int32_t id = prev.productId;
    const double close = prev.prevClose;
    prev = *this;
    prev.productId = id;
    prev.prevClose = close;
}

void TileRects::Compute(int w, int h) {
    // At w = 200, e is 99 and b is 97: low runs from 3 to 100 and high from 100 to 197.
    const int e = (w - 2) / 2, b = (w - 6) / 2;
    title = CRect(1, 1, w - 1, 23);
    info = CRect(1, 24, w - 1, 44);
    pricePart = CRect(1, 24, e, 44);
    timePart = CRect(e, 24, w - 1, 44);
    lotsLabel = CRect(w - 82, 0, w - 54, 22);
    lotsBox = CRect(w - 54, 2, w - 2, 24);
    // Each button area is a fixed 94 by 62, the size SetButtonImage passes for its dark-skin
    // pictures; a wider tile only widens the gap between them.
    sellArea = CRect(3, 44, 97, 106);
    buyArea = CRect(w - 97, 44, w - 3, 106);
    sellPrice = CRect(3, 44, 97, 79);
    buyPrice = CRect(w - 97, 44, w - 3, 79);
    sellLabel = CRect(13, 82, 43, 102);
    buyLabel = CRect(w - 35, 82, w - 5, 102);
    bottom = CRect(3, 108, w - 3, h - 3);
    low = CRect(3, 108, 3 + b, h - 3);
    high = CRect(w - 3 - b, 108, w - 3, h - 3);
    // Between the buttons' inner bottom corners, ending with them, wide enough for "9999.9".
    spread = CRect(e - 22, 89, e + 22, 106);
}

CTradeCell::Hooks& CTradeCell::GetHooks() {
    // One set of hooks shared by all tiles.
    static Hooks h;
    return h;
}

CTradeCell::CTradeCell() {
    // Computed at the default size first, so the rectangles are usable before Create or a resize.
    m_rects.Compute(kWidth, kHeight);
    Reset();
}

// The lots box window goes first, then the two buttons.
CTradeCell::~CTradeCell() { DestroyChildren(); }

void CTradeCell::Create(CTradeVirtualWnd* host, int width, int height, CVirtualWndBase* parent) {
    CVirtualWndBase::Create(host, width, height, parent);
    m_rects.Compute(width, height);
    Invalidate(FALSE);
    // The trade buttons start with the neutral pictures; the first tick gives each its own.
    auto make = [&](int event, int kind, const CRect& r) {
        auto* b = new CVirtualSkinButton();
        b->Create(r, host, this, event, this);
        b->SetImage(CPublicDraw::GetInstance()->GetBitmap(nullptr, kind), 8, 8);
        return b;
    };
    m_pSell = make(EVENT_SELL, 11, m_rects.sellArea);
    m_pBuy = make(EVENT_BUY, 12, m_rects.buyArea);
    // Rounded corners; the inner bottom corner of each button belongs to the spread box.
    for (CVirtualSkinButton* b : {m_pSell, m_pBuy}) {
        CRgn outer, round, rounded, notch, shape;
        outer.CreateRectRgn(0, 0, 96, 81);
        round.CreateRoundRectRgn(0, 0, 96, 81, 2, 2);
        // CombineRgn needs an existing region as its target, so an empty one is made first.
        rounded.CreateRectRgn(0, 0, 0, 0);
        rounded.CombineRgn(&outer, &round, RGN_AND);
        const CRect& area = b == m_pSell ? m_rects.sellArea : m_rects.buyArea;
        CRect corner;
        // The overlap of spread box and button, moved into the button's own coordinates as its
        // region needs. For a 200 px tile the sell overlap of 77 to 97 by 89 to 106 becomes 74 to
        // 94 by 45 to 62.
        corner.IntersectRect(&m_rects.spread, &area);
        corner.OffsetRect(-area.left, -area.top);
        notch.CreateRoundRectRgn(corner.left, corner.top, corner.right + 1, corner.bottom + 1, 2, 2);
        shape.CreateRectRgn(0, 0, 0, 0);
        shape.CombineRgn(&rounded, &notch, RGN_DIFF);
        b->SetRegion(&shape);
    }
    // The buttons stay off until a later EnableButtons(true), such as the first quote's, finds
    // that a position can be opened.
    EnableButtons(false);
    RefreshTradeFlag();
    AddChild(m_pBuy, &m_rects.buyArea);
    AddChild(m_pSell, &m_rects.sellArea);
    m_pBuy->ShowWindow(TRUE, TRUE);
    m_pSell->ShowWindow(TRUE, TRUE);
    // The lots box is a real window and needs a host that has one. Without it, or when its
    // creation fails, m_pLots stays null and the tile works without a box.
    if (host && host->GetSafeHwnd()) {
        auto* box = new CTradeCombobox();
        if (box->Create(WS_CHILD | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, CRect(0, 0, 0, 0), host, kLotsId)) {
            m_pLots = box;
            AddChildCtrl(box, m_rects.lotsBox);
            box->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(Font(2)->GetSafeHandle()), TRUE);
            box->m_bNumeric = 1;
            box->m_bDecimal = 1;
            box->m_dMin = 0;
            // A provisional limit; FillLotList and ShowLastLots replace it with the product's own
            // maximum.
            box->m_dMax = 9999;
            box->m_nMaxDecimals = 2;
            box->m_pHandler = this;
            box->m_bSkinned = 1;  // the tile's own flat face and colours
        } else {
            delete box;
        }
    }
    RecalcLayout();
    Invalidate(FALSE);
}

void CTradeCell::OnSize(int width, int height) {
    Invalidate(FALSE);
    CVirtualWndBase::OnSize(width, height);
    if (m_pLots && m_pLots->GetSafeHwnd()) {
        // Start 0 with end -1 selects all the text in the box.
        m_pLots->SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
        m_pLots->Invalidate(FALSE);
    }
    RecalcLayout();
}

void CTradeCell::RecalcLayout() {
    // A width or height of 0 means no size has been set yet, and the default stands in.
    m_rects.Compute(m_nWidth ? m_nWidth : kWidth, m_nHeight ? m_nHeight : kHeight);
    for (auto [button, r] : {std::pair{m_pSell, m_rects.sellArea}, std::pair{m_pBuy, m_rects.buyArea}}) {
        if (!button) continue;
        button->m_rect = r;
        button->OnSize(r.Width(), r.Height());
        button->ShowWindow(TRUE, TRUE);
    }
    if (m_pLots) MoveChildCtrl(m_pLots, m_rects.lotsBox);
}

BOOL CTradeCell::Activate() {
    // The flag chooses the outline colour in Draw, so changing it needs a repaint.
    m_bHighlight = 1;
    Invalidate(FALSE);
    return TRUE;
}

BOOL CTradeCell::Deactivate() {
    m_bHighlight = 0;
    Invalidate(FALSE);
    return TRUE;
}

void CTradeCell::Repaint(const CRect& r) { InvalidateRect(&r, FALSE); }

// ---------------------------------------------------------------------------------------------
// Prices

int CTradeCell::ComparePrices(double a, double b, int digits) {
    // Both prices are rounded to the shown digits first, so a change too small to be displayed
    // counts as none. With 2 digits the threshold is 0.001: 1.234 against 1.231 gives 0, while
    // 1.24 against 1.23 gives 1.
    const double ra = RoundFloat(digits, static_cast<float>(a)), rb = RoundFloat(digits, static_cast<float>(b));
    const double t = digits <= 0 ? 0.1 : PowerOfTen(-(digits + 1));
    const double d = ra - rb;
    return d > t ? 1 : (d < -t ? -1 : 0);
}

CString CTradeCell::FormatPrice(double v) const {
    CString f, s;
    // Builds the format first: 2 digits make "%0.2f".
    f.Format(u"%%0.%df", m_nDigits);
    // The small addition lifts values that binary storage leaves just under a half. With 2 digits,
    // 1.005 is stored slightly low and would print as 1.00; adding 0.0001 makes it 1.01.
    s.Format(f.GetString(), v + PowerOfTen(-(m_nDigits + 2)));
    return s;
}

// Cuts a price into a small prefix, two large digits and a small suffix. The suffix length c is
// the number of digits in pipRatio less one: 1 gives 0, 10 gives 1, 100 gives 2. "1.23456" with
// ratio 10 becomes "1.23", "45" and "6".
void CTradeCell::SplitPrice(const CString& text, int pipRatio, CString& prefix, CString& big, CString& suffix) {
    int c = 0;
    for (int p = pipRatio; p > 9; p /= 10) ++c;
    const int n = text.GetLength();
    const int m = n - c;
    prefix.Empty();
    big.Empty();
    suffix.Empty();
    // Fewer than two characters before the tail leave nothing to enlarge, so all the text goes
    // into the suffix.
    if (m < 2) {
        suffix = text;
        return;
    }
    const CString tail = c > 0 ? text.Right(c) : CString();
    if (tail.Find(u'.') < 0) {
        int start = m - 2, count = 2;
        // A decimal point among the two characters would leave one large digit, so three are
        // taken: "1234.56" with ratio 10 gives "123", "4.5" and "6".
        if (text.Mid(m - 2, 2).Find(u'.') >= 0) {
            start = m - 3 < 0 ? 0 : m - 3;
            count = 3;
        }
        big = text.Mid(start, count);
        prefix = text.Left(start);
        suffix = tail;
    } else {
        // Here the point lies in the tail, so it must not count as a digit and everything shifts
        // one to the left: "1234.5" with ratio 100 gives "1", "23" and "4.5".
        const int start = m - 3 < 0 ? 0 : m - 3;
        big = text.Mid(start, 2);
        prefix = text.Left(start);
        suffix = text.Right(c + 1);
    }
}

void CTradeCell::UpdateQuote(const QuoteRecord& q) {
    // Has to come first: the comparisons below need the last quote's values, and m_cur is
    // overwritten next.
    m_cur.CopyTo(m_prev);
    CTradeData* store = CTradeData::GetInstance();
    const TradeProductEntry* entry = store->FindProduct(TradeProductIdToKey(q.productId));
    const KVZ3_DATA_SYMBOL* sym = entry ? entry->symbol : nullptr;
    // Rounds the high, low and previous close only; the digits used for display are set in
    // m_nDigits further down.
    const int r = sym ? sym->Digits : 3;
    m_cur.productId = q.productId;
    m_cur.code = q.code;
    m_cur.code2 = q.code;
    m_cur.sell = q.quote.sell;
    m_cur.buy = q.quote.buy;
    m_cur.time = q.quote.time;
    m_cur.high = RoundPrice(r, q.quote.high);
    m_cur.low = RoundPrice(r, q.quote.low);
    m_cur.prevClose = RoundPrice(r, q.quote.prevClose);
    // Takes the tick field by its byte offset, so a change to the quote's layout must be followed
    // here. Byte 0 belongs to the buy side and byte 1 to the sell side, as the calls to `side`
    // show.
    std::memcpy(&m_cur.tick, reinterpret_cast<const std::uint8_t*>(&q.quote) + 76, sizeof(m_cur.tick));
    if (q.productId != 0 || m_bFirst) {
        m_cur.name = q.name;
        if (sym) {
            m_nDigits = sym->Digits;
            m_nPipRatio = GetPointRatio(*sym);
        } else {
            // Without a symbol the code decides. The exact codes are tried before the search for
            // JPY, and a code that matches nothing gets 5 digits with ratio 10.
            m_nPipRatio = 10;
            const CString c = m_cur.code2;
            if (c == u"LLS" || c == u"XAGUSD") m_nDigits = 3, m_nPipRatio = 1;
            else if (c == u"LLG" || c == u"XAUUSD" || c == u"CLWTI" || c == u"USDX") m_nDigits = 2, m_nPipRatio = 1;
            else if (c.Find(u"JPY") >= 0) m_nDigits = 3;
            else m_nDigits = 5;
        }
    }
    // The first quote, or a change of product, sets the tile up again. m_bFirst is cleared only
    // here because the block above also tests it.
    if (m_bFirst || m_cur.code != m_prev.code) {
        m_bFirst = 0;
        EnableButtons(true);
        RefreshTradeFlag();
        FillLotList();
        Invalidate(FALSE);
    }
    const double p = q.quote.price;
    // The reference is the last price that visibly moved, not the last one received. Moves too
    // small to show are measured from the same point until they add up, and meanwhile the
    // direction, and with it the colour, stays.
    if (m_dRefPrice == 0) m_dRefPrice = p;
    const int moved = ComparePrices(p, m_dRefPrice, m_nDigits);
    if (moved != 0) {
        m_nPriceDir = moved;
        m_dRefPrice = p;
    }
    m_cur.price = p;
    // The price step of one spread unit: 5 digits with ratio 10 give 0.0001, so buy 1.10025
    // against sell 1.10010 is a spread of 1.5.
    double unit = m_nPipRatio * PowerOfTen(-m_nDigits);
    // A ratio of 0 would otherwise make the next line divide by zero.
    if (!(unit > 0)) unit = 1;
    m_cur.spread = (RoundPrice(m_nDigits, m_cur.buy) - RoundPrice(m_nDigits, m_cur.sell)) / unit;
    auto side = [&](double now, double before, int tickByte, int& dir, int& changed, CVirtualSkinButton* button, bool sell) {
        int value = 0;
        // Without an earlier price there is nothing to compare, so the quote's own tick byte gives
        // the direction. It is read as signed: 0xFF means -1, a fall.
        if (std::fabs(before) > 1e-6) value = ComparePrices(now, before, m_nDigits);
        else value = static_cast<std::int8_t>((m_cur.tick >> (8 * tickByte)) & 0xFF);
        // An unchanged price keeps the last direction and picture.
        if (value == 0) return;
        dir = value > 0 ? 1 : -1;
        // The picture is set at once as well; the flag makes OnPeriodicUpdate set it once more.
        changed = 1;
        SetButtonImage(button, sell, dir);
        Repaint(sell ? m_rects.sellArea : m_rects.buyArea);
    };
    side(m_cur.sell, m_prev.sell, 1, m_nSellDir, m_bSellImageChanged, m_pSell, true);
    side(m_cur.buy, m_prev.buy, 0, m_nBuyDir, m_bBuyImageChanged, m_pBuy, false);
    if (m_cur.name != m_prev.name) Repaint(m_rects.title);
    if (m_cur.time != m_prev.time) Repaint(m_rects.timePart);
    if (m_nPriceDir != 0) Repaint(m_rects.pricePart);
    if (ComparePrices(m_cur.high, m_prev.high, m_nDigits) != 0) Repaint(m_rects.high);
    if (ComparePrices(m_cur.low, m_prev.low, m_nDigits) != 0) Repaint(m_rects.low);
    if (std::fabs(m_cur.spread - m_prev.spread) > 1e-9) Repaint(m_rects.spread);
}

void CTradeCell::Reset() {
    // A tile that already holds a product and a code keeps its state.
    if (m_cur.productId != 0 && !m_cur.code.IsEmpty()) return;
    m_cur.Reset();
    m_bFirst = 1;
    m_nBuyDir = m_nSellDir = 0;
    m_bSellImageChanged = m_bBuyImageChanged = 0;
    m_nDigits = 3;
    m_dLots = 0;
    m_bHighlight = 0;
    m_bOneClick = 0;
    m_nPriceDir = 0;
    m_dRefPrice = 0;
    // The box is shrunk to nothing rather than destroyed; the next RecalcLayout puts it back in
    // place.
    if (m_pLots && m_pLots->GetSafeHwnd()) m_pLots->MoveWindow(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Trading

std::string CTradeCell::TradeCode() const { return CTradeData::GetInstance()->GetTradeCode(Narrow(m_cur.code)); }

bool CTradeCell::CanOpen() const {
    // A tile without a code cannot trade, so the store is not asked. The store's result number is
    // dropped, as only yes or no counts here.
    if (m_cur.code.IsEmpty()) return false;
    int result = 0;
    return CTradeData::GetInstance()->CanOpenPosition(result, TradeCode());
}

void CTradeCell::EnableButtons(bool on) {
    // `on` is only a request: the buttons stay off while CanOpen refuses.
    m_bButtonsOn = on && CanOpen();
    for (CVirtualSkinButton* b : {m_pBuy, m_pSell}) {
        if (!b) continue;
        b->m_bEnabled = m_bButtonsOn ? 1 : 0;
        // Cleared so that a button switched off in mid-press does not come back looking pressed or
        // hovered.
        if (!m_bButtonsOn) b->m_bPressed = b->m_bHover = 0;
    }
    Repaint(m_rects.sellArea);
    Repaint(m_rects.buyArea);
}

// The tick pictures: rise, fall or none, per side; the white skin has its own set.
void CTradeCell::SetButtonImage(CVirtualSkinButton* button, bool sell, int direction) {
    if (!button) return;
    if (CColorManager::GetInstance()->m_nSkin == 1) {
        const int kind = sell ? (direction > 0 ? 8 : (direction < 0 ? 6 : 7)) : (direction > 0 ? 12 : (direction < 0 ? 10 : 5));
        button->SetImage(CColorManager::GetInstance()->GetSkinObject(kind), 0, 0);
    } else {
        // Kinds 11 and 12 are the neutral pictures that Create starts with.
        const int kind = sell ? (direction > 0 ? 3 : (direction < 0 ? 4 : 11)) : (direction > 0 ? 5 : (direction < 0 ? 6 : 12));
        button->SetImage(CPublicDraw::GetInstance()->GetBitmap(nullptr, kind), 94, 62);
    }
}

// Chooses both pictures again from the stored directions, so a change of skin need not wait for
// the next quote.
void CTradeCell::RefreshButtonImages() {
    SetButtonImage(m_pSell, true, m_nSellDir);
    Repaint(m_rects.sellArea);
    SetButtonImage(m_pBuy, false, m_nBuyDir);
    Repaint(m_rects.buyArea);
    Invalidate(FALSE);
}

void CTradeCell::OnPeriodicUpdate() {
    // Each changed flag is served once and then cleared, so a call with no new tick does no work.
    if (m_bSellImageChanged) {
        SetButtonImage(m_pSell, true, m_nSellDir);
        Repaint(m_rects.sellArea);
        m_bSellImageChanged = 0;
    }
    if (m_bBuyImageChanged) {
        SetButtonImage(m_pBuy, false, m_nBuyDir);
        Repaint(m_rects.buyArea);
        m_bBuyImageChanged = 0;
    }
}

void CTradeCell::RefreshTradeFlag() {
    const TradeProductEntry* e = CTradeData::GetInstance()->FindProduct(TradeProductIdToKey(m_cur.productId));
    // An unknown product or one without a symbol counts as not enabled. The flag rules the lots
    // box, the hand cursor and the tooltip, while orders go by CanOpen.
    m_bOneClick = e && e->symbol && e->symbol->Enable != 0;
    if (m_pLots && m_pLots->GetSafeHwnd()) m_pLots->EnableWindow(m_bOneClick ? TRUE : FALSE);
    Repaint(m_rects.title);
}

bool CTradeCell::ApplyTradeSettings() {
    // Read first, because the lots text at the end depends on the new mode.
    m_nTradeMode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
    RecalcLayout();
    RefreshTradeFlag();
    EnableButtons(true);
    if (m_pLots) {
        SetChildCtrlShown(m_pLots, 0);
        if (m_pLots->GetSafeHwnd()) m_pLots->ShowWindow(SW_HIDE);
    }
    Repaint(m_rects.title);
    // Mode 0 opens an order without passing lots, so only the other modes need the text refreshed.
    if (m_pLots && m_bVisible && m_nTradeMode != 0) ShowLastLots();
    return true;
}

void CTradeCell::FillLotList() {
    if (!m_pLots || !m_pLots->GetSafeHwnd()) return;
    m_pLots->ResetContent();
    const TradeProductEntry* e = CTradeData::GetInstance()->FindProduct(TradeProductIdToKey(m_cur.productId));
    // The limit used when the product or its symbol is not found.
    double maximum = 1.0;
    if (e && e->symbol) {
        maximum = e->symbol->MaxVolume;
        for (double v : e->symbol->LotPresets) {
            CString t;
            t.Format(u"%.2f", v);
            m_pLots->AddString(t.GetString());
        }
    }
    m_pLots->m_dMax = maximum;
    // ResetContent also clears the edit text of a drop-down box, so the lots have to be put back.
    ShowLastLots();
}

void CTradeCell::ShowLastLots() {
    if (!m_pLots || !m_pLots->GetSafeHwnd()) return;
    CTradeData* store = CTradeData::GetInstance();
    const TradeProductEntry* e = store->FindProduct(TradeProductIdToKey(m_cur.productId));
    int result = 0;
    CString text = u"---";
    // Dashes stand in when the product is unknown or cannot be traded now.
    if (e && store->CanTradeSymbol(m_cur.productId, result)) text.Format(u"%.2f", e->defaultLots);
    if (e && e->symbol) m_pLots->m_dMax = e->symbol->MaxVolume;
    // Raised only around SetWindowText and lowered right after it, to mark the text as set by code
    // rather than typed.
    m_pLots->m_bSettingText = 1;
    m_pLots->SetWindowText(text);
    m_pLots->m_strLast = text;
    m_pLots->m_bSettingText = 0;
    // Read back from the box, so m_dLots matches what it really holds.
    CString back;
    m_pLots->GetWindowText(back);
    m_dLots = platform::LeadingDecimal(back.view());
}

void CTradeCell::OnTradeComboChanged(UINT id) {
    if (id != kLotsId || !m_pLots) return;
    CString t;
    m_pLots->GetWindowText(t);
    m_dLots = platform::LeadingDecimal(t.view());
    // Only a positive amount becomes the product's default, so emptying the box does not wipe the
    // stored lots. m_dLots has taken the new value in either case.
    if (RoundFloat(4, static_cast<float>(m_dLots)) - RoundFloat(4, 0.0f) > 1e-5 && m_cur.productId)
        if (TradeProductEntry* e = CTradeData::GetInstance()->FindProduct(TradeProductIdToKey(m_cur.productId)))
            e->defaultLots = m_dLots;
}

void CTradeCell::PlaceOrder(bool doubleClick, int event, int x, int y) {
    if (!CanOpen()) return;
    // The spread box overlaps both buttons, and a click there must not trade.
    if (m_rects.spread.PtInRect(CPoint(x, y))) return;
    const int direction = event == EVENT_SELL ? 1 : 0;
    Hooks& h = GetHooks();
    // Mode 0 opens an order through the hook, mode 1 trades on a single click and mode 2 on a
    // double click.
    switch (m_nTradeMode) {
    case 0:
        if (h.openOrder) h.openOrder(m_cur.productId, direction);
        break;
    case 1:
    case 2: {
        // Lets through only the click kind that fits the mode. In mode 1 a double click compares
        // true with false and stops here, so it adds no order of its own; in mode 2 a single click
        // is dropped the same way.
        if (doubleClick != (m_nTradeMode == 2) || !h.addTrade) break;
        // The tile's order goes with the deviation the order window would send for the product.
        const TradeProductEntry* entry = CTradeData::GetInstance()->FindProduct(TradeProductIdToKey(m_cur.productId));
        h.addTrade(m_cur.productId, direction, MarketOrderDeviation(entry), m_dLots);
        break;
    }
    default:
        break;
    }
}

void CTradeCell::OnButtonClick(int event) {
    // m_lastPress is in tile coordinates, as PlaceOrder needs for its spread box test.
    if (CanOpen()) PlaceOrder(false, event, m_lastPress.x, m_lastPress.y);
}

void CTradeCell::OnButtonDblClick(int event) {
    if (CanOpen()) PlaceOrder(true, event, m_lastPress.x, m_lastPress.y);
}

// The buttons hear the mouse through the base; the tile keeps where it was, for the spread box.
void CTradeCell::OnLButtonDown(int x, int y) {
    // Stored before the base passes the event to the buttons, since their click handlers read it.
    m_lastPress = CPoint(x, y);
    // Asks CanOpen again at the press, so the buttons match the present trading state and not that
    // of the last quote.
    EnableButtons(true);
    CVirtualWndBase::OnLButtonDown(x, y);
}

void CTradeCell::OnLButtonUp(int x, int y) {
    // The release point replaces the press point, so a click that ends on the spread box does not
    // trade.
    m_lastPress = CPoint(x, y);
    CVirtualWndBase::OnLButtonUp(x, y);
}

void CTradeCell::OnLButtonDblClk(int x, int y) {
    m_lastPress = CPoint(x, y);
    CVirtualWndBase::OnLButtonDblClk(x, y);
}


void CTradeCell::OnMouseMove(int x, int y) {
    CVirtualWndBase::OnMouseMove(x, y);
    if (!m_pHost) return;
    const CPoint p(x, y);
    // OnSetCursor makes the same test; the two must agree, or the hand and the tooltip would
    // appear in different places.
    const bool over = (m_rects.sellArea.PtInRect(p) || m_rects.buyArea.PtInRect(p)) && !m_rects.spread.PtInRect(p);
    if (over && m_bOneClick && (m_nTradeMode == 1 || m_nTradeMode == 2)) {
        const POINT o = GetAbsoluteOrigin();
        // In the host's coordinates: a 60 by 20 box starting 20 px below the pointer.
        const CRect r(o.x + x, o.y + y + 20, o.x + x + 60, o.y + y + 40);
        m_pHost->ShowTips(TRUE, LANG_TEXT(m_nTradeMode == 1 ? 11525 : 11529).Left(4), r);
    } else if (!over || !m_bOneClick) {
        m_pHost->ShowTips(FALSE, CString(), CRect());
    }
}

BOOL CTradeCell::OnSetCursor(CWnd*, UINT, UINT) {
    if (!m_pHost) return FALSE;
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_pHost->GetSafeHwnd(), &pt);
    // The pointer goes from screen to host to tile coordinates, since the rectangles count from
    // the tile's corner.
    const POINT o = GetAbsoluteOrigin();
    const CPoint p(pt.x - o.x, pt.y - o.y);
    const bool over = (m_rects.sellArea.PtInRect(p) || m_rects.buyArea.PtInRect(p)) && !m_rects.spread.PtInRect(p);
    if (over && m_bOneClick && (m_nTradeMode == 1 || m_nTradeMode == 2)) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        // TRUE tells the caller that the cursor is set; FALSE leaves it to the default handling.
        return TRUE;
    }
    return FALSE;
}

BOOL CTradeCell::CanDragFrom(int x, int y) {
    for (const CVirtualSkinButton* b : {m_pSell, m_pBuy}) {
        if (!b) continue;
        const int bx = x - b->m_rect.left, by = y - b->m_rect.top;
        // A region is tested in the button's own coordinates, a plain rectangle in the tile's. The
        // notch for the spread box lies outside the region, so a drag may start there.
        if (b->m_bUseRegion ? b->m_region.PtInRegion(bx, by) : CRect(b->m_rect).PtInRect(CPoint(x, y))) return FALSE;
    }
    return TRUE;
}

void CTradeCell::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kQuoteMessage && wParam) {
        // wParam carries the address of a QuoteRecord. A hidden tile drops the quote altogether,
        // so its stored prices stay as they were.
        if (IsVisible()) UpdateQuote(*reinterpret_cast<const QuoteRecord*>(wParam));
        return;
    }
    if (msg == WM_USER + 1 && wParam == 13) Invalidate(FALSE);
    (void)lParam;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CTradeCell::DrawBigPrice(CDC* dc, double value, const CRect& r, COLORREF colour) {
    CString prefix, big, suffix;
    // No price yet: dashes take the place of all three parts.
    if (value < 1e-6) {
        prefix = u"-";
        big = u"--";
        suffix = u"-";
    } else {
        SplitPrice(FormatPrice(value), m_nPipRatio, prefix, big, suffix);
    }
    CFont* small = Font(4);
    CFont* large = Font(23);
    CFont* old = dc->SelectObject(small);
    // Each part is measured in the font it is drawn with, so the font changes between the
    // measurements.
    const CSize a = dc->GetTextExtent(prefix.GetString(), prefix.GetLength());
    const CSize c = dc->GetTextExtent(suffix.GetString(), suffix.GetLength());
    dc->SelectObject(large);
    const CSize b = dc->GetTextExtent(big.GetString(), big.GetLength());
    const int total = (a.cx + 1) + (b.cx + 1) + c.cx;
    const int height = std::max<int>(b.cy, (c.cy ? c.cy : a.cy) + 16);
    int x0 = r.left + r.Width() / 2 - total / 2;
    const int ym = r.top + r.Height() / 2;
    CRect box(x0, ym - height / 2, x0 + total, ym + height / 2);
    // Tests whether the price without its suffix, plus 17 px, still fits when centred. In a 94 px
    // area with a total of 80 and a suffix of 8, the centred start is 7 and 7 + 72 + 17 = 96
    // overruns; room is 5, so the text starts at 2 instead.
    const int room = r.Width() - (total - c.cx) - 17;
    if (x0 + total - c.cx + 17 > r.right && room > 0) {
        x0 = r.left + room / 2;
        box.left = x0;
        box.right = x0 + total;
    }
    dc->SetTextColor(colour);
    dc->SelectObject(small);
    CRect pr = box;
    dc->DrawText(prefix.GetString(), prefix.GetLength(), &pr, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    CRect sr = box;
    sr.left = x0 + (a.cx + 1) + (b.cx + 1);
    dc->DrawText(suffix.GetString(), suffix.GetLength(), &sr, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    dc->SelectObject(large);
    CRect br(x0 + a.cx + 3, box.top + 1, box.right, box.bottom + 4);
    dc->DrawText(big.GetString(), big.GetLength(), &br, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    dc->SelectObject(old);
}

// The order matters, as later steps paint over earlier ones: grounds and upper rows, then the
// buttons through the base class, their labels and prices on top, the spread box over the inner
// corners, and the outline last.
void CTradeCell::Draw(CDC* dc) {
    const int w = m_nWidth ? m_nWidth : kWidth, h = m_nHeight ? m_nHeight : kHeight;
    const bool white = CColorManager::GetInstance()->m_nSkin == 1;
    // The shared unchanged grey is for dark grounds; the white skin has its own.
    const COLORREF unchanged = white ? TradeCellKind(174) : Shared(27);
    dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(0, 0, w, h, TradeCellKind(22));
    dc->FillSolidRect(&m_rects.title, TradeCellKind(26));
    // Takes the rectangle by value, because DrawText wants one it may write to.
    auto text = [&](const CString& s, CRect r, COLORREF c, UINT fmt) {
        dc->SetTextColor(c);
        dc->DrawText(s.GetString(), s.GetLength(), &r, fmt | DT_SINGLELINE | DT_VCENTER);
    };
    CFont* old = dc->SelectObject(Font(2));
    CTradeData* store = CTradeData::GetInstance();
    const CString c2 = m_cur.code2;
    int result = 0;
    // These codes, and a tile with no code yet, are never treated as closed, so the store is not
    // asked about them.
    const bool special = c2 == u"CLWTI" || c2 == u"USDX" || c2 == u"USDCNY" || c2 == u"USDHKD" || c2.IsEmpty();
    const bool closed = !special && (store->GetQuoteCode(Narrow(m_cur.code)).empty() || !store->CanTradeSymbol(m_cur.productId, result));
    const bool grey = closed || CTradeData::IsReferProduct(m_cur.productId);
    text(m_cur.name, CRect(m_rects.title.left + 8, m_rects.title.top, m_rects.title.right, m_rects.title.bottom), grey ? kTradeCellGrey : TradeCellKind(25),
         DT_LEFT);
    const CString lastLabel = LANG_TEXT(14080);
    text(lastLabel, CRect(m_rects.pricePart.left + 8, m_rects.pricePart.top, m_rects.pricePart.right, m_rects.pricePart.bottom),
         kTradeCellGrey, DT_LEFT);
    // The price starts after its label, which is longer than the usual room in some languages.
    const int priceLeft = std::max(38, 8 + static_cast<int>(dc->GetTextExtent(lastLabel).cx) + 4);
    dc->SelectObject(Font(8));
    const COLORREF priceColour = m_nPriceDir > 0 ? Shared(25) : m_nPriceDir < 0 ? Shared(26) : unchanged;
    text(m_cur.price > 1e-6 ? FormatPrice(m_cur.price) : CString(u"---"),
         CRect(m_rects.pricePart.left + priceLeft, m_rects.pricePart.top, m_rects.pricePart.right + 20, m_rects.pricePart.bottom), priceColour,
         DT_LEFT);
    dc->SelectObject(Font(2));
    CString t = u"---";
    TimeParts parts;
    // A zero time, or one that cannot be split, leaves the dashes.
    if (m_cur.time && SplitUserTime(static_cast<std::int64_t>(m_cur.time), &parts))
        t.Format(u"%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    text(t, CRect(m_rects.timePart.left, m_rects.timePart.top, m_rects.timePart.right - 8, m_rects.timePart.bottom), TradeCellKind(39), DT_RIGHT);
    // The lots label appears only in the modes where the tile sends its own lots.
    if (m_nTradeMode != 0) {
        text(LANG_TEXT(26564), m_rects.lotsLabel, TradeCellKind(39), DT_LEFT);
        if (m_pLots) m_pLots->SetColors(TradeCellKind(40), TradeCellKind(41), TradeCellKind(42));
    }
    // The trade buttons (their tick pictures), then each side's label and price over them.
    CVirtualWndBase::Draw(dc);
    auto area = [&](int dir, const CRect& label, const CRect& price, UINT labelId, double value) {
        // On the white skin the text colours ignore the direction, which only the button picture
        // then shows.
        const COLORREF labelColour = white ? RGB(214, 233, 209) : Shared(dir > 0 ? 29 : (dir < 0 ? 28 : 30));
        const COLORREF valueColour = white ? RGB(255, 255, 255) : Shared(dir > 0 ? 26 : (dir < 0 ? 25 : 27));
        dc->SelectObject(Font(2));
        // The sell label runs right from its corner and the buy label left from its own, so a
        // longer word stays inside its button.
        const bool buySide = &label == &m_rects.buyLabel;
        // Each ends before the spread box in the inner corner.
        const CRect room = buySide ? CRect(std::max(m_rects.buyArea.left + 4, m_rects.spread.right + 2), label.top, label.right, label.bottom)
                                   : CRect(label.left, label.top, std::min(m_rects.sellArea.right - 4, m_rects.spread.left - 2), label.bottom);
        text(LANG_TEXT(labelId), room, labelColour, buySide ? DT_RIGHT : DT_LEFT);
        DrawBigPrice(dc, value, price, valueColour);
    };
    area(m_nSellDir, m_rects.sellLabel, m_rects.sellPrice, 14236, m_cur.sell);
    area(m_nBuyDir, m_rects.buyLabel, m_rects.buyPrice, 14232, m_cur.buy);
    auto closeColour = [&](double v) {
        // High and low are coloured by their distance from the previous close, not from the last
        // quote.
        const int cmp = ComparePrices(v, m_cur.prevClose, m_nDigits);
        return cmp > 0 ? Shared(26) : cmp < 0 ? Shared(25) : unchanged;
    };
    // The low price starts after its label and the high price ends before its own, both measured:
    // fixed offsets ran the figures into the words with wider faces.
    dc->SelectObject(Font(2));
    const CString lowLabel = LANG_TEXT(14120), highLabel = LANG_TEXT(14116);
    const int lowLabelWidth = static_cast<int>(dc->GetTextExtent(lowLabel).cx);
    const int highLabelWidth = static_cast<int>(dc->GetTextExtent(highLabel).cx);
    text(lowLabel, CRect(m_rects.low.left + 8, m_rects.low.top, m_rects.low.right, m_rects.low.bottom + 2), kTradeCellGrey, DT_LEFT);
    text(highLabel, CRect(m_rects.high.left, m_rects.high.top, m_rects.high.right - 8, m_rects.high.bottom + 2), kTradeCellGrey, DT_RIGHT);
    dc->SelectObject(Font(8));
    text(m_cur.low > 1e-6 ? FormatPrice(m_cur.low) : CString(u"---"),
         CRect(m_rects.low.left + std::max(36, 8 + lowLabelWidth + 4), m_rects.low.top, m_rects.low.right, m_rects.low.bottom + 2),
         closeColour(m_cur.low), DT_LEFT);
    text(m_cur.high > 1e-6 ? FormatPrice(m_cur.high) : CString(u"---"),
         CRect(m_rects.high.left, m_rects.high.top, m_rects.high.right - 8 - highLabelWidth - 4, m_rects.high.bottom + 2),
         closeColour(m_cur.high), DT_RIGHT);
    dc->SelectObject(Font(2));
    CString spread;
    spread.Format(u"%.1f", m_cur.spread);
    // Fills over whatever the buttons and their texts left in the inner corners, so it has to
    // follow both sides.
    dc->FillSolidRect(&m_rects.spread, TradeCellKind(22));
    text(spread, m_rects.spread, kTradeCellGrey, DT_CENTER);
    CBrush outline(TradeCellKind(m_bHighlight ? 24 : 23));
    CRect all(0, 0, w, h);
    dc->FrameRect(&all, &outline);
    // Puts the caller's font back into the DC.
    dc->SelectObject(old);
}
