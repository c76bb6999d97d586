// Texts that carry a product's name (the status bar's trade notice) follow the configuration's
// name display; whoever shows them is told here when the display mode changed.
#pragma once

#include <functional>

void SetDisplayModeHook(std::function<void()> hook);
