// The look the formula dialogs share: skinned buttons over hidden template buttons, the skin's
// dialog background and transparent static texts.
#pragma once

#include "controls/PngButtonEx.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

namespace formuladlg {

COLORREF Kind(int kind);
// Puts a skinned button with a text id over template button id (hidden) of dlg.
void MakeButton(CDialog* dlg, CPngButtonEx& button, UINT id, int textId, UINT notifyMsg, CFont* font);
// Fills the client area with the dialog background colour.
void PaintBack(CWnd* dlg);
// Static texts: transparent, the skin's text colour on the dialog background brush.
HBRUSH StaticColour(CDC* dc, CBrush& brush);
// A text that is no number reads as 0.
float ReadFloat(const CString& text);

}  // namespace formuladlg
