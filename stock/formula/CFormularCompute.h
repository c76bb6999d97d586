// The computer the computing callers use; its hook computes the word "sin2".
#pragma once

#include <memory>
#include <vector>

#include "CFormularComputeParent.h"

class CFormularCompute : public CFormularComputeParent {
public:
    using CFormularComputeParent::CFormularComputeParent;
    int ExtensionHook(FunctionCallRecord* record, int number, int unused) override;
};

// Builds a computer for the request, registers the formula's parameters for the request's period
// and computes. Returns 0 or the failing status; *out is null only when the allocation failed.
int CreateFormularCompute(CFormularCompute** out, FormulaComputeRequest* request);

// One formula kept computed over bars that grow at the end, as a live chart's page does with
// each new tick: while the formula, its parameters and the bars computed so far stay as they
// were, a new computation runs over the added bars only (ExtendCompute), else afresh.
class CFormulaKeptCompute {
public:
    // Computes the request's formula over its bars 0 .. lastIndex (firstIndex as in
    // CreateFormularCompute). Returns 0 or the failing status; the computer holds the results.
    int Compute(FormulaComputeRequest* request);
    CFormularCompute* Computer() const { return m_computer.get(); }
    // The first bar the last Compute computed: 0 when it ran afresh.
    int ComputedFrom() const { return m_from; }
    void Reset();

private:
    std::unique_ptr<CFormularCompute> m_computer;
    std::vector<KLineBar> m_bars;  // the bars computed, which the computer reads
    CFormularContent* m_formula = nullptr;
    CString m_source;
    CString m_name;
    std::vector<float> m_params;
    int m_period = 0;
    int m_firstIndex = 0;
    int m_from = 0;
};
