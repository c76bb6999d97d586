#include "controls/ChartFormat.h"

#include <cmath>
#include <cstring>

#include "data/PriceHelpers.h"

namespace {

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
    fmt.Format(u"%%0.%df", decimals < 0 ? 0 : decimals);
    CString s;
    s.Format(fmt.GetString(), v);
    return s;
}

}  // namespace

CString FormatChartNumber(int kind, float value, int decimals) {
    if (kind == -1) {
        std::uint32_t bitsOf = 0;
        std::memcpy(&bitsOf, &value, sizeof bitsOf);
        if (bitsOf == kNoValueBits) return u"---";
        double v = value;
        if (v > -1e-8 && v < 1e-8) v = 0;
        return WithDecimals(v, decimals);
    }
    if (kind == -2) return FormatVolume(value);
    if (kind == -3) return FormatVolumeEx(value);
    double v = value;
    if (v > -1e-8 && v < 1e-8) v = 0;
    if (std::fabs(v) >= 1000000.0) return Trimmed(v / 1000000.0, u"M");
    if (std::fabs(v) >= 1000.0) return Trimmed(v / 1000.0, u"K");
    return WithDecimals(v, kind);
}

const IndicatorInfo* GetIndicatorTable() {
    // The chart side panels' built-in indicators, in their table order.
    static const IndicatorInfo table[kIndicatorInfoCount] = {
        {u"DDI", 3, 0, {13, 30}},   {u"DMI", 4, 0, {14, 6}},    {u"DMA", 2, 0, {10, 50}},   {u"MACD", 3, 0, {12, 26}},
        {u"MTM", 2, 0, {12, 6}},    {u"PRICEOSC", 1, 0, {12, 26}}, {u"TRIX", 2, 0, {12, 20}}, {u"BBI", 1, 1, {3, 6}},
        {u"VOL", 3, 0, {5, 10}},    {u"ATR", 2, 0, {14, 0}},    {u"KD", 2, 0, {9, 3}},      {u"KDJ", 3, 0, {9, 3}},
        {u"RSI", 3, 0, {6, 12}},    {u"WR", 2, 0, {10, 6}},     {u"LWR", 2, 0, {9, 3}},     {u"BIAS", 3, 0, {6, 12}},
        {u"CCI", 1, 0, {14, 0}},    {u"ROC", 2, 0, {12, 6}},    {u"PSY", 2, 0, {12, 6}},    {u"OBV", 2, 0, {30, 0}},
        {u"ASI", 2, 0, {6, 0}},     {u"B3612", 2, 0, {3, 6}},   {u"MA", 4, 1, {5, 10}},     {u"EXPMA", 4, 1, {12, 50}},
        {u"BOLL", 3, 1, {20, 2}},   {u"SAR", 1, 1, {10, 2}},    {u"ENE", 3, 1, {25, 6}},    {u"MIKE", 6, 1, {10, 0}},
        {u"CDP", 5, 1, {0, 0}},     {u"PBX", 6, 1, {4, 6}},     {u"ALLIGAT", 3, 1, {13, 8}}, {u"HMA", 1, 1, {6, 0}},
        {u"LMA", 1, 1, {6, 0}},     {u"VMA", 1, 1, {6, 0}},     {u"AMV", 4, 0, {5, 13}},    {u"ARBR", 2, 0, {26, 0}},
        {u"CR", 4, 0, {26, 10}},    {u"VR", 2, 0, {26, 6}},     {u"EMV", 2, 0, {14, 9}},    {u"WVAD", 2, 0, {24, 6}},
        {u"MFI", 1, 0, {14, 0}},    {u"CYR", 2, 0, {13, 5}},    {u"MASS", 2, 0, {9, 25}},   {u"DPO", 2, 0, {20, 6}},
        {u"ADTM", 2, 0, {23, 8}},   {u"VRSI", 1, 0, {6, 0}},    {u"SRMI", 1, 0, {9, 0}},    {u"ATRI", 1, 0, {14, 0}},
        {u"STD", 1, 0, {26, 0}},    {u"VSTD", 1, 0, {10, 0}},   {u"DBCD", 2, 0, {5, 16}},
    };
    return table;
}

const IndicatorInfo* FindIndicatorInfo(const CString& name) {
    const IndicatorInfo* table = GetIndicatorTable();
    for (int i = 0; i < kIndicatorInfoCount; ++i)
        if (table[i].name == name) return &table[i];
    return nullptr;
}
