/*
 * Checks what CClientConfig answers from the ini files under config, and what it falls back to
 * when a file or key is absent. Tests write a small ini file and then read it back through the
 * getters, so the order of writes and reads matters wherever a value is cached. Language, login
 * and demo state live in singletons, and a test sets them before the reads that depend on them.
 * The last test goes the other way and checks a mark that the config code itself writes under
 * UserData.
 */
#include "ConfigFixture.h"

namespace {

using ClientConfig = ConfigFixture;

TEST_F(ClientConfig, DefaultsWithoutAnyFile) {
    CClientConfig* cc = CClientConfig::GetInstance();
    for (int k = 1; k <= 10; ++k) EXPECT_TRUE(CClientConfig::GetText(k).IsEmpty()) << k;
    // Known switches carry their own defaults, off here and on in the next line, while a number
    // without a switch counts as on.
    EXPECT_FALSE(CClientConfig::IsFuncEnabled(FUNC_ONLYCHSIMPLE));
    EXPECT_TRUE(CClientConfig::IsFuncEnabled(FUNC_CJVIDEO_ENABLE));
    EXPECT_TRUE(CClientConfig::IsFuncEnabled(99)) << "an unknown switch is on";
    EXPECT_EQ(cc->GetConfigInt(CV_TIMESPAN_FOREIGN), 21600);
    EXPECT_EQ(cc->GetConfigInt(CV_FIRSTQUERYID), 3223601);
    EXPECT_EQ(cc->GetConfigInt(CV_COMPANY_MODE), 1);
    EXPECT_EQ(cc->GetConfigInt(CV_CODE_XAGUSD), 0) << "a text kind has no integer";
    EXPECT_EQ(cc->GetConfigString(CV_WS_PLATFORM, 0), u"wmrv");
    EXPECT_EQ(cc->GetConfigString(CV_HELP_PDF, 2), u"KVZ3-help.pdf");
    EXPECT_TRUE(cc->GetConfigString(CV_SYMBOLPARAM_NDIGITS, 0).IsEmpty());
    EXPECT_EQ(CClientConfig::GetSkinDir(), u".");
    EXPECT_EQ(CClientConfig::GetGatewayCertFile(), u"TPC_D");
    CString a, b;
    // GetRegDemoText takes no language argument, unlike GetConfigString, so the current language
    // has to be set first.
    CTextRes::GetInstance()->SetLangType(2);
    CClientConfig::GetRegDemoText(a, b);
    EXPECT_EQ(a, u"Demo Account");
    EXPECT_EQ(b, u"Demo Account");
}

TEST_F(ClientConfig, TextsTakeTheLanguageDigit) {
    // The language digit is appended to the key: language 2 reads main-title2 and language 0
    // main-title0. The window class name has a key without a digit and reads the same in either
    // language.
    Write("config/zpclt.ini", "[TEXT]\nmain-title0=中文标题\nmain-title2=English title\nwndclass-name=Cls\n");
    CTextRes::GetInstance()->SetLangType(2);
    EXPECT_EQ(CClientConfig::GetText(TEXT_MAIN_TITLE), u"English title");
    EXPECT_EQ(CClientConfig::GetText(TEXT_WNDCLASS_NAME), u"Cls");
    CTextRes::GetInstance()->SetLangType(0);
    EXPECT_EQ(CClientConfig::GetText(TEXT_MAIN_TITLE), u"中文标题");
    EXPECT_TRUE(CClientConfig::GetText(11).IsEmpty());
}

TEST_F(ClientConfig, UrlsByKindLanguageAndMode) {
    Write("config/zpsvrdemo.ini",
          "[URL]\nRegDemo2=http://en\nRegReal=http://plain\nFrontIndex=http://idx\n"
          "[URL3]\nFrontIndex=http://idx3\n[URL2]\nFrontIndex=http://idx2\n");
    // The demo flag selects zpsvrdemo.ini, and the account has to be set before the online service
    // lookup, which returns it.
    CConfig::GetInstance()->m_bDemo = true;
    CConfig::GetInstance()->SetLoginInfo(u"880011", u"", 0);
    CClientConfig* cc = CClientConfig::GetInstance();
    EXPECT_EQ(cc->GetUrl(URL_REG_DEMO, 2), u"http://en");
    // Neither RegDemo0 nor a plain RegDemo exists, so the fallback that serves RegReal below has
    // nothing to find.
    EXPECT_TRUE(cc->GetUrl(URL_REG_DEMO, 0).IsEmpty());
    EXPECT_EQ(cc->GetUrl(URL_REG_REAL, 3), u"http://plain") << "falls back to the plain key";
    EXPECT_EQ(cc->GetUrl(URL_ONLINE_SERVICE, 2), u"880011") << "account alone when the key is missing";
    EXPECT_TRUE(cc->GetUrl(21, 0).IsEmpty());
    struct Case {
        int lang;
        const char16_t* url;
    };
    // Language 2 reads [URL3], language 1 [URL2], and 0 and 3 the plain [URL]. Resetting the mode
    // to 2 in each round keeps one language's result from leaking into the next.
    for (const Case c : {Case{2, u"http://idx3"}, Case{1, u"http://idx2"}, Case{0, u"http://idx"}, Case{3, u"http://idx"}}) {
        cc->SetUrlMode(2);
        cc->ApplyLanguageUrlMode(c.lang);
        EXPECT_EQ(cc->GetUrl(URL_FRONT_INDEX, c.lang), c.url) << c.lang;
    }
}

TEST_F(ClientConfig, PicturePathsStayInTheImageFolder) {
    // Three outcomes: a plain name is joined to the img folder, an empty value stays empty instead
    // of yielding the bare folder, and a value climbing out with ".." gives no path.
    Write("config/zpclt.ini", "[PIC]\nlogin-bk=a.png\nmain-logo=\nmini-logo=../../etc/passwd\n");
    EXPECT_EQ(CClientConfig::GetPicPath(PIC_LOGIN_BK), GetAppDir() + u"img/a.png");
    EXPECT_TRUE(CClientConfig::GetPicPath(PIC_MAIN_LOGO).IsEmpty());
    EXPECT_TRUE(CClientConfig::GetPicPath(PIC_MINI_LOGO).IsEmpty());
    EXPECT_TRUE(CClientConfig::GetPicPath(16).IsEmpty());
}

TEST_F(ClientConfig, CachedValuesAndTheZeroCompanyMode) {
    Write("config/zpclt.ini", "[CONFIGVALUE]\ncompany-mode=0\ncode-xauusd=XAU\n[FUNCCTL]\nnewloginbk=1\n");
    CClientConfig* cc = CClientConfig::GetInstance();
    // These first reads fill the caches. Without them the second Write would be the first file
    // seen, and the kept values below would prove nothing.
    EXPECT_EQ(cc->GetConfigInt(CV_COMPANY_MODE), 0);
    EXPECT_EQ(cc->GetConfigString(CV_CODE_XAUUSD, 0), u"XAU");
    EXPECT_TRUE(CClientConfig::IsNewLoginBk());
    Write("config/zpclt.ini", "[CONFIGVALUE]\ncompany-mode=5\ncode-xauusd=OTHER\n[FUNCCTL]\nnewloginbk=0\n");
    EXPECT_EQ(cc->GetConfigInt(CV_COMPANY_MODE), 5) << "0 is read again";
    EXPECT_EQ(cc->GetConfigString(CV_CODE_XAUUSD, 0), u"XAU") << "a read code is kept";
    EXPECT_TRUE(CClientConfig::IsNewLoginBk()) << "read once";
}

TEST_F(ClientConfig, BlocksAndToolbar) {
    // A name key ends in the language digit followed by the group's position, not its block id:
    // block 5 stands at position 1, so language 2 reads blockname21.
    Write("config/zpclt.ini", "[BLOCK]\nblockid1=5\nblockid2=0\nblockid3=7\nblockname21=Five\n"
                              "[SELECTBLOCK]\nblockname22=Sel\n");
    CTextRes::GetInstance()->SetLangType(2);
    EXPECT_EQ(CClientConfig::GetBlockNameById(5), u"Five");
    EXPECT_TRUE(CClientConfig::GetBlockNameById(7).IsEmpty()) << "the list ends at the first 0";
    EXPECT_EQ(CClientConfig::GetSelectBlockName(2), u"Sel");
    std::string many = "[BLOCK]\n";
    // Position 12 holds id 100 + 12 = 112, and its name key is blockname, 2 for the language, then
    // 12.
    for (int i = 1; i <= 12; ++i) many += "blockid" + std::to_string(i) + "=" + std::to_string(100 + i) + "\n";
    many += "blockname212=Twelfth\n";
    Write("config/zpclt.ini", many);
    EXPECT_EQ(CClientConfig::GetBlockNameById(112), u"Twelfth") << "lists longer than nine groups";

    // buttonid31 belongs to button 31 and must not be taken for button 3, although it comes first
    // and holds the same id. Only the name key has a language digit: buttonname23 is language 2,
    // button 3.
    Write("config/zpsvrreal.ini", "[COMMONTOOLBAR]\nbuttonid31=51056\nbuttonid3=51056\nbuttonname23=Deposit\nbuttonimage_black3=d.png\n");
    EXPECT_EQ(CClientConfig::FindToolbarButton(), 3);
    EXPECT_EQ(CClientConfig::GetToolbarButtonName(3, 2), u"Deposit");
    EXPECT_EQ(CClientConfig::GetToolbarImageBlack(3), GetAppDir() + u"img/d.png");
    EXPECT_TRUE(CClientConfig::GetToolbarImageWhite(3).IsEmpty());
    Write("config/zpsvrreal.ini", "[COMMONTOOLBAR]\nbuttonid31=51056\n");
    EXPECT_EQ(CClientConfig::FindToolbarButton(), -1);
}

TEST_F(ClientConfig, DefaultWatchListMarkPerLogin) {
    EXPECT_EQ(CClientConfig::IsDefZiXuanDone(u"13800138000"), 0);
    CClientConfig::SetDefZiXuanDone(u"13800138000");
    EXPECT_EQ(CClientConfig::IsDefZiXuanDone(u"13800138000"), 1);
    EXPECT_EQ(Ini("UserData/13800138000/setting.ini", u"DefZiXuan", u"13800138000"), u"1");
    // The login names a folder under UserData, so "../x" would resolve to x beside it; the check
    // is that nothing appears there.
    CClientConfig::SetDefZiXuanDone(u"../x");
    EXPECT_FALSE(Exists("x"));
}

}  // namespace
