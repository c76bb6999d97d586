/*
 * Runs formulas over bars, once or repeatedly while the bars grow. Both paths build a computer
 * from a request, register the formula's parameters under lower-case names and only then compute,
 * since the text is compiled against the registered names. The kept form also owns a copy of the
 * bars, which its computer reads, and remembers the inputs of the last full run to decide whether
 * that run can be extended.
 */
#include "CFormularCompute.h"

#include <cmath>
#include <cstring>
#include <new>

#include "CFormularContent.h"
#include "FormulaKeywords.h"
#include "FunctionCallRecord.h"

// Fills the result with sines from the argument's first valid bar on and passes that first bar
// along. Another number or a missing buffer leaves the record untouched, and the return is 0
// either way.
int CFormularCompute::ExtensionHook(FunctionCallRecord* record, int number, int) {
    if (!record || number != 66) return 0;
    const ARRAY_BE& a = record->args[0];
    ARRAY_BE& r = record->result;
    if (!a.line || !r.line || a.first < 0) return 0;
    for (int i = a.first; i < record->barCount; ++i) r.line[i] = std::sin(a.line[i]);
    r.first = a.first;
    return 0;
}

int CreateFormularCompute(CFormularCompute** out, FormulaComputeRequest* request) {
    if (!out) return -100;
    *out = nullptr;
    if (!request) return -100;
    CFormularCompute* c = new (std::nothrow) CFormularCompute(request->firstIndex, request->lastIndex, request->bars,
                                                               request->formula, request->name, request->dispatchValue,
                                                               request->dataObject, request->period, request);
    if (!c) return -100;
    AddExtraKeyWords();
    if (CFormularContent* f = request->formula) {
        const int count = f->ParamCount();
        for (int i = 0; i < count; ++i) {
            // Lowers the name in the formula record itself; the computer lowers its source text,
            // so a mixed-case name would not match.
            f->paramNames[static_cast<std::size_t>(i)].MakeLower();
            c->AddPara(f->paramNames[static_cast<std::size_t>(i)], GetFormularParamValue(i, request->period, f));
        }
    }
    *out = c;
    // The computer is handed out before it runs, so after a failing status the caller can still
    // read its message, and must still delete it.
    return c->FormularCompute();
}

void CFormulaKeptCompute::Reset() {
    m_computer.reset();
    m_bars.clear();
    m_formula = nullptr;
    m_from = 0;
}

int CFormulaKeptCompute::Compute(FormulaComputeRequest* request) {
    m_from = 0;
    if (!request || !request->bars || request->lastIndex < 0 || request->dataObject) {
        Reset();
        return -100;
    }
    CFormularContent* f = request->formula;
    std::vector<float> params;
    if (f)
        for (int i = 0; i < f->ParamCount(); ++i) params.push_back(GetFormularParamValue(i, request->period, f));
    const std::size_t count = static_cast<std::size_t>(request->lastIndex) + 1, old = m_bars.size();
    // Extending needs the old bars byte for byte: with 1000 kept and 1003 given, the first 1000
    // are compared and 3 appended. A changed last bar forces a full run.
    const bool same = m_computer && m_computer->IsExtendable() && f == m_formula && f && f->source == m_source &&
                      request->name == m_name && params == m_params && request->period == m_period &&
                      request->firstIndex == m_firstIndex && count >= old &&
                      std::memcmp(request->bars, m_bars.data(), old * sizeof(KLineBar)) == 0;
    if (same) {
        m_bars.insert(m_bars.end(), request->bars + old, request->bars + count);
        // The append may have moved the bars, so their address is passed anew.
        if (m_computer->ExtendCompute(m_bars.data(), request->lastIndex)) {
            m_from = static_cast<int>(old);
            return 0;
        }
    }
    // Afresh, over a copy with room for the bars a live page adds.
    m_computer.reset();
    m_bars.clear();
    m_bars.reserve(count + count / 8 + 64);
    m_bars.assign(request->bars, request->bars + count);
    m_formula = f;
    m_source = f ? f->source : CString();
    m_name = request->name;
    m_params = std::move(params);
    m_period = request->period;
    m_firstIndex = request->firstIndex;
    FormulaComputeRequest own = *request;
    own.bars = m_bars.data();
    CFormularCompute* c = new (std::nothrow) CFormularCompute(own.firstIndex, own.lastIndex, own.bars, own.formula, own.name,
                                                              own.dispatchValue, own.dataObject, own.period, &own);
    if (!c) return -100;
    m_computer.reset(c);
    AddExtraKeyWords();
    if (f)
        for (int i = 0; i < f->ParamCount(); ++i) {
            f->paramNames[static_cast<std::size_t>(i)].MakeLower();
            c->AddPara(f->paramNames[static_cast<std::size_t>(i)], m_params[static_cast<std::size_t>(i)]);
        }
    // Must precede the run, which otherwise reuses its buffers and loses the values to carry on.
    c->KeepForExtension();
    const int status = c->FormularCompute();
    if (status != 0) Reset();
    return status;
}
