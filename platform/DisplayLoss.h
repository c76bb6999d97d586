// The end of the program when its X display goes away under it (the X server ended, the session
// closed, the link to a remote display broke). The toolkit and Xlib would call exit(), whose exit
// handlers take the program's windows down on the dead connection, and the program crashed there
// with nothing kept. Instead the loss is told to the program once, on the user-interface thread,
// and the process then ends at once, without exit handlers.
#pragma once

#include <functional>

namespace platform {

// The exit code of a program whose display went away.
constexpr int kDisplayLostExitCode = 1;

// Runs once when the display is lost while the program runs, on the user-interface thread, with
// the way the loss was found ("the X11 connection broke", …): it keeps what a quit keeps and can
// be kept without a display. It must touch no window: no window can be shown, hidden or painted
// any more. The process ends when it returns. Null: the process only ends.
void SetDisplayLostHandler(std::function<void(const char* how)> handler);

namespace detail {

// From the application's start, once the toolkit's application exists (and its display is open),
// until just before it goes.
void WatchDisplayConnection();
void StopWatchingDisplay();
// Every toolkit message passes here first: the toolkit tells a broken connection with a warning
// and then calls exit() itself.
void NoteToolkitMessage();

}  // namespace detail

}  // namespace platform
