// The close window's batch mode: every open position of one product and one side listed with a
// tick box and the lots to close, the ticked ones closed at the market with one request each.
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
constexpr UINT_PTR kDlgPingCangBatchTimeoutTimer = 111;
constexpr COLORREF kRed = 0x0000FA;
constexpr COLORREF kGreen = 0x00FA00;

// The list's tick: the image of column 0, 0 the ticked box, 1 the empty one.
constexpr int kTicked = 0;
constexpr int kUnticked = 1;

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
    m_bBatchEditRefused = false;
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
            // Lots with two decimals and a spin in steps of 0.01 up to the position's volume. A
            // larger value typed stays in the box until the edit ends, where it is refused with
            // its reason rather than silently replaced.
            NumericEditRecord rule;
            rule.numeric = 1;
            rule.decimalPoint = 1;
            rule.decimals = 2;
            rule.minimum = 0;
            rule.maximum = 1e6;
            const SpinRangeRecord spin{0.01, row->Volume, 0.01, 1.0};
            if (CGridCellBase* cell = m_gridBatch.GetCell(r, BATCH_LOTS)) cell->SetNumericEdit(TRUE, &rule, TRUE, &spin);
        }
    }
    // The header row in the interface language of this opening.
    static const UINT kHeaders[] = {10138, 10142, 10146, 10150, 10154};
    for (int c = 1; c < 5; ++c) m_gridBatch.SetItemText(0, c, LANG_TEXT(kHeaders[c]).GetString());
    for (int r = 1; r < m_gridBatch.GetRowCount(); ++r) SetBatchTick(r, true);
    ColourBatchRows();
    m_gridBatch.SetRedraw(TRUE, TRUE);
    RecalcBatch();
}

void CDlgPingCang::ColourBatchRows() {
    if (!m_gridBatch.GetSafeHwnd()) return;
    // The kinds the skinned trade grids are set up with.
    CColorManager* cm = CColorManager::GetInstance();
    for (int r = 0; r < m_gridBatch.GetRowCount(); ++r)
        for (int c = 0; c < m_gridBatch.GetColumnCount(); ++c) {
            if (r == 0) {
                m_gridBatch.SetItemBkColour(r, c, cm->GetColor(95));
                m_gridBatch.SetItemFgColour(r, c, cm->GetColor(96));
                continue;
            }
            m_gridBatch.SetItemBkColour(r, c, cm->GetColor(r % 2 == 0 ? 95 : 97));
            m_gridBatch.SetItemSelectedBkColour(r, c, cm->GetColor(100));
            // The profit keeps its red or green, selected or not.
            if (c == BATCH_PROFIT) continue;
            m_gridBatch.SetItemFgColour(r, c, cm->GetColor(98));
            m_gridBatch.SetItemSelectedFgColour(r, c, cm->GetColor(98));
        }
    m_gridBatch.m_crGridBkColour = cm->GetColor(94);
    m_gridBatch.m_crGridLineColour = cm->GetColor(99);
    m_gridBatch.Invalidate(FALSE);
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

double CDlgPingCang::BatchRowLots(int row) const {
    if (row < 1 || row >= m_gridBatch.GetRowCount()) return 0;
    return ParseNumber(m_gridBatch.GetItemText(row, BATCH_LOTS));
}

void CDlgPingCang::SetBatchTick(int row, bool ticked) {
    m_gridBatch.SetItemImage(row, BATCH_TICK, ticked ? kTicked : kUnticked);
}

// The boxes drawn again from the ticks the window keeps.
void CDlgPingCang::SyncBatchTicks() { m_gridBatch.Invalidate(FALSE); }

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

// The grid tells the end of an edit once more, after the cell took (or refused) the lots.
void CDlgPingCang::OnBatchCellEdited(int row, int col) {
    if (!m_bBatch || row < 1 || row >= m_gridBatch.GetRowCount() || col != BATCH_LOTS) return;
    RecalcBatch();
}

LRESULT CDlgPingCang::OnBatchLotsEditEnd(int row, int col) {
    if (!m_bBatch || row < 1 || row >= m_gridBatch.GetRowCount() || col != BATCH_LOTS || !m_store) return 0;
    const std::uint32_t id = BatchRowPosition(row);
    CString key;
    key.Format(u"%u", id);
    const KVZ3_CHICANG_INDENT* pos = m_store->FindPositionRow(key);
    if (!pos) return 0;
    CString text = m_gridBatch.GetItemText(row, col);
    text.Trim();
    const double lots = ParseNumber(text);
    // The least that can be closed: the product's minimum lots, never above the position.
    const double least = std::max(0.01, std::min(m_dMinLots, pos->Volume));
    UINT reason = 0;
    if (lots > pos->Volume + 0.0001) reason = 10543;
    else if (text.IsEmpty() || lots < least - 0.0001) reason = 10417;
    else if (!IsValidLots(lots)) reason = 10547;
    m_bBatchEditRefused = reason != 0;
    if (reason) {
        WriteLog(LOG_LEVEL_DETAIL, u"batch close: %s lots refused for position %u (it holds %.2f)", text.GetString(), id,
                 pos->Volume);
        // Told once the edit has ended: a message box inside the end of an edit would run its
        // own loop while the cell's editor is still closing.
        m_batchRefusal = LANG_TEXT(reason);
        PostMessage(kBatchRefusalMsg, 0, 0);
        return -1;
    }
    m_batchLots[id] = lots;
    // Shown as the other rows show their lots ("0.50", not the "0.5" typed).
    m_gridBatch.SetItemText(row, col, Fixed(lots, 2).GetString());
    return 0;
}

bool CDlgPingCang::EndBatchEdit() {
    if (m_gridBatch.GetSafeHwnd() && m_gridBatch.IsEditingCell()) m_gridBatch.EndEditing();
    // A refusal seen by the end of an edit (here or when the focus left the cell) stops this
    // confirm once; the cell shows its old lots again.
    const bool refused = m_bBatchEditRefused;
    m_bBatchEditRefused = false;
    return !refused;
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
        // The lots the row shows are the lots closed: its profit and the totals follow them.
        const double lots = BatchRowLots(r);
        double profit = 0;
        if (pos && entry) profit = m_store->CalcFloatingProfit(direction, entry, pos->OpenPrice, lots);
        if (ticked) {
            ++m_nBatchSelected;
            if (pos) {
                m_dBatchLots += lots;
                m_dBatchProfit += profit;
            }
        }
        m_gridBatch.SetItemText(r, BATCH_PROFIT, Fixed(profit, 2).GetString());
        const COLORREF flat = CColorManager::GetInstance()->GetColor(98);  // the list's text: black is lost on the dark skin
        m_gridBatch.SetItemFgColour(r, BATCH_PROFIT, profit < -0.0001 ? kRed : (profit > 0.0001 ? kGreen : flat));
        m_gridBatch.SetItemSelectedFgColour(r, BATCH_PROFIT, profit < -0.0001 ? kRed : (profit > 0.0001 ? kGreen : flat));
    }
    if (m_gridBatch.GetSafeHwnd() && m_gridBatch.GetRowCount() > 0) {
        const bool all = allTicked && m_gridBatch.GetRowCount() > 1;
        m_gridBatch.SetItemImage(0, BATCH_TICK, all ? kTicked : kUnticked);
        m_gridBatch.Invalidate(FALSE);
    }
    m_editLots.SetWindowText(Fixed(m_dBatchLots, 2));
    Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Sending

bool CDlgPingCang::SendBatch(int deviation, double price) {
    struct Wanted {
        std::uint32_t id;
        double lots;
    };
    std::vector<Wanted> ticked;
    for (int r = 1; r < m_gridBatch.GetRowCount(); ++r)
        if (IsBatchRowTicked(r) && BatchRowPosition(r)) ticked.push_back({BatchRowPosition(r), BatchRowLots(r)});
    if (ticked.empty()) {
        Message(LANG_TEXT(26916));
        return false;
    }
    // Every row is checked before the first request: a batch goes out whole or not at all.
    for (const Wanted& w : ticked) {
        CString key;
        key.Format(u"%u", w.id);
        const KVZ3_CHICANG_INDENT* pos = m_store->FindPositionRow(key);
        if (!pos) continue;
        if (w.lots > pos->Volume + 0.0001 || w.lots < 0.0001) {
            Message(LANG_TEXT(w.lots > pos->Volume ? 10543 : 10417), 48);
            return false;
        }
    }
    m_batchSent.clear();
    m_closeOrder = KVZ3_DATA_ORDER{};
    for (const Wanted& w : ticked) {
        CString key;
        key.Format(u"%u", w.id);
        const KVZ3_CHICANG_INDENT* pos = m_store->FindPositionRow(key);
        // A position that went while the list showed it is not asked for again.
        if (!pos) continue;
        const bool buyPosition = pos->Direction == 1;
        const std::uint32_t seq = SendBatchClose(std::string(pos->Code), w.id, buyPosition, deviation, w.lots, price);
        if (!seq) {
            // The link went down: what was not sent is not waited for, and the user is told.
            WriteLog(LOG_LEVEL_DETAIL, u"batch close stopped: the trading link is down, position=%u", w.id);
            if (m_batchSent.empty()) {
                Message(LANG_TEXT(10697), 48);
                return false;
            }
            break;
        }
        BatchClose sent;
        sent.position = w.id;
        sent.seq = seq;
        sent.lots = w.lots;
        sent.buyPosition = buyPosition;
        sent.held = pos->Volume;
        m_batchSent.push_back(sent);
    }
    if (m_batchSent.empty()) {
        Message(LANG_TEXT(26916));
        FillBatchRows();
        return false;
    }
    return true;
}

// One answer of the batch: a deal names its position, a refusal its request. The result shows
// once every close sent has its answer.
void CDlgPingCang::OnBatchAnswer(const KVZ3_DATA_DEAL* deal, int code, std::uint32_t seq) {
    BatchClose* item = nullptr;
    for (BatchClose& b : m_batchSent) {
        if (b.answered) continue;
        if ((deal && b.position == deal->PositionID) || (!deal && seq != 0 && b.seq == seq)) {
            item = &b;
            break;
        }
    }
    // A refusal that names no request of the batch is the oldest one still waiting.
    if (!item && !deal)
        for (BatchClose& b : m_batchSent)
            if (!b.answered) {
                item = &b;
                break;
            }
    if (!item) return;
    item->answered = true;
    item->code = deal ? 0 : code;
    if (deal) {
        item->price = deal->Price;
        if (deal->Lots > 0) item->lots = deal->Lots;
        m_resultDeal = *deal;
        m_bHasResultDeal = true;
    }
    if (!std::all_of(m_batchSent.begin(), m_batchSent.end(), [](const BatchClose& b) { return b.answered; })) return;
    FinishBatchResult();
    KillTimer(kDlgPingCangBatchTimeoutTimer);
    SaveInputs();
    PlayTradeSound(SOUND_DEAL_CLOSE, u"deal_close.wav");
    SetState(STATE_RESULT);
    ApplyVisibility();
    Invalidate(FALSE);
}

// Success when every close sent is known closed; the code of the first refusal otherwise.
void CDlgPingCang::FinishBatchResult() {
    m_bSuccess = true;
    m_nResultCode = 0;
    for (const BatchClose& b : m_batchSent)
        if (b.answered ? b.code != 0 : b.reloaded != 1) {
            m_bSuccess = false;
            m_nResultCode = b.answered ? b.code : 0;
            break;
        }
}

void CDlgPingCang::TradeListsReloaded() {
    if (!m_bBatch || !m_bSessionEnded || m_nState != STATE_RESULT || !m_store) return;
    bool changed = false;
    for (BatchClose& b : m_batchSent) {
        if (b.answered || b.reloaded) continue;
        _st_Data2_Pos pos;
        const bool held = m_store->GetPositionById(b.position, pos);
        b.reloaded = !held || pos.Lots <= b.held - b.lots + 1e-6 ? 1 : 2;
        WriteLog(LOG_LEVEL_EVENT, u"batch close: position %u %s after the reconnection", b.position,
                 b.reloaded == 1 ? u"closed" : u"not closed");
        changed = true;
    }
    if (!changed) return;
    FinishBatchResult();
    ApplyVisibility();
    Invalidate(FALSE);
}

// A line for every close sent: position, side, lots and price, or why the broker refused it.
std::vector<CString> CDlgPingCang::BatchResultLines() const {
    std::vector<CString> lines;
    for (const BatchClose& b : m_batchSent) {
        CString s;
        if (!b.answered) {
            // Unknown until the next login's positions list tells; a plain time-out says so.
            const UINT why = b.reloaded == 1 ? 9190 : b.reloaded == 2 ? 42968 : m_bSessionEnded ? 42964 : 7639;
            s.Format(u"#%u  %.2f %s  %s", b.position, b.lots, LANG_TEXT(13856).GetString(), LANG_TEXT(why).GetString());
        } else if (b.code != 0) {
            s.Format(u"#%u  %.2f %s  %s", b.position, b.lots, LANG_TEXT(13856).GetString(), GetRetCodeText(b.code).GetString());
        } else {
            // The close sells a buy position and buys a sell position.
            CString f;
            f.Format(u"#%%u  %s %%.2f %s  @%%.%df", LANG_TEXT(b.buyPosition ? 8998 : 9002).GetString(),
                     LANG_TEXT(13856).GetString(), m_nDigits);
            s.Format(f.GetString(), b.position, b.lots, b.price);
        }
        lines.push_back(s);
    }
    return lines;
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

std::uint32_t CDlgPingCang::SendBatchClose(const std::string& code, std::uint32_t positionId, bool isBuyPosition, int deviation,
                                           double volume, double price) {
    ITradeSessionLink* session = m_trader ? m_trader->GetSession() : nullptr;
    if (!session || !m_store) return 0;
    KVZ3_DATA_ORDER order = MakeCloseOrder(code, positionId, isBuyPosition, deviation, volume, price);
    WriteLog(LOG_LEVEL_EVENT, u"batch close sent: posid=%u,dir=%d,symbol=%s,volume=%.2f,range=%d,price=%.6f,seq=%u", positionId,
             static_cast<int>(order.Direction), order.Symbol.GetString(), order.Lots, static_cast<int>(order.Deviation), order.Price,
             order.Seq);
    if (session->PendOrder(0, order)) return order.Seq;
    m_store->RemoveRequest(order.Seq);
    return 0;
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
    LayoutBatchResultScroll();
}

int CDlgPingCang::BatchResultRoom(int clientHeight) const {
    return std::max(1, (clientHeight - kBatchResultBottom - kBatchResultTop) / kBatchResultStep);
}

// The bar stands right of the rows when they are more than the window holds.
void CDlgPingCang::LayoutBatchResultScroll() {
    if (!m_resultScroll.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int rows = static_cast<int>(m_batchSent.size());
    const int room = BatchResultRoom(rc.Height());
    const bool scrolls = ShowsBatchResultRows() && rows > room;
    m_nResultFirst = scrolls ? std::clamp(m_nResultFirst, 0, rows - room) : 0;
    if (scrolls) {
        m_resultScroll.MoveWindow(rc.Width() - 36, kBatchResultTop, 16, room * kBatchResultStep);
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = rows - 1;
        info.nPage = static_cast<UINT>(room);
        info.nPos = m_nResultFirst;
        m_resultScroll.SetScrollInfo(&info, TRUE);
    }
    if ((m_resultScroll.IsWindowVisible() != FALSE) != scrolls) m_resultScroll.ShowWindow(scrolls ? SW_SHOW : SW_HIDE);
}

void CDlgPingCang::ScrollBatchResult(int first) {
    CRect rc;
    GetClientRect(&rc);
    const int last = std::max(0, static_cast<int>(m_batchSent.size()) - BatchResultRoom(rc.Height()));
    first = std::clamp(first, 0, last);
    if (first == m_nResultFirst) return;
    m_nResultFirst = first;
    if (m_resultScroll.GetSafeHwnd()) m_resultScroll.SetScrollPos(first, TRUE);
    Invalidate(FALSE);
}

std::vector<CString> CDlgPingCang::ShownBatchResultRows() const {
    std::vector<CString> shown;
    if (!ShowsBatchResultRows() || !GetSafeHwnd()) return shown;
    CRect rc;
    GetClientRect(&rc);
    const std::vector<CString> rows = BatchResultLines();
    const int room = BatchResultRoom(rc.Height());
    for (int i = m_nResultFirst; i < static_cast<int>(rows.size()) && i < m_nResultFirst + room; ++i)
        shown.push_back(rows[static_cast<std::size_t>(i)]);
    return shown;
}

std::vector<CString> CDlgPingCang::BatchViewLines() const {
    std::vector<CString> lines;
    CString s;
    if (m_nState == STATE_RESULT) {
        if (!ShowsBatchRows()) {
            lines.push_back(LANG_TEXT(7639));
            lines.push_back(LANG_TEXT(12934));
        } else {
            const bool unknown = std::any_of(m_batchSent.begin(), m_batchSent.end(),
                                             [](const BatchClose& b) { return !b.answered && !b.reloaded; });
            lines.push_back(LANG_TEXT(unknown ? 42972 : m_bSuccess ? 7619 : 7635));
            for (const CString& l : BatchResultLines()) lines.push_back(l);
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
        if (!ShowsBatchRows()) {
            DrawResultIcon(dc, ICON_ATTENTION, 219, 30);
            line(lines[0], 265, 36, rc.Width() - 280, Colour(140));
            DrawTimeoutAdvice(dc, &m_textFont, 40, 72, rc.Width() - 70);
        } else {
            // The outcome, then one line for each close sent: those the window holds, from the
            // first scrolled to (the bar beside them scrolls the others in).
            DrawResultIcon(dc, m_bSuccess ? ICON_SUCCESS : ICON_FAILURE, 219, 30);
            const COLORREF done = CColorManager::GetInstance()->m_nSkin == 1 ? Colour(174) : 0x00FFFF;
            line(lines[0], 265, 36, rc.Width() - 280, m_bSuccess ? done : Colour(140));
            const int width = rc.Width() - 240 - (m_resultScroll.IsWindowVisible() ? 20 : 0);
            const std::vector<CString> rows = ShownBatchResultRows();
            for (std::size_t i = 0; i < rows.size(); ++i)
                line(rows[i], 219, kBatchResultTop + static_cast<int>(i) * kBatchResultStep, width,
                     m_bSuccess ? Colour(128) : Colour(140));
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
