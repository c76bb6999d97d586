// A rectangle of cells, both ends included; (-1, -1, -1, -1) is the empty range.
#pragma once

#include "grid/CellID.h"

class CCellRange {
public:
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;

    CCellRange(int r1 = -1, int c1 = -1, int r2 = -1, int c2 = -1) : minRow(r1), minCol(c1), maxRow(r2), maxCol(c2) {}
    // Called without arguments, it resets the range to the empty one.
    void Set(int r1 = -1, int c1 = -1, int r2 = -1, int c2 = -1) { *this = CCellRange(r1, c1, r2, c2); }

    bool IsValid() const { return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && maxRow >= minRow && maxCol >= minCol; }
    // A reversed range, such as rows 5 to 2, contains no cell, because no row can meet both
    // bounds.
    bool InRange(int row, int col) const { return minRow <= row && row <= maxRow && minCol <= col && col <= maxCol; }
    bool InRange(const CCellID& c) const { return InRange(c.row, c.col); }
    CCellID GetTopLeft() const { return CCellID(minRow, minCol); }
    // Both ends count: rows 2 to 4 and columns 1 to 3 give 3 * 3 = 9. Without the validity test
    // the empty range would count as 1.
    int Count() const { return IsValid() ? (maxRow - minRow + 1) * (maxCol - minCol + 1) : 0; }
    bool operator==(const CCellRange& o) const {
        return minRow == o.minRow && minCol == o.minCol && maxRow == o.maxRow && maxCol == o.maxCol;
    }
    bool operator!=(const CCellRange& o) const { return !(*this == o); }
};

inline bool CellRangeIsValid(const CCellRange& r) { return r.IsValid(); }
