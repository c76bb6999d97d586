// K-line period codes (the charts' codes) and their arithmetic: bar length, alignment, base period
// and how many base bars make one bar. Codes 36-38 are 3 minutes, 2 hours and 4 hours.
#pragma once

#include <cstdint>

enum KLinePeriodCode : int {
    KP_5MIN = 1,
    KP_15MIN = 2,
    KP_30MIN = 3,
    KP_60MIN = 4,
    KP_DAY = 5,
    KP_WEEK = 6,
    KP_MONTH = 7,
    KP_YEAR = 8,
    KP_NDAYS = 15,
    KP_NMINUTES = 16,
    KP_NHOURS = 17,
    KP_1MIN = 35,
    KP_3MIN = 36,
    KP_2HOURS = 37,
    KP_4HOURS = 38,
};

// Maps 36-38 onto (16, 3), (17, 2), (17, 4); other codes are left alone.
void MapPeriod(int& period, int& n);
std::uint32_t GetBarSeconds(int n, int period, std::uint32_t span = 0);
std::uint32_t AlignBarTime(std::uint32_t t, int n, int period);
std::uint32_t CeilBarTime(std::uint32_t t, int n, int period);
int GetBasePeriod(int period);
int GetBaseBarsPerBar(int n, int period);
// Periods whose base is not themselves are built from their base series.
bool IsBuiltPeriod(int period);
// Series key: the code for kept periods, (N << 16) | code for built ones.
std::uint32_t SeriesKey(int period, int n);
