// A cell position; (-1, -1) names no cell.
#pragma once

class CCellID {
public:
    int row = -1;
    int col = -1;

    CCellID(int r = -1, int c = -1) : row(r), col(c) {}
    // Both parts must be zero or more, so (-1, 5) is as invalid as the default (-1, -1).
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
    bool operator!=(const CCellID& o) const { return !(*this == o); }
};
