#include "CFormularCompute.h"

#include <cmath>
#include <new>

#include "CFormularContent.h"
#include "FormulaKeywords.h"
#include "FunctionCallRecord.h"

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
            f->paramNames[static_cast<std::size_t>(i)].MakeLower();
            c->AddPara(f->paramNames[static_cast<std::size_t>(i)], GetFormularParamValue(i, request->period, f));
        }
    }
    *out = c;
    return c->FormularCompute();
}
