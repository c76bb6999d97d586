// The words that tell the user about files that were damaged, cannot be used or could not be
// written: the system's reason for a failed write and the whole message for a set of notes, in
// the interface language. Used by the once-per-file notice and by a save the user asked for.
#pragma once

#include <vector>

#include "platform/CString.h"
#include "platform/DamagedFiles.h"

// The system's reason for a failed write (an errno value).
CString WriteErrorText(int error);
// One message for these notes: damaged, unusable and not saved, each group under its heading.
CString FileNotesText(const std::vector<platform::DamagedNote>& notes);
