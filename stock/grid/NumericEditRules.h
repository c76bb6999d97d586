// The numeric entry rules of the grid's in-place editor: which typed characters pass, and what
// becomes of each change of the text. Kept apart from the window so the rules are plain logic.
#pragma once

#include <functional>

#include "grid/GridDefs.h"

class CNumericEditRules {
public:
    struct Options {
        bool numeric = false;
        bool letters = false;
        bool decimalPoint = false;
        bool reformat = false;
        bool askParent = false;
        double maximum = 9999999999999.0;
        double minimum = 0.0;
        int decimals = 0;
    };
    static Options FromRecord(const NumericEditRecord& r);

    // Whether a typed character reaches the edit (esNumber: the editor has the number style).
    static bool PassesFilter(UINT ch, const Options& o, bool esNumber);

    // What the editor does with a change of its text.
    struct Outcome {
        enum Kind {
            Accept,   // the text stands; the last accepted text becomes `last`
            Refuse,   // the last accepted text is put back
            Replace,  // the editor puts `text` in (its own change), selecting it when `select`
            Keep      // the text stands, the last accepted text stays
        } kind = Keep;
        CString text;
        bool select = false;
        CString last;  // the last accepted text after the change
        bool emptyWindow = false;  // the window text is emptied (a value below the minimum)
        bool recheck = false;      // the replaced text goes through the rules again
    };
    // askParent answers the owner's check of the text (false: refused); called only with askParent.
    static Outcome CheckChange(const CString& text, const CString& last, const Options& o,
                               const std::function<bool(const CString&)>& askParent);

    // The minimum written with the number of decimals ("%.2f" for 2).
    static CString FormatMinimum(const Options& o);
};
