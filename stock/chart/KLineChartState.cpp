/*
 * Turns a chart's look into a flat byte string and back. A record is a 12-byte header (record
 * length, value length, type), a packed value and, for the indicator and drawn-line types, a
 * 0-ended UTF-16 text. The table of value lengths drives both directions: the writer appends
 * records at those lengths, and the reader checks a header, lays the stored value over the type's
 * defaults and steps on by the record length. Drawn lines pass through a packed form of their own,
 * converted at either end.
 */
#include "chart/KLineChartState.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "chart/DrawLineTypes.h"

namespace {

constexpr int kKLineChartStateHeader = 12;
// Indexed by KLineChartStateType, so the order must follow that enum; a changed struct needs its
// length changed here too.
constexpr int kValueLengths[KCS_TYPE_COUNT] = {52, 24, 4, 8, 4, 144};

// Copied rather than cast, because texts of varying length leave later records at unaligned
// addresses.
std::int32_t ReadInt(const std::uint8_t* p) {
    std::int32_t v = 0;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteInt(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

int ChartStateValueLength(int type) { return type >= 0 && type < KCS_TYPE_COUNT ? kValueLengths[type] : -1; }

bool ChartStateHasText(int type) {
    return type == KCS_MAIN_INDICATOR || type == KCS_SUB_INDICATOR || type == KCS_DRAW_LINE;
}

// The type must have a table row and `value` must hold ChartStateValueLength(type) bytes; neither
// is checked here.
void FillChartStateDefaults(int type, std::uint8_t* value, const int customN[3]) {
    switch (type) {
        case KCS_SETTINGS: {
            KLineChartSettings s;
            s.minuteN = customN[0];
            s.hourN = customN[1];
            s.dayN = customN[2];
            std::memcpy(value, &s, sizeof s);
            break;
        }
        case KCS_PANE: {
            KLineChartPaneValue p;
            std::memcpy(value, &p, sizeof p);
            break;
        }
        case KCS_SUB_INDICATOR: {
            KLineChartSubIndicatorValue v;
            std::memcpy(value, &v, sizeof v);
            break;
        }
        case KCS_DRAW_LINE: {
            ChartStateDrawLine d;
            std::memcpy(value, &d, sizeof d);
            break;
        }
        default:
            std::memset(value, 0, static_cast<std::size_t>(ChartStateValueLength(type)));
            break;
    }
}

// An empty string is valid and gives no records. `error` may be null and is written only on
// failure.
bool ParseChartState(const std::uint8_t* blob, int length, std::vector<ChartStateRecord>& out, CString* error) {
    out.clear();
    auto fail = [&](const char16_t* why, int at) {
        out.clear();
        if (error) error->Format(u"%s at byte %d of %d", why, at, length);
        return false;
    };
    if (length < 0 || (length > 0 && !blob)) return fail(u"no string", 0);
    const int customN[3] = {0, 0, 0};
    int pos = 0;
    while (pos < length) {
        const int left = length - pos;
        if (left < kKLineChartStateHeader) return fail(u"truncated record header", pos);
        const std::uint8_t* p = blob + pos;
        const std::int32_t recLen = ReadInt(p);
        const std::int32_t valueLen = ReadInt(p + 4);
        const std::int32_t type = ReadInt(p + 8);
        if (recLen < kKLineChartStateHeader || recLen > left) return fail(u"record length out of range", pos);
        if (type < 0 || type >= KCS_TYPE_COUNT) return fail(u"unknown record type", pos);
        // The record length is already known to be at least 12 and inside the string, so this
        // subtraction and the text length below cannot go negative.
        if (valueLen < 0 || valueLen > recLen - kKLineChartStateHeader) return fail(u"value length out of range", pos);
        const int textBytes = recLen - kKLineChartStateHeader - valueLen;
        ChartStateRecord rec;
        rec.type = type;
        rec.value.resize(static_cast<std::size_t>(kValueLengths[type]));
        // Defaults go in first, so a shorter stored value keeps them in its tail: 48 bytes of
        // settings leave timeAxisSync at 0. A longer value is cut to the table length.
        FillChartStateDefaults(type, rec.value.data(), customN);
        std::memcpy(rec.value.data(), p + kKLineChartStateHeader, static_cast<std::size_t>(std::min(valueLen, kValueLengths[type])));
        if (ChartStateHasText(type)) {
            if (textBytes < 2 || (textBytes & 1)) return fail(u"text missing or of odd size", pos);
            const std::uint8_t* t = p + kKLineChartStateHeader + valueLen;
            const int chars = textBytes / 2;
            std::u16string s(static_cast<std::size_t>(chars), u'\0');
            std::memcpy(s.data(), t, static_cast<std::size_t>(textBytes));
            if (s.back() != u'\0') return fail(u"text not ended", pos);
            // The text ends at its first 0, even when more characters follow before the last one.
            s.resize(s.find(u'\0'));
            rec.text = CString(s.c_str());
        } else if (textBytes != 0) {
            return fail(u"record of another size", pos);
        }
        out.push_back(std::move(rec));
        pos += recLen;
    }
    return true;
}

// Appends nothing for an unknown type. A main indicator named "MACD" takes 12 + 4 + 10 = 26 bytes.
void AppendChartStateRecord(std::vector<std::uint8_t>& out, int type, const void* value, const CString* text) {
    const int valueLen = ChartStateValueLength(type);
    if (valueLen < 0) return;
    const int textBytes = ChartStateHasText(type) ? 2 * (text ? text->GetLength() : 0) + 2 : 0;
    const int recLen = kKLineChartStateHeader + valueLen + textBytes;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(recLen), 0);
    std::uint8_t* p = out.data() + at;
    WriteInt(p, recLen);
    WriteInt(p + 4, valueLen);
    WriteInt(p + 8, type);
    std::memcpy(p + kKLineChartStateHeader, value, static_cast<std::size_t>(valueLen));
    // The ending 0 is already there from the zero-filled resize.
    if (textBytes > 2) std::memcpy(p + kKLineChartStateHeader + valueLen, text->GetString(), static_cast<std::size_t>(textBytes - 2));
}

ChartStateDrawLine ChartStateLineValue(const DrawLineRecord& r, int pane) {
    ChartStateDrawLine v;
    v.toolKind = r.type;
    // Counts the ending 0, so a line without text stores 2, not 0.
    v.textBytes = 2 * r.text.GetLength() + 2;
    v.font = r.font;
    v.beginTime = r.begin.time;
    v.beginOffset = r.begin.offset;
    v.beginPrice = r.begin.price;
    v.endTime = r.end.time;
    v.endOffset = r.end.offset;
    v.endPrice = r.end.price;
    v.pane = pane;
    v.colour = r.fileColour;
    return v;
}

DrawLineRecord LineOfChartStateValue(const ChartStateDrawLine& v, const CString& text) {
    DrawLineRecord r;
    r.type = v.toolKind;
    if (v.textBytes != 0) {
        r.text = text;
        r.font = v.font;
        // Ends the face name even when the stored font filled the whole array.
        r.font.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    r.begin = DrawLineAnchor{v.beginTime, v.beginOffset, v.beginPrice};
    r.end = DrawLineAnchor{v.endTime, v.endOffset, v.endPrice};
    r.colour = r.fileColour = static_cast<COLORREF>(v.colour & 0xFFFFFF);
    return r;
}
