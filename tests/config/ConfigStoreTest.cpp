/*
 * Exercises the configuration singletons against ini files written into a temporary program
 * folder. A typical test writes the files, sets the demo flag or the login, calls a load or save,
 * and then compares fields, files on disk or queued window messages. The fixture resets the
 * singletons before and after each test, and several tests also release the configuration object
 * midway, so that a value read back must have come from disk. Login details come before anything
 * stored per account, because the account name decides the folder.
 */
#include "ConfigFixture.h"
#include "data/Data.h"

namespace {

using ConfigStore = ConfigFixture;

TEST_F(ConfigStore, EnvironmentFlagAloneNamesEveryFile) {
    // The flag is read at each call, not cached: flipping it on the same object changes the folder
    // and all three ini paths at once.
    CConfig* c = CConfig::GetInstance();
    const CString app = GetAppDir();
    for (bool demo : {false, true}) {
        c->m_bDemo = demo;
        const CString env = demo ? u"demo" : u"real";
        EXPECT_EQ(c->GetEnvDir(), app + u"config/" + env);
        EXPECT_EQ(c->GetTradeServerIni(), app + u"config/" + env + u"/zpsvr.ini");
        EXPECT_EQ(c->GetTessfeedIni(), app + u"config/" + env + u"/tessfeed.ini");
        EXPECT_EQ(c->GetEnvServerIni(), app + u"config/zpsvr" + env + u".ini");
    }
}

TEST_F(ConfigStore, TradeServersOfTheChosenEnvironment) {
    // The two environments differ in host count, port and report link, so a value left over from
    // the first load would show up after the second.
    Write("config/demo/zpsvr.ini", "[ZPTRADESVR]\ncount=2\nhost1=10.0.0.1\nhost2=10.0.0.2\nport=9001\n[REPORT]\nURL=http://r\n");
    Write("config/real/zpsvr.ini", "[ZPTRADESVR]\ncount=1\nhost1=192.168.1.1\nport=7000\n");
    Write("config/zpsvr.ini", "[Version]\nMajor=1\nMinor=2\nThirdVer=3\n");
    CConfig* c = CConfig::GetInstance();
    c->m_bDemo = true;
    c->LoadTradeServers();
    EXPECT_EQ(c->m_vecTradeHosts, (std::vector<CString>{u"10.0.0.1", u"10.0.0.2"}));
    EXPECT_EQ(c->m_wTradePort, 9001);
    EXPECT_EQ(c->m_strReportUrl, u"http://r");
    // Major and minor are packed as 1 * 65536 + 2 = 65538, then multiplied by 100 before the third
    // number is added: 6553803. The version comes from config/zpsvr.ini, which both environments
    // share.
    EXPECT_EQ(c->m_nVersion, 65538LL * 100 + 3);
    c->m_bDemo = false;
    c->LoadTradeServers();
    EXPECT_EQ(c->m_vecTradeHosts, (std::vector<CString>{u"192.168.1.1"}));
    EXPECT_EQ(c->m_wTradePort, 7000);
    // The real file has no [REPORT] section, so the second load must clear the demo link. The host
    // list is likewise replaced, not appended to.
    EXPECT_TRUE(c->m_strReportUrl.IsEmpty());
}

TEST_F(ConfigStore, MissingServerSectionGivesOneUnroutableHost) {
    Write("config/real/zpsvr.ini", "[OTHER]\nx=1\n");
    CConfig* c = CConfig::GetInstance();
    c->LoadTradeServers();
    EXPECT_EQ(c->m_vecTradeHosts, (std::vector<CString>{u"0.0.0.0"}));
    EXPECT_EQ(c->m_wTradePort, 0);
    EXPECT_EQ(c->m_nVersion, 0);
}

TEST_F(ConfigStore, VersionNumbersKeepTheirOrder) {
    // The documented value for ordinary versions, and no collision of 1.2.100 with 1.3.0.
    EXPECT_EQ(CConfig::MakeVersionNumber(1, 2, 3), 6553803);
    // The plain formula would give 65538 * 100 + 100 = 6553900 for 1.2.100, exactly the value of
    // 1.3.0 (65539 * 100), so a third number of 100 or more must not carry into the minor version.
    EXPECT_LT(CConfig::MakeVersionNumber(1, 2, 100), CConfig::MakeVersionNumber(1, 3, 0));
    EXPECT_LT(CConfig::MakeVersionNumber(1, 2, 99), CConfig::MakeVersionNumber(1, 3, 0));
    // A major version above 327 no longer overflows.
    EXPECT_GT(CConfig::MakeVersionNumber(400, 0, 0), CConfig::MakeVersionNumber(327, 65535, 99));
}

TEST_F(ConfigStore, LoginInfoReadsLinksAndCompany) {
    Write("config/zpsvrdemo.ini", "[NEWS]\nredirect=http://a\nredirectReport=http://b\nredirectNew=http://c\nredirectReportNew=http://d\n");
    Write("config/zpclt.ini", "[CONFIGVALUE]\nlogin-companyid=17\n[PhoneAccount]\nprevnum=84\n");
    CConfig* c = CConfig::GetInstance();
    c->m_bDemo = true;
    // Setting the login reads the links of the current environment, so the demo flag has to be set
    // first; the file name carries "demo".
    c->SetLoginInfo(u"880011", u"ABCD", 1);
    EXPECT_EQ(c->GetAccount(), u"880011");
    EXPECT_EQ(c->GetRedirectUrl(), u"http://a");
    EXPECT_EQ(c->GetRedirectReportUrl(), u"http://b");
    EXPECT_EQ(c->GetRedirectNewUrl(), u"http://c");
    EXPECT_EQ(c->GetRedirectReportNewUrl(), u"http://d");
    EXPECT_EQ(c->GetCompanyId(), u"17");
    c->Load();
    EXPECT_EQ(c->GetPhonePrefix(), u"84");
    // On a fresh object with no login, Load alone must also find the company id.
    CConfig::ReleaseInstance();
    CConfig::GetInstance()->Load();
    EXPECT_EQ(CConfig::GetInstance()->GetCompanyId(), u"17");
}

TEST_F(ConfigStore, WebTimeIsHandedOutLowWordFirst) {
    CConfig* c = CConfig::GetInstance();
    // The 64-bit time is split into two ints: the low half, 7, goes to t[0] and the high half, 5,
    // to t[1].
    c->SetWebValues(u"sess", u"tok", 0x0000000500000007LL);
    int t[2] = {};
    EXPECT_EQ(c->GetWebToken(t), u"tok");
    EXPECT_EQ(t[0], 7);
    EXPECT_EQ(t[1], 5);
    EXPECT_EQ(c->GetWebSession(t), u"sess");
}

TEST_F(ConfigStore, DisplayModeCycle) {
    CConfig* c = CConfig::GetInstance();
    struct Case {
        int lang, from, to;
    };
    // Each case is language, mode before, mode after. Language 2 toggles between 2 and 0, and mode
    // 1 also goes to 2. Language 1 ends at 1, and languages 0 and 3 bring stray values such as 5
    // or -1 back to 0.
    for (const Case k : {Case{2, 0, 2}, Case{2, 1, 2}, Case{2, 2, 0}, Case{1, 2, 1}, Case{0, 5, 0}, Case{3, -1, 0}}) {
        CTextRes::GetInstance()->SetLangType(k.lang);
        c->m_nDisplayMode = k.from;
        c->CycleDisplayMode();
        EXPECT_EQ(c->m_nDisplayMode, k.to) << k.lang << " " << k.from;
    }
}

TEST_F(ConfigStore, DefaultServersRoundTripPerAccount) {
    LoginAs(u"880011");
    CConfig* c = CConfig::GetInstance();
    c->m_strDefaultMarketIp = u"1.2.3.4";
    c->m_wDefaultMarketPort = 1234;
    c->m_strDefaultTradeIp = u"5.6.7.8";
    c->m_wDefaultTradePort = 5678;
    EXPECT_EQ(c->SaveDefaultServers(), 1);
    // Dropping the object forgets the four values, so the load below can get them only from the
    // account's stored settings.
    CConfig::ReleaseInstance();
    LoginAs(u"880011");
    c = CConfig::GetInstance();
    EXPECT_EQ(c->LoadDefaultServers(), 1);
    EXPECT_EQ(c->m_strDefaultMarketIp, u"1.2.3.4");
    EXPECT_EQ(c->m_wDefaultMarketPort, 1234);
    EXPECT_EQ(c->m_strDefaultTradeIp, u"5.6.7.8");
    EXPECT_EQ(c->m_wDefaultTradePort, 5678);
    EXPECT_TRUE(Exists("UserData/880011/UserDataInfo.ini"));
}

TEST_F(ConfigStore, SaveBeforeAnyLoginOnlyDropsTheBackupServerList) {
    Write("config/zpsvrback.ini", "[x]\ny=1\n");
    CConfig* c = CConfig::GetInstance();
    // The account is named but no settings database is opened, which is the step LoginAs would
    // add. Save must then create no user folder.
    c->SetLoginInfo(u"880011", u"", 0);
    c->Save();
    EXPECT_FALSE(Exists("config/zpsvrback.ini"));
    EXPECT_FALSE(Exists("UserData"));
}

TEST_F(ConfigStore, NotificationsReachRegisteredWindowsInOrder) {
    UpdateSink a, b;
    CConfig* c = CConfig::GetInstance();
    c->AddWnd(a.Handle());
    c->AddWnd(b.Handle());
    c->NotifySettingsChanged();
    c->NotifyListChanged();
    c->NotifyIndicatorsChanged();
    // One kind per notification, in the order of the calls: 16 for settings, 17 for the list, 24
    // for indicators. Take empties the queue, so the later checks see new messages only.
    EXPECT_EQ(a.Take(), (std::vector<int>{16, 17, 24}));
    EXPECT_EQ(b.Take(), (std::vector<int>{16, 17, 24}));
    c->RemoveWnd(a.Handle());
    c->NotifySettingsChanged();
    EXPECT_TRUE(a.Take().empty());
    EXPECT_EQ(b.Take(), (std::vector<int>{16}));
}

TEST_F(ConfigStore, AccountNamesThatLeaveTheUserFolderAreRefused) {
    // A refused name gives an empty path, which callers have to test for before they append a file
    // name. Both slash directions count as separators, and the empty name is refused as well.
    for (const char16_t* bad : {u"..", u".", u"../etc", u"a/b", u"a\\b", u""}) EXPECT_TRUE(CConfig::GetUserDir(bad).IsEmpty()) << CStringA(CString(bad)).GetString();
    EXPECT_EQ(CConfig::GetUserDir(u"880011"), GetAppDir() + u"UserData/880011/");
    EXPECT_EQ(CConfig::GetUserDir(u"13800138000"), GetAppDir() + u"UserData/13800138000/");
    // Nothing is written outside UserData for such an account.
    CConfig* c = CConfig::GetInstance();
    c->SetLoginInfo(u"../escape", u"", 0);
    c->m_strDefaultTradeIp = u"1.1.1.1";
    EXPECT_EQ(c->SaveDefaultServers(), 0);
    c->SaveIndentExpanded(1);
    EXPECT_FALSE(Exists("escape"));
    EXPECT_FALSE(Exists("UserData"));
}

}  // namespace

namespace {

// Copies the real config folder of the source tree, so an edit to those files that points the demo
// environment away from this machine fails here.
TEST_F(ConfigStore, ShippedConfigurationStartsAgainstTheDemoBrokerOnLoopback) {
    std::filesystem::copy(std::filesystem::path(KVZ3_SOURCE_DIR) / "config", dir / "config",
                          std::filesystem::copy_options::recursive);
    CConfig* c = CConfig::GetInstance();
    c->m_bDemo = true;
    c->LoadTradeServers();
    c->LoadClientLogLevel();
    ASSERT_EQ(c->m_vecTradeHosts.size(), 1u);
    EXPECT_EQ(c->m_vecTradeHosts[0], u"127.0.0.1");
    EXPECT_NE(c->m_wTradePort, 0);
    EXPECT_GT(c->m_nVersion, 0);
    EXPECT_EQ(Ini("config/demo/tessfeed.ini", u"stocksvr", u"IP1"), u"127.0.0.1");
    c->SetLoginInfo(u"880011", u"", 0);
    // Find returning 0 means the link begins with the loopback address; the port after the colon
    // is left open.
    EXPECT_EQ(c->GetRedirectUrl().Find(u"http://127.0.0.1:"), 0);
    EXPECT_EQ(CClientConfig::GetInstance()->GetUrl(URL_FRONT_INDEX, 2).Find(u"http://127.0.0.1:"), 0);
    EXPECT_FALSE(CClientConfig::GetText(TEXT_MAIN_TITLE).IsEmpty());
    c->CheckSysSettings();
    EXPECT_FALSE(c->IsAutoRun());
    EXPECT_EQ(c->GetLockFlag(), 30);
}

}  // namespace

namespace {

// Reads the resulting watch-list block back from the shared data object, which is where the
// default list ends up.
class DefaultWatchList : public ConfigFixture {
protected:
    std::list<std::int32_t> Block() {
        std::list<std::int32_t> ids;
        CData::GetInstance()->GetZiXuan().GetBlockItems(u"自选板块", ids);
        return ids;
    }
};

TEST_F(DefaultWatchList, FirstLoginTakesTheCompanyListOnce) {
    CConfig* c = CConfig::GetInstance();
    c->SetLoginInfo(u"880011", u"", 0);
    auto known = [](std::int32_t id) { return id != 999; };
    std::vector<std::int32_t> selection;
    bool upload = false;
    // First login with an empty selection: the selection takes the whole company list, including
    // the unknown 999, and is flagged for upload, while the block receives only the known products
    // 101 and 201.
    EXPECT_EQ(c->InitDefaultZiXuan({101, 999, 201}, selection, known, &upload), 1);
    EXPECT_TRUE(upload);
    EXPECT_EQ(selection, (std::vector<std::int32_t>{101, 999, 201}));
    EXPECT_EQ(Block(), (std::list<std::int32_t>{101, 201}));
    EXPECT_EQ(CClientConfig::IsDefZiXuanDone(u"880011"), 1);
    // The next login keeps the user's own selection, and an emptied one stays empty.
    std::vector<std::int32_t> own{202};
    c->InitDefaultZiXuan({101, 201}, own, known, &upload);
    EXPECT_FALSE(upload);
    EXPECT_EQ(Block(), (std::list<std::int32_t>{202}));
    std::vector<std::int32_t> none;
    // The done mark set at the first login is what tells a list the user emptied from one that was
    // never filled.
    c->InitDefaultZiXuan({101, 201}, none, known, &upload);
    EXPECT_FALSE(upload);
    EXPECT_TRUE(Block().empty());
    // A selection of unknown products falls back to the default list for the block only.
    std::vector<std::int32_t> stale{999};
    c->InitDefaultZiXuan({101}, stale, known, &upload);
    // The stale selection itself stays {999} and only the displayed block uses 101.
    EXPECT_EQ(Block(), (std::list<std::int32_t>{101}));
    EXPECT_EQ(stale, (std::vector<std::int32_t>{999}));
}

}  // namespace

namespace {

TEST_F(ConfigStore, StartUpWithTheShippedConfigurationAndAFreshUserFolder) {
    std::filesystem::copy(std::filesystem::path(KVZ3_SOURCE_DIR) / "config", dir / "config",
                          std::filesystem::copy_options::recursive);
    // Runs the whole start-up in one call, with the language number as its result; the same number
    // must have reached the text resources.
    EXPECT_EQ(StartConfiguration(), 3) << "no User.ini: Vietnamese";
    CConfig* c = CConfig::GetInstance();
    EXPECT_EQ(CTextRes::GetInstance()->GetLangType(), 3);
    EXPECT_EQ(c->m_vecTradeHosts.size(), 1u);
    EXPECT_GT(c->m_llHistoryTime, 0) << "the time zones of the Vietnamese file";
    BYTE a = 0, b = 0, cc = 0, d = 0;
    c->FindWinterSession(u"XAUUSD", 1, &a, &b, &cc, &d);
    EXPECT_NE(a, 4) << "a real session, not the fixed one";
    EXPECT_EQ(CStockPublic::GetInstance()->m_listL6.size(), 20u);
    EXPECT_FALSE(CStockPublic::GetInstance()->GetColumnName(8).IsEmpty());
    // Releasing must not save anything either, so the user folder is checked after it and not
    // before.
    ReleaseConfiguration();
    EXPECT_FALSE(Exists("UserData")) << "start-up writes nothing for a user";
}

}  // namespace
