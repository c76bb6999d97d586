/*
 * Decides, without touching any window, which characters may be typed into a cell and what becomes
 * of each changed text. PassesFilter judges one character; CheckChange judges the whole text, so
 * it also covers pasted text and combinations the filter lets through. The result is an Outcome
 * that the editor carries out, and no state is kept here: the caller hands in the last accepted
 * text and stores the new one.
 */
#include "grid/NumericEditRules.h"

#include "platform/DecimalText.h"

namespace {

double Value(const CString& s) { return platform::LeadingDecimal(s.view()); }

bool IsDigit(UINT ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

// Limits and decimals are copied unchecked. A negative number of decimals counts as 0 where a text
// is cut or the minimum is formatted.
CNumericEditRules::Options CNumericEditRules::FromRecord(const NumericEditRecord& r) {
    Options o;
    o.numeric = r.numeric != 0;
    o.letters = r.letters != 0;
    o.decimalPoint = r.decimalPoint != 0;
    o.reformat = r.reformat != 0;
    o.askParent = r.askParent != 0;
    o.maximum = r.maximum;
    o.minimum = r.minimum;
    o.decimals = r.decimals;
    return o;
}

bool CNumericEditRules::PassesFilter(UINT ch, const Options& o, bool esNumber) {
    // The letters option is tested first and so overrides the numeric one; together with the
    // number style it lets everything through.
    if (o.letters) {
        if (esNumber) return true;
        return IsDigit(ch) || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == VK_BACK;
    }
    if (esNumber) return IsDigit(ch) || ch == VK_BACK;
    if (!o.numeric) return true;
    if (ch == VK_BACK) return true;
    // With a point allowed but no decimals, the point is stopped here. With no point allowed it
    // passes this filter, and CheckChange refuses the text.
    if (o.decimalPoint && o.decimals == 0) return IsDigit(ch);
    // A comma is typed for the decimal point in many languages; the editor writes the point.
    return IsDigit(ch) || ch == '.' || ch == ',';
}

CString CNumericEditRules::FormatMinimum(const Options& o) {
    CString fmt;
    // The format is itself formatted: 2 decimals give "%.2f", and a minimum of 1.5 is then written
    // "1.50".
    fmt.Format(u"%%.%df", o.decimals < 0 ? 0 : o.decimals);
    CString out;
    out.Format(fmt.GetString(), o.minimum);
    return out;
}

CNumericEditRules::Outcome CNumericEditRules::CheckChange(const CString& text, const CString& last, const Options& o,
                                                          const std::function<bool(const CString&)>& askParent) {
    Outcome out;
    out.last = last;
    const auto refuse = [&] {
        out.kind = Outcome::Refuse;
        out.text = last;
        return out;
    };
    const auto parentRefuses = [&](const CString& t) { return o.askParent && askParent && !askParent(t); };

    if (!o.numeric) {
        if (parentRefuses(text)) return refuse();
        out.kind = Outcome::Keep;
        return out;
    }
    // A comma for the decimal point (pasted, say) is the point; any other comma is refused rather
    // than dropped, so the digits around it never join.
    CString t(platform::WithDecimalPoint(text.view()).c_str());
    if (t.Find(u',') >= 0) return refuse();
    if (t != text) {
        // The text with its point is judged afresh. If it stands, the outcome becomes Replace so
        // that the window shows it: "1,5" turns into "1.5". A replacement made by the inner call
        // is kept as it is.
        Outcome pointed = CheckChange(t, last, o, askParent);
        if (pointed.kind == Outcome::Accept || pointed.kind == Outcome::Keep) {
            pointed.kind = Outcome::Replace;
            pointed.text = t;
        }
        return pointed;
    }
    if (t.Left(3) == u"00." || t.Left(2) == u"00") return refuse();
    // "0" and "0.5" go on, while "05.3" is refused. "05" becomes "5", or the last accepted text if
    // the rest is above the maximum.
    if (t.Left(1) == u"0") {
        const int dot = t.Find(u'.');
        if (dot >= 0 && dot != 1) return refuse();
        if (dot < 0 && t.GetLength() > 1) {
            const CString rest = t.Mid(1);
            if (Value(rest) <= o.maximum) out.last = rest;
            out.kind = Outcome::Replace;
            out.text = out.last;
            return out;
        }
    }
    bool toParent = false;
    if (t.IsEmpty()) {
        // An emptied box gets the minimum, selected so that the next digit replaces it. Without
        // reformat the empty text is accepted. Neither goes through the range check below.
        if (o.reformat) {
            t = FormatMinimum(o);
            out.kind = Outcome::Replace;
            out.text = t;
            out.select = true;
        }
        toParent = true;
    }
    if (!toParent) {
        const int dot = t.Find(u'.');
        if (dot >= 0) {
            if (!o.decimalPoint || t.Find(u'.', dot + 1) >= 0) return refuse();
            if (dot == 0) {
                out.last = u"0.";
                out.kind = Outcome::Replace;
                out.text = out.last;
                return out;
            }
            // "12.345" with 2 decimals has 3 digits behind the point and is cut to "12.34".
            if (t.GetLength() - dot - 1 > o.decimals) {
                // The cut text runs through these steps again as a change of its own.
                out.kind = Outcome::Replace;
                out.text = t.Left(dot + 1 + (o.decimals < 0 ? 0 : o.decimals));
                out.recheck = true;
                return out;
            }
        }
        const double v = Value(t);
        // A value above the maximum also becomes the minimum, not the maximum: with limits 0 to
        // 100 and 2 decimals, "150" turns into "0.00".
        if (v > o.maximum || (v < o.minimum && o.reformat)) {
            t = FormatMinimum(o);
            out.kind = Outcome::Replace;
            out.text = t;
            out.select = true;
        }
        if (Value(t) < o.minimum && !o.reformat) out.emptyWindow = true;
    }
    // The owner is asked about the text as replaced, and its refusal overrides the replacement.
    if (parentRefuses(t)) return refuse();
    out.last = t;
    if (out.kind != Outcome::Replace) out.kind = Outcome::Accept;
    return out;
}
