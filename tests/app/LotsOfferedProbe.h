// "--lots-offered FILE" of the program probe: the lots the program offers once the account's
// products are in.
#pragma once

#include <string>

class CMainFrame;

// The trade strip's lots box ("strip", with its product id "stripproduct"), the order window's
// volume box as its menu command opens it ("order", with the window's product "orderproduct"),
// the one-click lots of the strip's product ("oneclick") and the fixed lots the trade settings
// hold ("fixed": 0 or 1, then the lots), as key=value lines, each key after `prefix`; the order
// window is closed again. Empty while the strip has no product yet.
std::string NoteLotsOffered(CMainFrame& frame, const std::string& prefix);
