// Scroll-bar records and codes: they live with the other control types.
#pragma once

#include "platform/CtrlTypes.h"
