/*
 * Builds one process-wide table of formula functions from a compact layout list and then fills in
 * its texts by position. BuildTable expands the list into entries with bare names, and
 * LocalizeFormulaFunctionTable walks them in order, taking text ids from a running counter. Table
 * order, the fixed indices and the text ids therefore depend on each other: inserting or moving an
 * entry shifts the texts of those after it. FormulaFunctionTable localises on its first call; a
 * later change of language needs an explicit call to LocalizeFormulaFunctionTable.
 */
#include "dlg/FormulaFunctionTable.h"

#include "lang/TextRes.h"

namespace {

constexpr UINT kFirstText = 16524;
// Positions in the finished table, counted from 0 with headers included. The first group fills 0
// to 25 and the time header is 26, so TIME lands on 32. These must be recounted when the layout
// list changes.
constexpr int kTime = 32;
constexpr int kLineThick = 209;
constexpr int kPartLine = 210;
constexpr int kRgb = 211;

const char16_t* const kPartLineName = u"PARTLINE---条件画线";
const char16_t* const kPartLineHelp =
    u"根据条件画线。用法:PARTLINE(PRICE,COND1,COLOR1,COND2,COLOR2...),绘制PRICE线，当COND1条件满足时,用COLOR1颜色，"
    u"当COND2条件满足时,用COLOR2颜色，否则不绘制，从COLOR1之后的参数均可以省略，最多可以有10组条件。例如："
    u"PARTLINE(CLOSE,CLOSE>OPEN,RGB(255,0,0),CLOSE<OPEN,RGB(0,255,0),1,RGB(0,0,255))表示画收盘价线，阳线时用红色，"
    u"阴线时用绿色，平盘用蓝色。注意最后一个条件为1，表示前面都不满足时必然满足这个条件。";
const char16_t* const kRgbName = u"RGB---指定颜色";
const char16_t* const kRgbHelp =
    u"指定颜色。用法:RGB(R,G,B),表示用三原色红(R)绿(G)蓝(B)混合组成指定颜色,每种颜色值可以设定为0-255。"
    u"例如RGB(255,0,0)表示红色，RGB(0,0,255)表示蓝色";

// The functions of each category, in table order; a header opens each group.
const char16_t* const kFormulaFunctionTableLayout[] = {
    u"#行情函数", u"ACTIVEBUYVOL", u"ACTIVESELLVOL", u"ADVANCE", u"AMOUNT", u"ASKPRICE(1)", u"ASKPRICE(2)",
    u"ASKPRICE(3)", u"ASKVOL(1)", u"ASKVOL(2)", u"ASKVOL(3)", u"BIDVOL(1)", u"BIDVOL(2)", u"BIDVOL(3)",
    u"BIDPRICE(1)", u"BIDPRICE(2)", u"BIDPRICE(3)", u"BUYVOL", u"CLOSE", u"DECLINE", u"HIGH", u"ISBUYORDER",
    u"LOW", u"OPEN", u"SELLVOL", u"VOL",
    u"#时间函数", u"DAY", u"DATE", u"HOUR", u"MINUTE", u"MONTH", u"TIME", u"VALUEDAY(DAY,HOUR,X)", u"WEEK",
    u"YEAR",
    u"#引用函数", u"BACKSET(X,N)", u"BARSCOUNT(X)", u"BARSLAST(X)", u"BARSSINCE(X)", u"COUNT(X,N)", u"DMA(X,A)",
    u"EMA(X,N)", u"HHV(X,N)", u"HHVBARS(X,N)", u"LLV(X,N)", u"LLVBARS(X,N)", u"MA(X,N)", u"REF(X,N)",
    u"REFBEGIN(X,N)", u"REFLAST(X,N)", u"SMA(X,N,M)", u"SUM(X,N)", u"SUMBARS(X,A)", u"EXTDATA(N)",
    u"#算术函数", u"ABS(X)", u"BETWEEN(A,B,C)", u"CROSS(A,B)", u"FILTER(X,N)", u"LONGCROSS(A,B,N)", u"MAX(X,N)",
    u"MIN(X,N)", u"MOD(A,B)", u"NOT(X)", u"RANGE(A,B,C)", u"REVERSE(X)", u"SGN(X)",
    u"#数学函数", u"ACOS(X)", u"ASIN(X)", u"ATAN(X)", u"CEILING(X)", u"COS(X)", u"EXP(X)", u"FLOOR(X)",
    u"INTPART(X)", u"LN(X)", u"LOG(X)", u"POW(A,B)", u"SIN(X)", u"SQRT(X)", u"TAN(X)",
    u"#逻辑函数", u"IF(X,A,B)", u"ISDOWN", u"ISEQUAL", u"ISUP",
    u"#统计函数", u"AVEDEV(X,N)", u"DEVSQ(X,N)", u"FORCAST(X,N)", u"STD(X,N)", u"STDP(X,N)", u"SLOPE(X,N)",
    u"VALUEAVERAGE( PRICE,VOL,PERCENT)", u"VAR(X,N)", u"VARP(X,N)",
    u"#指标函数", u"COST(N)", u"DOWNWARD(X,N)", u"PEAK(X,N,M)", u"PEAKBARS(X,N,M)", u"SAR(N,S,M)",
    u"SARTURN(N,S,M)", u"SLOWDOWNCROSS(N, X1,X2)", u"SLOWUPCROSS(N, X1,X2)", u"TROUGH(X,N,M)",
    u"TROUGHBARS(X,N,M)", u"UPWARD(X,N)", u"ZIG(X,N)", u"TOWERVALUE(N)", u"WINNER(X)", u"WINNERTYPE(N)",
    u"#大盘函数", u"INDEXA", u"INDEXADV", u"INDEXC", u"INDEXDEC", u"INDEXH", u"INDEXL", u"INDEXO", u"INDEXV",
    u"#常数函数", u"CAPITAL", u"VOLUNIT", u"@DYNAINFO", u"@FINANCE",
    u"#绘图函数", u"BUYCASE", u"COLORSTICK", u"CROSSDOT", u"CIRCLEDOT", u"LINESTICK", u"SELLCASE", u"STICK",
    u"VOLSTICK", u"LINETHICKX", u"PARTLINE", u"RGB", u"DRAWICON(CON,PRICE,N)",
    u"DRAWLINE(CON1,PRICE1,CON2,PRICE2,N)", u"DRAWTEXT(CON,PRICE,TEXT)", u"POLYLINE(CON,PRICE)",
    u"STICKLINE(COND,PRICE1,PRICE2,WIDTH,EMPTY)",
    u"#颜色函数", u"COLORRED", u"COLORGREEN", u"COLORBLUE", u"COLORYELLOW", u"COLORORANGE", u"COLORPURPLE",
    u"COLORWHITE", u"COLORBLACK",
    u"#分布展开函数", u"DEPLOYREF(VOL,LOW,HIGH,N)", u"DEPLOYSUM(VOL,N)", u"DEPLOYWIN(VOL,N,LTP)",
};

CString Numbered(const char16_t* format, int k) {
    CString s;
    s.Format(format, k);
    return s;
}

// Expands the layout into exactly kFormulaFunctionCount entries. An item starting with "#" becomes
// a header of kind -1 without the mark, an "@" item becomes a numbered run, and the rest are
// copied as functions.
std::array<FormulaFunctionEntry, kFormulaFunctionCount> BuildTable() {
    std::array<FormulaFunctionEntry, kFormulaFunctionCount> table;
    std::size_t e = 0;
    auto add = [&](const CString& name, int kind) {
        // Entries beyond the array's size are dropped, so a longer layout also needs a larger
        // kFormulaFunctionCount.
        if (e < table.size()) table[e++] = FormulaFunctionEntry{name, kind, CString()};
    };
    for (const char16_t* item : kFormulaFunctionTableLayout) {
        const CString s(item);
        if (s[0] == u'#') {
            add(s.Mid(1), -1);
        } else if (s == u"@DYNAINFO") {
            // 36 entries, at positions 127 to 162.
            for (int k = 3; k <= 38; ++k) add(Numbered(u"DYNAINFO(%d)", k), 0);
        } else if (s == u"@FINANCE") {
            // 13 stands after 15 here, and the texts are handed out in this same order. With 16 to
            // 37 this makes 37 entries, positions 163 to 199, so the drawing header falls on 200
            // and PARTLINE on 210.
            static const int kOrder[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 13};
            for (int k : kOrder) add(Numbered(u"FINANCE(%d)", k), 0);
            for (int k = 16; k <= 37; ++k) add(Numbered(u"FINANCE(%d)", k), 0);
        } else {
            add(s, 0);
        }
    }
    table[kPartLine].nameLine = kPartLineName;
    table[kPartLine].help = kPartLineHelp;
    table[kRgb].nameLine = kRgbName;
    table[kRgb].help = kRgbHelp;
    return table;
}

std::array<FormulaFunctionEntry, kFormulaFunctionCount>& Table() {
    static std::array<FormulaFunctionEntry, kFormulaFunctionCount> table = BuildTable();
    return table;
}

}  // namespace

std::array<FormulaFunctionEntry, kFormulaFunctionCount>& FormulaFunctionTable() {
    // The static's initialiser runs the localisation once, on the first call.
    // LocalizeFormulaFunctionTable must go on using Table() rather than this function, or it would
    // re-enter the initialisation that is still running.
    static const bool localised = (LocalizeFormulaFunctionTable(), true);
    (void)localised;
    return Table();
}

// Overwrites the entries in place, so references to the table stay valid but their texts change. A
// header takes one text id and a function two, name then help, with ids 4 apart: entry 0 reads
// 16524, entry 1 reads 16528 and 16532, entry 2 starts at 16536.
void LocalizeFormulaFunctionTable() {
    auto& table = Table();
    CTextRes* texts = CTextRes::GetInstance();
    UINT id = kFirstText;
    for (int e = 0; e < kFormulaFunctionCount; ++e) {
        FormulaFunctionEntry& entry = table[static_cast<std::size_t>(e)];
        // These two keep their built-in Chinese texts in every language and take no id from the
        // counter.
        if (e == kPartLine || e == kRgb) continue;
        // These two have texts outside the run, so the counter must not advance: entry 31 ends at
        // 16768 and entry 33 goes on at 16772.
        if (e == kTime || e == kLineThick) {
            const UINT base = e == kTime ? 18276u : 26460u;
            entry.nameLine = texts->LoadStringW(base, 1);
            entry.help = texts->LoadStringW(base + 4, 1);
            continue;
        }
        entry.nameLine = texts->LoadStringW(id, 1);
        id += 4;
        // Only VALUEAVERAGE has no help text: its next text belongs to the next entry.
        if (entry.kind == 0 && e != 96) {
            entry.help = texts->LoadStringW(id, 1);
            id += 4;
        }
    }
}
