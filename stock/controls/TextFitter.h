// Keeps the one-line texts of labels, check boxes and buttons whole in every language without
// moving the controls: a text wider than its control is given a smaller font (not below the
// smallest size), and when even that is too wide the control keeps the smallest font and shows
// its whole text as a tooltip.
#pragma once

#include <list>

#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/ToolTipCtrl.h"
#include "platform/Wnd.h"

class CTextFitter {
public:
    static constexpr int kSmallestSize = 9;  // pixels

    // False when the text stays cut (the tooltip then carries it). Called once the control holds
    // its text.
    bool Fit(CWnd& control);
    // The pixels a control leaves for its text.
    static int Room(CWnd& control);
    // The width of a control's text in the control's font.
    static int TextWidth(CWnd& control, const CString& text);
    // The largest size from `largest` down to `smallest` pixels at which `text`, in the face,
    // weight and character set of `lf`, is at most `room` wide on `dc`; 0 when none is.
    static int FittingSize(CDC& dc, const CString& text, int room, LOGFONTW lf, int largest,
                           int smallest = kSmallestSize);
    // Mouse messages of the controls' parent window go through here to show the tooltips.
    void RelayEvent(MSG* msg);
    CToolTipCtrl& Tips() { return m_tips; }

private:
    std::list<CFont> m_fonts;
    CToolTipCtrl m_tips;
};
