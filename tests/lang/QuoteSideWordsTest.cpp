// Every caption over a quote price names it from the client's side, in every language: the price
// the client sells at (the quote's sell price, the lower one) is the Bid, the price the client
// buys at (the quote's buy price) is the Ask. Board columns, list captions, the trade strip's
// buttons, the trade cell's labels, the mini mode's header and the price lines of a chart.
#include <gtest/gtest.h>

#include <string>

#include "lang/TextRes.h"
#include "platform/Utf.h"

namespace {

std::string QuoteSideWordsU8(const CString& s) { return platform::Utf16ToUtf8(std::u16string_view(s, s.GetLength())); }

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool Has(const std::string& text, const char* word) { return Lower(text).find(Lower(word)) != std::string::npos; }

enum Side { kSell, kBuy };

struct Caption {
    unsigned id;
    Side side;
    const char* where;
};

// The captions and the price each stands over.
constexpr Caption kCaptions[] = {
    {14232, kBuy, "board column 2 (the quote's buy price), trade cell's buy label, mini mode header"},
    {14236, kSell, "board column 3 (the quote's sell price), trade cell's sell label, mini mode header"},
    {14084, kBuy, "list caption of column 2"},
    {14088, kSell, "list caption of column 3"},
    {13687, kBuy, "trade strip's buy button"},
    {13691, kSell, "trade strip's sell button"},
    {10932, kBuy, "chart's buy price line"},
    {10936, kSell, "chart's sell price line"},
};

// Per language: the word that must name each side, and the one of the other side that must not.
struct Words {
    const char* sell;
    const char* sellAlt;
    const char* buy;
};
constexpr Words kWords[4] = {
    {"卖", "沽", "买"},
    {"賣", "沽", "買"},
    {"Bid", "Bid", "Ask"},
    {"bán", "bán", "mua"},
};

TEST(QuoteSideWords, EveryPriceCaptionNamesThePriceItShowsInEveryLanguage) {
    CTextRes res;
    for (int lang = 0; lang < 4; ++lang) {
        res.SetLangType(lang);
        const Words& w = kWords[lang];
        for (const Caption& c : kCaptions) {
            const std::string text = QuoteSideWordsU8(res.LoadStringW(c.id, 1));
            SCOPED_TRACE(std::to_string(c.id) + " (" + c.where + ") language " + std::to_string(lang) + ": " + text);
            ASSERT_FALSE(text.empty());
            if (c.side == kSell) {
                EXPECT_TRUE(Has(text, w.sell) || Has(text, w.sellAlt));
                EXPECT_FALSE(Has(text, w.buy));
            } else {
                EXPECT_TRUE(Has(text, w.buy));
                EXPECT_FALSE(Has(text, w.sell) || Has(text, w.sellAlt));
            }
        }
    }
}

// The trading-mode hints name both prices: in the order the Chinese text gives them.
TEST(QuoteSideWords, HintsNameBothPricesInTheSameOrderInEveryLanguage) {
    CTextRes res;
    for (unsigned id : {11525u, 11529u}) {
        res.SetLangType(0);
        const std::string zh = QuoteSideWordsU8(res.LoadStringW(id, 1));
        const bool buyFirst = zh.find("买价") < zh.find("卖价");
        for (int lang = 1; lang < 4; ++lang) {
            res.SetLangType(lang);
            const std::string text = QuoteSideWordsU8(res.LoadStringW(id, 1));
            const Words& w = kWords[lang];
            const auto buy = Lower(text).find(Lower(w.buy));
            const auto sell = Lower(text).find(Lower(w.sell));
            ASSERT_NE(buy, std::string::npos) << id << " " << text;
            ASSERT_NE(sell, std::string::npos) << id << " " << text;
            EXPECT_EQ(buy < sell, buyFirst) << id << " language " << lang << ": " << text;
        }
    }
}

}  // namespace
