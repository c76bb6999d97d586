// The close window's batch mode: every open position of one product and one side listed with a
// tick box, the ticked ones closed whole at the market with one request each.
#include <algorithm>
#include <cmath>

#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeDlgCommon.h"
#include "Gold/GoldTrader/TradeSessionLink.h"
#include "core/ColorManager.h"
#include "core/TraceLog.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "outside/zpconnect/CommTools.h"
#include "platform/WinUser.h"

using namespace tradedlg;

namespace {

constexpr UINT_PTR kDlgPingCangBatchQuoteTimer = 305;
constexpr COLORREF kRed = 0x0000FA;
constexpr COLORREF kGreen = 0x00FA00;

// The list's tick: image 0 ticked, 1 not, shown as a mark in the cell.
constexpr int kTicked = 0;
constexpr int kUnticked = 1;
const char16_t* TickMark(bool ticked) { return ticked ? u"√" : u"□"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

bool CDlgPingCang::ShowBatchClose(const std::string& code, bool buyPositions) {
    if (m_nState == STATE_SENDING) return false;
    if (!GetSafeHwnd() && !Create(0u, nullptr)) return false;
    m_bBatch = true;
    m_nSessionGen = m_trader ? m_trader->SessionGeneration() : 0;
    m_row = KVZ3_CHICANG_INDENT{};
    m_nClosingPosition = 0;
    m_batchSent.clear();
    m_batchLots.clear();
    m_closeOrder = KVZ3_DATA_ORDER{};
    m_bSuccess = true;
    m_nResultCode = 0;
    m_bHasResultDeal = false;
    m_nMarker = 0;
    m_nPositionSide = buyPositions ? 1 : 0;
    m_nCloseSide = buyPositions ? 1 : 0;
    m_radioSell.SetState(buyPositions ? 3 : 2);
    m_radioBuy.SetState(buyPositions ? 2 : 3);
    m_radioBuyPositions.SetCheck(buyPositions ? 1 : 0);
    m_radioSellPositions.SetCheck(buyPositions ? 0 : 1);
    SetWindowText(LANG_TEXT(41348));
    m_editLots.SetDecimals(2);
    m_editLots.SetRange(0, 0);  // the total of the ticked rows, not typed
    m_editDeviation.SetDecimals(0);
    m_editDeviation.SetRange(0, 100);
    m_editDeviation.SetWindowText(u"100");
    FillBatchProducts(code);
    SetState(STATE_INPUT);
    ApplyVisibility();
    CRect client;
    GetClientRect(&client);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    SetTimer(kDlgPingCangBatchQuoteTimer, 500);
    Invalidate(FALSE);
    return true;
}

void CDlgPingCang::FillBatchProducts(const std::string& code) {
    m_comboProduct.ResetContent();
    m_comboShown.ResetContent();
    const TradeProductEntry* wanted = nullptr;
    if (m_store) {
        wanted = m_store->FindSymbolEntry(m_store->GetTradeCode(code));
        if (!wanted) wanted = m_store->FindProduct(code);
    }
    std::vector<TradeProductEntry*> entries;
    if (m_store) m_store->CopyProducts(entries);
    int select = 0;
    for (const TradeProductEntry* e : entries) {
        if (!e->symbol) continue;
        const std::string trade = Narrow(e->tradeCode);
        CString name = m_store->DisplayName(trade);
        if (name.IsEmpty()) name = e->tradeCode;
        const int i = m_comboProduct.AddString(name.GetString());
        m_comboProduct.SetItemData(i, static_cast<DWORD_PTR>(static_cast<std::uint32_t>(e->productId)));
        m_comboShown.AddString(name.GetString());
        if (e == wanted) select = i;
    }
    m_comboProduct.SetCurSel(m_comboProduct.GetCount() > 0 ? select : -1);
    OnBatchProductChanged();
}

void CDlgPingCang::OnBatchProductChanged() {
    const int sel = m_comboProduct.GetCurSel();
    const TradeProductEntry* e = nullptr;
    if (sel >= 0 && m_store)
        e = m_store->FindProductById(static_cast<std::int32_t>(static_cast<std::uint32_t>(m_comboProduct.GetItemData(sel))));
    m_comboShown.SetCurSel(sel);
    m_tradeCode = e ? Narrow(e->tradeCode) : std::string();
    m_productId = e ? e->productId : 0;
    LoadParameters();
    m_name = e && m_store ? m_store->DisplayName(m_tradeCode) : CString();
    if (m_name.IsEmpty()) m_name = Wide(m_tradeCode);
    auto kept = m_quotes.find(m_tradeCode);
    if (kept != m_quotes.end()) m_quote = kept->second;
    else if (!(m_productId && tradesvc::GetQuote(m_productId, m_quote))) m_quote = TradeQuote{};
    // 100 points, or less when the product allows less: the window never opens with a value its
    // own check refuses.
    CString deviation;
    deviation.Format(u"%u", m_bHasSymbol ? std::min(100u, m_nMaxDeviation) : 100u);
    m_editDeviation.SetWindowText(deviation);
    m_batchLots.clear();
    FillBatchRows();
    Invalidate(FALSE);
}

void CDlgPingCang::OnBatchSide(bool buyPositions) {
    if (m_nState != STATE_INPUT) return;
    m_nPositionSide = buyPositions ? 1 : 0;
    m_nCloseSide = buyPositions ? 1 : 0;
    m_radioBuyPositions.SetCheck(buyPositions ? 1 : 0);
    m_radioSellPositions.SetCheck(buyPositions ? 0 : 1);
    m_radioSell.SetState(buyPositions ? 3 : 2);
    m_radioBuy.SetState(buyPositions ? 2 : 3);
    m_batchLots.clear();
    FillBatchRows();
    Invalidate(FALSE);
}

// One row per open position of the batch product on the batch side, oldest first, all ticked.
void CDlgPingCang::FillBatchRows() {
    if (!m_gridBatch.GetSafeHwnd()) return;
    m_gridBatch.SetRedraw(FALSE);
    m_gridBatch.DeleteNonFixedRows();
    const TradeProductEntry* entry = m_store ? m_store->FindSymbolEntry(m_tradeCode) : nullptr;
    if (entry) {
        std::vector<const KVZ3_CHICANG_INDENT*> rows;
        for (const auto& [key, row] : m_store->m_positionRows) {
            if (!row || m_store->FindSymbolEntry(m_store->GetTradeCode(std::string(row->Code))) != entry) continue;
            if ((row->Direction == 1) != (m_nPositionSide == 1)) continue;
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end(), [](const KVZ3_CHICANG_INDENT* a, const KVZ3_CHICANG_INDENT* b) {
            return ParseNumber(a->Key) < ParseNumber(b->Key);
        });
        for (const KVZ3_CHICANG_INDENT* row : rows) {
            const int r = m_gridBatch.InsertRow(u"", -1);
            // The row names its position by id: the store's record may go while the list shows it.
            m_gridBatch.SetItemData(r, BATCH_TICK, static_cast<LPARAM>(ParseNumber(row->Key)));
            m_gridBatch.SetItemText(r, BATCH_ID, row->Key.GetString());
            m_gridBatch.SetItemText(r, BATCH_LOTS, Fixed(row->Volume, 2).GetString());
            m_gridBatch.SetItemText(r, BATCH_PRICE, PriceText(row->OpenPrice).GetString());
            m_gridBatch.SetRowHeight(r, 20);
            for (int c = 0; c < 5; ++c) {
                m_gridBatch.SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                // Only the lots are typed into.
                if (c != BATCH_LOTS) m_gridBatch.SetItemState(r, c, m_gridBatch.GetItemState(r, c) | GVIS_READONLY);
            }
            // Lots with two decimals, up to the position's volume, with a spin in steps of 0.01.
            NumericEditRecord rule;
            rule.numeric = 1;
            rule.decimalPoint = 1;
            rule.decimals = 2;
            rule.minimum = 0;
            rule.maximum = row->Volume;
            const SpinRangeRecord spin{0.01, row->Volume, 0.01, 1.0};
            if (CGridCellBase* cell = m_gridBatch.GetCell(r, BATCH_LOTS)) cell->SetNumericEdit(TRUE, &rule, TRUE, &spin);
        }
    }
    // The header row in the interface language of this opening.
    static const UINT kHeaders[] = {10138, 10142, 10146, 10150, 10154};
    for (int c = 1; c < 5; ++c) m_gridBatch.SetItemText(0, c, LANG_TEXT(kHeaders[c]).GetString());
    for (int r = 1; r < m_gridBatch.GetRowCount(); ++r) SetBatchTick(r, true);
    m_gridBatch.SetRedraw(TRUE, TRUE);
    RecalcBatch();
}

// ---------------------------------------------------------------------------------------------
// The list

int CDlgPingCang::BatchRowCount() const { return std::max(0, m_gridBatch.GetRowCount() - 1); }

std::uint32_t CDlgPingCang::BatchRowPosition(int row) const {
    if (row < 1 || row >= m_gridBatch.GetRowCount()) return 0;
    return static_cast<std::uint32_t>(m_gridBatch.GetItemData(row, BATCH_TICK));
}

bool CDlgPingCang::IsBatchRowTicked(int row) const {
    return row >= 1 && row < m_gridBatch.GetRowCount() && m_gridBatch.GetItemImage(row, BATCH_TICK) == kTicked;
}

void CDlgPingCang::SetBatchTick(int row, bool ticked) {
    m_gridBatch.SetItemImage(row, BATCH_TICK, ticked ? kTicked : kUnticked);
    m_gridBatch.SetItemText(row, BATCH_TICK, TickMark(ticked));
}

// The marks follow the ticks the window keeps.
void CDlgPingCang::SyncBatchTicks() {
    for (int r = 1; r < m_gridBatch.GetRowCount(); ++r) m_gridBatch.SetItemText(r, BATCH_TICK, TickMark(IsBatchRowTicked(r)));
    m_gridBatch.Invalidate(FALSE);
}

void CDlgPingCang::OnBatchGridClick(int row, int col) {
    if (!m_bBatch || col != BATCH_TICK) return;
    if (m_nState != STATE_INPUT) {
        SyncBatchTicks();
        return;
    }
    if (row == 0) {
        // The header box: all ticked when one was not, else none.
        bool someUnticked = false;
        for (int r = 1; r < m_gridBatch.GetRowCount(); ++r) someUnticked = someUnticked || !IsBatchRowTicked(r);
        for (int r = 1; r < m_gridBatch.GetRowCount(); ++r) SetBatchTick(r, someUnticked);
    } else if (row < m_gridBatch.GetRowCount()) {
        SetBatchTick(row, !IsBatchRowTicked(row));
    }
    SyncBatchTicks();
    RecalcBatch();
}

void CDlgPingCang::OnBatchCellEdited(int row, int col) {
    if (!m_bBatch || row < 1 || row >= m_gridBatch.GetRowCount() || col != BATCH_LOTS || !m_store) return;
    const std::uint32_t id = BatchRowPosition(row);
    CString key;
    key.Format(u"%u", id);
    const KVZ3_CHICANG_INDENT* pos = m_store->FindPositionRow(key);
    if (!pos) return;
    const double lots = ParseNumber(m_gridBatch.GetItemText(row, col));
    if (lots > pos->Volume + 0.0001) Message(LANG_TEXT(10543), 48);
    else if (!IsValidLots(lots)) Message(LANG_TEXT(10547), 48);
    // Shown as typed; each ticked position is closed whole all the same.
    m_batchLots[id] = lots;
    double sum = 0;
    for (const auto& [k, v] : m_batchLots) sum += v;
    m_editLots.SetWindowText(Fixed(sum, 2));
    Invalidate(FALSE);
}

// The ticked count, their lots and expected profit, every row's expected profit in its colour
// and the header box.
void CDlgPingCang::RecalcBatch() {
    m_nBatchSelected = 0;
    m_dBatchLots = 0;
    m_dBatchProfit = 0;
    const TradeProductEntry* entry = m_store ? m_store->FindSymbolEntry(m_tradeCode) : nullptr;
    const int direction = m_nPositionSide == 1 ? 1 : 2;
    bool allTicked = true;
    for (int r = 1; r < m_gridBatch.GetRowCount(); ++r) {
        CString key;
        key.Format(u"%u", BatchRowPosition(r));
        const KVZ3_CHICANG_INDENT* pos = m_store ? m_store->FindPositionRow(key) : nullptr;
        const bool ticked = IsBatchRowTicked(r);
        allTicked = allTicked && ticked;
        double profit = 0;
        if (pos && entry) profit = m_store->CalcFloatingProfit(direction, entry, pos->OpenPrice, pos->Volume);
        if (ticked) {
            ++m_nBatchSelected;
            if (pos) {
                m_dBatchLots += pos->Volume;
                m_dBatchProfit += profit;
            }
        }
        m_gridBatch.SetItemText(r, BATCH_PROFIT, Fixed(profit, 2).GetString());
        m_gridBatch.SetItemFgColour(r, BATCH_PROFIT, profit < -0.0001 ? kRed : (profit > 0.0001 ? kGreen : 0x000000));
    }
    if (m_gridBatch.GetSafeHwnd() && m_gridBatch.GetRowCount() > 0) {
        const bool all = allTicked && m_gridBatch.GetRowCount() > 1;
        m_gridBatch.SetItemImage(0, BATCH_TICK, all ? kTicked : kUnticked);
        m_gridBatch.SetItemText(0, BATCH_TICK, TickMark(all));
        m_gridBatch.Invalidate(FALSE);
    }
    m_editLots.SetWindowText(Fixed(m_dBatchLots, 2));
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Sending

bool CDlgPingCang::SendBatch(int deviation, double price) {
    std::vector<std::uint32_t> ticked;
    for (int r = 1; r < m_gridBatch.GetRowCount(); ++r)
        if (IsBatchRowTicked(r) && BatchRowPosition(r)) ticked.push_back(BatchRowPosition(r));
    if (ticked.empty()) {
        Message(LANG_TEXT(26916));
        return false;
    }
    m_batchSent.clear();
    m_closeOrder = KVZ3_DATA_ORDER{};
    for (std::uint32_t id : ticked) {
        CString key;
        key.Format(u"%u", id);
        const KVZ3_CHICANG_INDENT* pos = m_store->FindPositionRow(key);
        // A position that went while the list showed it is not asked for again.
        if (!pos) continue;
        if (!SendBatchClose(std::string(pos->Code), id, pos->Direction == 1, deviation, pos->Volume, price)) {
            // The link went down: what was not sent is not waited for, and the user is told.
            WriteLog(LOG_LEVEL_DETAIL, u"batch close stopped: the trading link is down, position=%u", id);
            if (m_batchSent.empty()) {
                Message(LANG_TEXT(10697), 48);
                return false;
            }
            break;
        }
        m_batchSent.push_back(id);
    }
    if (m_batchSent.empty()) {
        Message(LANG_TEXT(26916));
        FillBatchRows();
        return false;
    }
    return true;
}

KVZ3_DATA_ORDER CDlgPingCang::MakeCloseOrder(const std::string& code, std::uint32_t positionId, bool isBuyPosition,
                                            int deviation, double volume, double price) {
    KVZ3_DATA_ORDER order;
    CCommTools::ZeroStruct(order);
    order.id = positionId;
    order.SecondID = positionId;
    order.AccountID = m_store->m_Account.AccID;
    order.PositionID = positionId;
    order.Direction = isBuyPosition ? 2 : 1;
    order.Type = 8;
    order.Status = 1;
    order.Symbol = Wide(code);
    order.Lots = volume;
    order.Price = price;
    order.UserID = m_store->m_LoginInfo.UserID;
    order.Deviation = static_cast<std::uint16_t>(deviation);
    order.Flag = 1;
    const std::uint32_t seq = CGoldTraderDlg::NextClientSeq();
    order.Seq = seq;
    m_store->AddRequest(seq, TRADE_REQ_CLOSE);
    return order;
}

bool CDlgPingCang::SendBatchClose(const std::string& code, std::uint32_t positionId, bool isBuyPosition, int deviation,
                                  double volume, double price) {
    ITradeSessionLink* session = m_trader ? m_trader->GetSession() : nullptr;
    if (!session || !m_store) return false;
    KVZ3_DATA_ORDER order = MakeCloseOrder(code, positionId, isBuyPosition, deviation, volume, price);
    if (session->PendOrder(0, order)) return true;
    m_store->RemoveRequest(order.Seq);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Layout and painting

void CDlgPingCang::LayoutBatch(int cx, int cy) {
    (void)cx;
    (void)cy;
    m_radioSell.MoveWindow(100, 53, 50, 26);
    m_radioBuy.MoveWindow(225, 53, 50, 26);
    m_editLots.MoveWindow(97, 88, 60, 17);
    m_editDeviation.MoveWindow(97, 117, 60, 18);
    // The side words of English and Vietnamese need the room up to the grid's right edge.
    const int lang = CTextRes::GetInstance()->GetLangType();
    const int w = lang == 2 || lang == 3 ? 105 : 60;
    m_radioBuyPositions.MoveWindow(477, 31, w, 20);
    m_radioSellPositions.MoveWindow(477 + w + 4, 31, w, 20);
    m_gridBatch.MoveWindow(390, 51, kBatchGridWidth, 200);
    m_comboShown.MoveWindow(97, 27, 85, 200);
    m_comboProduct.MoveWindow(390, 27, 85, 200);
}

std::vector<CString> CDlgPingCang::BatchViewLines() const {
    std::vector<CString> lines;
    CString s;
    if (m_nState == STATE_RESULT) {
        if (m_nResultCode == kTimeoutResult) {
            lines.push_back(LANG_TEXT(7639));
            lines.push_back(LANG_TEXT(12934));
        } else if (!m_bSuccess) {
            lines.push_back(LANG_TEXT(7635));
            lines.push_back(GetRetCodeText(m_nResultCode));
        } else {
            lines.push_back(LANG_TEXT(7619));
            lines.push_back(LANG_TEXT(7623));
        }
        return lines;
    }
    // The full-width colon belongs to the Chinese texts.
    const int lang = CTextRes::GetInstance()->GetLangType();
    s.Format(lang == 2 || lang == 3 ? u"%s: %s" : u"%s：%s", LANG_TEXT(12726).GetString(), m_name.GetString());
    lines.push_back(s);
    s.Format(u"%s  %s  %s", LANG_TEXT(12569).GetString(), PriceText(m_quote.sell).GetString(), PriceText(m_quote.buy).GetString());
    lines.push_back(s);
    CString deviation;
    m_editDeviation.GetWindowText(deviation);
    const double span = ParseNumber(deviation) * m_dPointSize;
    const double ref = m_radioBuy.GetCheck() ? m_quote.buy : m_quote.sell;
    CString f;
    f.Format(u"(%%.%df,%%.%df)", m_nDigits, m_nDigits);
    CString range;
    range.Format(f.GetString(), ref - span, ref + span);
    s.Format(u"%s %s", LANG_TEXT(7547).GetString(), range.GetString());
    lines.push_back(s);
    if (m_nBatchSelected == 0) s.Format(u"%s ---", LANG_TEXT(12581).GetString());
    else s.Format(u"%s %.2f", LANG_TEXT(12581).GetString(), m_dBatchProfit);
    lines.push_back(s);
    s.Format(LANG_TEXT(41352).GetString(), m_nBatchSelected);
    lines.push_back(s);
    return lines;
}

void CDlgPingCang::PaintBatch(CDC* dc, const CRect& rc) {
    const COLORREF text = Colour(128);
    auto line = [&](const CString& s, int x, int y, int w, COLORREF c, UINT fmt = DT_LEFT) {
        dc->SetTextColor(c);
        CRect r(x, y, x + w, y + 20);
        dc->DrawText(s.GetString(), s.GetLength(), &r, fmt | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    };
    const std::vector<CString> lines = BatchViewLines();
    if (m_nState == STATE_RESULT) {
        if (m_nResultCode == kTimeoutResult) {
            DrawResultIcon(dc, ICON_ATTENTION, 219, 30);
            line(lines[0], 265, 36, rc.Width() - 280, Colour(140));
            DrawTimeoutAdvice(dc, &m_textFont, 40, 72, rc.Width() - 70);
        } else if (!m_bSuccess) {
            DrawResultIcon(dc, ICON_FAILURE, 219, 30);
            line(lines[0], 265, 36, rc.Width() - 280, Colour(140));
            dc->SetTextColor(Colour(140));
            const int x = lines[1].GetLength() < 15 ? 305 : 265;
            tradedlg::DrawTextLines(dc, lines[1], CRect(x, 70, rc.Width() - 20, 150));
        } else {
            DrawResultIcon(dc, ICON_SUCCESS, 219, 50);
            line(lines[0], 265, 55, 130, 0x00FFFF);
            line(lines[1], 261, 90, 340, 0xCCCCCC);
        }
        return;
    }
    line(LANG_TEXT(12726) + u"：", 20, 27, 75, text);
    line(LANG_TEXT(12569), 20, 56, 75, text);
    const COLORREF priceColour = Colour(m_nMarker > 0 ? 174 : (m_nMarker < 0 ? 175 : 176));
    line(PriceText(m_quote.sell), 152, 56, 70, priceColour);
    line(PriceText(m_quote.buy), 277, 56, 100, priceColour);
    line(LANG_TEXT(12577), 20, 87, 75, text);
    line(LANG_TEXT(12573), 20, 116, 75, text);
    line(lines[2], 165, 116, 220, text);
    line(LANG_TEXT(12581), 20, 146, 110, 0x8C8C8C);
    if (m_nBatchSelected == 0) line(u"---", 135, 146, 120, 0x8C8C8C);
    else {
        const COLORREF c = m_dBatchProfit > 0.0001 ? kGreen : (m_dBatchProfit < -0.0001 ? kRed : 0xFFFFFF);
        line(Fixed(m_dBatchProfit, 2), 135, 146, 120, CColorManager::GetInstance()->m_nSkin == 1 && c == 0xFFFFFF ? text : c);
    }
    line(lines[4], rc.Width() - 170, rc.Height() - 80, 150, text, DT_RIGHT);
}
