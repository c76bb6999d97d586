// "--mini-ticks FILE": once the page's chart shows its history, System Setup makes four charts
// (the bottom-left one a tick chart) and, once the tick chart has taken a few ticks, the title
// bar's mini-mode box is clicked. In mini mode the probe waits for 20 of the tick
// chart's ticks, clicks the mini window's hide-figures button twice ("mini.button" 1 when each
// click answered), waits for 40 more and notes the most rectangles any layer of a
// chart's screen kept to repaint meanwhile ("mini.pendingmost", and "mid.pending"/"end.pending"),
// how often the mini window's board changed ("mini.gridchanges"), and how much the heap and the
// resident size grew over the second half ("heap.growkib", "rss.growkib"). Then the mini window's
// Back is clicked; once the main window is back ("back=1", "back.pending" after its paint,
// "back.stale" the pixels where the charts' windows differ from a paint of all of them, FILE.back.png) the program leaves through its Exit command. A stage that never comes ends the
// run after five minutes with "stuck=STAGE". FILE.progress holds the facts so far.
#pragma once

#include <string>

void StartMiniTicksProbe(const std::string& report);
