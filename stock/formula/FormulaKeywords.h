// Vocabulary of the formula language: token ids, character classes, the process-wide keyword
// and argument-count tables.
#pragma once

#include <string>
#include <string_view>

#include "platform/CString.h"

namespace formula {

// Token ids. id / 1000 is an operator's binding class.
enum TokenId : int {
    TK_OUTPUT = 1001,
    TK_ASSIGN = 1002,
    TK_OR = 2001,
    TK_AND = 3001,
    TK_GT = 4001,
    TK_LT = 4002,
    TK_GE = 4005,
    TK_LE = 4006,
    TK_EQ = 4008,
    TK_NE = 4009,
    TK_ADD = 5001,
    TK_SUB = 5002,
    TK_MUL = 6001,
    TK_DIV = 6002,
    TK_MULNEG = 6003,
    TK_DIVNEG = 6004,

    FN_MAX = 8001,
    FN_ABS = 8002,
    FN_EXP = 8003,
    FN_MIN = 8004,
    FN_MOD = 8005,
    FN_REVERSE = 8006,
    FN_IF = 8007,
    FN_LN = 8008,
    FN_NOT = 8009,
    FN_SGN = 8010,
    FN_LOG = 8011,
    FN_POW = 8012,
    FN_SQRT = 8013,
    FN_AVEDEV = 8030,
    FN_COUNT = 8031,
    FN_CROSS = 8032,
    FN_DEVSQ = 8033,
    FN_EMA = 8034,
    FN_HHV = 8035,
    FN_LLV = 8036,
    FN_SAR = 8037,
    FN_SARTURN = 8038,
    FN_REF = 8039,
    FN_MA = 8040,
    FN_STD = 8041,
    FN_STDP = 8042,
    FN_SUM = 8043,
    FN_VARP = 8044,
    FN_VAR = 8045,
    FN_SMA = 8046,
    FN_SUMBARS = 8047,
    FN_BIDPRICE = 8048,
    FN_BIDVOL = 8049,
    FN_ASKPRICE = 8050,
    FN_ASKVOL = 8051,
    FN_FINANCE = 8052,
    FN_DYNAINFO = 8053,
    FN_EXTENDED = 8400,
    FN_SIN2 = 8466,
    TK_REFERENCE = 8800,

    TK_LPAREN = 9001,
    TK_RPAREN = 9002,
    TK_COMMA = 9005,
    TK_ZERO = 9009,
    TK_STYLE_FIRST = 9010,
    TK_STYLE_LAST = 9017,
    TK_COLOR_FIRST = 9100,
    TK_COLOR_LAST = 9109,
    TK_COLOR_LITERAL = 9200,
    TK_LINETHICK_FIRST = 9300,
    TK_LINETHICK_LAST = 9306,
    TK_LINEDOT = 9350,
    TK_ATTR_LAST = 9498,

    DW_OPEN = 9521,
    DW_CLOSE = 9522,
    DW_HIGH = 9523,
    DW_LOW = 9524,
    DW_ADVANCE = 9525,
    DW_WEEKDAY = 9526,
    DW_DAY = 9527,
    DW_MONTH = 9528,
    DW_YEAR = 9529,
    DW_HOUR = 9530,
    DW_MINUTE = 9531,
    DW_AMOUNT = 9532,
    DW_VOL = 9533,
    DW_ISUP = 9534,
    DW_ISDOWN = 9535,
    DW_ISEQUAL = 9536,
    DW_DECLINE = 9537,
    DW_CAPITAL = 9538,
    DW_INDEXO = 9541,
    DW_INDEXC = 9542,
    DW_INDEXH = 9543,
    DW_INDEXL = 9544,
    DW_INDEXV = 9545,
    DW_INDEXA = 9546,
    DW_INDEXDEC = 9547,
    DW_INDEXADV = 9548,
    DW_BUYVOL = 9550,
    DW_SELLVOL = 9551,
    DW_ISBUYORDER = 9552,
    DW_ACTIVEBUYVOL = 9553,
    DW_ACTIVESELLVOL = 9554,
    DW_TIME = 9560,
    DW_DATE = 9561,
    DW_VOLUNIT = 9580,

    TK_VARIABLE = 10000,
    TK_OUTLINE = 11000,
    TK_REAL = 12000,
    TK_INT = 13000,
    TK_TEXT = 13500,
    TK_WORK = 14000,
};

// Extended word numbers (id - 8400) used by name in the engine.
enum ExtendedWord : int {
    EX_BEELINE = 0, EX_RADIAL, EX_WIREBAR, EX_BACKSET, EX_BARSCOUNT, EX_BARSLAST, EX_BARSSINCE, EX_DMA,
    EX_HHVBARS, EX_LLVBARS, EX_ZIG2, EX_PEAK2, EX_PEAKBARS2, EX_TROUGH2, EX_TROUGHBARS2, EX_FORCAST,
    EX_SLOPE, EX_UPWARD, EX_DOWNWARD, EX_SLOWUPCROSS, EX_SLOWDOWNCROSS, EX_FLOATPERCENT, EX_FLOATTYPE,
    EX_VALUEDAY, EX_SELFADD, EX_SIN, EX_COS, EX_TAN, EX_ASIN, EX_ACOS, EX_ATAN, EX_BACKSET2,
    EX_TOWERVALUE, EX_INTPART, EX_FLOATCOMMERCE, EX_REFLAST, EX_REFBEGIN, EX_VALUEAVERAGE,
    EX_FLOATCOMMERCETYPE, EX_ZIG, EX_PEAK, EX_PEAKBARS, EX_TROUGH, EX_TROUGHBARS, EX_WINNER, EX_COST,
    EX_DRAWICON, EX_DRAWLINE, EX_DRAWTEXT, EX_EXTDATA, EX_DEPLOYREF, EX_DEPLOYSUM, EX_DEPLOYWIN,
    EX_POLYLINE, EX_STICKLINE, EX_SETLINEWIDTH, EX_POLYLINEVALUE, EX_POLYLINETIME, EX_BETWEEN,
    EX_CEILING, EX_FILTER, EX_FLOOR, EX_LONGCROSS, EX_RANGE, EX_PARTLINE, EX_RGB,
    EX_COUNT
};

constexpr int kMaxPartlineArgs = 21;

// Character classes: 1 braces, 2 blanks, 3 digits and ".", 4 name characters, 5 operators,
// 6 double quote, 7 single quote.
int CharClass(char16_t c);

// Builds the process-wide tables once (thread-safe, idempotent).
void BuildKeywordTable();
// (Re)registers "sin2".
void AddExtraKeyWords();
// Keyword table lookup of a lower-case word or operator text.
bool LookupKeyword(std::u16string_view word, int& id);
// Argument count of a function id.
bool LookupArgCount(int id, int& count);
// Period code of a period word ("min5" 1 ... "year" 8, "min1" 35, "hsdata" 25), else 0.
int GetPeriodOfWord(const CString& word);
// Every function word with its id, for documentation and tests (lower case; includes "winnertype").
struct FunctionWord {
    const char16_t* word;
    int id;
    int argCount;
};
const FunctionWord* FunctionWords(int& count);

}  // namespace formula

using formula::AddExtraKeyWords;
using formula::BuildKeywordTable;
using formula::GetPeriodOfWord;
