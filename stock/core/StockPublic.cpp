/*
 * Keeps the captions and default widths of the quote columns for the different kinds of quote
 * list. LoadAll has to run before lookups find anything, since a new instance starts with empty
 * maps and lists. A list id is reduced to its kind, which then selects one caption map and one
 * default list; a few ids of kind 8 have their own. The default lists are live members, so width
 * changes made through them last until InitDefaultColumnLists runs again.
 */
#include "core/StockPublic.h"

#include <initializer_list>

#include "lang/TextRes.h"

namespace {

CStockPublic* g_stockPublic = nullptr;

struct ColumnText {
    int column;
    UINT text;
};
// Pairs each column id with its text resource. Ids must be unique, because GeneralText stops at
// the first match; their order does not matter.
constexpr ColumnText kGeneral[] = {
    {0, 14076},    {1, 14080},    {2, 14232},    {3, 14236},    {4, 14092},    {5, 14096},    {6, 14100},
    {7, 14104},    {8, 14108},    {9, 14112},    {10, 14116},   {11, 14120},   {12, 14124},   {13, 14184},
    {14, 13475},   {15, 12974},   {16, 12970},   {17, 14152},   {18, 14204},   {19, 14200},   {21, 13070},
    {26, 14180},   {30, 11184},   {276, 14168},  {277, 14164},  {278, 14160},  {279, 14156},  {280, 14148},
    {281, 14144},  {532, 14176},  {533, 14172},  {534, 26196},  {1044, 14208}, {1046, 14228}, {1298, 14216},
    {1299, 14220}, {1300, 14224}, {1536, 12053},
};

// Each id used here or as an extra column needs an entry in kGeneral, otherwise FillMap would ask
// for text 0.
const std::initializer_list<int> kColsD = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 14, 17, 21, 26, 30};
const std::initializer_list<int> kColsA = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 26, 276, 277, 278, 279};
const std::initializer_list<int> kColsB = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 17, 18, 19, 26, 532, 533, 534};

UINT GeneralText(int column) {
    for (const auto& c : kGeneral)
        if (c.column == column) return c.text;
    return 0;
}

// The list maps take the general texts except "Chg%" for column 14 and, in the maps of kinds
// 1 to 3, the short bid and ask captions.
void FillMap(CaptionMap& map, std::initializer_list<int> cols, bool shortBidAsk, std::initializer_list<int> extra = {}) {
    // Clearing first lets the maps be filled again after a language change without keeping old
    // captions.
    map.clear();
    CTextRes* tr = CTextRes::GetInstance();
    auto add = [&](int col) {
        UINT id = GeneralText(col);
        // These replacements affect the list maps only. Column 14 has text 13475 in m_mapGeneral
        // but 14128 here, so GetColumnName and GetColumnCaption can differ for the same id.
        if (col == 14) id = 14128;
        if (shortBidAsk && col == 2) id = 14084;
        if (shortBidAsk && col == 3) id = 14088;
        map[col] = tr->LoadStringW(id, 1);
    };
    for (int c : cols) add(c);
    for (int c : extra) add(c);
}

// The kind is in bits 16 to 23: 0x80301 gives 8, while 0xFF gives 0 and so lands in the default
// cases below.
int KindOf(int listId) { return (listId >> 16) & 0xFF; }

}  // namespace

CStockPublic* CStockPublic::GetInstance() {
    if (!g_stockPublic) g_stockPublic = new CStockPublic();
    return g_stockPublic;
}

void CStockPublic::ClearAll() {
    // Pointers and references obtained from the instance, including those to its lists and maps,
    // are invalid after this.
    delete g_stockPublic;
    g_stockPublic = nullptr;
}

void CStockPublic::LoadAll() {
    // Only the captions depend on the language. Calling LoadColumnCaptions alone refreshes them
    // and keeps changed widths, whereas LoadAll also resets the default lists.
    LoadColumnCaptions();
    InitDefaultColumnLists();
}

void CStockPublic::LoadColumnCaptions() {
    m_mapGeneral.clear();
    CTextRes* tr = CTextRes::GetInstance();
    for (const auto& c : kGeneral) m_mapGeneral[c.column] = tr->LoadStringW(c.text, 1);
    FillMap(m_mapD, kColsD, false);
    FillMap(m_mapG, kColsD, false);
    FillMap(m_mapF, kColsD, false, {1536});
    // A copy of m_mapG, so it has to come after that map is filled.
    m_mapE = m_mapG;
    FillMap(m_mapA, kColsA, true);
    FillMap(m_mapB, kColsB, true);
    FillMap(m_mapC, kColsB, true, {1046});
    FillMap(m_mapH, kColsD, false);
}

void CStockPublic::InitDefaultColumnLists() {
    const ColumnList l1 = {{8, 85}, {3, 65}, {2, 65}, {21, 45}};
    // Each list gets its own copy, so a width changed in one does not show in the others.
    m_listL1 = m_listL2 = m_listL3 = m_listL7 = m_listL8 = l1;
    // Same columns as l1 but with 2 before 3; the order of the entries is part of the default.
    m_listL4 = {{8, 85}, {2, 65}, {3, 65}, {21, 45}};
    m_listL5 = {{8, 85}, {2, 65}, {3, 65}, {17, 65}};
    m_listL6 = {{0, 80},  {8, 205}, {1046, 65}, {1, 65},  {6, 65},  {2, 65},   {3, 65},
                {19, 65}, {18, 65}, {7, 65},    {4, 65},  {14, 65}, {17, 65},  {9, 65},
                {10, 65}, {11, 65}, {534, 65},  {532, 65}, {5, 150}, {26, 65}};
}

CString CStockPublic::GetColumnName(int columnId) const {
    const auto it = m_mapGeneral.find(columnId);
    return it == m_mapGeneral.end() ? CString() : it->second;
}

int CStockPublic::FindColumnId(const CString& caption) const {
    // The loop runs to the end, so if several columns share a caption the highest id wins; -1
    // means that none matches.
    int id = -1;
    for (const auto& [col, text] : m_mapGeneral)
        if (text == caption) id = col;
    return id;
}

const CaptionMap& CStockPublic::MapFor(int listId) const {
    switch (KindOf(listId)) {
        case 1: return m_mapA;
        case 2: return m_mapB;
        case 3: return m_mapC;
        case 4: return m_mapD;
        case 8:
            if (listId == 0x80301) return m_mapD;
            if (listId == 0x80303) return m_mapE;
            if (listId == 0x80304) return m_mapF;
            // Other ids of kind 8 come here, 0x80302 and 0x80305 among them.
            return m_mapG;
        default: return m_mapH;
    }
}

const CaptionMap& CStockPublic::GetCaptionMap(int listId) const { return MapFor(listId); }

CString CStockPublic::GetColumnCaption(int columnId, int listId) const {
    const CaptionMap& m = MapFor(listId);
    const auto it = m.find(columnId);
    return it == m.end() ? CString() : it->second;
}

ColumnList& CStockPublic::DefaultListFor(int listId) {
    switch (KindOf(listId)) {
        case 1: return m_listL5;
        case 2: return m_listL4;
        case 3: return m_listL6;
        case 4: return m_listL1;
        case 8:
            if (listId == 0x80301) return m_listL1;
            if (listId == 0x80303) return m_listL3;
            if (listId == 0x80304) return m_listL8;
            // The group's columns are saved and restored through L4, so it is also shown from L4.
            if (listId == 0x80305) return m_listL4;
            // 0x80302 has no line of its own above and gets L2 here, in agreement with
            // GetListOfMarket.
            return m_listL2;
        default: return m_listL7;
    }
}

ColumnList* CStockPublic::GetListOfMarket(std::uint32_t market) {
    // Matches whole codes, unlike DefaultListFor: 0x080306 gives null here but L2 there. For the
    // codes listed, both return the same list.
    switch (market) {
        case 0x080302: return &m_listL2;
        case 0x080301: return &m_listL1;
        case 0x080304: return &m_listL8;
        case 0x080305: return &m_listL4;
        case 0x080303: return &m_listL3;
        case 0xFF: return &m_listL7;
        default: return nullptr;
    }
}

void CStockPublic::GetDefaultColumns(int listId, ColumnList& out) const {
    // The cast only lets this const method share the lookup; nothing is changed through the
    // reference.
    const ColumnList& l = const_cast<CStockPublic*>(this)->DefaultListFor(listId);
    if (&l != &out) out = l;
}

void CStockPublic::SetDefaultColumnWidth(int columnId, int width, int listId) {
    // Changes the shared default list in place, so other list ids mapped to the same list see the
    // new width. A column that is not in the list is ignored.
    for (auto& e : DefaultListFor(listId))
        if (e.id == columnId) {
            e.width = width;
            return;
        }
}

int CStockPublic::GetStandardColumnWidth(int columnId) {
    switch (columnId) {
        case 8: return 85;
        case 2: case 3: case 10: case 11: case 14: case 15: case 16: return 65;
        case 21: return 45;
        case 5: return 140;
        // Ids without a standard width, such as 17, add nothing to GetStandardWidthSum.
        default: return 0;
    }
}

int CStockPublic::GetStandardWidthSum(const ColumnList& list) {
    int sum = 0;
    for (const auto& e : list) sum += GetStandardColumnWidth(e.id);
    return sum;
}

bool CStockPublic::FitColumnsToWidth(ColumnList& list, int width) {
    long long sum = 0;
    for (const auto& e : list) sum += e.width;
    const int base = GetStandardWidthSum(list);
    const int n = static_cast<int>(list.size());
    // Must come before the divisions by n below.
    if (n == 0 || width == 0) return false;
    // Widening: the spare pixels are split evenly on top of the current widths. Widths 85, 65, 65
    // and 45 make 260; for width 300 the extra 40 adds 10 to each. A remainder is not handed out,
    // so the sum may stay up to n - 1 short. Columns already at or below their standard sum are
    // not shrunk: with width 200 extra is -60 and the list stays as it is.
    if (sum < width || sum <= base) {
        const long long extra = width - sum;
        if (extra < 1) return false;
        for (auto& e : list) e.width += static_cast<int>(extra / n);
        return true;
    }
    // Shrinking starts again from the standard widths and drops the current ones. If the same four
    // columns had grown to 400, width 300 gives share = (300 - 260) / 4 = 10; width 200 gives
    // share 0, so the sum stops at 260 even though that is wider than asked.
    const int share = width > base ? (width - base) / n : 0;
    for (auto& e : list) e.width = GetStandardColumnWidth(e.id) + share;
    return true;
}
