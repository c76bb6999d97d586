// The evaluator: a stack machine over token ids, operand data, operators and built-in words.
#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "CFormularComputeParent.h"
#include "FormulaHost.h"
#include "FormulaKeywords.h"
#include "FormulaMath.h"
#include "FunctionCallRecord.h"

using namespace formula;

namespace {

// Raised when more than kMaxWork intermediate results would be open. FormularCompute and
// ExtendCompute catch it along with other exceptions and report a failed run.
struct FormulaRunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes up to and including a.last, with from raised to a.first; an empty range writes nothing.
// GetOperandData passes m_from, so an extending run leaves the older bars alone.
void Fill(ARRAY_BE& a, int from, double v) {
    from = std::max(from, a.first);
    if (from > a.last) return;
    std::fill(a.line + from, a.line + a.last + 1, v);
}

// Whether a run of the word extends over bars added at the end with every older value as it
// was: words that read only the bars up to each bar, with windows the same at every bar, and no
// bar times (whose words follow the time zone).
bool ExtendsAtTheEnd(int id) {
    // FormularCompute asks this for the ids in m_code, and one false rules out extension. A
    // function not listed below counts as not extendable. Listing one requires that it can start
    // at m_from and continue from the older results in its buffer.
    if (id >= TK_ZERO) {
        if (id == TK_ZERO) return true;
        if ((id >= DW_WEEKDAY && id <= DW_MINUTE) || id == DW_TIME || id == DW_DATE) return false;
        if (id >= DW_OPEN && id <= DW_VOLUNIT) return true;
        return (id >= TK_VARIABLE && id < TK_TEXT);  // variables, lines and numbers
    }
    switch (id) {
        case TK_OUTPUT:
        case TK_ASSIGN:
        case FN_MAX:
        case FN_MIN:
        case FN_ABS:
        case FN_IF:
        case FN_NOT:
        case FN_REVERSE:
        case FN_SGN:
        case FN_MOD:
        case FN_EXP:
        case FN_POW:
        case FN_MA:
        case FN_EMA:
        case FN_SMA:
        case FN_SUM:
        case FN_HHV:
        case FN_LLV:
        case FN_REF:
        case FN_COUNT:
        case FN_CROSS:
            return true;
        default: return id >= TK_OR && id <= TK_DIVNEG;
    }
}

}  // namespace

// An empty stack gives 0 instead of failing. GetOperandData turns an id it cannot match into an
// empty range, and CallFunction stops collecting arguments at 0.
int CFormularComputeParent::PopId() {
    if (m_stack.empty()) return 0;
    const int id = m_stack.back();
    m_stack.pop_back();
    return id;
}

// Opens a result slot with a buffer; its id reaches the stack only through CommitWork. Operands
// must be taken before this call, because GetOperandData hands over the newest slot, which would
// otherwise be the unfinished result.
ARRAY_BE& CFormularComputeParent::BeginWork() {
    if (static_cast<int>(m_work.size()) >= kMaxWork) throw FormulaRunError("too many intermediate results");
    m_work.emplace_back();
    ARRAY_BE& w = m_work.back();
    w.line = AcquireBuffer();
    return w;
}

// Pushes the id of the newest slot, so no other slot may be opened between BeginWork and this
// call.
void CFormularComputeParent::CommitWork() { m_stack.push_back(TK_WORK + static_cast<int>(m_work.size()) - 1); }

void CFormularComputeParent::PushWork(ARRAY_BE&& result) {
    if (static_cast<int>(m_work.size()) >= kMaxWork) throw FormulaRunError("too many intermediate results");
    m_work.push_back(std::move(result));
    CommitWork();
}

// The buffer is acquired first because GetOperandData writes through out.line. As the code is
// stored with operands reversed, the first call yields the leftmost operand.
void CFormularComputeParent::TakeOperand(ARRAY_BE& out) {
    if (!out.line) out.line = AcquireBuffer();
    GetOperandData(PopId(), out);
}

// Turns an id into a range and values. Variables and output lines are copied because later entries
// can read them again, whereas an intermediate result is pushed once and can give its buffer away.
void CFormularComputeParent::GetOperandData(int id, ARRAY_BE& out) {
    out.first = m_firstIndex;
    out.last = m_barCount - 1;
    if (id == TK_ZERO) {
        Fill(out, m_from, 0.0);
    } else if (id >= DW_OPEN && id <= DW_VOLUNIT) {
        FillDataWord(id, out);
    } else if (id >= TK_VARIABLE && id < TK_VARIABLE + m_variableCount) {
        out.CopyFrom(m_variables[static_cast<std::size_t>(id - TK_VARIABLE)]);
    } else if (id >= TK_OUTLINE && id < TK_OUTLINE + m_outputCount) {
        out.CopyFrom(m_outputs[static_cast<std::size_t>(id - TK_OUTLINE)]);
    } else if (id >= TK_REAL && id < TK_REAL + static_cast<int>(m_reals.size())) {
        Fill(out, m_from, m_reals[static_cast<std::size_t>(id - TK_REAL)]);
    } else if (id >= TK_INT && id < TK_INT + static_cast<int>(m_ints.size())) {
        Fill(out, m_from, m_ints[static_cast<std::size_t>(id - TK_INT)]);
    } else if (id >= TK_TEXT && id < TK_TEXT + static_cast<int>(m_texts.size())) {
        out.kind = FORMULA_DRAW_TEXT;
        out.text = m_texts[static_cast<std::size_t>(id - TK_TEXT)];
    } else if (id >= TK_WORK && id < TK_WORK + static_cast<int>(m_work.size())) {
        const std::size_t k = static_cast<std::size_t>(id - TK_WORK);
        if (k + 1 == m_work.size()) {
            // The newest result: hand its buffer over instead of copying it.
            ARRAY_BE& w = m_work.back();
            // The caller's spare buffer goes into the slot and from there back to the pool. The
            // result's buffer waits in buf because the move assigns over out. Removing the slot
            // frees its index: "(a+b)*(c+d)" takes slot 1, then slot 0, and puts the product in
            // slot 0.
            std::swap(out.line, w.line);
            double* buf = out.line;
            out.line = nullptr;
            out = std::move(w);
            out.line = buf;
            ReleaseBuffer(w.line);
            m_work.pop_back();
        } else {
            out.CopyFrom(m_work[k]);
        }
    } else {
        // Nothing to read (an empty stack): an empty range, so every use is a soft failure.
        out.first = 0;
        out.last = -1;
    }
}

// Without bars the words read as 0, so the loops below have a valid pointer. Words that return
// from the first switch need one bar field or two; the rest fall through to the loop that splits
// the bar time.
void CFormularComputeParent::FillDataWord(int id, ARRAY_BE& out) {
    const int from = StartAt(out.first), to = out.last;
    double* d = out.line;
    if (from > to) return;
    const KLineBar* b = m_bars;
    const bool isIndex = (id >= DW_INDEXO && id <= DW_INDEXADV);
    if (!b || isIndex || id == DW_CAPITAL || id == DW_BUYVOL || id == DW_SELLVOL || id == DW_ISBUYORDER) {
        // Index bars are never filled and the reserved words have no data: 0.
        std::fill(d + from, d + to + 1, 0.0);
        return;
    }
    switch (id) {
        case DW_OPEN: for (int i = from; i <= to; ++i) d[i] = b[i].open; return;
        case DW_CLOSE: for (int i = from; i <= to; ++i) d[i] = b[i].close; return;
        case DW_HIGH: for (int i = from; i <= to; ++i) d[i] = b[i].high; return;
        case DW_LOW: for (int i = from; i <= to; ++i) d[i] = b[i].low; return;
        case DW_AMOUNT: for (int i = from; i <= to; ++i) d[i] = b[i].amount; return;
        case DW_VOL: for (int i = from; i <= to; ++i) d[i] = b[i].volume; return;
        // Two counts share field9: the low 16 bits are read here, the high 16 bits in the next
        // case. 0x00030005 gives 5 and 3.
        case DW_ADVANCE: for (int i = from; i <= to; ++i) d[i] = b[i].field9 & 0xFFFFu; return;
        case DW_DECLINE: for (int i = from; i <= to; ++i) d[i] = b[i].field9 >> 16; return;
        case DW_ISUP: for (int i = from; i <= to; ++i) d[i] = b[i].close > b[i].open ? 1 : 0; return;
        case DW_ISDOWN: for (int i = from; i <= to; ++i) d[i] = b[i].open > b[i].close ? 1 : 0; return;
        // An equality test, as the word says (not a second "isdown").
        case DW_ISEQUAL: for (int i = from; i <= to; ++i) d[i] = b[i].open == b[i].close ? 1 : 0; return;
        // The bits of field8 are those of a float, so they are reinterpreted, not converted. The
        // next word takes the remainder: volume 1000 with 600 here leaves 400.
        case DW_ACTIVEBUYVOL: for (int i = from; i <= to; ++i) d[i] = std::bit_cast<float>(b[i].field8); return;
        case DW_ACTIVESELLVOL:
            for (int i = from; i <= to; ++i) d[i] = static_cast<double>(b[i].volume) - std::bit_cast<float>(b[i].field8);
            return;
        case DW_VOLUNIT: std::fill(d + from, d + to + 1, 100.0); return;
        default: break;
    }
    for (int i = from; i <= to; ++i) {
        const FormulaTimeParts t = SplitBarTime(b[i].time);
        double v = 0;
        switch (id) {
            case DW_WEEKDAY: v = t.weekday; break;
            case DW_DAY: v = t.day; break;
            case DW_MONTH: v = t.month; break;
            case DW_YEAR: v = t.year; break;
            case DW_HOUR: v = t.hour; break;
            case DW_MINUTE: v = t.minute; break;
            case DW_TIME: v = t.hour * 10000 + t.minute * 100 + t.second; break;
            // The extra 1000000 keeps values rising across the century: year 1999, month 12, day
            // 31 gives 991231, and year 2000, month 1, day 1 gives 1000101.
            case DW_DATE: v = (t.year % 100) * 10000 + t.month * 100 + t.day + (t.year > 1999 ? 1000000 : 0); break;
            default: break;
        }
        d[i] = v;
    }
}

// Compiles and runs the formula once; m_computed is set before anything can fail, so a second call
// is refused even after an error. Returns 0 after a full pass, -100 for a compile error or an
// exception, or the status of the entry that stopped the run.
int CFormularComputeParent::FormularCompute() {
    if (m_computed) {
        m_message = FormulaHost().LoadText(20332) + u"--SETNEW";
        return -100;
    }
    m_computed = 1;
    m_from = 0;
    try {
        ParseFormular();
        if (m_errorPos != -1) return -100;
        // Remembers how many buffers were acquired before the first entry ran, the point to which
        // ExtendCompute goes back.
        m_compileAcquired = m_acquired;
        m_stack.clear();
        int status = 0;
        bool clean = true;
        for (std::size_t e = 0; e < m_code.size(); ++e) {
            // An entry's status is examined on the next pass. 999 is a soft failure: the message
            // is set and the run continues, so other lines still get values. Other nonzero codes
            // end the run. A 999 from the last entry is caught by the status test for
            // m_extendable.
            if (status != 0) {
                clean = false;
                m_messageId = 20336;
                m_message = FormulaHost().LoadText(20336);
                if (status != 999) return status;
            }
            status = RunEntry(m_code[e], m_codeArgs[e]);
        }
        // Only a run without soft failures extends: a window too long for the bars so far
        // starts later once the bars grew, and the results before it would change.
        m_runAcquired = m_acquired;
        m_extendable = m_keepBuffers && clean && status == 0 && !m_bufferMixed && !m_extendFailed && !m_windowsVary &&
                       std::all_of(m_code.begin(), m_code.end(), ExtendsAtTheEnd);
        return 0;
    } catch (...) {
        m_message = FormulaHost().LoadText(20336);
        return -100;
    }
}

// Computes only the bars added since the last run. Here bars is the whole array, with the older
// bars unchanged, and last is its final index. After 100 bars, last = 102 sets m_from to 100 and
// m_barCount to 103, so indices 100 to 102 are computed. Once it fails, later calls return false
// as well.
bool CFormularComputeParent::ExtendCompute(const KLineBar* bars, int last) {
    if (!m_extendable || !bars || last + 1 < m_barCount || static_cast<std::size_t>(last) + 1 > m_bufferLength)
        return false;
    m_extendable = false;  // spent unless this run succeeds
    m_bars = bars;
    // With no new bars the pointer is renewed and nothing is recalculated.
    if (last + 1 == m_barCount) {
        m_extendable = true;
        return true;
    }
    m_from = m_barCount;
    m_barCount = last + 1;
    m_stack.clear();
    m_work.clear();
    // Going back to this count makes the entries ask for buffers in the same order as the full
    // run, so that each gets the one with its older results. RunBinary depends on this when a
    // division reads the value before its first new bar.
    m_acquired = m_compileAcquired;
    m_extendFailed = false;
    bool ok = true;
    try {
        for (std::size_t e = 0; e < m_code.size() && ok; ++e) ok = RunEntry(m_code[e], m_codeArgs[e]) == 0;
    } catch (...) {
        ok = false;
    }
    m_from = 0;
    // A different buffer count means the repeat left the path of the full run, so older values can
    // no longer be matched to their buffers. A soft failure refuses the extension too, since ok
    // requires status 0.
    m_extendable = ok && !m_extendFailed && !m_bufferMixed && m_acquired == m_runAcquired;
    return m_extendable;
}

// Picks the handler by id range. Operands are pushed as bare ids and read only when a handler
// takes them. Ids outside the ranges are skipped with status 0.
int CFormularComputeParent::RunEntry(int id, int argCount) {
    if (id >= TK_ZERO) {
        m_stack.push_back(id);
        return 0;
    }
    if (id >= FN_EXTENDED && id <= 8600) return CallFunction(id, argCount);
    if (id >= FN_AVEDEV && id <= FN_SMA) return RunClassic(id);
    if (id == TK_OUTPUT || id == TK_ASSIGN) return RunAssign(id);
    if (id >= TK_OR && id <= TK_DIVNEG) return RunBinary(id);
    if ((id >= FN_MAX && id <= FN_SQRT) || (id >= FN_SUMBARS && id <= FN_DYNAINFO)) return RunBuiltin(id);
    return 0;
}

// The target was emitted as the left operand, so its id is popped before the value. A target of
// the wrong sort is ignored, and the value's buffer still goes back.
int CFormularComputeParent::RunAssign(int id) {
    const int target = PopId();
    ARRAY_BE value;
    TakeOperand(value);
    ARRAY_BE* dst = nullptr;
    if (id == TK_OUTPUT && target >= TK_OUTLINE && target < TK_OUTLINE + m_outputCount)
        dst = &m_outputs[static_cast<std::size_t>(target - TK_OUTLINE)];
    else if (id == TK_ASSIGN && target >= TK_VARIABLE && target < TK_VARIABLE + m_variableCount)
        dst = &m_variables[static_cast<std::size_t>(target - TK_VARIABLE)];
    if (!dst) {
        ReleaseScratch(value);
        return 0;
    }
    if (!value.IsValid(m_barCount)) {
        // The target takes over the invalid range but keeps its buffer, so entries that read it
        // later see the same range.
        dst->first = value.first;
        dst->last = value.last;
        ReleaseScratch(value);
        return 999;
    }
    // The value's buffer becomes the line's; the line's old buffer goes back to the pool.
    double* old = dst->line;
    double* buf = value.line;
    // Clearing the pointer before the move and setting it on the target afterwards leaves one
    // owner per buffer, and the old one can be released.
    value.line = nullptr;
    *dst = std::move(value);
    dst->line = buf;
    ReleaseBuffer(old);
    return 0;
}

// The result covers the bars both sides have: 5 to 99 with 9 to 99 gives 9 to 99. The slot is
// committed even on a soft failure, because the next operator still expects an operand on the
// stack.
int CFormularComputeParent::RunBinary(int id) {
    ARRAY_BE L, R;
    TakeOperand(L);
    TakeOperand(R);
    ARRAY_BE& res = BeginWork();
    res.first = std::max(L.first, R.first);
    res.last = std::min(L.last, R.last);
    const bool arithmetic = id >= TK_ADD;
    // Arithmetic passes on how a value is drawn, taking the larger kind and the right side's text
    // unless it is empty. Comparisons and logic leave both as the new slot has them.
    if (arithmetic) {
        res.kind = std::max(L.kind, R.kind);
        res.text = R.text.IsEmpty() ? L.text : R.text;
        if (L.kind == FORMULA_DRAW_DISTRIBUTION || R.kind == FORMULA_DRAW_DISTRIBUTION) {
            // Boxes are not combined: the result is a distribution without values.
            res.kind = FORMULA_DRAW_DISTRIBUTION;
            ReleaseScratch(L);
            ReleaseScratch(R);
            CommitWork();
            return res.IsValid(m_barCount) ? 0 : 999;
        }
    }
    int status = 0;
    if (!res.IsValid(m_barCount)) {
        status = 999;
    } else {
        const double* l = L.line;
        const double* r = R.line;
        double* o = res.line;
        const int f = StartAt(res.first), e = res.last;
        switch (id) {
            case TK_OR: for (int i = f; i <= e; ++i) o[i] = (l[i] != 0 || r[i] != 0) ? 1 : 0; break;
            case TK_AND: for (int i = f; i <= e; ++i) o[i] = (l[i] == 0 || r[i] == 0) ? 0 : 1; break;
            case TK_GT: for (int i = f; i <= e; ++i) o[i] = l[i] > r[i] ? 1 : 0; break;
            case TK_LT: for (int i = f; i <= e; ++i) o[i] = l[i] < r[i] ? 1 : 0; break;
            case TK_GE: for (int i = f; i <= e; ++i) o[i] = l[i] >= r[i] ? 1 : 0; break;
            case TK_LE: for (int i = f; i <= e; ++i) o[i] = l[i] <= r[i] ? 1 : 0; break;
            case TK_EQ: for (int i = f; i <= e; ++i) o[i] = l[i] == r[i] ? 1 : 0; break;
            case TK_NE: for (int i = f; i <= e; ++i) o[i] = l[i] != r[i] ? 1 : 0; break;
            case TK_ADD: for (int i = f; i <= e; ++i) o[i] = l[i] + r[i]; break;
            case TK_SUB: for (int i = f; i <= e; ++i) o[i] = l[i] - r[i]; break;
            case TK_MUL: for (int i = f; i <= e; ++i) o[i] = l[i] * r[i]; break;
            case TK_MULNEG: for (int i = f; i <= e; ++i) o[i] = -(l[i] * r[i]); break;
            case TK_DIV:
            case TK_DIVNEG: {
                // An extending run carries on from the result before its first bar.
                double prev = f > res.first ? (id == TK_DIVNEG ? -o[f - 1] : o[f - 1]) : 0;
                // prev holds the quotient before negation, which is why TK_DIVNEG flips the stored
                // value back and negates in a separate loop. Numerators 6, 4, 5 over 2, 0, 5 give
                // 3, 3, 1. A numerator near zero gives 0 even over a zero divisor.
                for (int i = f; i <= e; ++i) {
                    double v;
                    if (std::fabs(l[i]) < 1e-7)
                        v = 0;
                    else if (std::fabs(r[i]) < 1e-7)
                        v = prev;  // a divisor of (nearly) zero repeats the previous result
                    else
                        v = l[i] / r[i];
                    prev = v;
                    o[i] = v;
                }
                if (id == TK_DIVNEG)
                    for (int i = f; i <= e; ++i) o[i] = -o[i];
                break;
            }
            default: break;
        }
    }
    ReleaseScratch(L);
    ReleaseScratch(R);
    CommitWork();
    return status;
}

// Handles words with one to three arguments, A[0] being the first one written. Only argc of them
// are filled, so a new case that reads b or c must raise argc above.
int CFormularComputeParent::RunBuiltin(int id) {
    int argc = 1;
    if (id == FN_MAX || id == FN_MIN || id == FN_MOD || id == FN_POW || id == FN_SUMBARS) argc = 2;
    if (id == FN_IF) argc = 3;
    ARRAY_BE A[3];
    for (int k = 0; k < argc; ++k) TakeOperand(A[k]);
    ARRAY_BE& res = BeginWork();
    res.first = A[0].first;
    res.last = A[0].last;
    // Results are normally limited to bars that the arguments share. FN_SUMBARS is exempt because
    // it reads a single value of its second argument.
    if (id != FN_SUMBARS && !(id >= FN_BIDPRICE && id <= FN_DYNAINFO)) {
        for (int k = 1; k < argc; ++k) {
            res.first = std::max(res.first, A[k].first);
            res.last = std::min(res.last, A[k].last);
        }
    }
    if (id == FN_REVERSE) {
        res.kind = A[0].kind;
        res.text = A[0].text;
    }
    int status = 0;
    if (!res.IsValid(m_barCount)) {
        status = 999;
    } else {
        const double* a = A[0].line;
        const double* b = A[1].line;
        const double* c = A[2].line;
        double* o = res.line;
        const int f = StartAt(res.first), e = res.last;
        switch (id) {
            case FN_MAX: for (int i = f; i <= e; ++i) o[i] = a[i] > b[i] ? a[i] : b[i]; break;
            case FN_MIN: for (int i = f; i <= e; ++i) o[i] = a[i] < b[i] ? a[i] : b[i]; break;
            case FN_ABS: for (int i = f; i <= e; ++i) o[i] = a[i] < 0 ? -a[i] : a[i]; break;
            case FN_EXP: for (int i = f; i <= e; ++i) o[i] = std::exp(a[i]); break;
            case FN_POW: for (int i = f; i <= e; ++i) o[i] = std::pow(a[i], b[i]); break;
            case FN_REVERSE: for (int i = f; i <= e; ++i) o[i] = 0 - a[i]; break;
            case FN_MOD:
                // An integer quotient; a divisor whose whole part is 0 gives 0.
                for (int i = f; i <= e; ++i) {
                    // 64-bit operands let INT_MIN divided by -1 come out as 2147483648 instead of
                    // overflowing.
                    const std::int64_t x = Whole(a[i]), y = Whole(b[i]);
                    o[i] = y == 0 ? 0.0 : static_cast<double>(x / y);
                }
                break;
            // The whole part of the condition decides, so 0.5 selects c, although TK_AND and TK_OR
            // count 0.5 as true. Both branches have been evaluated by now.
            case FN_IF: for (int i = f; i <= e; ++i) o[i] = Whole(a[i]) != 0 ? b[i] : c[i]; break;
            case FN_NOT: for (int i = f; i <= e; ++i) o[i] = Whole(a[i]) == 0 ? 1 : 0; break;
            case FN_SGN:
                for (int i = f; i <= e; ++i) {
                    const int w = Whole(a[i]);
                    o[i] = w > 0 ? 1 : (w < 0 ? -1 : 0);
                }
                break;
            case FN_LN:
            case FN_LOG:
                for (int i = f; i <= e; ++i) {
                    // The negated test also catches NaN. The first such bar ends the loop, and a
                    // status other than 0 and 999 makes FormularCompute stop.
                    if (!(a[i] > 0)) {
                        status = id == FN_LN ? 8 : 11;
                        break;
                    }
                    o[i] = id == FN_LN ? std::log(a[i]) : std::log10(a[i]);
                }
                break;
            case FN_SQRT:
                for (int i = f; i <= e; ++i) {
                    // A negative input repeats the previous result, so 4, -1, 9 gives 2, 2, 3. The
                    // first bar has no previous result, hence the hard failure 12 there.
                    if (a[i] < 0) {
                        if (i == f) {
                            status = 12;
                            break;
                        }
                        o[i] = o[i - 1];
                    } else {
                        o[i] = std::sqrt(a[i]);
                    }
                }
                break;
            case FN_SUMBARS: {
                // The backward search stops at bx, and one threshold serves every bar. The max
                // inside std::clamp keeps its upper bound from dropping below the lower one when
                // the threshold's range is empty.
                const int bx = A[0].first;
                // The threshold at x's first bar, or at the threshold's own first bar when it starts later.
                const double t = b[std::clamp(bx, A[1].first, std::max(A[1].first, A[1].last))];
                // Adds values backwards from bar i until the threshold is reached and stores the
                // distance. For 10, 20, 30, 40 and threshold 50 the results are 0, 1, 1, 1. If the
                // sum stays short, the distance to the first bar is stored.
                for (int i = f; i <= e; ++i) {
                    double sum = 0;
                    int j = i;
                    for (; j >= bx; --j) {
                        sum += a[j];
                        if (sum >= t) break;
                    }
                    o[i] = j < bx ? i - bx : i - j;
                }
                break;
            }
            case FN_BIDPRICE:
            case FN_BIDVOL:
            case FN_ASKPRICE:
            case FN_ASKVOL:
            case FN_FINANCE:
            case FN_DYNAINFO:
                std::fill(o + f, o + e + 1, 0.0);
                break;
            default: break;
        }
    }
    for (auto& x : A) ReleaseScratch(x);
    CommitWork();
    return status;
}

// Packs the call into a record for DispatchExtendedFunction, which gets the function number
// counted from FN_EXTENDED. The count stored by EmitCode comes first, then GetArgCount, then 1,
// cut to what the record can hold.
int CFormularComputeParent::CallFunction(int id, int argCount) {
    int count = argCount;
    if (count <= 0 && !GetArgCount(id, count)) count = 1;
    count = std::clamp(count, 0, FunctionCallRecord::kMaxArgs);
    auto rec = std::make_unique<FunctionCallRecord>();
    rec->barCount = m_barCount;
    rec->bars = m_bars;
    rec->period = m_period;
    rec->dispatchValue = m_dispatchValue;
    rec->referenceBar = m_referenceBar;
    for (int k = 0; k < count; ++k) {
        const int arg = PopId();
        // Id 0 means the stack ran out; the remaining arguments stay without a buffer.
        if (arg == 0) break;
        ARRAY_BE& a = rec->args[static_cast<std::size_t>(k)];
        a.line = AcquireBuffer();
        GetOperandData(arg, a);
    }
    rec->result.line = AcquireBuffer();
    rec->result.first = 0;
    int status = 800;
    // Without bars the function is not called and 800 is returned. The result is pushed in either
    // case, so the stack keeps its depth.
    if (m_barCount > 0) status = DispatchExtendedFunction(*rec, id - FN_EXTENDED);
    for (auto& a : rec->args) ReleaseBuffer(a.line);
    PushWork(std::move(rec->result));
    return status;
}
