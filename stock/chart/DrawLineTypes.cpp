/*
 * Holds the drawing state kept per chart kind and the fixed facts about tool codes. Cursor loading
 * and freeing pair up around one loaded flag per kind, and the text and command lookups scan a
 * single table. The kind predicates work without that table, and a small helper turns computed
 * coordinates into bounded integers.
 */
#include "chart/DrawLineTypes.h"

#include <cmath>

#include "platform/AppDir.h"
#include "platform/Cursor.h"

int CurDrawLineType[DCK_COUNT] = {DLT_NONE, DLT_NONE, DLT_NONE};
ShownLine SelDrawLine[DCK_COUNT];
int ActiveDrawPane[DCK_COUNT] = {0, 0, 0};
CString LastDrawTip[DCK_COUNT];
HCURSOR DrawCursors[DCK_COUNT][DCUR_COUNT] = {};

namespace {
bool g_cursorsLoaded[DCK_COUNT] = {};
}  // namespace

void LoadDrawCursors(int kind) {
    if (kind < 0 || kind >= DCK_COUNT || g_cursorsLoaded[kind]) return;
    // Set before the files are read, so each kind is tried once: a cursor that fails stays null
    // and is not retried until FreeDrawCursors clears the flag.
    g_cursorsLoaded[kind] = true;
    // The order must match DrawCursorKind, whose values index the result.
    static const char16_t* const kFiles[DCUR_COUNT] = {u"hover.cur", u"hmove.cur", u"hselect.cur", u"herase.cur", u"hdraw.cur"};
    for (int i = 0; i < DCUR_COUNT; ++i)
        DrawCursors[kind][i] = LoadCursorFromFileW(platform::PathJoin(GetAppDir() + u"cursor", kFiles[i]).GetString());
}

void FreeDrawCursors() {
    for (int k = 0; k < DCK_COUNT; ++k) {
        for (HCURSOR& c : DrawCursors[k]) {
            if (c) DestroyCursor(c);
            c = nullptr;
        }
        g_cursorsLoaded[k] = false;
    }
}
int CalendarShown = 0;
std::int64_t CalendarTime = 0;

namespace {

struct ToolRow {
    int code;
    UINT text;
    UINT command;
};

constexpr ToolRow kTools[] = {
    {0, 19616, 700},  {1, 19624, 702},  {2, 19628, 703},  {3, 20416, 705},  {4, 19620, 701},  {5, 19640, 709},
    {6, 0, 733},      {7, 19636, 710},  {8, 19648, 711},  {10, 19644, 712}, {11, 19652, 716}, {12, 19656, 717},
    {13, 0, 731},     {14, 19664, 714}, {15, 19660, 715}, {18, 0, 732},     {19, 19672, 720}, {20, 19668, 723},
    {21, 19680, 704}, {22, 19676, 718}, {23, 20436, 719}, {24, 19612, 699}, {25, 20420, 706}, {26, 20424, 707},
    {27, 20428, 708}, {28, 20432, 713}, {29, 20440, 721}, {30, 20444, 722}, {31, 20448, 724}, {32, 20452, 725},
    {33, 0, 726},     {34, 0, 697},     {-1, 0, 698},
};

}  // namespace

bool IsOneAnchorKind(int code) {
    switch (code) {
        case 1:
        case 2:
        case 3:
        case 15:
        case 19:
        case 20:
        case 22:
        case 25:
        case 29:
        case 30:
        case 31:
        case 32:
            return true;
        default:
            return false;
    }
}

bool IsStoredKind(int code) { return code >= 0 && code <= 32 && code != 9 && code != 16 && code != 17; }

UINT DrawToolTextId(int code) {
    for (const ToolRow& r : kTools)
        if (r.code == code) return r.text;
    return 0;
}

UINT DrawToolEndCommand(int code) {
    // Codes 6, 13 and 18 have commands in the table but report 0 here, as do -1 and 34; the
    // eraser, 33, still gives 726.
    if (code == 6 || code == 13 || code == 18 || code < 0 || code > 33) return 0;
    for (const ToolRow& r : kTools)
        if (r.code == code) return r.command;
    return 0;
}

bool DrawToolOfCommand(UINT id, int* code) {
    if (id < 697 || id > 733 || (id >= 727 && id <= 730)) return false;
    for (const ToolRow& r : kTools)
        if (r.command == id) {
            *code = r.code;
            return true;
        }
    return false;
}

int TruncSat(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    // Otherwise 2.9 gives 2, -2.9 gives -2 and 5e9 gives 100000000.
    if (std::isnan(v)) return 0;
    if (v > 1e8) return 100000000;
    if (v < -1e8) return -100000000;
    return static_cast<int>(v);
}
