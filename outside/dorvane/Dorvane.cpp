/*
 * Keeps settings blobs, named layouts and trade lists in SQLite files: one database for each
 * account, a read-only one of defaults, and one for trade lists. OpenDb or InitTradeInfo chooses
 * the place; UserDb, DefaultDb and TradeDb open the file when it is first needed and keep the
 * handle. Public methods take mu_ and pass a handle to the shared helpers. Because locked methods
 * call others that lock again, such as UserDbPath, mu_ has to be a recursive mutex. Blobs are read
 * in two calls, first with a null buffer for the size, then with a buffer of that size.
 */
#include "outside/dorvane/Dorvane.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <system_error>

#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

// Held in a function's static, so it exists whenever the first line is logged, whatever the order
// of static initialisation.
std::function<void(const std::string&)>& LogSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void Log(const std::string& line) {
    auto& sink = LogSink();
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "[dorvane] %s\n", line.c_str());
}

// The program folder, as the rest of the program finds it (the running program's own folder):
// looked up each time, so the databases follow it when it is moved (a test's own folder).
std::string ProgramDir() {
    const std::string dir = platform::Utf16ToUtf8(GetAppDir().view());
    return dir.empty() ? std::string("./") : dir;
}

// A user's folder name comes from what was typed at the login: it must stay one plain folder
// inside UserData.
bool IsSafeAccount(const std::u16string& a) {
    // Dots are allowed singly: "a.b" passes, "a..b" does not. Separators and control characters
    // are refused because the name is joined into a path as it is.
    if (a.empty() || a == u"." || a == u"..") return false;
    for (char16_t c : a)
        if (c == u'/' || c == u'\\' || c == 0 || c < 0x20) return false;
    return a.find(u"..") == std::u16string::npos;
}

// Run at every open for writing, hence IF NOT EXISTS. seq gives the order of a kind's layouts. A
// layout's data may be NULL: its name is listed, but no blob has been saved for it.
const char* kSchema =
    "CREATE TABLE IF NOT EXISTS config_blob("
    " kind INTEGER PRIMARY KEY,"
    " data BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS layout_blob("
    " kind INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " idx INTEGER NOT NULL DEFAULT 0,"
    " flag INTEGER NOT NULL DEFAULT 0,"
    " seq INTEGER NOT NULL DEFAULT 0,"
    " data BLOB,"
    " PRIMARY KEY(kind, name));";

const char* kTradeSchema =
    "CREATE TABLE IF NOT EXISTS trade_info("
    " kind INTEGER NOT NULL,"
    " group_id INTEGER NOT NULL,"
    " crc INTEGER NOT NULL,"
    " compressed INTEGER NOT NULL,"
    " ver1 INTEGER NOT NULL,"
    " ver2 INTEGER NOT NULL,"
    " ver3 INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(kind, group_id));";

// Small statement holder so every path finalizes.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        // A statement that cannot be prepared leaves st_ null; callers test the object before they
        // bind or step.
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
            Log(std::string("prepare failed: ") + sqlite3_errmsg(db));
            st_ = nullptr;
        }
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no case of its own.
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return st_ != nullptr; }
    sqlite3_stmt* get() const { return st_; }
    int Step() {
        const int rc = sqlite3_step(st_);
        // A row and the end of the rows are the two normal answers; anything else is logged here
        // and still returned, so callers only compare codes.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Log(std::string("step failed: ") + sqlite3_errmsg(db_));
        return rc;
    }
    void BindText(int i, const CString& s) {
        const std::string u = platform::Utf16ToUtf8(s.view());
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the UTF-8 string dies
        // when this method returns.
        sqlite3_bind_text(st_, i, u.c_str(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

bool Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Log(std::string("exec failed: ") + (err ? err : "?"));
        // The message was allocated by SQLite and has to go back through sqlite3_free.
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Copies a blob column out under the size protocol.
int CopyOut(sqlite3_stmt* st, int col, unsigned char* buf, int& size) {
    // size is the buffer's capacity going in and the blob's length coming out. For a stored blob
    // of 300 bytes, a null buffer gives 1 with size 300, a buffer of 200 gives 0 with size 300 and
    // nothing copied.
    const int n = sqlite3_column_bytes(st, col);
    if (!buf) {
        size = n;
        return 1;
    }
    if (size < n) {
        // The blob grew between the two calls: never write past the caller's buffer.
        Log("buffer smaller than the stored blob; read refused");
        size = n;
        return 0;
    }
    // SQLite returns a null pointer for an empty blob, so the copy is skipped then.
    if (n > 0) std::memcpy(buf, sqlite3_column_blob(st, col), static_cast<std::size_t>(n));
    size = n;
    return 1;
}

// True when the file is not a sound database: not one at all, or its pages do not hold together.
bool IsDamaged(sqlite3* db) {
    std::string result;
    // The check stops at the first problem and answers one row, "ok" for a sound file; the
    // callback keeps that text.
    const int rc = sqlite3_exec(
        db, "PRAGMA quick_check(1)",
        [](void* out, int n, char** values, char**) {
            if (n > 0 && values[0]) *static_cast<std::string*>(out) = values[0];
            return 0;
        },
        &result, nullptr);
    // The low byte is the primary result code: an extended code such as 779 (a corrupt index)
    // becomes 11, SQLITE_CORRUPT. Other errors, a locked file for one, do not count as damage,
    // since UserDb moves damaged files aside.
    const int code = rc & 0xFF;
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return true;
    return rc == SQLITE_OK && result != "ok";
}

// A settings file or folder that cannot be used, told once with its path.
void ReportUnusable(const std::string& path) { platform::ReportUnusable(CString(platform::Utf8ToUtf16(path))); }

// A change the database could not write for a reason of the disk (full, read-only, no
// permission, an input or output error): told once with the system's reason. The file keeps what
// it had: the database rolls back what it could not write whole.
bool Written(sqlite3* db, const std::string& path, int rc) {
    if (rc == SQLITE_DONE || rc == SQLITE_OK) return true;
    // Only the disk's own reasons are told to the user; a busy database or a broken constraint
    // just returns false, with the log line Step or Exec has written.
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    if (code != SQLITE_FULL && code != SQLITE_READONLY && code != SQLITE_CANTOPEN && code != SQLITE_IOERR &&
        code != SQLITE_PERM)
        return false;
    int error = sqlite3_system_errno(db);
    // SQLite does not always have a system error number; then the nearest one is taken from its
    // own code, ENOSPC for a full disk.
    if (error == 0) error = code == SQLITE_FULL ? ENOSPC : code == SQLITE_IOERR ? EIO : EACCES;
    platform::ReportWriteFailed(CString(platform::Utf8ToUtf16(path)), error);
    return false;
}

// True when column `col` of the statement's row holds exactly these bytes.
bool SameBlob(sqlite3_stmt* st, int col, const unsigned char* data, int size) {
    const int n = sqlite3_column_bytes(st, col);
    const void* stored = sqlite3_column_blob(st, col);
    // NULL never equals an empty blob, so saving an empty layout over a name that is only listed
    // is still written. The test for n == 0 keeps memcmp away from null pointers.
    return sqlite3_column_type(st, col) != SQLITE_NULL && n == size && (n == 0 || std::memcmp(stored, data, static_cast<std::size_t>(n)) == 0);
}

// What is stored already is not written again: a user who may not write the database is told
// only of a real change.
bool ConfigHolds(sqlite3* db, int kind, const unsigned char* data, int size) {
    Stmt st(db, "SELECT data FROM config_blob WHERE kind=?1");
    // A failed look counts as "not stored", so the save goes on and meets the error itself.
    if (!st) return false;
    sqlite3_bind_int(st.get(), 1, kind);
    return st.Step() == SQLITE_ROW && SameBlob(st.get(), 0, data, size);
}

bool LayoutHolds(sqlite3* db, int kind, const CString& name, int index, int flag, const unsigned char* data, int size) {
    Stmt st(db, "SELECT idx, flag, data FROM layout_blob WHERE kind=?1 AND name=?2");
    if (!st) return false;
    sqlite3_bind_int(st.get(), 1, kind);
    st.BindText(2, name);
    // Index and flag count as well: a changed flag with the same blob is a real change.
    return st.Step() == SQLITE_ROW && sqlite3_column_int(st.get(), 0) == index && sqlite3_column_int(st.get(), 1) == flag &&
           SameBlob(st.get(), 2, data, size);
}

CDorvane* g_instance = nullptr;

}  // namespace

CDorvane* CDorvane::GetInstance() {
    if (!g_instance) g_instance = new CDorvane();
    return g_instance;
}

void CDorvane::ReleaseInstance() {
    // The destructor closes the databases. Pointers from an earlier GetInstance are invalid
    // afterwards, and the next call builds a new object.
    delete g_instance;
    g_instance = nullptr;
}

void CDorvane::SetLogSink(std::function<void(const std::string&)> sink) { LogSink() = std::move(sink); }

CDorvane::CDorvane() = default;

CDorvane::~CDorvane() {
    CloseAll();
    // CloseAll leaves the trade-list database alone, because a change of base folder does not
    // concern it; so it is closed here.
    if (trade_) sqlite3_close_v2(trade_);
}

void CDorvane::SetBaseDir(const std::string& dirUtf8) {
    std::lock_guard lk(mu_);
    // The account belongs to the old folder and is forgotten with it: OpenDb has to be called
    // again before user settings can be read or saved.
    CloseAll();
    base_ = dirUtf8;
    // Paths are made by plain joining, so the slash must be there: "/app" becomes "/app/", then
    // "/app/config/defaultconfig.db". An empty folder stays empty, which makes Base fall back to
    // the program folder.
    if (!base_.empty() && base_.back() != '/') base_ += '/';
    hasAccount_ = false;
    userRefused_ = false;
    account_.clear();
}

std::string CDorvane::GetBaseDir() const {
    std::lock_guard lk(mu_);
    return base_;
}

std::string CDorvane::Base() const { return base_.empty() ? ProgramDir() : base_; }

void CDorvane::CloseAll() {
    if (user_) sqlite3_close_v2(user_);
    if (def_) sqlite3_close_v2(def_);
    user_ = def_ = nullptr;
    // Lets DefaultDb look for its file again, now perhaps in another folder.
    defTried_ = false;
}

std::string CDorvane::UserDbPath() const {
    std::lock_guard lk(mu_);
    // Without an account the path is empty, and callers can test for that.
    if (!hasAccount_) return {};
    return Base() + "UserData/" + platform::Utf16ToUtf8(account_) + "/userconfig.db";
}

std::string CDorvane::DefaultDbPath() const {
    std::lock_guard lk(mu_);
    return Base() + "config/defaultconfig.db";
}

// Opens a file for writing with check and schema (create), or read-only with a probe. A null
// result with damaged set means the content is bad; without it, the file could not be used for
// another reason. UserDb treats the two differently.
sqlite3* CDorvane::OpenFile(const std::string& path, bool create, bool* damaged) {
    if (damaged) *damaged = false;
    sqlite3* db = nullptr;
    const int flags = create ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        Log("cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Waits up to 2 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 2000);
    if (create) {
        // A damaged file is found before anything is written into it.
        if (IsDamaged(db) || !Exec(db, kSchema)) {
            Log("rejected settings database " + path);
            // Asked again because the schema may have failed on a sound file, for example one that
            // is read-only; such a file must not be moved aside.
            if (damaged) *damaged = IsDamaged(db);
            sqlite3_close_v2(db);
            return nullptr;
        }
    } else {
        // A read-only default must still be readable; probe it once.
        Stmt probe(db, "SELECT count(*) FROM sqlite_master");
        // Opening alone does not read the file, so content that is no database shows only at this
        // first query. The count gives one row even for an empty database.
        if (!probe || probe.Step() != SQLITE_ROW) {
            Log("rejected default database " + path);
            sqlite3_close_v2(db);
            return nullptr;
        }
    }
    return db;
}

int CDorvane::OpenDb(const CString& account) {
    std::lock_guard lk(mu_);
    // The previous account's handle is closed before the new name is checked, so after a refused
    // name nothing can still reach the old user's settings.
    if (user_) {
        sqlite3_close_v2(user_);
        user_ = nullptr;
    }
    if (!IsSafeAccount(account.str())) {
        Log("refused account folder name");
        hasAccount_ = false;
        account_.clear();
        return 0;
    }
    account_ = account.str();
    hasAccount_ = true;
    // A new login gets a fresh attempt, even after the last one was refused.
    userRefused_ = false;
    // The account stays set when its database cannot be opened: this returns 0, yet TargetAccount
    // still names it.
    return UserDb() != nullptr;
}

CString CDorvane::TargetAccount() const {
    std::lock_guard lk(mu_);
    return hasAccount_ ? CString(account_.c_str()) : CString();
}

int CDorvane::CloseDb() {
    std::lock_guard lk(mu_);
    if (user_) sqlite3_close_v2(user_);
    // Only the handle goes. The account is kept, so the next load or save opens the database again
    // through UserDb.
    user_ = nullptr;
    return 1;
}

int CDorvane::DelUserDb() {
    std::lock_guard lk(mu_);
    if (user_) sqlite3_close_v2(user_);
    user_ = nullptr;
    // The obstacle may go with the file, so the next access may try to create a new database.
    userRefused_ = false;
    if (!hasAccount_) return 0;
    const std::string path = UserDbPath();
    std::error_code ec;
    bool ok = true;
    // SQLite's side files go too: a journal left behind could be played into a new database of the
    // same name.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        // Removing a file that is not there sets no error, so absent side files do not turn the
        // result into a failure.
        fs::remove(path + suffix, ec);
        if (ec) {
            Log("cannot delete " + path + suffix + ": " + ec.message());
            ok = false;
        }
    }
    return ok ? 1 : 0;
}

// For a blob that was read but proved unusable to the caller: its bytes are kept in the account's
// folder under a name built from "userconfig.db." and the given name, and the damage is reported.
// Returns where they were kept; empty without an account. The stored row is not touched.
CString CDorvane::KeepRefusedBlob(const CString& name, const CString& record, const void* data, int size) {
    const std::string path = UserDbPath();
    if (path.empty()) return CString();
    platform::DamagedNote note;
    note.path = CString(platform::Utf8ToUtf16(path));
    note.record = record;
    const fs::path file(path);
    note.kept = platform::KeepDamagedBytes(CString(platform::Utf8ToUtf16(file.parent_path().string())),
                                           CString(platform::Utf8ToUtf16(file.filename().string())) + u"." +
                                               platform::SafeFileComponent(name),
                                           data, size > 0 ? static_cast<std::size_t>(size) : 0);
    platform::ReportDamaged(note);
    return note.kept;
}

bool CDorvane::IsOpen() const {
    std::lock_guard lk(mu_);
    return user_ != nullptr;
}

// Returns the account's open database, opening it when needed; the caller holds mu_. Any failure
// sets userRefused_, so later calls return null at once and the user is not told again until
// OpenDb, SetBaseDir or DelUserDb clears it.
sqlite3* CDorvane::UserDb() {
    if (user_) return user_;
    if (!hasAccount_ || userRefused_) return nullptr;
    const std::string path = UserDbPath();
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder's presence decides, not the error of creating it: an existing folder is as good
    // as a new one.
    if (!fs::is_directory(folder, ec)) {
        // UserData (or the account's folder) is a file, or cannot be made: the session runs on
        // the defaults, told once; nothing is retried at every read.
        Log("cannot make the settings folder " + folder.string());
        ReportUnusable(folder.string());
        userRefused_ = true;
        return nullptr;
    }
    // Something other than a file under this name, such as a folder, is refused before SQLite
    // tries it.
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        ReportUnusable(path);
        userRefused_ = true;
        return nullptr;
    }
    bool damaged = false;
    user_ = OpenFile(path, true, &damaged);
    if (!user_ && damaged) {
        // The damaged file is moved aside under a dated name (with a journal of its own, which
        // must not be played into the new file) and a fresh database keeps what the user does
        // from now on.
        platform::DamagedNote note;
        note.path = CString(platform::Utf8ToUtf16(path));
        note.kept = platform::KeepDamagedFile(note.path, true);
        // If the damaged file could not be moved, no new database is opened in its place; the
        // session then runs without user settings and the file stays as it was.
        if (!note.kept.IsEmpty()) {
            const std::string kept = platform::Utf16ToUtf8(note.kept.view());
            // The side files take the kept file's new name plus their suffix, so they still belong
            // to it.
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, kept + suffix, ec);
            // One repair only: if the fresh file fails as well, the account is refused below.
            user_ = OpenFile(path, true, nullptr);
        }
        platform::ReportDamaged(note);
    } else if (!user_) {
        ReportUnusable(path);
    }
    if (!user_) userRefused_ = true;
    return user_;
}

sqlite3* CDorvane::DefaultDb() {
    if (def_ || defTried_) return def_;
    // Set before the look, so a missing or rejected file is tried once and not at every read;
    // CloseAll clears it.
    defTried_ = true;
    const std::string path = DefaultDbPath();
    std::error_code ec;
    if (!fs::exists(path, ec)) return nullptr;
    def_ = OpenFile(path, false);
    return def_;
}

int CDorvane::LoadConfig(sqlite3* db, int kind, unsigned char* buf, int& size) {
    // A null handle simply finds nothing, which lets callers pass UserDb() or DefaultDb()
    // unchecked.
    if (!db) return 0;
    Stmt st(db, "SELECT data FROM config_blob WHERE kind=?1");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, kind);
    if (st.Step() != SQLITE_ROW) return 0;
    return CopyOut(st.get(), 0, buf, size);
}

// A name that is listed without a blob counts as not found here, though ListLayouts shows it.
int CDorvane::LoadLayout(sqlite3* db, int kind, const CString& name, unsigned char* buf, int& size) {
    if (!db) return 0;
    Stmt st(db, "SELECT data FROM layout_blob WHERE kind=?1 AND name=?2 AND data IS NOT NULL");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, kind);
    st.BindText(2, name);
    if (st.Step() != SQLITE_ROW) return 0;
    return CopyOut(st.get(), 0, buf, size);
}

int CDorvane::ListLayouts(sqlite3* db, int kind, std::list<_LayoutInfo>& out) {
    out.clear();
    if (!db) return 0;
    // rowid settles the order of rows with equal seq.
    Stmt st(db, "SELECT name, idx, flag FROM layout_blob WHERE kind=?1 ORDER BY seq, rowid");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, kind);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        _LayoutInfo li;
        // The text is fetched before its length, so that the length counts the UTF-8 bytes of this
        // very text.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        const int n = sqlite3_column_bytes(st.get(), 0);
        li.name = CString(platform::Utf8ToUtf16(std::string_view(t ? t : "", t ? static_cast<std::size_t>(n) : 0)));
        li.nIndex = sqlite3_column_int(st.get(), 1);
        li.nFlag = sqlite3_column_int(st.get(), 2);
        out.push_back(std::move(li));
    }
    // The loop also ends on an error; then the answer is 0 and out holds the rows read so far.
    return rc == SQLITE_DONE ? 1 : 0;
}

int CDorvane::LoadUserConfigParamBlobInfo(E_DB_CONFIG_TYPE kind, unsigned char* buf, int& size) {
    std::lock_guard lk(mu_);
    return LoadConfig(UserDb(), kind, buf, size);
}

int CDorvane::LoadDefaultConfigParamBlobInfo(E_DB_CONFIG_TYPE kind, unsigned char* buf, int& size) {
    std::lock_guard lk(mu_);
    return LoadConfig(DefaultDb(), kind, buf, size);
}

int CDorvane::SavUserConfigParamBlobInfo(E_DB_CONFIG_TYPE kind, const unsigned char* data, int size) {
    std::lock_guard lk(mu_);
    if (size < 0 || (size > 0 && !data)) return 0;
    sqlite3* db = UserDb();
    if (!db) return 0;
    // Unchanged data is a success without a write.
    if (ConfigHolds(db, kind, data, size)) return 1;
    Stmt st(db, "INSERT OR REPLACE INTO config_blob(kind, data) VALUES(?1, ?2)");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, kind);
    // A null pointer would be bound as SQL NULL, which the column refuses; with size 0 any other
    // pointer gives an empty blob.
    sqlite3_bind_blob(st.get(), 2, size ? static_cast<const void*>(data) : static_cast<const void*>(""), size, SQLITE_TRANSIENT);
    return Written(db, UserDbPath(), st.Step()) ? 1 : 0;
}

int CDorvane::DelUserConfigParamBlobInfo(E_DB_CONFIG_TYPE kind) {
    std::lock_guard lk(mu_);
    sqlite3* db = UserDb();
    if (!db) return 0;
    Stmt st(db, "DELETE FROM config_blob WHERE kind=?1");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, kind);
    // 0 also when there was no such row. The count of changes is read only after a successful
    // delete; otherwise it would still be that of an earlier statement.
    return Written(db, UserDbPath(), st.Step()) && sqlite3_changes(db) > 0 ? 1 : 0;
}

int CDorvane::LoadUserLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name, unsigned char* buf, int& size) {
    std::lock_guard lk(mu_);
    return LoadLayout(UserDb(), kind, name, buf, size);
}

int CDorvane::LoadDefaultLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name, unsigned char* buf,
                                        int& size) {
    std::lock_guard lk(mu_);
    return LoadLayout(DefaultDb(), kind, name, buf, size);
}

// Saves one layout with its index and flag. A new name gets the highest seq of its kind plus 1:
// after 7 comes 8, and the first of a kind gets 1. A known name is updated in place, because
// replacing the row would move it to the end.
int CDorvane::SavUserLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name, int index, int flag,
                                    const unsigned char* data, int size) {
    std::lock_guard lk(mu_);
    if (size < 0 || (size > 0 && !data)) return 0;
    sqlite3* db = UserDb();
    if (!db) return 0;
    if (LayoutHolds(db, kind, name, index, flag, data, size)) return 1;
    // A name already listed keeps its place; a new one goes to the end.
    Stmt st(db,
            "INSERT INTO layout_blob(kind, name, idx, flag, seq, data) VALUES(?1, ?2, ?3, ?4,"
            " (SELECT coalesce(max(seq), 0) + 1 FROM layout_blob WHERE kind=?1), ?5)"
            " ON CONFLICT(kind, name) DO UPDATE SET idx=excluded.idx, flag=excluded.flag, data=excluded.data");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, kind);
    st.BindText(2, name);
    sqlite3_bind_int(st.get(), 3, index);
    sqlite3_bind_int(st.get(), 4, flag);
    // An empty layout is stored as an empty blob, not as NULL, so LoadLayout finds it with size 0.
    sqlite3_bind_blob(st.get(), 5, size ? static_cast<const void*>(data) : static_cast<const void*>(""), size, SQLITE_TRANSIENT);
    return Written(db, UserDbPath(), st.Step()) ? 1 : 0;
}

int CDorvane::DelUserLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name) {
    std::lock_guard lk(mu_);
    sqlite3* db = UserDb();
    if (!db) return 0;
    Stmt st(db, "DELETE FROM layout_blob WHERE kind=?1 AND name=?2");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, kind);
    st.BindText(2, name);
    // The other rows keep their seq; a gap does not matter, as only the order counts.
    return Written(db, UserDbPath(), st.Step()) && sqlite3_changes(db) > 0 ? 1 : 0;
}

int CDorvane::LoadUserAllLayoutBlobInfo(E_DB_CONFIG_TYPE kind, std::list<_LayoutInfo>& out) {
    std::lock_guard lk(mu_);
    return ListLayouts(UserDb(), kind, out);
}

int CDorvane::LoadDefaultAllLayoutBlobInfo(E_DB_CONFIG_TYPE kind, std::list<_LayoutInfo>& out) {
    std::lock_guard lk(mu_);
    return ListLayouts(DefaultDb(), kind, out);
}

// Stores the order, index and flag of a kind's layouts without touching blobs, and deletes no
// name. With A, B, C stored as 1, 2, 3 and the list C, A, the result is C = 1, A = 2, B = 1000002,
// so they read back as C, A, B.
int CDorvane::SaveUserAllLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const std::list<_LayoutInfo>& list) {
    std::lock_guard lk(mu_);
    sqlite3* db = UserDb();
    if (!db) return 0;
    {
        // The listed names first, in this order and with these values: nothing to change.
        std::list<_LayoutInfo> stored;
        // Extra stored names after the matching ones do not matter, so an empty list never writes.
        if (ListLayouts(db, kind, stored) && stored.size() >= list.size() &&
            std::equal(list.begin(), list.end(), stored.begin(), [](const _LayoutInfo& a, const _LayoutInfo& b) {
                return a.name == b.name && a.nIndex == b.nIndex && a.nFlag == b.nFlag;
            }))
            return 1;
    }
    const std::string path = UserDbPath();
    // Takes the write lock at once, so another connection's lock shows here and not halfway
    // through the updates.
    if (!Exec(db, "BEGIN IMMEDIATE")) {
        // Called for its report to the user only; the answer is 0 either way.
        Written(db, path, sqlite3_errcode(db));
        return 0;
    }
    bool ok = true;
    {
        // Names not in the list keep their blobs and their relative order, after the listed ones.
        Stmt shift(db, "UPDATE layout_blob SET seq=seq+1000000 WHERE kind=?1");
        ok = static_cast<bool>(shift);
        if (ok) {
            // Moves all rows of the kind up by the same amount, which frees the low numbers for
            // the list.
            sqlite3_bind_int(shift.get(), 1, kind);
            ok = Written(db, path, shift.Step());
        }
    }
    int seq = 1;
    // A name listed twice ends at its last place: A, B, A gives B = 2, A = 3.
    for (const auto& li : list) {
        if (!ok) break;
        Stmt st(db,
                "INSERT INTO layout_blob(kind, name, idx, flag, seq, data) VALUES(?1, ?2, ?3, ?4, ?5, NULL)"
                " ON CONFLICT(kind, name) DO UPDATE SET idx=excluded.idx, flag=excluded.flag, seq=excluded.seq");
        if (!st) {
            ok = false;
            break;
        }
        // A new name is inserted with NULL data until its blob is saved; for a known one the
        // update leaves data out, so its blob survives.
        sqlite3_bind_int(st.get(), 1, kind);
        st.BindText(2, li.name);
        sqlite3_bind_int(st.get(), 3, li.nIndex);
        sqlite3_bind_int(st.get(), 4, li.nFlag);
        sqlite3_bind_int(st.get(), 5, seq++);
        if (!Written(db, path, st.Step())) {
            ok = false;
            break;
        }
    }
    // Either the whole new order is stored or the old one stays. After some errors, a full disk
    // for one, SQLite may have rolled back by itself; the ROLLBACK then only adds a log line.
    if (!ok || !(Exec(db, "COMMIT") || Written(db, path, sqlite3_errcode(db)))) {
        Exec(db, "ROLLBACK");
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Trade lists

int CDorvane::InitTradeInfo(const CString& folder) {
    std::lock_guard lk(mu_);
    std::string dir = platform::Utf16ToUtf8(folder.view());
    if (dir.empty()) return 0;
    if (dir.back() != '/') dir += '/';
    const std::string path = dir + "tradeinfo.db";
    // The same folder again keeps the open connection. A new one only closes the old database and
    // notes the path; TradeDb opens it when needed.
    if (path == tradePath_) return 1;
    if (trade_) sqlite3_close_v2(trade_);
    trade_ = nullptr;
    tradePath_ = path;
    return 1;
}

std::string CDorvane::TradeInfoDbPath() const {
    std::lock_guard lk(mu_);
    return tradePath_;
}

sqlite3* CDorvane::TradeDb() {
    // Null until InitTradeInfo has set a path. Unlike UserDb, a failed open is not remembered, so
    // the next call tries again.
    if (trade_ || tradePath_.empty()) return trade_;
    std::error_code ec;
    fs::create_directories(fs::path(tradePath_).parent_path(), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tradePath_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        Log("cannot open " + tradePath_ + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    if (!Exec(db, kTradeSchema)) {
        Log("rejected trade-list database " + tradePath_);
        sqlite3_close_v2(db);
        return nullptr;
    }
    // Stored only after the schema has run, so trade_ is never a handle without its table.
    trade_ = db;
    return trade_;
}

// Reads one list in two calls, found by type and group. With a null pData it fills in the
// checksum, versions and length; with a buffer it copies the bytes, taking uLength as the
// capacity, and leaves the other fields as they are.
int CDorvane::LoadTradeInfoBlobInfo1(tagTradeInfoDB* rec) {
    std::lock_guard lk(mu_);
    if (!rec) return 0;
    sqlite3* db = TradeDb();
    if (!db) return 0;
    Stmt st(db, "SELECT crc, compressed, ver1, ver2, ver3, data FROM trade_info WHERE kind=?1 AND group_id=?2");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, rec->nType);
    sqlite3_bind_int64(st.get(), 2, rec->uGroupId);
    if (st.Step() != SQLITE_ROW) return 0;
    const int n = sqlite3_column_bytes(st.get(), 5);
    if (!rec->pData) {
        rec->uCrc = static_cast<std::uint32_t>(sqlite3_column_int64(st.get(), 0));
        rec->uCompressed = static_cast<std::uint16_t>(sqlite3_column_int(st.get(), 1));
        rec->uVer1 = static_cast<std::uint16_t>(sqlite3_column_int(st.get(), 2));
        rec->uVer2 = static_cast<std::uint32_t>(sqlite3_column_int64(st.get(), 3));
        rec->uVer3 = static_cast<std::uint32_t>(sqlite3_column_int64(st.get(), 4));
        rec->uLength = static_cast<std::uint32_t>(n);
        return 1;
    }
    // On this refusal uLength keeps the caller's capacity; a new call with a null pData tells the
    // size needed.
    if (static_cast<std::uint32_t>(n) > rec->uLength) {
        Log("buffer smaller than the stored trade list; read refused");
        return 0;
    }
    if (n > 0) std::memcpy(rec->pData, sqlite3_column_blob(st.get(), 5), static_cast<std::size_t>(n));
    rec->uLength = static_cast<std::uint32_t>(n);
    return 1;
}

int CDorvane::SaveTradeInfoBlobInfo1(const tagTradeInfoDB* rec) {
    std::lock_guard lk(mu_);
    // The length is passed to SQLite as an int, so anything above INT_MAX is refused before the
    // cast. An empty list may have a null pData.
    if (!rec || (rec->uLength > 0 && !rec->pData) || rec->uLength > static_cast<std::uint32_t>(INT_MAX)) return 0;
    sqlite3* db = TradeDb();
    if (!db) return 0;
    Stmt st(db,
            "INSERT OR REPLACE INTO trade_info(kind, group_id, crc, compressed, ver1, ver2, ver3, data)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!st) return 0;
    sqlite3_bind_int(st.get(), 1, rec->nType);
    sqlite3_bind_int64(st.get(), 2, rec->uGroupId);
    // Bound as 64 bits, so values above 2147483647 are stored as positive numbers.
    sqlite3_bind_int64(st.get(), 3, rec->uCrc);
    sqlite3_bind_int(st.get(), 4, rec->uCompressed);
    sqlite3_bind_int(st.get(), 5, rec->uVer1);
    sqlite3_bind_int64(st.get(), 6, rec->uVer2);
    sqlite3_bind_int64(st.get(), 7, rec->uVer3);
    sqlite3_bind_blob(st.get(), 8, rec->uLength ? static_cast<const void*>(rec->pData) : static_cast<const void*>(""),
                      static_cast<int>(rec->uLength), SQLITE_TRANSIENT);
    // A failed write is logged by Step and returned as 0, without the message to the user that
    // settings get through Written.
    return st.Step() == SQLITE_DONE ? 1 : 0;
}
