#include "CKLineFormulas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "formula/CFormularCompute.h"
#include "formula/FormularFile.h"

CKLineFormulas::CKLineFormulas() {
    if (!GetFormularWorkingList()) SetFormularLists(&m_formulars, &m_formulars2);
}

CKLineFormulas::~CKLineFormulas() {
    if (GetFormularWorkingList() == &m_formulars) SetFormularLists(nullptr, nullptr);
}

void CKLineFormulas::AddFormular(CFormularContent* record) { m_formulars.Add(record); }
void CKLineFormulas::AddFormular2(CFormularContent* record) { m_formulars2.Add(record); }
CFormularContent* CKLineFormulas::FindFormular(const CString& name) { return m_formulars.Find(name); }
CFormularContent* CKLineFormulas::GetFirstShownFormular() { return m_formulars.GetFirstShown(); }

bool CKLineFormulas::IsFormularNameUsed(const CString& name, CFormularContent* self) {
    return m_formulars.IsNameUsed(name, self);
}

bool CKLineFormulas::RemoveFormular(CFormularContent* record) { return record && m_formulars.Remove(record->name); }

void CKLineFormulas::SearchFormulars(const CString& text, std::vector<std::pair<CString, CString>>& results) {
    m_formulars.Search(text, results);
}

bool CKLineFormulas::InitFormulars() {
    SerializeFormularFile(true, m_formulars, &m_formulars2);
    return true;
}

void CKLineFormulas::ReleaseFormulars() {
    SerializeFormularFile(false, m_formulars, nullptr);
    m_formulars.Clear();
}

bool CKLineFormulas::ComputeFormular(const CString& name, const KLineBar* bars, int period, int first, int count, int context,
                                     ZhiBiaoLineSet* set, CFormulaKeptCompute* kept) {
    if (!bars || !set || count <= 0) return false;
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
        owned.reset(raw);
        if (status != 0) return false;
        computer = raw;
    }
    if (!computer) return false;

    const int lines = std::min(computer->GetOutputCount(), ZhiBiaoLineSet::kMaxLines);
    set->lineCount = lines;
    bool any = false;
    double lo = 0, hi = 0;
    for (int d = 0; d < lines; ++d) {
        ZhiBiaoLine& z = set->lines[static_cast<std::size_t>(d)];
        z.Reserve(count + 1);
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
        bool lineAny = false;
        if (z.line.first >= 0 && z.line.first <= z.line.last && z.line.last < count) {
            for (int i = z.line.first; i <= z.line.last; ++i) {
                const double v = z.values[static_cast<std::size_t>(i)];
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
    set->valid = any ? 1 : 0;
    if (any) {
        set->minValue = lo;
        set->maxValue = hi;
    }
    return true;
}
