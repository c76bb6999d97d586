/*
 * Looks up a fixed table of English and Vietnamese text pairs, built at compile time and searched
 * by halves. A description is found by its exact text, and a text that is not in the table gives
 * an empty string, which tells the caller to keep what it has. The search relies on the order of
 * the table, so the build itself checks that order, and a new pair must go in at its sorted place.
 */
#include "FormularVietnamese.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Both views point at string literals, which live as long as the program, so an entry owns nothing
// and can be a compile-time constant.
struct VietnameseText {
    std::u16string_view english;
    std::u16string_view vietnamese;
};

// Sorted by the English text (binary search).
constexpr std::array kTexts = std::to_array<VietnameseText>({
    {u"Accumulation swing index", u"Chỉ số dao động tích lũy"},
    {u"Amount", u"Giá trị giao dịch"},
    {u"Average true range", u"Biên độ dao động thực trung bình"},
    {u"B36 and B612 spreads", u"Chênh lệch B36 và B612"},
    {u"Bias convergence divergence", u"Hội tụ phân kỳ độ lệch"},
    {u"Bias ratio", u"Tỷ lệ độ lệch"},
    {u"Bollinger bands", u"Dải Bollinger"},
    {u"Bull and bear Bollinger", u"Dải Bollinger bò và gấu"},
    {u"Bull and bear index", u"Chỉ số bò và gấu"},
    {u"Commodity channel index", u"Chỉ số kênh hàng hóa"},
    {u"Contrarian pivot points", u"Điểm xoay ngược xu hướng"},
    {u"Detrended price oscillator", u"Dao động giá loại bỏ xu hướng"},
    {u"Different of moving averages", u"Chênh lệch các đường trung bình động"},
    {u"Directional movement index", u"Chỉ số chuyển động định hướng"},
    {u"Dynamic buying and selling momentum", u"Động lượng mua bán động"},
    {u"Energy band", u"Dải năng lượng"},
    {u"Envelope", u"Đường bao"},
    {u"Exponential moving average", u"Đường trung bình động hàm mũ"},
    {u"Mike support and resistance", u"Hỗ trợ và kháng cự Mike"},
    {u"Momentum", u"Động lượng"},
    {u"Momentum index", u"Chỉ số động lượng"},
    {u"Money flow index", u"Chỉ số dòng tiền"},
    {u"Moving average", u"Đường trung bình động"},
    {u"Moving average convergence divergence", u"Trung bình động hội tụ phân kỳ"},
    {u"On-balance volume", u"Khối lượng cân bằng"},
    {u"Parabolic stop and reverse", u"Dừng và đảo chiều parabol"},
    {u"Popularity and willingness", u"Sức mua và ý chí thị trường"},
    {u"Price and volume trend", u"Xu hướng giá và khối lượng"},
    {u"Price oscillator", u"Dao động giá"},
    {u"Psychological line", u"Đường tâm lý"},
    {u"Rate of change", u"Tỷ lệ thay đổi"},
    {u"Relative strength index", u"Chỉ số sức mạnh tương đối"},
    {u"Slow stochastic", u"Ngẫu nhiên chậm"},
    {u"Smoothed Williams %R", u"Williams %R làm mượt"},
    {u"Standard deviation", u"Độ lệch chuẩn"},
    {u"Stochastic KD", u"Dao động ngẫu nhiên KD"},
    {u"Stochastic KDJ", u"Dao động ngẫu nhiên KDJ"},
    {u"Swing index", u"Chỉ số dao động"},
    {u"Triple exponential average", u"Trung bình hàm mũ ba lần"},
    {u"Volume", u"Khối lượng"},
    {u"Volume MACD", u"MACD khối lượng"},
    {u"Volume rate of change", u"Tỷ lệ thay đổi khối lượng"},
    {u"Volume ratio", u"Tỷ lệ khối lượng"},
    {u"Volume relative strength", u"Sức mạnh tương đối của khối lượng"},
    {u"Waterfall lines", u"Đường thác nước"},
    {u"Williams %R", u"Williams %R"},
    {u"Williams variable accumulation distribution", u"Tích lũy phân phối biến thiên Williams"},
    {u"Zigzag", u"Đường zigzag"},
});

// The comparison is strict, so two entries with the same English text fail the build just as a
// misplaced one does. The order is by code unit, which puts capitals before small letters: "Volume
// MACD" comes before "Volume rate of change".
constexpr bool Sorted() {
    for (std::size_t i = 1; i < kTexts.size(); ++i)
        if (!(kTexts[i - 1].english < kTexts[i].english)) return false;
    return true;
}
static_assert(Sorted(), "the table is searched by halves");

}  // namespace

CString VietnameseFormularText(const CString& english) {
    const std::u16string_view key = english.view();
    auto it = std::lower_bound(kTexts.begin(), kTexts.end(), key,
                               [](const VietnameseText& t, std::u16string_view k) { return t.english < k; });
    // lower_bound gives the first entry that is not less than the key, which need not be equal to
    // it. The key "Volume r" lands on "Volume rate of change", so only the equality test keeps a
    // partial text from getting a translation. A key behind the last entry gives end, which must
    // be tested before it is read.
    if (it == kTexts.end() || it->english != key) return CString();
    return CString(it->vietnamese);
}
