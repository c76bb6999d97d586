// The probe's full tick list memory mode (see TickListMemoryProbe.cpp).
#pragma once

// Takes argv[i] (and its value, moving i on) when it is one of the mode's options.
bool TickListMemoryArg(int argc, char** argv, int& i);
// Whether the mode was asked for.
bool TickListMemoryWanted();
// Starts the mode once the application is up, when it was asked for.
void StartTickListMemory();
