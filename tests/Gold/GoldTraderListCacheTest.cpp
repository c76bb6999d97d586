// The group's symbol and trade-time lists kept in the settings database between logins: used
// when the gateway's list versions match, asked again whole when they moved or the copy is bad.
#include "GoldTestUtil.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "Gold/GoldTrader/TradeServices.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "outside/dorvane/Dorvane.h"
#include "outside/zpconnect/AckCmds.h"
#include "platform/AppDir.h"

namespace {

using SymbolPage = kvz3::CGroupSymbolListAckCmd;
using TimePage = kvz3::CGroupTradeTimeListAckCmd;

// Only the two ids differ between records, so tests can tell them apart by id; day, times and the
// enable flag are fixed.
KVZ3_TRADETIME_INFO Break(std::uint32_t id, std::uint32_t symbolId) {
    KVZ3_TRADETIME_INFO t;
    t.id = id;
    t.SymbolID = symbolId;
    t.DayOfWeek = 6;
    t.StartTime = 0;
    t.EndTime = 1440;
    t.Enable = 1;
    return t;
}

// Tests drive the cache through the gateway's own path: Login starts a session, Versions announces
// the list versions, and the dialog then either reads the stored copy or asks the link for the
// list. ServeLists plays the gateway's reply, after which the lists are saved. Stored, StoredBytes
// and Overwrite go to the database directly to inspect or spoil that copy.
class ListCacheTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        platform::SetAppDirOverride(CString(dir.path().string() + "/"));
        std::filesystem::create_directories(dir.path() / "log");
        // Several tests search the log for what was saved or refused, so logging must be on and
        // its folder must exist before the file is named.
        SetLogLevel(5);
        ASSERT_TRUE(SetLogFileName(u"cache-test.txt"));
    }
    void TearDown() override {
        SetLogLevel(0);
        platform::SetAppDirOverride(CString());
        SessionTest::TearDown();
    }
    // The file is read afresh on each call, and in binary, so a size taken earlier can serve as a
    // search offset later.
    static std::string LogText() {
        std::ifstream f(CStringA(GetLogFilePath()).str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    // The login information is handed straight to the dialog, without a connect. Group 5 is the
    // first number in the expected list requests and the key Stored looks under. Clearing the
    // calls makes later counts cover this login alone.
    void Login() {
        TradeLoginInfo info;
        info.account.AccID = 4242;
        info.account.GroupID = 5;
        info.groupId = 5;
        info.user.UserID = 7;
        dlg->OnLoginInfoCmd(info);
        link->calls.clear();
    }
    // The command goes to the store's queue as a raw pointer and is not freed here; OnKVZ3Cmd then
    // works through the queue. The list ids stay 1 and 2, so only the versions decide between
    // cache and request.
    void Versions(std::uint64_t symbols, std::uint64_t times) {
        auto* v = new kvz3::CGroupListVersionAckCmd();
        v->m_Info.SymbolListID = 1;
        v->m_Info.SymbolListVersion = symbols;
        v->m_Info.TradeTimeListID = 2;
        v->m_Info.TradeTimeListVersion = times;
        store->PushCmd(v);
        dlg->OnKVZ3Cmd(0, 0);
    }
    // The whole group lists as the gateway pages them, through the queue.
    void ServeLists() {
        // m_uOffset is the end position of a page, not its length: the first page runs from 0 to 2
        // of 3, the second from 2 to 3 with one symbol and the finish mark. All three commands are
        // queued before the single OnKVZ3Cmd call that handles them.
        auto* a = new SymbolPage();
        a->m_uStart = 0, a->m_uOffset = 2, a->m_uAllSize = 3, a->m_uFinish = 0;
        a->m_List = {TradingSymbol(1, "101", "XAUUSD"), TradingSymbol(2, "102", "XAGUSD")};
        auto* b = new SymbolPage();
        b->m_uStart = 2, b->m_uOffset = 3, b->m_uAllSize = 3, b->m_uFinish = 1;
        b->m_List = {TradingSymbol(3, "201", "EURUSD")};
        auto* t = new TimePage();
        t->m_uStart = 0, t->m_uOffset = 2, t->m_uAllSize = 2, t->m_uFinish = 1;
        t->m_List = {Break(10, 1), Break(11, 3)};
        store->PushCmd(a);
        store->PushCmd(b);
        store->PushCmd(t);
        dlg->OnKVZ3Cmd(0, 0);
    }
    // A first login that fills the cache under versions 100 and 200.
    void FillCache() {
        Login();
        Versions(100, 200);
        ASSERT_EQ(link->Count("GetGroupSymbolList 5 0"), 1);
        ServeLists();
        ASSERT_TRUE(dlg->SymbolListComplete());
        ASSERT_EQ(store->m_tradeTimeList.size(), 2u);
    }
    // Kind 0 is the symbol list and kind 1 the trade times. No buffer is set, so callers get the
    // versions, CRC and length but not the bytes.
    tagTradeInfoDB Stored(int kind) {
        tagTradeInfoDB rec;
        rec.nType = kind;
        rec.uGroupId = 5;
        EXPECT_TRUE(CDorvane::GetInstance()->LoadTradeInfoBlobInfo1(&rec));
        return rec;
    }
    // Replaces the stored list of a kind with other bytes under the same versions.
    void Overwrite(int kind, std::vector<unsigned char> data, std::uint32_t crc, std::uint16_t compressed) {
        // Starting from the stored record keeps group and versions as they were, so the cache is
        // still tried and only its content can cause a refusal. The data parameter is a copy that
        // outlives the save call, which keeps pData valid.
        tagTradeInfoDB rec = Stored(kind);
        rec.pData = data.data();
        rec.uLength = static_cast<std::uint32_t>(data.size());
        rec.uCrc = crc;
        rec.uCompressed = compressed;
        ASSERT_TRUE(CDorvane::GetInstance()->SaveTradeInfoBlobInfo1(&rec));
    }
    // Two loads are needed: the first tells the length, the second fills a buffer of that size.
    std::vector<unsigned char> StoredBytes(int kind) {
        tagTradeInfoDB rec = Stored(kind);
        std::vector<unsigned char> b(rec.uLength);
        rec.pData = b.data();
        EXPECT_TRUE(CDorvane::GetInstance()->LoadTradeInfoBlobInfo1(&rec));
        return b;
    }
};

TEST_F(ListCacheTest, CompleteListsAreSavedUnderTheirVersions) {
    FillCache();
    const tagTradeInfoDB symbols = Stored(0);
    EXPECT_EQ(symbols.uVer1, 1);
    // The 64-bit version is split in two, low half in uVer2 and high half in uVer3, so 100 is
    // stored as 100 and 0.
    EXPECT_EQ(symbols.uVer2, 100u);
    EXPECT_EQ(symbols.uVer3, 0u);
    EXPECT_EQ(symbols.uCompressed, 1);
    ASSERT_TRUE(SymbolPage::m_s_pList);
    // The CRC covers the list before compression, so it can be checked only after unpacking.
    EXPECT_EQ(symbols.uCrc, Crc32(SymbolPage::m_s_pList->data(), static_cast<int>(SymbolPage::m_s_pList->size())));
    EXPECT_EQ(Stored(1).uVer1, 2);
    EXPECT_NE(LogText().find("SaveSymbolList , total = 3, count = 3."), std::string::npos);
    EXPECT_NE(LogText().find("SaveTradeTimeList , total = 2, count = 2."), std::string::npos);
}

TEST_F(ListCacheTest, UnchangedVersionsReadBothListsFromTheCache) {
    FillCache();
    Login();
    ASSERT_EQ(store->GetProductCount(), 0u);
    // The trade times are removed by hand so that the two records found at the end can only have
    // come from the cache.
    store->DeleteTradeTime(10);
    store->DeleteTradeTime(11);
    ASSERT_TRUE(store->m_tradeTimeList.empty());
    Versions(100, 200);
    EXPECT_EQ(link->Count("GetGroupSymbolList"), 0);
    EXPECT_EQ(link->Count("GetGroupTradeTimeList"), 0);
    EXPECT_TRUE(dlg->SymbolsLoaded());
    EXPECT_EQ(store->GetProductCount(), 3u);
    EXPECT_TRUE(CInterfaceLockSymbol::GetInstance()->FindSymbol(TradeKeyToProductId("201")));
    EXPECT_EQ(link->Count("GetDealTodayList"), 1);  // the symbol list counts as complete
    EXPECT_EQ(store->m_tradeTimeList.size(), 2u);
    EXPECT_NE(LogText().find("read SYMBOL_LIST list size = 3"), std::string::npos);
}

TEST_F(ListCacheTest, ChangedVersionsAskTheListsWhole) {
    // The last version is 2^32 + 100: its low half equals the stored 100 and only the high half
    // differs, 1 against 0, so comparing low halves alone would wrongly accept the cache.
    const struct {
        std::uint64_t symbols, times;
        int symbolAsks, timeAsks;
        const char* what;
    } cases[] = {
        {101, 200, 1, 1, "symbols moved: the trade times are not tried either"},
        {100, 201, 0, 1, "only the trade times moved"},
        {0x100000064ull, 200, 1, 1, "the high half of the version counts"},
    };
    FillCache();
    // No list is served inside the loop, so the cache stays at 100 and 200 and each row is
    // compared with the same copy.
    for (const auto& c : cases) {
        Login();
        Versions(c.symbols, c.times);
        EXPECT_EQ(link->Count("GetGroupSymbolList 5 0"), c.symbolAsks) << c.what;
        EXPECT_EQ(link->Count("GetGroupTradeTimeList 5 0"), c.timeAsks) << c.what;
    }
}

TEST_F(ListCacheTest, ABadCopyIsRefusedWithALogLineAndTheListsAreAsked) {
    FillCache();
    const std::vector<unsigned char> good = StoredBytes(0);
    const std::uint32_t crc = Stored(0).uCrc;
    std::vector<unsigned char> flipped = good;
    flipped[flipped.size() / 2] ^= 0x5A;
    // These are the unpacked bytes, for which the stored CRC is right, so the row using them can
    // be refused only for its compressed mark of 0.
    std::vector<unsigned char> raw(SymbolPage::m_s_pList->begin(), SymbolPage::m_s_pList->end());
    // Records that decompress and check out but do not read as symbols.
    std::vector<unsigned char> junk(64, 0xEE);
    for (int i = 0; i < 12; ++i) junk[std::size_t(i)] = i == 0 ? 5 : 0;
    // compressBound gives the worst-case size; compress writes the real length back to junkLen,
    // and the resize trims the buffer so that no padding is stored as data.
    std::vector<unsigned char> junkPacked(compressBound(junk.size()));
    uLongf junkLen = junkPacked.size();
    ASSERT_EQ(compress(junkPacked.data(), &junkLen, junk.data(), junk.size()), Z_OK);
    junkPacked.resize(junkLen);
    const struct {
        std::vector<unsigned char> data;
        std::uint32_t crc;
        std::uint16_t compressed;
        const char* log;
        const char* what;
    } cases[] = {
        {flipped, crc, 1, "refused", "a flipped byte"},
        {std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2), crc, 1, "refused", "cut short"},
        {good, crc ^ 1, 1, "refused: CRC differs", "a CRC of other bytes"},
        {junkPacked, Crc32(junk.data(), static_cast<int>(junk.size())), 1, "records do not read", "not a list"},
        {raw, crc, 0, "kept uncompressed", "kept raw"},
    };
    for (const auto& c : cases) {
        Overwrite(0, c.data, c.crc, c.compressed);
        Login();
        // The search starts at this offset, so a refusal logged for an earlier row cannot satisfy
        // this one.
        const std::size_t logBefore = LogText().size();
        Versions(100, 200);
        EXPECT_EQ(link->Count("GetGroupSymbolList 5 0"), 1) << c.what;
        // The stored trade times are intact, yet they are requested too: once the symbol list
        // fails, their copy is not used.
        EXPECT_EQ(link->Count("GetGroupTradeTimeList 5 0"), 1) << c.what;
        EXPECT_EQ(store->GetProductCount(), 0u) << c.what;
        EXPECT_NE(LogText().find(c.log, logBefore), std::string::npos) << c.what;
        // Served whole again, the list is saved anew.
        ServeLists();
        EXPECT_EQ(StoredBytes(0), good) << c.what;
    }
}

TEST_F(ListCacheTest, AListThatDoesNotCompressIsKeptRaw) {
    Login();
    dlg->OnListVersion(TradeListVersion{1, 7, 2, 8});
    // The fixed seed gives the same bytes on every run, and random bytes leave zlib nothing to
    // shrink.
    std::mt19937 rng(5);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    // The static list is held by a plain pointer, so the old one is deleted before the noise takes
    // its place; the new one stays there after the test.
    delete SymbolPage::m_s_pList;
    SymbolPage::m_s_pList = new std::vector<std::uint8_t>(noise);
    dlg->SaveSymbolList();
    const tagTradeInfoDB rec = Stored(0);
    EXPECT_EQ(rec.uCompressed, 0);
    EXPECT_EQ(rec.uLength, noise.size());
    EXPECT_EQ(rec.uVer2, 7u);
    EXPECT_EQ(StoredBytes(0), noise);
}

TEST_F(ListCacheTest, AVersionThatMovesDuringALoginReadsTheListAgain) {
    FillCache();
    // There is no new Login here: the lists are already loaded when version 101 arrives, so the
    // calls are cleared by hand.
    link->calls.clear();
    Versions(101, 200);
    // The pages of the old version are not saved under the new one: the list is asked from 0.
    EXPECT_EQ(link->Count("GetGroupSymbolList 5 0"), 1);
    // The stored copy keeps version 100 until the new pages are complete; only then does it move
    // to 101.
    EXPECT_EQ(Stored(0).uVer2, 100u);
    ServeLists();
    EXPECT_EQ(Stored(0).uVer2, 101u);
}

}  // namespace
