// The application's printer set-up command.
#pragma once

class CWnd;

// Without a default printer: the message "no default printer" and nothing more. Otherwise the
// main view's logo window (when there is one) starts its drop animation, then the printer
// set-up dialog runs. Returns whether the dialog was shown.
bool OnFilePrintSetup(CWnd* logoWindow, int* logoStart);

// The logo animation's start value for a window whose screen rectangle ends at bottom.
int LogoAnimationStart(int bottom);
