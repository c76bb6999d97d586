// The limit of a wait for an event that must come (a reply, a window, a quote). Such a wait
// returns as soon as the event is seen, so the limit only decides how long a test takes to fail
// when the event never comes; it is long because the suite runs beside builds on busy machines,
// where a sanitized broker and program can take many seconds for one exchange.
#pragma once

constexpr int kEventWaitMs = 60000;
