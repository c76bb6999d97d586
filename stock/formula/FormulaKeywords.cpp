/*
 * Holds the formula language's vocabulary and answers which id a word or operator has, how many
 * arguments a function id takes, which class a character belongs to and which period a word names.
 * Two constant arrays feed two hash maps, built together on first use and only read afterwards, so
 * look-ups need no lock. Each map look-up triggers that build itself, so callers need no set-up
 * call. Character classes and period words do not use the maps.
 */
#include "FormulaKeywords.h"

#include <mutex>
#include <unordered_map>

namespace formula {

namespace {

// Build spreads these entries over two maps, with the argument count keyed by id and not by word.
// Words that share an id therefore share one count, as "troughbars2" and "winnertype" do with
// 8414.
const FunctionWord kFunctions[] = {
    {u"max", FN_MAX, 2}, {u"abs", FN_ABS, 1}, {u"exp", FN_EXP, 1}, {u"min", FN_MIN, 2},
    {u"mod", FN_MOD, 2}, {u"reverse", FN_REVERSE, 1}, {u"if", FN_IF, 3}, {u"ln", FN_LN, 1},
    {u"not", FN_NOT, 1}, {u"sgn", FN_SGN, 1}, {u"log", FN_LOG, 1}, {u"pow", FN_POW, 2},
    {u"sqrt", FN_SQRT, 1},
    {u"avedev", FN_AVEDEV, 2}, {u"count", FN_COUNT, 2}, {u"cross", FN_CROSS, 2}, {u"devsq", FN_DEVSQ, 2},
    {u"ema", FN_EMA, 2}, {u"hhv", FN_HHV, 2}, {u"llv", FN_LLV, 2}, {u"sar", FN_SAR, 3},
    {u"sarturn", FN_SARTURN, 3}, {u"ref", FN_REF, 2}, {u"ma", FN_MA, 2}, {u"std", FN_STD, 2},
    {u"stdp", FN_STDP, 2}, {u"sum", FN_SUM, 2}, {u"varp", FN_VARP, 2}, {u"var", FN_VAR, 2},
    {u"sma", FN_SMA, 3},
    {u"sumbars", FN_SUMBARS, 2}, {u"bidprice", FN_BIDPRICE, 1}, {u"bidvol", FN_BIDVOL, 1},
    {u"askprice", FN_ASKPRICE, 1}, {u"askvol", FN_ASKVOL, 1}, {u"finance", FN_FINANCE, 1},
    {u"dynainfo", FN_DYNAINFO, 1},
    // Extended words, id 8400 + position.
    {u"beeline", 8400, 5}, {u"radial", 8401, 5}, {u"wirebar", 8402, 5}, {u"backset", 8403, 2},
    {u"barscount", 8404, 1}, {u"barslast", 8405, 1}, {u"barssince", 8406, 1}, {u"dma", 8407, 2},
    {u"hhvbars", 8408, 2}, {u"llvbars", 8409, 2}, {u"zig2", 8410, 2}, {u"peak2", 8411, 3},
    {u"peakbars2", 8412, 3}, {u"trough2", 8413, 3}, {u"troughbars2", 8414, 3}, {u"forcast", 8415, 2},
    {u"slope", 8416, 2}, {u"upward", 8417, 2}, {u"downward", 8418, 2}, {u"slowupcross", 8419, 3},
    {u"slowdowncross", 8420, 3}, {u"floatpercent", 8421, 1}, {u"floattype", 8422, 1},
    {u"valueday", 8423, 3}, {u"selfadd", 8424, 3}, {u"sin", 8425, 1}, {u"cos", 8426, 1},
    {u"tan", 8427, 1}, {u"asin", 8428, 1}, {u"acos", 8429, 1}, {u"atan", 8430, 1},
    {u"backset2", 8431, 2}, {u"towervalue", 8432, 1}, {u"intpart", 8433, 1},
    {u"floatcommerce", 8434, 3}, {u"reflast", 8435, 2}, {u"refbegin", 8436, 2},
    {u"valueaverage", 8437, 3}, {u"floatcommercetype", 8438, 3}, {u"zig", 8439, 2},
    {u"peak", 8440, 3}, {u"peakbars", 8441, 3}, {u"trough", 8442, 3}, {u"troughbars", 8443, 3},
    {u"winner", 8444, 1}, {u"cost", 8445, 1}, {u"drawicon", 8446, 3}, {u"drawline", 8447, 5},
    {u"drawtext", 8448, 3}, {u"extdata", 8449, 1}, {u"deployref", 8450, 4}, {u"deploysum", 8451, 2},
    {u"deploywin", 8452, 4}, {u"polyline", 8453, 2}, {u"stickline", 8454, 5},
    {u"SetLineWidth", 8455, 3}, {u"polylinevalue", 8456, 3}, {u"polylinetime", 8457, 3},
    {u"between", 8458, 3}, {u"ceiling", 8459, 1}, {u"filter", 8460, 2}, {u"floor", 8461, 1},
    {u"longcross", 8462, 3}, {u"range", 8463, 3}, {u"partline", 8464, kMaxPartlineArgs},
    {u"rgb", 8465, 3},
    {u"winnertype", 8414, 3},
};

struct WordId {
    const char16_t* word;
    int id;
};

// Several spellings may lead to one id, such as "<>", "!=" and "><" to TK_NE. None of these ids
// gets an argument count, so LookupArgCount returns false for them.
const WordId kWords[] = {
    {u":", TK_OUTPUT}, {u":=", TK_ASSIGN}, {u"or", TK_OR}, {u"and", TK_AND},
    {u">", TK_GT}, {u"<", TK_LT}, {u">=", TK_GE}, {u"<=", TK_LE}, {u"=", TK_EQ},
    {u"<>", TK_NE}, {u"!=", TK_NE}, {u"><", TK_NE},
    {u"+", TK_ADD}, {u"-", TK_SUB}, {u"*", TK_MUL}, {u"/", TK_DIV}, {u"*-", TK_MULNEG}, {u"/-", TK_DIVNEG},
    {u"(", TK_LPAREN}, {u")", TK_RPAREN}, {u",", TK_COMMA},
    {u"volstick", 9010}, {u"stick", 9011}, {u"circledot", 9012}, {u"pointdot", 9012},
    {u"linestick", 9013}, {u"crossdot", 9014}, {u"colorstick", 9015}, {u"buycase", 9016},
    {u"sellcase", 9017},
    {u"colorred", 9100}, {u"colorgreen", 9101}, {u"colorblue", 9102}, {u"coloryellow", 9103},
    {u"colororange", 9104}, {u"colorpurple", 9105}, {u"colorblack", 9106}, {u"colorwhite", 9107},
    {u"colormagenta", 9108}, {u"colorcyan", 9109},
    {u"linethick1", 9300}, {u"linethick2", 9301}, {u"linethick3", 9302}, {u"linethick4", 9303},
    {u"linethick5", 9304}, {u"linethick6", 9305}, {u"linethick7", 9306}, {u"linedot", TK_LINEDOT},
    {u"open", DW_OPEN}, {u"o", DW_OPEN}, {u"close", DW_CLOSE}, {u"c", DW_CLOSE},
    {u"high", DW_HIGH}, {u"h", DW_HIGH}, {u"low", DW_LOW}, {u"l", DW_LOW},
    {u"advance", DW_ADVANCE}, {u"weekday", DW_WEEKDAY}, {u"day", DW_DAY}, {u"month", DW_MONTH},
    {u"year", DW_YEAR}, {u"hour", DW_HOUR}, {u"minute", DW_MINUTE}, {u"amount", DW_AMOUNT},
    {u"vol", DW_VOL}, {u"volume", DW_VOL}, {u"v", DW_VOL}, {u"isup", DW_ISUP}, {u"isdown", DW_ISDOWN},
    {u"isequal", DW_ISEQUAL}, {u"decline", DW_DECLINE}, {u"capital", DW_CAPITAL},
    {u"indexo", DW_INDEXO}, {u"indexc", DW_INDEXC}, {u"indexh", DW_INDEXH}, {u"indexl", DW_INDEXL},
    {u"indexv", DW_INDEXV}, {u"indexa", DW_INDEXA}, {u"indexdec", DW_INDEXDEC}, {u"indexadv", DW_INDEXADV},
    {u"buyvol", DW_BUYVOL}, {u"sellvol", DW_SELLVOL}, {u"isbuyorder", DW_ISBUYORDER},
    {u"activebuyvol", DW_ACTIVEBUYVOL}, {u"activesellvol", DW_ACTIVESELLVOL},
    {u"time", DW_TIME}, {u"date", DW_DATE}, {u"volunit", DW_VOLUNIT},
};

std::once_flag g_once;
// Null until Build has run, and never freed, so look-ups made while the program shuts down still
// find the tables.
std::unordered_map<std::u16string, int>* g_keywords = nullptr;
std::unordered_map<int, int>* g_argCounts = nullptr;

void Build() {
    auto* kw = new std::unordered_map<std::u16string, int>();
    auto* ac = new std::unordered_map<int, int>();
    kw->reserve(300);
    for (const auto& w : kWords) (*kw)[w.word] = w.id;
    for (const auto& f : kFunctions) {
        (*kw)[f.word] = f.id;
        // "winnertype" comes after "troughbars2" with the same id and would overwrite its count,
        // so only "troughbars2" may set the count of 8414. Both words still look up to 8414.
        if (f.id != 8414 || std::u16string_view(f.word) == u"troughbars2") (*ac)[f.id] = f.argCount;
    }
    (*kw)[u"sin2"] = FN_SIN2;
    (*ac)[FN_SIN2] = 1;
    // Published only when both maps are complete; an exception while filling them leaves the
    // pointers null.
    g_keywords = kw;
    g_argCounts = ac;
}

}  // namespace

int CharClass(char16_t c) {
    switch (c) {
        case u'{':
        case u'}':
            return 1;
        case u' ':
        case u'\t':
        case u'\r':
        case u'\n':
            return 2;
        case u'+':
        case u'-':
        case u'*':
        case u'/':
        case u'<':
        case u'>':
        case u'=':
        case u'!':
        case u':':
        case u',':
        case u'(':
        // "!" counts as an operator character for the sake of "!=", though it has no keyword entry
        // alone.
        case u')':
            return 5;
        case u'"':
            return 6;
        case u'\'':
            return 7;
        default:
            break;
    }
    if ((c >= u'0' && c <= u'9') || c == u'.') return 3;
    // Whatever is not listed above is a name character, including underscores, Chinese characters
    // and unlisted punctuation such as ";".
    return 4;
}

// Threads arriving during the first build wait until it has finished. If Build throws, the flag
// stays unset and the next call tries again.
void BuildKeywordTable() { std::call_once(g_once, Build); }

void AddExtraKeyWords() {
    // "sin2" is part of the tables from the start; writing the same entries again would race
    // with readers on other threads, so this only makes sure the tables exist.
    BuildKeywordTable();
}

// The comparison is exact, so the caller must lower-case the word first: "MA" is not found, "ma"
// gives FN_MA. On false, id keeps its old value.
bool LookupKeyword(std::u16string_view word, int& id) {
    BuildKeywordTable();
    const auto it = g_keywords->find(std::u16string(word));
    if (it == g_keywords->end()) return false;
    id = it->second;
    return true;
}

// Only function ids have an entry; for "partline" the count is kMaxPartlineArgs. On false, count
// is left unchanged.
bool LookupArgCount(int id, int& count) {
    BuildKeywordTable();
    const auto it = g_argCounts->find(id);
    if (it == g_argCounts->end()) return false;
    count = it->second;
    return true;
}

// Ignores case by lowering a copy, so "MIN5" gives 1. These codes are separate from token ids:
// "day" is 5 here but DW_DAY in the keyword table.
int GetPeriodOfWord(const CString& word) {
    CString w(word);
    w.MakeLower();
    static const WordId periods[] = {{u"hsdata", 25}, {u"min1", 35}, {u"min5", 1}, {u"min15", 2},
                                     {u"min30", 3},   {u"min60", 4}, {u"day", 5},  {u"week", 6},
                                     {u"month", 7},   {u"year", 8}};
    for (const auto& p : periods)
        if (w == p.word) return p.id;
    // No listed period has code 0, so it can stand for an unknown word.
    return 0;
}

// Hands out the constant array itself, which the caller must not free. "sin2" is absent, since
// Build adds it directly to the maps.
const FunctionWord* FunctionWords(int& count) {
    count = static_cast<int>(sizeof(kFunctions) / sizeof(kFunctions[0]));
    return kFunctions;
}

}  // namespace formula
