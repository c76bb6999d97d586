/*
 * Keeps copies of damaged files and records, and turns each problem into a log line and a note for
 * the user. ReportUnusable and ReportWriteFailed build notes and pass them to ReportDamaged, which
 * queues them for TakeDamagedNotes and wakes the listener, or gives them to the
 * TellWriteFailuresHere active on the calling thread. The state behind Shared has one
 * non-recursive mutex, so it must be released before calling Log, the sink or the listener.
 */
#include "platform/DamagedFiles.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "platform/AppDir.h"
#include "platform/Utf.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct State {
    std::mutex mutex;
    std::vector<DamagedNote> waiting;
    // Keys are path, newline, record. A key found here is not queued for the user again until
    // ResetDamagedNotes.
    std::set<std::u16string> told;
    std::map<std::u16string, CString> copies;  // file -> its copy made in this process
    std::map<std::u16string, CString> loggedCopy;  // damaged file (and record) -> the copy its line named
    std::function<void(const CString&)> sink;
    std::vector<CString> early;  // lines from before the sink was set, handed to it when it comes
    std::function<void()> listener;
};

// The lines kept for a sink still to come: a program reads its settings before its log is open.
constexpr std::size_t kEarlyLines = 256;

State& Shared() {
    static State* state = new State();  // used from exit handlers too: never destroyed
    return *state;
}

// The innermost live collector on this thread, or null when there is none.
thread_local TellWriteFailuresHere* t_tellHere = nullptr;

fs::path Fs(const CString& path) { return fs::path(Utf16ToUtf8(NativePath(path).view())); }

// Never to the console: what the user sees there is what the README says.
void Log(const CString& line) {
    std::function<void(const CString&)> sink;
    {
        // The sink is copied under the lock and called after it, so a sink that itself takes this
        // mutex does not deadlock.
        std::lock_guard lock(Shared().mutex);
        sink = Shared().sink;
        if (!sink && Shared().early.size() < kEarlyLines) Shared().early.push_back(line);
    }
    if (sink) sink(line);
}

}  // namespace

// Appends a local-time stamp to the path. The stamp counts whole seconds, so a second copy within
// the same second gets "-2", the next "-3", up to "-999".
CString DamagedName(const CString& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".damaged-%Y%m%d-%H%M%S", &local);
    const CString base = NativePath(path) + CString(Utf8ToUtf16(stamp));
    CString name = base;
    std::error_code ec;
    for (int n = 2; fs::exists(Fs(name), ec) && n < 1000; ++n) {
        name = base;
        name += CString(Utf8ToUtf16("-" + std::to_string(n)));
    }
    return name;
}

CString KeepDamagedFile(const CString& path, bool move) {
    std::error_code ec;
    if (!move) {
        // The same damaged file read again (a second login) is not copied a second time.
        std::lock_guard lock(Shared().mutex);
        // The match is by size. A failed file_size returns the largest value, so one missing file
        // makes the sizes differ; if both are missing, ec rejects the match.
        const auto it = Shared().copies.find(path.str());
        if (it != Shared().copies.end() && fs::file_size(Fs(it->second), ec) == fs::file_size(Fs(path), ec) && !ec)
            return it->second;
    }
    const CString kept = DamagedName(path);
    // A move takes the file away from its path, while a copy leaves it there. With
    // copy_options::none an existing target is an error and is not overwritten.
    if (move)
        fs::rename(Fs(path), Fs(kept), ec);
    else
        fs::copy_file(Fs(path), Fs(kept), fs::copy_options::none, ec);
    if (ec) {
        Log(u"damaged file: " + path + u" could not be kept: " + CString(Utf8ToUtf16(ec.message())));
        return CString();
    }
    // Only copies are remembered, since after a move the damaged file is no longer at its path to
    // be read again.
    if (!move) {
        std::lock_guard lock(Shared().mutex);
        Shared().copies[path.str()] = kept;
    }
    return kept;
}

CString KeepDamagedBytes(const CString& folder, const CString& name, const void* data, std::size_t size) {
    const CString kept = DamagedName(PathJoin(folder, name));
    std::ofstream out(Fs(kept), std::ios::binary | std::ios::trunc);
    if (out) out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer, so testing the stream afterwards also catches a write that fails
    // late, such as on a full disk. The partial file is then removed.
    out.close();
    if (!out) {
        Log(u"damaged record: " + name + u" could not be kept in " + folder);
        std::error_code ec;
        fs::remove(Fs(kept), ec);
        return CString();
    }
    return kept;
}

// Returns what stands in the way of a regular file at path, or an empty string. An existing
// non-file, such as a directory, is its own blocker. Otherwise the loop climbs to the nearest
// existing ancestor: for /a/b/c.dat where /a/b is a file, the result is /a/b.
CString BlockedBy(const CString& path) {
    std::error_code ec;
    fs::path p = Fs(path);
    if (fs::exists(p, ec)) return fs::is_regular_file(p, ec) ? CString() : path;
    while (p.has_relative_path() && !fs::exists(p, ec)) p = p.parent_path();
    if (fs::exists(p, ec) && !fs::is_directory(p, ec)) return CString(Utf8ToUtf16(p.string()));
    return CString();
}

void ReportUnusable(const CString& path) {
    DamagedNote note;
    // Naming the blocker gives several files beneath it the same key, so the user hears of it
    // once.
    note.path = BlockedBy(path);
    if (note.path.IsEmpty()) note.path = path;
    note.unusable = true;
    ReportDamaged(note);
}

void ReportWriteFailed(const CString& path, int error) {
    // Checked before the error code, because a blocker explains the failure better than the errno
    // it caused.
    const CString blocker = BlockedBy(path);
    if (!blocker.IsEmpty()) {
        ReportUnusable(blocker);
        return;
    }
    std::error_code ec;
    if (error == ENOENT && !fs::is_directory(Fs(path).parent_path(), ec)) {
        // Nothing of the user's was there to keep, and the folder is not ours to make here.
        static std::mutex mutex;
        // Separate from the told set, so ResetDamagedNotes does not make these lines appear again.
        static std::set<std::u16string> logged;
        std::lock_guard lock(mutex);
        if (logged.insert(path.str()).second) Log(u"not saved: " + path + u": its folder is not there");
        return;
    }
    DamagedNote note;
    note.path = path;
    // A nonzero writeError is what marks a note as a failed write, so an unknown error of 0
    // becomes EIO.
    note.writeError = error ? error : EIO;
    ReportDamaged(note);
}

void ReportDamaged(const DamagedNote& note) {
    CString line = note.writeError ? CString(u"not saved: ") : note.unusable ? CString(u"unusable: ") : CString(u"damaged: ");
    line += note.path;
    if (!note.record.IsEmpty()) line += u" (" + note.record + u")";
    if (note.writeError)
        line += u": " + CString(Utf8ToUtf16(std::strerror(note.writeError))) + u", the file as it was is kept";
    else if (note.unusable)
        line += u", the defaults are used in memory";
    else
        line += note.kept.IsEmpty() ? CString(u", no copy kept") : u", kept as " + note.kept;
    // Unusable files and failed writes are logged once per key; damage is logged again whenever
    // its kept copy changes.
    const bool once = note.unusable || note.writeError;
    // Inside a collector's scope the note goes to the collector and not the queue. Marking the key
    // as told keeps a later report outside the scope from repeating it.
    if (once && t_tellHere) {
        {
            std::lock_guard lock(Shared().mutex);
            Shared().told.insert(note.path.str() + u'\n' + note.record.str());
        }
        Log(line);
        t_tellHere->Add(note);
        return;
    }
    std::function<void()> listener;
    bool fresh = false, logged = false;
    {
        std::lock_guard lock(Shared().mutex);
        const std::u16string key = note.path.str() + u'\n' + note.record.str();
        fresh = Shared().told.insert(key).second;
        if (fresh) {
            Shared().waiting.push_back(note);
            listener = Shared().listener;
        }
        // The same damaged file read again (the library at the dictionary and at the login) keeps
        // the copy it had: its line stands once. A new copy is a new damage and is logged.
        if (!once) {
            // A first report with copy A is added and logged. A second with A finds the same name
            // and stays silent; one with copy B differs, is logged, and replaces A.
            const auto [it, added] = Shared().loggedCopy.try_emplace(key, note.kept);
            logged = !added && it->second == note.kept;
            it->second = note.kept;
        }
    }
    if (once ? fresh : !logged) Log(line);
    // Called without the lock, so the listener can call TakeDamagedNotes directly.
    if (listener) listener();
}

std::vector<DamagedNote> TakeDamagedNotes() {
    std::lock_guard lock(Shared().mutex);
    // Empties the queue but leaves the told keys, so notes already taken do not come back.
    return std::exchange(Shared().waiting, {});
}

// Collectors nest: each saves the one before it and restores it on destruction, so they must end
// in reverse order on the thread that made them.
TellWriteFailuresHere::TellWriteFailuresHere() : outer_(t_tellHere) { t_tellHere = this; }

TellWriteFailuresHere::~TellWriteFailuresHere() { t_tellHere = outer_; }

void TellWriteFailuresHere::Add(const DamagedNote& note) {
    // The first note for a path and record stays, with its error; later ones are dropped.
    for (const DamagedNote& n : notes_)
        if (n.path == note.path && n.record == note.record) return;
    notes_.push_back(note);
}

// Forgets reports and copies but leaves the sink and the listener in place.
void ResetDamagedNotes() {
    std::lock_guard lock(Shared().mutex);
    Shared().early.clear();
    Shared().waiting.clear();
    Shared().told.clear();
    Shared().copies.clear();
    Shared().loggedCopy.clear();
}

void SetDamagedLogSink(std::function<void(const CString&)> sink) {
    std::vector<CString> early;
    {
        std::lock_guard lock(Shared().mutex);
        Shared().sink = sink;
        // An empty sink leaves the early lines stored, and Log goes back to collecting them.
        if (sink) early = std::exchange(Shared().early, {});
    }
    for (const CString& line : early) sink(line);
}

void SetDamagedNoteListener(std::function<void()> listener) {
    std::lock_guard lock(Shared().mutex);
    // Notes already waiting do not trigger the new listener; only a later fresh report does.
    Shared().listener = std::move(listener);
}

}  // namespace platform
