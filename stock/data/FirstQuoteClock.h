// The start-up figure of the trace log: when the market store took its first quote.
#pragma once

#include <cstdint>

// Milliseconds after the process started at which the market store took its first quote since
// it was made or last cleared; -1 while it holds none.
std::int64_t FirstStoredQuoteMs();
