// Margin, point and price computations and product display names.
#include <algorithm>
#include <cmath>

#include "Gold/GoldTrader/TradeData.h"
#include "data/PriceHelpers.h"
#include "platform/Utf.h"

namespace {

// Product codes are keyed as UTF-8 std::string in the store, while currencies and names are
// UTF-16.
std::string TradeDataComputeNarrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

// Rounds half away from zero with the given bias (0.5, or 0.501 where the arithmetic asks).
double RoundAway(double v, double bias = 0.5) { return v >= 0 ? std::floor(v + bias) : std::ceil(v - bias); }

// With n = 1, -1.25 becomes -12.5, is pushed to -13 and returns as -1.3: negatives mirror
// positives.
double TradeDataComputeRoundPrice(int n, double v) { return RoundAway(v * PowerOfTen(n)) / PowerOfTen(n); }

// Each factor is rounded to n decimals before multiplying, and the product is not rounded again.
// With n = 2, 1.0 times 0.654 gives 0.65, so n must not be below the decimals of the more precise
// factor.
double TradeDataComputeMultiplyPrice(int n, double a, double b) {
    return RoundAway(a * PowerOfTen(n)) * RoundAway(b * PowerOfTen(n)) / PowerOfTen(n) / PowerOfTen(n);
}

// Gives 0 when the dividend vanishes at n decimals or the divisor is 0. The quotient keeps one
// decimal more than n: 1 / 150 with n = 2 gives 0.007.
double TradeDataComputeDividePrice(int n, double a, double b) {
    if (RoundAway(a * PowerOfTen(n), 0.501) == 0 || b == 0) return 0;
    return RoundAway(a / b * PowerOfTen(n + 1), 0.501) / PowerOfTen(n + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Currencies

double CTradeData::GetConversionPrice(const std::string& code, int side, int& digits) const {
    const auto* e = FindSymbolEntry(code);
    double price = 0;
    if (e) {
        price = side == 2 ? e->buy : e->sell;
        // The caller's digits are only ever raised, so that rounding to them later does not cut
        // decimals off the pair's price.
        if (e->symbol && digits < e->symbol->Digits) digits = e->symbol->Digits;
        // A price that rounds to zero at four decimals counts as not yet received. The quote store
        // is then asked, and if it has none the entry's price stands.
        if (std::fabs(TradeDataComputeRoundPrice(4, price)) < 1e-5) {
            TradeQuote q;
            if (tradesvc::GetQuote(e->productId, q)) price = side == 2 ? q.buy : q.sell;
        }
    }
    if (digits < 2) digits = 2;
    return price;
}

// Tries the cheapest conversion first: profit currency USD leaves the amount alone, base currency
// USD divides by the symbol's own price, and anything else goes through a pair of the profit
// currency with USD. A missing entry or symbol, or no such pair, returns the amount unchanged.
double CTradeData::CalcUsdValue(double buyPrice, int side, const TradeProductEntry* entry, double amount,
                                double sellPrice) const {
    if (!entry || !entry->symbol) return amount;
    const KVZ3_DATA_SYMBOL& s = *entry->symbol;
    const int digits = std::max<int>(2, s.Digits);
    if (s.ProfitCurrency == u"USD") return amount;
    if (s.BaseCurrency == u"USD") {
        const double price = side == 2 ? sellPrice : buyPrice;
        return price == 0 ? amount : TradeDataComputeDividePrice(digits, amount, price);
    }
    const std::string q = TradeDataComputeNarrow(s.ProfitCurrency);
    // Starts at the symbol's digits; GetConversionPrice raises it when the pair quotes finer.
    int d = digits;
    if (FindSymbolEntry(q + "USD")) {
        const double p = GetConversionPrice(q + "USD", side, d);
        return TradeDataComputeMultiplyPrice(d, amount, p);
    }
    if (FindSymbolEntry("USD" + q)) {
        // Without a price of the pair the amount cannot be told in dollars: nothing yet.
        const double p = GetConversionPrice("USD" + q, side, d);
        return TradeDataComputeDividePrice(d, amount, p);
    }
    return amount;
}

std::int32_t CTradeData::GetUsdConversionProductId(const TradeProductEntry* entry) const {
    if (!entry || !entry->symbol) return 0;
    const KVZ3_DATA_SYMBOL& s = *entry->symbol;
    if (s.ProfitCurrency == u"USD" || s.BaseCurrency == u"USD") return entry->productId;
    // Same order as in CalcUsdValue, direct pair first (for GBP: GBPUSD, then USDGBP). Keep the
    // two in step, or the product named here will not be the one whose price converts the profit.
    for (const CString& code : {s.ProfitCurrency + u"USD", CString(u"USD") + s.ProfitCurrency}) {
        if (const TradeProductEntry* e = FindSymbolEntryW(code)) return e->productId;
    }
    return 0;
}

// The rate is that of the USD-first pair, so it multiplies: 10 USD at a USDJPY of 150 is 1500.
// Callers pass 1.0 to get the bare rate. When no source has a rate, the USD figure comes back as
// it is.
double CTradeData::ToAccountCurrency(double usd) const {
    const CString cur = m_Group.Currency;
    if (cur.IsEmpty() || cur == u"USD") return usd;
    const std::string code = "USD" + TradeDataComputeNarrow(cur);
    if (const auto* e = FindSymbolEntry(code); e && e->last != 0) return usd * e->last;
    TradeDictEntry d;
    std::int32_t id = 0;
    // An entry whose last price is still zero supplies its id for the quote store; the dictionary
    // serves currencies that have no trade entry.
    if (const auto* e = FindSymbolEntry(code))
        id = e->productId;
    else if (tradesvc::FindDictByCode(CString(code), d))
        id = d.id;
    TradeQuote q;
    if (id != 0 && tradesvc::GetQuote(id, q) && q.price != 0) return usd * q.price;
    return usd;
}

double CTradeData::CalcFloatingProfit(int direction, const TradeProductEntry* entry, double price, double volume) const {
    // Stricter than CalcFloatingProfitAt: both sides of the entry must have a price, not just the
    // closing one.
    if (!entry || entry->buy == 0 || entry->sell == 0) return 0;
    return CalcFloatingProfitAt(direction, entry, price, volume, entry->buy, entry->sell);
}

double CTradeData::CalcFloatingProfitAt(int direction, const TradeProductEntry* entry, double price, double volume,
                                        double buy, double sell) const {
    // Only the close side's price counts: a sell position closes at buy, a buy position at sell.
    const double closePrice = direction == 2 ? buy : sell;
    if (!entry || !entry->symbol || closePrice == 0) return 0;
    const int digits = entry->symbol->Digits;
    // Each price becomes a whole number of points before the subtraction, so binary fractions
    // cannot leak into the difference. At 2 digits, 1900.30 less 1900.10 is 190030 - 190010 = 20.
    auto diffPoints = [&](double a, double b) {
        return RoundAway(a * PowerOfTen(digits), 0.501) - RoundAway(b * PowerOfTen(digits), 0.501);
    };
    const double points = direction == 2 ? diffPoints(price, buy) : diffPoints(sell, price);
    if (points == 0) return 0;
    // The division by 1000 offsets the volume being counted in thousandths of a lot below.
    // Contract size 100 at 2 digits gives 0.001; times 290 (0.29 lots) times 20 points that is 5.8
    // in the profit currency.
    const double pointValue = static_cast<double>(entry->symbol->ContractSize) / 1000.0 / PowerOfTen(digits);
    const double lots1000 = static_cast<double>(std::llround(volume * 1000));  // 0.29 lots is 290, not 289
    // Converting 1.0 yields the USD rate of the profit currency. Sell is passed in the buy-price
    // place and buy in the sell-price place, so that a symbol based in USD is converted at the
    // price the position closes at.
    return pointValue * lots1000 * points * CalcUsdValue(sell, direction, entry, 1.0, buy);
}

void CTradeData::ToUsdAmount(double& amount, bool buy, double price, const std::string& code, double price2) const {
    const auto* e = FindSymbolEntry(code);
    // An unknown code zeroes the caller's amount instead of leaving it in the wrong currency.
    if (!e) {
        amount = 0;
        return;
    }
    amount = TradeDataComputeRoundPrice(2, CalcUsdValue(price, buy ? 1 : 2, e, amount, price2));
}

double CTradeData::StopProfit(const TradeProductEntry* entry, bool buy, double open, double level, double lots) const {
    if (!entry || !entry->symbol) return 0;
    const KVZ3_DATA_SYMBOL& s = *entry->symbol;
    const double f = PowerOfTen(s.Digits);
    // The distance is snapped to the symbol's price grid first and is negative for a loss. Buying
    // 0.1 lots at 1900.10 with a level of 1905.10 and contract size 100 gives 5.00 * 0.1 * 100 =
    // 50.
    const double diff = std::round((buy ? level - open : open - level) * f) / f;
    // The level serves as both prices because the position would close there whichever side it is.
    // USD is rounded to cents before the account rate is applied, and the result is rounded again.
    const double usd = TradeDataComputeRoundPrice(2, CalcUsdValue(level, buy ? 1 : 2, entry, diff * lots * s.ContractSize, level));
    return std::round(ToAccountCurrency(usd) * 100) / 100;
}

// ---------------------------------------------------------------------------------------------
// Margin

double CTradeData::LevelMargin(const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& levels, double volume) const {
    // Walked from the highest tier down; the highest charges everything above its minimum.
    double sum = 0;
    // Set once the tier holding the volume is found; the tiers below it are then charged at full
    // width.
    bool reached = false;
    // Needs the tiers in ascending order. With 0-5 at 1000 and 5-10 at 2000, a volume of 7 costs 2
    // * 2000 + 5 * 1000 = 9000, and 12 costs 7 * 2000 + 5000 = 19000. A volume equal to RangeMax
    // still belongs to that tier, and no tiers give 0.
    for (std::size_t i = levels.size(); i-- > 0;) {
        const auto& l = levels[i];
        double part = 0;
        if (i + 1 == levels.size() && volume > l.RangeMax) {
            part = volume - l.RangeMin;
            reached = true;
        } else if (!reached && l.RangeMin < volume && volume <= l.RangeMax) {
            part = volume - l.RangeMin;
            reached = true;
        } else if (volume > l.RangeMax || reached) {
            part = l.RangeMax - l.RangeMin;
        }
        sum += part * l.MarginInit;
    }
    return sum;
}

double CTradeData::PositionMargin(const TradeProductEntry* entry, double volume) const {
    if (!entry || !entry->symbol) return 0;
    const KVZ3_DATA_SYMBOL& s = *entry->symbol;
    // The holiday test uses server time, so the same volume can cost a different margin from one
    // call to the next.
    const double perLot = IsHolidayNow(s.Source) ? s.HolidayMarginInitial : s.MarginInitial;
    return TradeDataComputeRoundPrice(2, perLot * volume);
}

double CTradeData::CalcMargin(std::int32_t productId, bool buy, double volume) const {
    if (volume < 0.001) return 0;
    const TradeProductEntry* e = FindByKey(productId);
    const KVZ3_DATA_SYMBOL* s = e ? e->symbol : nullptr;
    // Without tiered margin the cost is linear in volume and positions already held do not matter.
    // A null entry ends as 0 inside PositionMargin.
    if (m_Group.LevelMargin != 1) return PositionMargin(e, volume) * ToAccountCurrency(1.0);
    std::vector<KVZ3_SYMBOL_MARGIN_LEVEL> levels;
    CopySymbolMarginLevels(s ? s->id : 0, levels);
    // LevelMargin takes the last element as the top tier, so the copied levels must be sorted by
    // their lower bound.
    std::stable_sort(levels.begin(), levels.end(), [](const auto& a, const auto& b) { return a.RangeMin < b.RangeMin; });

    const int side = buy ? 1 : 2;
    double held = 0, rated = 0;
    if (e) {
        for (const auto* row : e->rows) {
            // Only rows on the order's side fill the tiers; a direction other than 2 counts as
            // buy.
            if ((row->Direction == 2 ? 2 : 1) != side) continue;
            held += row->Volume;
            // Weights each row's rate by its volume, for the average rate taken below.
            rated += row->Rate * row->Volume;
        }
    }
    // The order costs the margin of the joint volume less that of the held volume, since it starts
    // in the tier the held lots have reached. With the tiers 0-5 at 1000 and 5-10 at 2000, 3 lots
    // on top of 4 cost 9000 - 4000 = 5000, not 3000.
    const double mNew = LevelMargin(levels, held + volume);
    const double mHeld = held > 0.001 ? LevelMargin(levels, held) : 0.0;
    double rHeld = 1.0, rNew = 1.0;
    if (m_Group.Currency != u"USD") {
        // Held lots keep the rates of their rows, while the joint volume blends those with the
        // current rate. Holding 4 lots at 1.2 and adding 4 at 1.4 gives (5.6 + 4.8) / 8 = 1.3. The
        // volume checks keep the divisors away from zero.
        if (held > 0.001) rHeld = rated / held;
        if (held + volume > 0.001) rNew = (ToAccountCurrency(1.0) * volume + rated) / (held + volume);
    }
    return rNew * mNew - rHeld * mHeld;
}

// ---------------------------------------------------------------------------------------------
// Points and prices

double CTradeData::GetPointSize(const std::string& code) const {
    const auto* e = FindSymbolEntry(code);
    if (!e || !e->symbol) return 1.0;
    // A ratio of 10 at 2 digits makes a point 0.1. Without a symbol the size is 1.0, so callers
    // can still divide by it.
    return GetPointRatio(*e->symbol) * PowerOfTen(-e->symbol->Digits);
}

double CTradeData::GetPointsPerUnit(const std::string& code) const {
    ProductTradeInfo info;
    // The ratio is tested before it divides; 2 decimals and a ratio of 10 give 10 points per unit.
    if (CheckTradeSymbol(info, nullptr, code) && info.pointRatio != 0) return PowerOfTen(info.decimals) / info.pointRatio;
    return 1.0;
}

CString CTradeData::FormatPrice(int digits, bool roundUp, double price) {
    CString f;
    // Builds the format itself first: 2 digits make "%.2f".
    f.Format(u"%%.%df", digits);
    CString s;
    s.Format(f.GetString(), price);
    if (roundUp && !s.IsEmpty() && s.GetAt(s.GetLength() - 1) != u'0') {
        // Slightly more than nine units of the last decimal carries a final digit of 1 to 9 into
        // the next ten. At 2 digits, 1.23 becomes 1.3201, prints as 1.32 and ends as 1.30; without
        // roundUp it ends as 1.20.
        price += 9.01 * PowerOfTen(-digits);
        s.Format(f.GetString(), price);
    }
    // Prices sit on a grid of ten units of the last decimal.
    if (!s.IsEmpty()) s = s.Left(s.GetLength() - 1);
    s += u"0";
    return s;
}

// ---------------------------------------------------------------------------------------------
// Display names

CString CodeAfterSlash(const CString& code) {
    // Cuts at the last slash, so "A/B/C" gives "C"; a code without a slash is returned whole.
    const int p = code.ReverseFind(u'/');
    return p >= 0 ? code.Mid(p + 1) : code;
}

// Returns false and leaves result untouched when the code matches no known form, so callers can
// supply their own fallback.
bool FormatContractName(const CString& code, CString& result) {
    auto month = [](char16_t letter) -> CString {
        // The position in this string is the month: F is 01 and Z is 12. A letter not listed gives
        // empty text.
        static const char16_t letters[] = u"FGHJKMNQUVXZ";
        for (int i = 0; i < 12; ++i) {
            if (letters[i] == letter) {
                CString m;
                m.Format(u"%02d", i + 1);
                return m;
            }
        }
        return CString();
    };
    const int n = code.GetLength();
    // The letter is the month and the last character goes before it: "BZ5" becomes "UKOil1512".
    // The four-character form below works alike, "CLF6" becoming "USOil1601".
    if (n == 3 && code.GetAt(0) == u'B') {
        result.Format(u"UKOil1%s%s", CString(code.GetAt(2)), month(code.GetAt(1)));
        return true;
    }
    if (n == 4 && code.Left(2) == u"CL") {
        result.Format(u"USOil1%s%s", CString(code.GetAt(3)), month(code.GetAt(2)));
        return true;
    }
    static const char16_t* const kRoots[] = {u"HK50", u"JPN225", u"SP500", u"DJ30", u"Tech100", u"CIF",
                                             u"CHINA300", u"HSI", u"HS50", u"SSI", u"ES", u"YM"};
    for (const auto* r : kRoots) {
        // A root may stand anywhere in the code, and the code is then passed through unaltered.
        if (code.Find(r) >= 0) {
            result = code;
            return true;
        }
    }
    return false;
}

CString CTradeData::DisplayNameByLang(int lang, const std::string& code) const {
    // The code may be an alias; the look-ups use its trade code, but the final fallbacks show the
    // code as the caller gave it.
    const std::string trade = GetTradeCode(code);
    const TradeProductEntry* e = FindSymbolEntry(trade);
    TradeDictEntry d;
    if (e && e->symbol && tradesvc::FindDictById(TradeKeyToProductId(e->sourceCode), d)) {
        CString name;
        if (lang == 0)
            name = d.nameChs;
        else if (lang == 1)
            name = d.nameCht;
        else {
            name = d.nameEng;
            // For this symbol type the dictionary's English name is shown only as
            // FormatContractName renders it; otherwise the part of the name code after the slash
            // replaces it.
            if (e->symbol->SymbolType == 2) {
                CString contract;
                if (FormatContractName(name, contract))
                    name = contract;
                else
                    name = CodeAfterSlash(CString(e->nameCode));
            }
        }
        return name.IsEmpty() ? CString(code) : name;
    }
    // Reached when the dictionary has no record: the symbol's own name is used, whatever the
    // language.
    if (!trade.empty()) {
        if (const auto* t = FindSymbolEntry(trade); t && t->symbol) return CodeAfterSlash(t->symbol->Name);
    }
    return CodeAfterSlash(CString(code));
}

// The name display's form, as the board and the trade strip read it: form 1 the traditional-Chinese
// name, form 0 the simplified one under a Chinese interface and the English one otherwise, form 2 the
// English one. Only form 2 reads a contract by its month.
int CTradeData::NameScript(int displayMode, int lang) {
    if (displayMode == 1) return 1;
    // Both Chinese interface languages get the simplified name here; traditional comes only from
    // form 1.
    if (displayMode == 0 && (lang == 0 || lang == 1)) return 0;
    return 2;
}

CString CTradeData::DisplayName(const std::string& code) const {
    // The mode is kept beside the script because script 2 arises in two ways. Under mode 2 a
    // contract is named by its month through DisplayNameByLang; under mode 0 with a non-Chinese
    // interface the dictionary's English name is taken directly.
    const int mode = tradesvc::NameDisplayMode();
    const int script = NameScript(mode, tradesvc::LangType());
    TradeDictEntry d;
    const TradeProductEntry* e = FindSymbolEntry(GetTradeCode(code));
    if (e && e->symbol && tradesvc::FindDictById(TradeKeyToProductId(e->sourceCode), d)) {
        // A missing Chinese name gives the English one, as on the board.
        if ((script == 0 && d.nameChs.IsEmpty()) || (script == 1 && d.nameCht.IsEmpty()) || (script == 2 && mode != 2))
            return d.nameEng.IsEmpty() ? DisplayNameByLang(2, code) : d.nameEng;
    }
    return DisplayNameByLang(script, code);
}

CString CTradeData::DisplayNameW(const CString& code) const { return DisplayName(TradeDataComputeNarrow(code)); }

CString CTradeData::DisplayNames(const std::string& code, CString& chs, CString& cht) const {
    // Cleared first, so an unknown product leaves all three names empty. For a known product, a
    // name missing from the dictionary is replaced by the given code.
    chs.Empty();
    cht.Empty();
    const TradeProductEntry* e = FindSymbolEntry(GetTradeCode(code));
    TradeDictEntry d;
    if (!e || !e->symbol || !tradesvc::FindDictById(TradeKeyToProductId(e->sourceCode), d)) return CString();
    const CString c(code);
    chs = d.nameChs.IsEmpty() ? c : d.nameChs;
    cht = d.nameCht.IsEmpty() ? c : d.nameCht;
    return d.nameEng.IsEmpty() ? c : d.nameEng;
}
