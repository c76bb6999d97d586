/*
 * Runs a named formula over K-line bars and turns its outputs into drawable lines with value
 * ranges; the other methods hand their work to the two formula lists. ComputeFormular looks the
 * formula up in the working list, computes it with a kept or a one-off computer, then fills each
 * line of the set and scans it for extremes. A kept computation lets older values stay in place,
 * so that only added bars are copied and scanned.
 */
#include "CKLineFormulas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "formula/CFormularCompute.h"
#include "formula/FormularFile.h"

CKLineFormulas::CKLineFormulas() {
    // A later instance finds a working list already registered and leaves it alone; its own lists
    // then stay private to it.
    if (!GetFormularWorkingList()) SetFormularLists(&m_formulars, &m_formulars2);
}

CKLineFormulas::~CKLineFormulas() {
    // Only the instance whose lists are registered withdraws them; otherwise the formula files
    // would keep pointers into a destroyed object, or lose another instance's lists.
    if (GetFormularWorkingList() == &m_formulars) SetFormularLists(nullptr, nullptr);
}

void CKLineFormulas::AddFormular(CFormularContent* record) { m_formulars.Add(record); }
void CKLineFormulas::AddFormular2(CFormularContent* record) { m_formulars2.Add(record); }
CFormularContent* CKLineFormulas::FindFormular(const CString& name) { return m_formulars.Find(name); }
CFormularContent* CKLineFormulas::GetFirstShownFormular() { return m_formulars.GetFirstShown(); }

bool CKLineFormulas::IsFormularNameUsed(const CString& name, CFormularContent* self) {
    return m_formulars.IsNameUsed(name, self);
}

// Removal goes by the record's name, not its address; null gives false.
bool CKLineFormulas::RemoveFormular(CFormularContent* record) { return record && m_formulars.Remove(record->name); }

void CKLineFormulas::SearchFormulars(const CString& text, std::vector<std::pair<CString, CString>>& results) {
    m_formulars.Search(text, results);
}

bool CKLineFormulas::InitFormulars() {
    SerializeFormularFile(true, m_formulars, &m_formulars2);
    return true;
}

void CKLineFormulas::ReleaseFormulars() {
    // Must come before Clear, or the library would be saved from an empty list.
    SerializeFormularFile(false, m_formulars, nullptr);
    m_formulars.Clear();
}

bool CKLineFormulas::ComputeFormular(const CString& name, const KLineBar* bars, int period, int first, int count, int context,
                                     ZhiBiaoLineSet* set, CFormulaKeptCompute* kept) {
    if (!bars || !set || count <= 0) return false;
    // Read before the reset below, because older values may be reused only if the formula still
    // yields the same number of lines.
    const int lineCountBefore = set->lineCount;
    set->lineCount = 0;
    CFormularContent* formula = FindFormular(name);
    if (!formula) return false;
    // The computation covers the bars handed over, 0 .. count - 1, and no bar past them.
    FormulaComputeRequest request;
    request.lastIndex = count - 1;
    request.firstIndex = context;
    request.bars = bars;
    request.formula = formula;
    request.name = name;
    request.period = period;
    std::unique_ptr<CFormularCompute> owned;
    CFormularCompute* computer = nullptr;
    if (kept) {
        if (kept->Compute(&request) != 0) return false;
        computer = kept->Computer();
    } else {
        CFormularCompute* raw = nullptr;
        const int status = CreateFormularCompute(&raw, &request);
        // Takes ownership before the status is checked, so an object handed back by a failing call
        // is freed too. A kept computer is only borrowed and never enters owned.
        owned.reset(raw);
        if (status != 0) return false;
        computer = raw;
    }
    if (!computer) return false;

    const int lines = std::min(computer->GetOutputCount(), ZhiBiaoLineSet::kMaxLines);
    set->lineCount = lines;
    // The bars the kept computation computed afresh from: the lines filled from the bars before
    // it hold the same values still.
    const int from = kept && lineCountBefore == lines ? kept->ComputedFrom() : 0;
    bool any = false;
    double lo = 0, hi = 0;
    for (int d = 0; d < lines; ++d) {
        ZhiBiaoLine& z = set->lines[static_cast<std::size_t>(d)];
        z.Reserve(count + 1);
        const ARRAY_BE& src = computer->GetOutput(d);
        // A plain line that ended at the old last bar and starts where it started takes only its
        // new values; its extremes go on from those of the older values.
        const bool grown = from > 0 && src.kind == FORMULA_DRAW_LINE && z.line.kind == FORMULA_DRAW_LINE && src.line &&
                           z.line.line == z.values.data() && src.last == count - 1 && z.line.last == from - 1 &&
                           z.line.first == std::max(src.first, first) && src.first >= 0 && src.first < from;
        int scanFrom = 0;
        bool lineAny = false;
        // With from = 100 and count = 102, a line that ended at bar 99 keeps values 0 to 99 and
        // takes 100 and 101 from the output. Its first shown bar must be unchanged, since the
        // stored extremes cover only the shown part.
        if (grown) {
            std::fill(z.values.begin() + from, z.values.begin() + count, 0.0);
            std::copy(src.line + from, src.line + count, z.values.begin() + from);
            z.line.last = std::max(src.last, first);
            z.line.text = src.text;
            z.line.hollow = src.hollow;
            z.line.backset = src.backset;
            if (z.line.text.IsEmpty()) z.line.text = computer->GetOutputName(d);
            // Extremes of 0 and 0 are ambiguous: the line may hold real zeros or no finite value
            // at all. Only then are the older values searched for a finite one.
            lineAny = z.minValue != 0 || z.maxValue != 0;
            for (int i = z.line.first; !lineAny && i < from; ++i) lineAny = std::isfinite(z.values[static_cast<std::size_t>(i)]);
            scanFrom = from;
        } else {
            std::fill(z.values.begin(), z.values.begin() + count, 0.0);
            CString outputName;
            int index = d;
            if (computer->GetOutputLine(index, z.line, outputName) == 1) {
                z.line.first = -1;
                return false;
            }
            z.line.first = std::max(z.line.first, first);
            z.line.last = std::max(z.line.last, first);
            if (z.line.text.IsEmpty()) z.line.text = outputName;
            z.minValue = z.maxValue = 0;
            scanFrom = z.line.first;
        }
        // A range that is empty, negative or runs past the bars is not scanned, so no value
        // outside 0 to count - 1 is read.
        if (z.line.first >= 0 && z.line.first <= z.line.last && z.line.last < count) {
            for (int i = std::max(scanFrom, z.line.first); i <= z.line.last; ++i) {
                const double v = z.values[static_cast<std::size_t>(i)];
                // NaN and infinite values stay in the line but must not reach the extremes, where
                // they would spoil the scale.
                if (!std::isfinite(v)) continue;
                if (!lineAny) {
                    z.minValue = z.maxValue = v;
                    lineAny = true;
                } else {
                    z.minValue = std::min(z.minValue, v);
                    z.maxValue = std::max(z.maxValue, v);
                }
            }
        }
        z.drawStyle = computer->GetDrawStyle(d);
        z.lineWidth = computer->GetLineWidth(d);
        z.color = computer->GetColor(d);
        if (lineAny) {
            lo = any ? std::min(lo, z.minValue) : z.minValue;
            hi = any ? std::max(hi, z.maxValue) : z.maxValue;
            any = true;
        }
    }
    // Without one finite value in any line the set is marked not valid, and its minimum and
    // maximum keep their former contents.
    set->valid = any ? 1 : 0;
    if (any) {
        set->minValue = lo;
        set->maxValue = hi;
    }
    return true;
}
