// Scroll-bar records and codes with their Windows values. The records and codes live with the
// standard controls; only the enable-state codes are added here.
#pragma once

#include "platform/CtrlTypes.h"

static_assert(sizeof(SCROLLINFO) == 28, "SCROLLINFO keeps the Windows layout");

constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;
