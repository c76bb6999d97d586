// The computer the computing callers use; its hook computes the word "sin2".
#pragma once

#include "CFormularComputeParent.h"

class CFormularCompute : public CFormularComputeParent {
public:
    using CFormularComputeParent::CFormularComputeParent;
    int ExtensionHook(FunctionCallRecord* record, int number, int unused) override;
};

// Builds a computer for the request, registers the formula's parameters for the request's period
// and computes. Returns 0 or the failing status; *out is null only when the allocation failed.
int CreateFormularCompute(CFormularCompute** out, FormulaComputeRequest* request);
