// Local settings database: one SQLite file per user and one shipped default file. Records are
// blobs addressed by a kind and, for layout-like kinds, by a name. Reads use the two-call size
// protocol: a null buffer asks for the size, a second call with a buffer of that size fills it.
// Every write is one transaction, so a crash never leaves a half-written blob.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>

#include "platform/CString.h"

struct sqlite3;

enum E_DB_CONFIG_TYPE : int {
    DB_CONFIG_LAYOUT = 1,          // page layouts (by name); default page layouts (by kind)
    DB_CONFIG_COLOR_SCHEME = 2,    // colour schemes by name
    DB_CONFIG_FONTS = 3,           // ten LOGFONTW records
    DB_CONFIG_OPTIONS = 4,         // fifty int options
    DB_CONFIG_OPTION_TEXTS = 5,    // twenty 512-byte option texts
    DB_CONFIG_FULLSCREEN = 6,      // full-screen tip mark
    DB_CONFIG_ZIXUAN = 100,        // watch-lists
    DB_CONFIG_HOTKEYS = 101,       // hot-key records
    DB_CONFIG_VERSION = 105,       // settings format version
    DB_CONFIG_PERIODS = 106,       // period list
    DB_CONFIG_COLUMNS_080302 = 108,
    DB_CONFIG_COLUMNS_080301 = 109,
    DB_CONFIG_COLUMNS_080304 = 110,
    DB_CONFIG_COLUMNS_080305 = 111,
    DB_CONFIG_COLUMNS_080303 = 112,
    DB_CONFIG_COLUMNS_ZIXUAN = 113,
};

// A cached trade list of the trading gateway (the group's symbols or trade times) with what tells
// whether it is still current: the list id and 64-bit version it was received under, split in
// two halves, and the CRC-32 of the raw list before compression.
struct tagTradeInfoDB {
    std::int32_t nType = 0;            // 0 group symbol list, 1 group trade-time list
    std::uint32_t uCrc = 0;            // CRC-32 of the raw (uncompressed) list
    std::uint16_t uCompressed = 0;     // 1 when pData holds zlib-compressed bytes
    unsigned char* pData = nullptr;
    std::uint32_t uLength = 0;         // bytes at pData
    std::uint16_t uVer1 = 0;           // list id
    std::uint32_t uVer2 = 0;           // low half of the list version
    std::uint32_t uVer3 = 0;           // high half of the list version
    std::uint32_t uGroupId = 0;        // the trading group the list belongs to
};

// One named blob of a kind: its name and the two ints stored with it (for pages: the index among
// the user's pages and the default flag; for colour schemes: the skin id and a flag).
struct _LayoutInfo {
    CString name;
    int nIndex = 0;
    int nFlag = 0;
};

class CDorvane {
public:
    static CDorvane* GetInstance();
    static void ReleaseInstance();

    // Folder under which "UserData/<account>/" and "config/" live; empty (the default) follows the
    // program folder as it is when a database is opened.
    void SetBaseDir(const std::string& dirUtf8);
    std::string GetBaseDir() const;

    // Opens a user's database and makes it the target of every later user call. An account name
    // that would leave the UserData folder is refused.
    int OpenDb(const CString& account);
    int CloseDb();
    // Deletes the open user's database file. The account stays the target: the next call starts a
    // fresh, empty database for it.
    int DelUserDb();
    bool IsOpen() const;
    // The account the user calls go to (empty before any OpenDb, or after a refused name).
    CString TargetAccount() const;
    std::string UserDbPath() const;
    std::string DefaultDbPath() const;

    // Configuration blobs by kind.
    int LoadUserConfigParamBlobInfo(E_DB_CONFIG_TYPE kind, unsigned char* buf, int& size);
    int SavUserConfigParamBlobInfo(E_DB_CONFIG_TYPE kind, const unsigned char* data, int size);
    int DelUserConfigParamBlobInfo(E_DB_CONFIG_TYPE kind);
    int LoadDefaultConfigParamBlobInfo(E_DB_CONFIG_TYPE kind, unsigned char* buf, int& size);

    // Named blobs of a kind.
    int LoadUserLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name, unsigned char* buf, int& size);
    int LoadDefaultLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name, unsigned char* buf, int& size);
    int SavUserLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name, int index, int flag,
                              const unsigned char* data, int size);
    int DelUserLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const CString& name);
    int LoadUserAllLayoutBlobInfo(E_DB_CONFIG_TYPE kind, std::list<_LayoutInfo>& out);
    int LoadDefaultAllLayoutBlobInfo(E_DB_CONFIG_TYPE kind, std::list<_LayoutInfo>& out);
    // Stores the page list: order, index and flag of each name, in one transaction.
    int SaveUserAllLayoutBlobInfo(E_DB_CONFIG_TYPE kind, const std::list<_LayoutInfo>& list);

    // The trade-list store: a database of its own in `folder` ("tradeinfo.db"), opened on first
    // use. Lists are kept by kind and group id, one each.
    int InitTradeInfo(const CString& folder);
    // Two-call size protocol: with kind and group id set and a null pData, fills everything but
    // the data and returns non-zero when a list is stored; called again with pData pointing to
    // uLength bytes, copies the stored bytes. A stored list longer than uLength is not copied.
    int LoadTradeInfoBlobInfo1(tagTradeInfoDB* rec);
    // Stores (replaces) the list of rec's kind and group id in one statement.
    int SaveTradeInfoBlobInfo1(const tagTradeInfoDB* rec);
    std::string TradeInfoDbPath() const;

    // A blob of the user's database the program refused (damaged): its bytes are kept beside the
    // database as "userconfig.db.<name>.damaged-<date>" before a default replaces it, and the user
    // is told once; `record` names it for him. Returns where the copy is (empty when none was kept).
    CString KeepRefusedBlob(const CString& name, const CString& record, const void* data, int size);

    // Where failures are reported (one line each); stderr unless set.
    static void SetLogSink(std::function<void(const std::string&)> sink);

    CDorvane(const CDorvane&) = delete;
    CDorvane& operator=(const CDorvane&) = delete;

private:
    CDorvane();
    ~CDorvane();

    sqlite3* UserDb();     // opens (creating) the target user's database lazily
    sqlite3* DefaultDb();  // opens the default database read-only, null when missing
    sqlite3* TradeDb();    // opens (creating) the trade-list database lazily
    void CloseAll();
    // damaged (when given): the file is there but is not a sound database.
    static sqlite3* OpenFile(const std::string& path, bool create, bool* damaged = nullptr);

    static int LoadConfig(sqlite3* db, int kind, unsigned char* buf, int& size);
    static int LoadLayout(sqlite3* db, int kind, const CString& name, unsigned char* buf, int& size);
    static int ListLayouts(sqlite3* db, int kind, std::list<_LayoutInfo>& out);
    std::string Base() const;  // the folder the paths start from

    mutable std::recursive_mutex mu_;
    std::string base_;
    std::u16string account_;
    bool hasAccount_ = false;
    bool userRefused_ = false;  // the user's file or folder cannot be used: not tried again
    sqlite3* user_ = nullptr;
    sqlite3* def_ = nullptr;
    bool defTried_ = false;
    std::string tradePath_;
    sqlite3* trade_ = nullptr;
};
