// The help table of the formula language's functions: category headers and functions with their
// name line ("MA(X,N)---简单移动平均") and help text, in the interface language once localised.
#pragma once

#include <array>

#include "platform/CString.h"

struct FormulaFunctionEntry {
    CString nameLine;
    int kind = 0;  // -1 a category header, 0 a function
    CString help;
};

constexpr int kFormulaFunctionCount = 230;
// Entries 227 and on (the distribution functions) are neither listed nor tipped.
constexpr int kFormulaFunctionShown = 227;

// The process-wide table.
std::array<FormulaFunctionEntry, kFormulaFunctionCount>& FormulaFunctionTable();

// Rewrites the table's texts in the current interface language.
void LocalizeFormulaFunctionTable();
