/*
 * Runs a formula's checks in a fixed order and stops at the first failure, with the record check
 * built on the two name checks.
 */
#include "formula/FormularRules.h"

#include <cmath>

#include "formula/CFormularContent.h"

int FormularNameFault(const CString& name) {
    CString bare = name;
    bare.Remove(u' ');
    if (bare.IsEmpty() || bare == u"STOCKMODEKLINE" || bare == u"STOCKFILTER") return 18648;
    if (name.GetLength() > kMaxFormularName) return 18812;
    return 0;
}

int ParamNameFault(CString name) {
    name.Remove(u' ');
    // The range from A to z also holds the underscore, so the first character needs its own test
    // against it. Code units from 0x80 up count as letters.
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'z') || c >= 0x80; };
    if (name.IsEmpty() || !letter(name[0]) || name[0] == u'_') return 19556;
    for (int i = 1; i < name.GetLength(); ++i) {
        const char16_t c = name[i];
        if (!(letter(c) || (c >= u'0' && c <= u'9'))) return 19560;
    }
    return 0;
}

int FormularRecordFault(const CFormularContent& record) {
    if (const int fault = FormularNameFault(record.name)) return fault;
    for (int i = 0; i < record.ParamCount(); ++i) {
        if (const int fault = ParamNameFault(record.paramNames[static_cast<std::size_t>(i)])) return fault;
        const float mn = record.data.paramMin[i], mx = record.data.paramMax[i], df = record.data.paramDefault[i];
        // The finite tests come first because a comparison with NaN is false and would let it
        // pass.
        if (!std::isfinite(mn) || !std::isfinite(mx) || !std::isfinite(df) || df > mx || mn > df) return 19492;
    }
    return 0;
}
