// The rules a formula's name and parameters keep, as the formula editor holds a user to them;
// the import holds a formula from a file to the same. Each answers 0 or the text id that says
// what is wrong.
#pragma once

#include "platform/CString.h"

class CFormularContent;

// The longest formula name the editor takes.
inline constexpr int kMaxFormularName = 10;

// 18648 empty or reserved, 18812 longer than kMaxFormularName.
int FormularNameFault(const CString& name);
// 19556 not beginning with a letter, 19560 another character not allowed.
int ParamNameFault(CString name);
// The first fault of a whole record: its name, then each parameter's name and range (19492 when
// the default lies outside minimum to maximum, or a value is not a number).
int FormularRecordFault(const CFormularContent& record);
