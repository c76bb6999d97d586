/*
 * Turns chart values into label text and finds indicators by name in a fixed table.
 * FormatChartNumber chooses the form by kind: price, two volume forms, or a plain number shortened
 * with K or M. The table's value decimals can serve directly as that kind, where -1 leads to the
 * price form and its decimals argument.
 */
#include "controls/ChartFormat.h"

#include <cmath>
#include <cstring>

#include "data/PriceHelpers.h"

namespace {

// Zeros must go before the point, which is last only once they are gone: 1.50 gives "1.5", and
// 20.00 gives "20." and then "20". The point shields the zeros to its left.
CString Trimmed(double v, const char16_t* unit) {
    CString s;
    s.Format(u"%0.2f", v);
    s.TrimRight(u'0');
    s.TrimRight(u'.');
    s += unit;
    return s;
}

CString WithDecimals(double v, int decimals) {
    CString fmt;
    // The format is built at run time, 3 decimals giving "%0.3f"; a negative count is taken as 0.
    fmt.Format(u"%%0.%df", decimals < 0 ? 0 : decimals);
    CString s;
    s.Format(fmt.GetString(), v);
    return s;
}

}  // namespace

CString FormatChartNumber(int kind, float value, int decimals) {
    if (kind == -1) {
        std::uint32_t bitsOf = 0;
        // The sentinel is known by its exact bits, so the test does not depend on how it compares
        // as a float.
        std::memcpy(&bitsOf, &value, sizeof bitsOf);
        if (bitsOf == kNoValueBits) return u"---";
        double v = value;
        // Without this a tiny negative such as -1e-9 would print as "-0.00".
        if (v > -1e-8 && v < 1e-8) v = 0;
        return WithDecimals(v, decimals);
    }
    if (kind == -2) return FormatVolume(value);
    if (kind == -3) return FormatVolumeEx(value);
    double v = value;
    if (v > -1e-8 && v < 1e-8) v = 0;
    // Millions are tested first because they pass the test for thousands too. The size decides,
    // not the sign: -1500 gives "-1.5K" and 2500000 gives "2.5M".
    if (std::fabs(v) >= 1000000.0) return Trimmed(v / 1000000.0, u"M");
    if (std::fabs(v) >= 1000.0) return Trimmed(v / 1000.0, u"K");
    return WithDecimals(v, kind);
}

const IndicatorInfo* GetIndicatorTable() {
    // Static because the rows keep pointers to these levels after the call returns.
    static const float kLevels[5] = {0, 20, 50, 80, 100};
    // Rows and kIndicatorInfoCount must change together: with too few rows the rest would have
    // null names, which FindIndicatorInfo would compare.
    static const IndicatorInfo table[kIndicatorInfoCount] = {
        {u"DDI", 2, 4, 0, nullptr},
        {u"DMI", 0, 2, 0, nullptr},
        {u"DMA", -1, -1, 0, nullptr},
        {u"MACD", -1, -1, 0, nullptr},
        {u"MTM", -1, -1, 0, nullptr},
        {u"PRICEOSC", 1, 2, 0, nullptr},
        {u"STD", 2, 4, 0, nullptr},
        {u"TRIX", 2, 4, 0, nullptr},
        {u"VMACD", 0, 2, 0, nullptr},
        {u"BIAS", 1, 2, 0, nullptr},
        {u"B3612", -1, -1, 0, nullptr},
        {u"CCI", 0, 2, 0, nullptr},
        {u"DBCD", 3, 4, 0, nullptr},
        {u"DPO", 2, 4, 0, nullptr},
        {u"KD", 0, 2, 5, kLevels},
        {u"KDJ", 0, 2, 5, kLevels},
        {u"LW&R", 0, 2, 5, kLevels},
        {u"SI", 0, 2, 0, nullptr},
        {u"ROC", 0, 2, 0, nullptr},
        {u"RSI", 0, 2, 5, kLevels},
        {u"SLOWKD", 0, 2, 5, kLevels},
        {u"SRDM", 2, 4, 0, nullptr},
        {u"VROC", 0, 2, 0, nullptr},
        {u"VRSI", 0, 2, 5, kLevels},
        {u"W&R", 0, 2, 5, kLevels},
        {u"ARBR", 0, 2, 0, nullptr},
        {u"CR", 0, 2, 0, nullptr},
        {u"PSY", 2, 2, 0, nullptr},
        {u"VR", 0, 2, 0, nullptr},
        {u"ASI", -1, -1, 0, nullptr},
        {u"OBV", 0, 2, 0, nullptr},
        {u"PVT", 0, 2, 0, nullptr},
        {u"SOBV", 0, 2, 0, nullptr},
        {u"WVAD", 0, 2, 0, nullptr},
        {u"AMOUNT", 0, 2, 0, nullptr},
        {u"MFI", 0, 2, 5, kLevels},
        {u"OI", 0, 2, 0, nullptr},
        {u"VOL", 0, 2, 0, nullptr},
        {u"ATR", -1, -1, 0, nullptr},
        {u"AD", 0, 2, 0, nullptr},
        {u"MI", -1, -1, 0, nullptr},
        {u"MICD", -1, -1, 0, nullptr},
        {u"RC", 1, 2, 0, nullptr},
        {u"RCCD", 2, 4, 0, nullptr},
        {u"SRMI", 2, 4, 0, nullptr},
        {u"ZDZB", 2, 4, 0, nullptr},
        {u"QHLSR", 1, 2, 0, nullptr},
        {u"QSS", 3, 4, 0, nullptr},
        {u"SHORT", 0, 2, 0, nullptr},
        {u"LONG", 0, 2, 0, nullptr},
        {u"BDDTQ", 2, 3, 0, nullptr},
    };
    return table;
}

// The result points into the static table, so it stays valid and is not the caller's to free.
const IndicatorInfo* FindIndicatorInfo(const CString& name) {
    const IndicatorInfo* table = GetIndicatorTable();
    for (int i = 0; i < kIndicatorInfoCount; ++i)
        if (name == table[i].name) return &table[i];
    return nullptr;
}
