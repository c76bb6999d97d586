// The data-update message every notifying store posts to its registered windows: wParam says what
// changed, lParam carries a value (usually a product id). Receivers read the store again.
#pragma once

#include "platform/WinUser.h"

inline constexpr UINT WM_DATA_UPDATE = WM_USER + 1;
