// A user's file, folder or stored record that cannot be used. Before anything replaces it, it is
// kept aside under a dated name ("<file>.damaged-YYYYMMDD-HHMMSS"), the trace log names it, and
// it is queued to be told to the user once, when the program is ready to show it (after the
// login's work, never inside a handler that is still running). A file that cannot be read or
// written at all is told the same way, with nothing kept. Safe from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/CString.h"

namespace platform {

struct DamagedNote {
    CString path;           // the file (for a record: the file it was stored in)
    CString record;         // which record of the file, empty for the whole file
    CString kept;           // where the copy is; empty when none could be kept
    bool unusable = false;  // cannot be read or written (nothing kept, defaults in memory)
    int writeError = 0;     // a write that failed: the system's error number (the file as it was stays)
    bool soundPartUsed = false;  // damaged: what could be read of it (lines, records, values) is used, else the defaults
};

// "<path>.damaged-YYYYMMDD-HHMMSS" in local time; "-2", "-3"... when that name is taken.
CString DamagedName(const CString& path);
// Copies (or, with move, renames) the file to its dated name; the kept path, empty on failure.
CString KeepDamagedFile(const CString& path, bool move);
// Writes a refused record's bytes to the dated name of "<folder>/<name>"; the kept path.
CString KeepDamagedBytes(const CString& folder, const CString& name, const void* data, std::size_t size);

// What stands in the way of a file at `path`: the path itself when it is there but not a file (a
// folder), or the nearest part of its folder that is a file; empty when nothing does.
CString BlockedBy(const CString& path);
// Reports `path` (or what blocks it) as unusable: the defaults are used in memory.
void ReportUnusable(const CString& path);

// A write of `path` that failed with the system's error number `error`: what stands in its way
// is reported as unusable; a write into a folder that is not there (nothing made yet) is only
// logged; anything else is logged and told once per path for the process, with its reason.
void ReportWriteFailed(const CString& path, int error);

// Logs the note and queues it to be told. A path (and record) already told in this process is
// not queued again; a damaged one is logged again only with a new copy (a file read twice keeps
// its first copy), an unusable one or a failed write is not, so a failure met at every read or
// write makes one line.
void ReportDamaged(const DamagedNote& note);
// The notes waiting to be told, in the order they came; the queue is left empty.
std::vector<DamagedNote> TakeDamagedNotes();
// Forgets what was told and the lines still waiting for a sink (tests).
void ResetDamagedNotes();

// While it lives, a failed write or an unusable file met on this thread is its owner's to tell at
// once, with the path and the reason (a save the user asked for is told each time it fails): it
// is logged each time and kept here, and counts as told for the once-per-file notice.
class TellWriteFailuresHere {
public:
    TellWriteFailuresHere();
    ~TellWriteFailuresHere();
    TellWriteFailuresHere(const TellWriteFailuresHere&) = delete;
    TellWriteFailuresHere& operator=(const TellWriteFailuresHere&) = delete;
    // One note per file (and record), in the order met.
    const std::vector<DamagedNote>& Notes() const { return notes_; }
    void Add(const DamagedNote& note);

private:
    TellWriteFailuresHere* outer_ = nullptr;
    std::vector<DamagedNote> notes_;
};

// Where the log lines go. Lines from before a sink is set are kept (a few hundred) and handed to
// the first sink set; none goes to the console.
void SetDamagedLogSink(std::function<void(const CString&)> sink);
// Called on the reporting thread after a note was queued.
void SetDamagedNoteListener(std::function<void()> listener);

}  // namespace platform
