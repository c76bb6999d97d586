// The formula group table (four rows of sorted, unique group names; row 0 holds the indicator
// groups of the loaded formulas) and the switch of the formulas' texts to the interface language.
#pragma once

#include <vector>

#include "platform/CString.h"

class CFormularList;

constexpr int kFormularGroupRows = 4;

// Adds a name to row kind, before the first name that compares greater (UTF-16 code units);
// nothing for an empty name or one the row holds already.
void AddFormularGroup(const CString& name, int kind);
// Removes the first entry equal to name from row kind.
void RemoveFormularGroup(const CString& name, int kind);
// A copy of row kind.
std::vector<CString> GetFormularGroups(int kind);
void ClearFormularGroups(int kind);

// Rebuilds row 0 for the interface language: "other" first, then each record's texts of the
// language slot (Vietnamese uses the English slot) and its group.
void UpdateFormularLanguage(CFormularList& working);
// The same over the working list the program registered (SetFormularLists).
void UpdateFormularLanguage();

// True when the text is not empty; blanks count as text.
bool IsNotEmptyString(const CString& text);
