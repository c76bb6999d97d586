// The session window's position handling: rows made from the gateway's positions, their floating
// profit and used margin, the account's two running totals and the per-product profit summary.
#include <cmath>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/RetCodeText.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeEventText.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "core/TraceLog.h"
#include "outside/zpconnect/CommTools.h"
#include "platform/Utf.h"

namespace {

std::string GoldTraderDlgPositionsNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

double GoldTraderDlgPositionsRound2(double v) {
    const double r = v >= 0 ? std::floor(v * 100.0 + 0.5) : std::ceil(v * 100.0 - 0.5);
    return r / 100.0;
}

int RowDigits(const KVZ3_CHICANG_INDENT& row) {
    return row.Product && row.Product->symbol ? row.Product->symbol->Digits : 5;
}

// The per-product summary is kept under the product's trade code, so rows reached through a name
// alias add to the same record as the others.
std::string SummaryCode(const KVZ3_CHICANG_INDENT& row) {
    return row.Product ? GoldTraderDlgPositionsNarrow(row.Product->tradeCode) : std::string(row.Code);
}

ProductProfitInput RowRecord(const KVZ3_CHICANG_INDENT& row) {
    ProductProfitInput in;
    in.code = SummaryCode(row);
    in.side = row.Direction;
    in.lots = row.Volume;
    in.weighted = row.OpenPrice * row.Volume;
    in.amount = row.Total;
    return in;
}

}  // namespace

double CGoldTraderDlg::GetFloatingProfitTotal() const { return m_store->m_dTotals[0]; }

double CGoldTraderDlg::GetUsedMarginTotal() const { return m_store->m_dTotals[1]; }

KVZ3_CHICANG_INDENT CGoldTraderDlg::MakeRow(const _st_Data2_Pos& pos) const {
    KVZ3_CHICANG_INDENT row;
    CCommTools::CopyStruct(pos, row);
    row.Product = m_store->FindSymbolEntry(m_store->GetTradeCode(std::string(row.Code)));
    row.UsdConversion = static_cast<std::uint32_t>(m_store->GetUsdConversionProductId(row.Product));
    // The account-currency rate the row's margin was taken at; tiered margins of a non-USD
    // account weigh the rows held by it. A changed row keeps the rate it had.
    row.Rate = m_store->ToAccountCurrency(1.0);
    return row;
}

double CGoldTraderDlg::CalcRowMargin(KVZ3_CHICANG_INDENT& row) const {
    // A row without a symbol holds no margin, so the totals never take the gateway's figure in
    // and leave it behind when the row goes.
    row.Margin = m_store->PositionMargin(row.Product, row.Volume);
    return row.Margin;
}

double CGoldTraderDlg::RecalcRowProfit(KVZ3_CHICANG_INDENT& row) const {
    if (!row.Product || !row.Product->symbol) {
        WriteLog(LOG_LEVEL_WARNING, u"RecaleChicangProfit error.");
        return 0;
    }
    row.Profit = GoldTraderDlgPositionsRound2(m_store->CalcFloatingProfit(row.Direction, row.Product, row.OpenPrice, row.Volume));
    row.Amount1 = GoldTraderDlgPositionsRound2(row.Amount1);
    row.Total = GoldTraderDlgPositionsRound2(row.Amount2) + row.Profit + row.Amount1;
    return row.Total;
}

void CGoldTraderDlg::AddRowToProductInfo(const KVZ3_CHICANG_INDENT& row) { m_store->AddProductInfo(RowRecord(row)); }

void CGoldTraderDlg::RemoveRowFromProductInfo(const KVZ3_CHICANG_INDENT& row) {
    m_store->DeleteProductInfo(RowRecord(row));
}

void CGoldTraderDlg::ApplyRowChangeToProductInfo(const KVZ3_CHICANG_INDENT& now, const KVZ3_CHICANG_INDENT& old) {
    ProductProfitInput in;
    in.code = SummaryCode(now);
    in.side = now.Direction;
    in.lots = now.Volume - old.Volume;
    in.weighted = now.OpenPrice * now.Volume - old.OpenPrice * old.Volume;
    in.amount = now.Total - old.Total;
    m_store->AddProductInfo(in);
}

void CGoldTraderDlg::OnPositionOpened(const _st_Data2_Pos& pos) {
    auto* row = new KVZ3_CHICANG_INDENT(MakeRow(pos));
    double* totals = m_store->m_dTotals;
    // A position already shown (a repeated add, or the list handed over after its add) is
    // replaced: its share of the totals goes first so nothing is counted twice.
    if (KVZ3_CHICANG_INDENT* old = m_store->FindPositionRow(row->Key)) {
        CountConversion(*old, -1);
        totals[1] -= old->Margin;
        totals[0] -= old->Total;
        RemoveRowFromProductInfo(*old);
        m_hooks->OnPositionRow(*old, 0);
    }
    totals[1] += CalcRowMargin(*row);
    totals[0] += RecalcRowProfit(*row);
    m_store->AddPositionRow(row);
    CountConversion(*row, 1);
    if (row->Product) m_windows->UpdateTradeLines(row->Product->productId, pos.id, TRADE_LINE_POSITION, TRADE_LINE_ADD);
    AddRowToProductInfo(*row);
    m_hooks->OnPositionRow(*row, 1);
    m_hooks->RefreshAccountFigures();
}

void CGoldTraderDlg::OnPositionUpdated(const _st_Data2_Pos& pos, std::uint32_t seq) {
    CString key;
    key.Format(u"%d", static_cast<int>(pos.id));
    switch (pos.Status) {
    case 2:
        m_store->RemovePosition(pos.id);
        OnPositionClosed(pos);
        if (pos.Direction == 1 || pos.Direction == 2) m_hooks->SendUsageEvent("Trade", "Sell", pos.Direction == 1 ? "0" : "1");
        break;
    case 1:
        if (const KVZ3_CHICANG_INDENT* row = m_store->FindPositionRow(key)) {
            const int digits = RowDigits(*row);
            if (!IsPriceEqual(digits, pos.StopLoss, row->StopLoss) || !IsPriceEqual(digits, pos.TakeProfit, row->TakeProfit))
                CTradeEventText::GetInstance()->UpdatePosInfo(*row, pos, seq != 0 ? TRUE : FALSE);
        }
        OnPositionChanged(pos);
        break;
    case 6:
    case 8:
        if (const KVZ3_CHICANG_INDENT* row = m_store->FindPositionRow(key)) {
            const int digits = RowDigits(*row);
            const bool nowNone = IsPriceEqual(digits, pos.StopLoss, 0) && IsPriceEqual(digits, pos.TakeProfit, 0);
            const bool hadAny = !IsPriceEqual(digits, row->StopLoss, 0) || !IsPriceEqual(digits, row->TakeProfit, 0);
            if (nowNone && hadAny) CTradeEventText::GetInstance()->RemovePosStopInfo(*row, pos);
        }
        OnPositionChanged(pos);
        break;
    default:
        break;
    }
    // The stop dialog hears how its request ended, shown or hidden by its close box while sending
    // (it takes an answer only while it waits for one); the request stays registered.
    if (const TradeRequest* r = m_store->FindRequest(seq); r && r->kind == TRADE_REQ_SLTP) m_windows->ShowStopResult(&pos, 0);
    m_hooks->RefreshAccountFigures();
}

void CGoldTraderDlg::OnPositionClosed(const _st_Data2_Pos& pos) {
    KVZ3_CHICANG_INDENT row = MakeRow(pos);
    double* totals = m_store->m_dTotals;
    const KVZ3_CHICANG_INDENT* stored = m_store->FindPositionRow(row.Key);
    // The summary gave back what the stored row added, whatever the closing record says.
    KVZ3_CHICANG_INDENT added = stored ? *stored : row;
    if (stored) {
        CountConversion(*stored, -1);
        totals[1] -= stored->Margin;
        totals[0] -= stored->Total;
    }
    if (row.Product && row.Product->symbol) RecalcRowProfit(row);
    else WriteLog(LOG_LEVEL_WARNING, u"RecaleChicangProfit error.");
    tradesvc::NotifyTradeChanged(DU_TRADE_CHANGED, 0);
    if (row.Product) m_windows->UpdateTradeLines(row.Product->productId, pos.id, TRADE_LINE_POSITION, TRADE_LINE_REMOVE);
    m_store->DeletePositionRow(row.Key);
    // Rounding leaves crumbs in the running sums: with no position left they are exactly 0.
    if (m_store->GetPositionRowCount() == 0) totals[0] = totals[1] = 0;
    if (stored) RemoveRowFromProductInfo(added);
    m_hooks->OnPositionRow(row, 0);
}

void CGoldTraderDlg::OnPositionChanged(const _st_Data2_Pos& pos) {
    KVZ3_CHICANG_INDENT row = MakeRow(pos);
    double* totals = m_store->m_dTotals;
    if (KVZ3_CHICANG_INDENT* stored = m_store->FindPositionRow(row.Key)) {
        totals[1] -= stored->Margin;
        totals[0] -= stored->Total;
        totals[1] += CalcRowMargin(row);
        totals[0] += RecalcRowProfit(row);
        ApplyRowChangeToProductInfo(row, *stored);
    }
    m_store->UpdatePositionRow(row);
    m_hooks->OnPositionRow(row, 2);
    if (row.Product) m_windows->UpdateTradeLines(row.Product->productId, pos.id, TRADE_LINE_POSITION, TRADE_LINE_UPDATE);
}

double CGoldTraderDlg::RecalcProductRows(TradeProductEntry* entry, double* margin, bool withMargin, bool addToTotal) {
    double ignored = 0;
    if (!margin) margin = &ignored;
    *margin = 0;
    if (!entry || !entry->quoted) return 0;
    // No position of the product: nothing to reprice and no summary row to keep.
    if (entry->rows.empty()) return 0;
    // The product's summary is rewritten whole, with one look-up.
    if (entry->tradeKey.empty()) entry->tradeKey = GoldTraderDlgPositionsNarrow(entry->tradeCode);
    ProductProfitRecord& info = m_store->ProductInfoFor(entry->tradeKey);
    info.buy = ProductProfitSide{};
    info.sell = ProductProfitSide{};
    double sum = 0, change = 0, marginChange = 0;
    for (KVZ3_CHICANG_INDENT* row : entry->rows) {
        const double old = GoldTraderDlgPositionsRound2(row->Total);
        RecalcRowProfit(*row);
        sum += row->Total;
        change += row->Total - old;
        if (withMargin) {
            const double oldMargin = row->Margin;
            *margin += CalcRowMargin(*row);
            marginChange += row->Margin - oldMargin;
        }
        ProductProfitSide& side = row->Direction == 2 ? info.sell : info.buy;
        side.lots += row->Volume;
        side.weighted += row->OpenPrice * row->Volume;
        side.amount += row->Total;
    }
    if (addToTotal) {
        m_store->m_dTotals[0] += GoldTraderDlgPositionsRound2(change);
        if (withMargin) m_store->m_dTotals[1] += marginChange;
    }
    return sum;
}

void CGoldTraderDlg::RecalcLinkedProducts(TradeProductEntry* entry, std::int32_t usdValue) {
    if (!entry) return;
    double margin = 0;
    // The account's floating profit is the sum of the row totals: it follows the quotes too.
    RecalcProductRows(entry, &margin, true, true);
    if (usdValue == 0 || m_conversionRows.count(usdValue) == 0) return;
    std::vector<TradeProductEntry*> linked;
    for (const auto& [key, row] : m_store->m_positionRows) {
        if (row->Product && row->Product != entry && row->UsdConversion == static_cast<std::uint32_t>(usdValue)) {
            bool seen = false;
            for (TradeProductEntry* e : linked) seen = seen || e == row->Product;
            if (!seen) linked.push_back(row->Product);
        }
    }
    for (TradeProductEntry* e : linked) RecalcProductRows(e, &margin, true, true);
}

void CGoldTraderDlg::CountConversion(const KVZ3_CHICANG_INDENT& row, int delta) {
    const auto id = static_cast<std::int32_t>(row.UsdConversion);
    if (id == 0 || !row.Product || row.Product->productId == id) return;
    int& n = m_conversionRows[id];
    n += delta;
    if (n <= 0) m_conversionRows.erase(id);
}

void CGoldTraderDlg::RecountConversions() {
    // Rows made before their symbols arrived learn their conversion product once linked.
    m_conversionRows.clear();
    for (const auto& [key, row] : m_store->m_positionRows) {
        row->UsdConversion = static_cast<std::uint32_t>(m_store->GetUsdConversionProductId(row->Product));
        CountConversion(*row, 1);
    }
}

void CGoldTraderDlg::RecomputeTotals() {
    RecountConversions();
    double profit = 0, margin = 0;
    for (const auto& [key, row] : m_store->m_positionRows) {
        CalcRowMargin(*row);
        if (row->Product && row->Product->symbol) RecalcRowProfit(*row);
        profit += row->Total;
        margin += row->Margin;
    }
    m_store->m_dTotals[0] = GoldTraderDlgPositionsRound2(profit);
    m_store->m_dTotals[1] = GoldTraderDlgPositionsRound2(margin);
}
