// TradeSetting.ini and OrderInfo.ini in the account's folder.
#include <fstream>

#include "TempDir.h"
#include "TradeFixture.h"
#include "platform/DamagedFiles.h"
#include "platform/Profile.h"
#include "platform/Utf.h"

class TradeSettingFilesTest : public TradeStoreTest {
protected:
    void SetUp() override {
        TradeStoreTest::SetUp();
        appDir = CString(dir.path().string() + "/");
        account = u"80012345";
    }
    std::string UserFile(const char* name) const { return dir.path().string() + "/UserData/80012345/" + name; }
    void Write(const char* name, const std::string& text) const {
        std::filesystem::create_directories(dir.path() / "UserData" / "80012345");
        std::ofstream(UserFile(name)) << text;
    }
    TempDir dir;
};

TEST_F(TradeSettingFilesTest, SettingsRoundTrip) {
    EXPECT_FALSE(store.LoadTradeSetting());  // no file yet: all zero
    EXPECT_EQ(store.m_TradeSetting.TradeMode, 0);

    store.m_TradeSetting = TradeSettingBlock{2, 1, true, 0.5, 1.25, 1.0};
    store.SaveTradeSetting();
    CTradeData other(&symbols);
    ASSERT_TRUE(other.LoadTradeSetting());
    const TradeSettingBlock& b = other.m_TradeSetting;
    EXPECT_EQ(b.TradeMode, 2);
    EXPECT_EQ(b.CloseMode, 1);
    EXPECT_TRUE(b.IsConstVol);
    EXPECT_DOUBLE_EQ(b.ConstVol, 0.5);
    EXPECT_DOUBLE_EQ(b.LastVol, 1.25);
    EXPECT_EQ(b.Stored, 0);  // not kept in the file
    const CString file(UserFile("TradeSetting.ini"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"LastVol"), CString(u"1.25"));
}

TEST_F(TradeSettingFilesTest, DamagedOrPartialFilesLoadDefaults) {
    // A volume that does not read back as written is refused whole (its default), never read as
    // its leading digits: "0.3x" or "010" might be any amount.
    Write("TradeSetting.ini", "[TradeSet]\nTradeMode=1\n[VOLSet]\nConstVol=abc\nLastVol=0.3x\n");
    ASSERT_TRUE(store.LoadTradeSetting());
    EXPECT_EQ(store.m_TradeSetting.TradeMode, 1);
    EXPECT_EQ(store.m_TradeSetting.ConstVol, 1.0);
    EXPECT_EQ(store.m_TradeSetting.LastVol, 1.0);

    Write("TradeSetting.ini", "[TradeSet]\nTradeMode=2\n");
    ASSERT_TRUE(store.LoadTradeSetting());
    store.SaveTradeSetting();
    const CString file(UserFile("TradeSetting.ini"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"IsConstVol"), CString(u"0"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"ConstVol"), CString(u"0.00"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"LastVol"), CString(u"0.00"));
}

// Values out of their ranges (a mode the panel does not have, lots no order takes) are the
// defaults, with a trace-log line; the file is kept aside as it was before a save writes over it.
TEST_F(TradeSettingFilesTest, ValuesOutOfRangeAreTheDefaultsAndTheFileIsKeptAside) {
    platform::ResetDamagedNotes();
    const std::string bad =
        "[TradeSet]\nTradeMode=99999999999999999999\nCloseMode=-1\n[VOLSet]\nIsConstVol=7\nConstVol=2.5\nLastVol=1e308\n";
    Write("TradeSetting.ini", bad);
    ASSERT_TRUE(store.LoadTradeSetting());
    const TradeSettingBlock& b = store.m_TradeSetting;
    EXPECT_EQ(b.TradeMode, 0);
    EXPECT_EQ(b.CloseMode, 0);
    EXPECT_FALSE(b.IsConstVol);
    EXPECT_DOUBLE_EQ(b.ConstVol, 2.5) << "a value in range stays";
    EXPECT_DOUBLE_EQ(b.LastVol, 1.0);
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].record, CString(u"TradeMode, CloseMode, IsConstVol, LastVol"));
    const std::string kept = platform::Utf16ToUtf8(notes[0].kept.view());
    EXPECT_EQ(kept.rfind(UserFile("TradeSetting.ini") + ".damaged-", 0), 0u) << kept;
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bad);
    bool logged = false;
    for (const CString& line : logs) logged = logged || line.Find(u"TradeMode=99999999999999999999 out of range") != -1;
    EXPECT_TRUE(logged);
    // The defaults are what is written back; the copy keeps the text.
    store.SaveTradeSetting();
    const CString file(UserFile("TradeSetting.ini"));
    EXPECT_EQ(platform::ProfileString(file, u"TradeSet", u"TradeMode"), CString(u"0"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"LastVol"), CString(u"1.00"));
    CTradeData other(&symbols);
    ASSERT_TRUE(other.LoadTradeSetting());
    EXPECT_TRUE(platform::TakeDamagedNotes().empty());
}

TEST_F(TradeSettingFilesTest, OrderInfoDigitsPipsAndLots) {
    int digit = 7, pips = 7;
    EXPECT_FALSE(LoadSymbolOrderInfo(u"101", digit, pips));
    EXPECT_EQ(digit, 7);  // no file: untouched

    KVZ3_DATA_SYMBOL s = Symbol(1, "101", u"XAUUSD", 2);
    s.LargePipsRatio = 100;
    SaveSymbolOrderInfo(s);
    EXPECT_TRUE(LoadSymbolOrderInfo(u"101", digit, pips));
    EXPECT_EQ(digit, 2);
    EXPECT_EQ(pips, 100);

    Write("OrderInfo.ini", "[EURUSD]\nDigit=3\n");
    EXPECT_FALSE(LoadSymbolOrderInfo(u"EURUSD", digit, pips));
    EXPECT_EQ(digit, 3);
    EXPECT_EQ(pips, -1);

    SaveOrderLots(0.1, u"EURUSD");
    SaveOrderLots(2, u"");  // no section: nothing written
    EXPECT_EQ(platform::ProfileString(CString(UserFile("OrderInfo.ini")), u"EURUSD", u"Hands"), CString(u"0.10"));

    // A product the gateway does not list takes the kept digits and point ratio.
    Write("OrderInfo.ini", "[NZDCAD]\nDigit=4\nPips=10\n");
    ProductTradeInfo info;
    ASSERT_TRUE(store.CheckTradeSymbol(info, nullptr, "NZDCAD"));
    EXPECT_EQ(info.decimals, 4);
    EXPECT_EQ(info.pointRatio, 10);
}

TEST_F(TradeSettingFilesTest, AccountThatWouldLeaveTheUserFolderIsRefused) {
    for (const char16_t* bad : {u"../evil", u"a/b", u"..", u""}) {
        account = bad;
        store.m_TradeSetting.TradeMode = 1;
        store.SaveTradeSetting();
        EXPECT_FALSE(store.LoadTradeSetting());
        EXPECT_TRUE(TradeUserFilePath(u"TradeSetting.ini").IsEmpty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "evil"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "UserData" / "TradeSetting.ini"));
}
