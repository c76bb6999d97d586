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

// A volume that is not a number reads as the C runtime's conversion reads it: its leading number,
// else 0.0 (so fixed lots of "abc" are no fixed lots, and one click trades the product's own).
// The modes are read as stored, an integer's leading digits; IsConstVol is set by any value but 0.
TEST_F(TradeSettingFilesTest, DamagedValuesReadAsTheConversionsReadThem) {
    struct Case {
        const char* file;
        int tradeMode, closeMode;
        bool isConst;
        double constVol, lastVol;
        const char* noted;  // the keys told and kept aside; "" when the file is sound
    };
    const Case cases[] = {
        {"[TradeSet]\nTradeMode=1\n[VOLSet]\nIsConstVol=1\nConstVol=abc\nLastVol=0.3x\n", 1, 0, true, 0.0, 0.3,
         "ConstVol, LastVol"},
        {"[VOLSet]\nIsConstVol=1\nConstVol=2.5kg\nLastVol=010\n", 0, 0, true, 2.5, 10.0, "ConstVol, LastVol"},
        {"[VOLSet]\nConstVol=-3\nLastVol=1e308\n", 0, 0, false, 0.0, 0.0, "ConstVol, LastVol"},
        {"[TradeSet]\nTradeMode=7\nCloseMode=2x\n[VOLSet]\nIsConstVol=7\nConstVol=0.50\n", 7, 2, true, 0.5, 0.0,
         "TradeMode, CloseMode, IsConstVol"},
        {"[TradeSet]\nTradeMode=x\nCloseMode=-1\n[VOLSet]\nIsConstVol=no\n", 0, -1, false, 0.0, 0.0,
         "TradeMode, CloseMode, IsConstVol"},
        // What an earlier build wrote under a comma locale is a number as written.
        {"[TradeSet]\nTradeMode=2\nCloseMode=1\n[VOLSet]\nIsConstVol=1\nConstVol=0,10\nLastVol=1.00\n", 2, 1, true, 0.1, 1.0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        platform::ResetDamagedNotes();
        Write("TradeSetting.ini", c.file);
        ASSERT_TRUE(store.LoadTradeSetting());
        const TradeSettingBlock& b = store.m_TradeSetting;
        EXPECT_EQ(b.TradeMode, c.tradeMode);
        EXPECT_EQ(b.CloseMode, c.closeMode);
        EXPECT_EQ(b.IsConstVol, c.isConst);
        EXPECT_DOUBLE_EQ(b.ConstVol, c.constVol);
        EXPECT_DOUBLE_EQ(b.LastVol, c.lastVol);
        const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
        if (!*c.noted) {
            EXPECT_TRUE(notes.empty());
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].record, CString(platform::Utf8ToUtf16(c.noted).c_str()));
        const std::string kept = platform::Utf16ToUtf8(notes[0].kept.view());
        EXPECT_EQ(kept.rfind(UserFile("TradeSetting.ini") + ".damaged-", 0), 0u) << kept;
        std::ifstream in(kept);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.file) << "the copy keeps the text";
        std::filesystem::remove(kept);
    }
    bool logged = false;
    for (const CString& line : logs) logged = logged || line.Find(u"ConstVol=abc is not a value this program writes") != -1;
    EXPECT_TRUE(logged);

    // A save writes the values as read; read again they are sound and nothing is told.
    Write("TradeSetting.ini", cases[0].file);
    ASSERT_TRUE(store.LoadTradeSetting());
    platform::TakeDamagedNotes();
    store.SaveTradeSetting();
    const CString file(UserFile("TradeSetting.ini"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"ConstVol"), CString(u"0.00"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"LastVol"), CString(u"0.30"));
    CTradeData other(&symbols);
    ASSERT_TRUE(other.LoadTradeSetting());
    EXPECT_TRUE(platform::TakeDamagedNotes().empty());

    // A file without the volumes' section saves them as zeros.
    Write("TradeSetting.ini", "[TradeSet]\nTradeMode=2\n");
    ASSERT_TRUE(store.LoadTradeSetting());
    store.SaveTradeSetting();
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"IsConstVol"), CString(u"0"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"ConstVol"), CString(u"0.00"));
    EXPECT_EQ(platform::ProfileString(file, u"VOLSet", u"LastVol"), CString(u"0.00"));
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
