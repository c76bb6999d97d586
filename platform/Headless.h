// Whether the program runs without a window system to show windows on (offscreen tests).
#pragma once

namespace platform {
bool IsHeadless();
}
