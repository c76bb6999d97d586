// The message boxes on the screen as a whole (MessageBox.cpp keeps them).
#pragma once

namespace platform {

// Ends every message box shown on the screen as if its Escape or close button were pressed
// (a session that ended takes its questions with it). Returns how many were ended.
int EndShownMessageBoxes();

}  // namespace platform
