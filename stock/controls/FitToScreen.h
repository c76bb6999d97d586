// Windows whose size comes from a fixed layout keep within the screen they open on: at a small
// screen (1024 x 768) a 1274-pixel window would put its close box beyond the screen's edge.
#pragma once

class CWnd;

// Shrinks the window to the screen's work area where it is larger and moves it so that all of it
// lies on the screen; nothing when it already does.
void FitToWorkArea(CWnd* wnd);
