// The K-line chart-state string: a run of type-length-value records that holds what makes up a
// chart's look (settings, panes, indicators, overlay products, drawn lines). Reading checks the
// whole string before anything is applied, so a damaged one changes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/CString.h"
#include "platform/GdiTypes.h"

struct DrawLineRecord;

enum KLineChartStateType : int {
    KCS_SETTINGS = 0,
    KCS_PANE = 1,
    KCS_MAIN_INDICATOR = 2,
    KCS_SUB_INDICATOR = 3,
    KCS_OVERLAY_PRODUCT = 4,
    KCS_DRAW_LINE = 5,
    KCS_TYPE_COUNT = 6,
};

#pragma pack(push, 1)
struct KLineChartSettings {
    std::int32_t period = 5;
    std::int32_t barWidth = 5;
    std::int32_t reserved = 0;
    std::int32_t klineType = 0;
    std::int32_t reverse = 0;
    std::int32_t subReverse = 0;
    std::int32_t coordType = 0;
    std::int32_t multiOverlay = 0;
    std::int32_t cross = 0;
    std::int32_t minuteN = 0;
    std::int32_t hourN = 0;
    std::int32_t dayN = 0;
    std::int32_t timeAxisSync = 0;
};
static_assert(sizeof(KLineChartSettings) == 52);

struct KLineChartPaneValue {
    std::int32_t index = 0;
    std::int32_t visible = 1;
    double weight = 3.0;
    std::uint8_t reserved[8] = {};
};
static_assert(sizeof(KLineChartPaneValue) == 24);

struct KLineChartSubIndicatorValue {
    std::int32_t subPane = 1;
    std::int32_t textBytes = 0;
};
static_assert(sizeof(KLineChartSubIndicatorValue) == 8);

// One drawn line as the drawing tools keep it.
struct ChartStateDrawLine {
    std::int32_t toolKind = 0;
    std::int32_t textBytes = 0;
    LOGFONTW font{};
    std::int32_t beginTime = 0;
    double beginOffset = 0;
    float beginPrice = 0;
    std::int32_t endTime = 0;
    double endOffset = 0;
    float endPrice = 0;
    std::int32_t pane = 0;
    std::uint32_t colour = 0xFF00FF;
    std::int32_t reserved = 0;
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(sizeof(ChartStateDrawLine) == 144);
#pragma pack(pop)

// The value length of each record type.
int ChartStateValueLength(int type);
// Whether a type carries a text behind its value.
bool ChartStateHasText(int type);

// One record as read: its value at the table length (defaults where the stored value was
// shorter) and its text.
struct ChartStateRecord {
    int type = 0;
    std::vector<std::uint8_t> value;
    CString text;
};

// Parses a whole string. False, with `error` saying why, when any record is damaged: a length
// below the header, past the end, a type without a table row, a text that is missing, of odd
// size or not ended by its 0. Nothing is returned then.
bool ParseChartState(const std::uint8_t* blob, int length, std::vector<ChartStateRecord>& out, CString* error);

// Appends one record.
void AppendChartStateRecord(std::vector<std::uint8_t>& out, int type, const void* value, const CString* text);

// The saved form of one drawn line of `pane` (the same value in the K-line, intraday and tick
// states): the colour the user chose, the text's bytes with its terminating 0.
ChartStateDrawLine ChartStateLineValue(const DrawLineRecord& r, int pane);
// A line back from its saved form (the shown colour is the manager's to derive); the text and
// font only when the value says there is text.
DrawLineRecord LineOfChartStateValue(const ChartStateDrawLine& v, const CString& text);

// Fills a value buffer of a type with its defaults (`customN` the configuration's N of periods
// 16, 17 and 15).
void FillChartStateDefaults(int type, std::uint8_t* value, const int customN[3]);
