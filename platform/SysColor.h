// System colours and metrics with the values of a classic Windows desktop, so skins that mix
// them with their own colours look as designed.
#pragma once

#include "platform/GdiTypes.h"

COLORREF GetSysColor(int index);
int GetSystemMetrics(int index);
