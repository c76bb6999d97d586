// The login start (input check, account or mobile number, environment), the server block and the
// server-list replies, the window's regions, language and saved accounts.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "LoginTestUtil.h"
#include "core/PasswordCipher.h"
#include "dlg/DlgMessage.h"
#include "outside/tessfeed/TessFeed.h"
#include "platform/Profile.h"
#include "platform/ComboRowButton.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "platform/Utf.h"

namespace {

// Each test drives one CDlgLogin, made through Make, and then reads what it left behind: the tip,
// its controls, the files under dir, or the calls recorded in host and web. Click stands for a
// person filling both boxes and starting a login, and it pumps pending messages before it returns.
// Profile files the window should know from the start are written before Make. The language and
// the logged-in account live in shared singletons, so tests set the values they depend on. Where
// one test needs several windows, it destroys the old one and resets login before the next Make.
class LoginStart : public LoginFixture {
protected:
    // The login handler is called directly and the queue is pumped afterwards, so whatever the
    // handler posted has been delivered by the time the test looks at host.starts or
    // web.mobileQueries.
    void Click(CDlgLogin& dlg, const CString& account, const CString& password) {
        dlg.m_comboAccount.SetWindowText(account);
        dlg.m_editPassword.SetWindowText(password);
        dlg.OnLoginClick();
        platform::PumpPending();
    }
};

TEST_F(LoginStart, InputCheckNamesTheMissingField) {
    struct Case {
        const char16_t* account;
        const char16_t* password;
        UINT tip;  // 0: the login goes on
    };
    // Blanks count as nothing typed: three spaces give the same tip as an empty account, and two
    // spaces the same as an empty password. Each failing row leaves one field blank, so its tip
    // must name exactly that field.
    const Case cases[] = {{u"", u"pw", 11917},
                          {u"   ", u"pw", 11917},
                          {u"demo", u"", 11913},
                          {u"demo", u"  ", 11913},
                          {u"demo", u"pw", 0}};
    // The last row really starts a login, and the account in it belongs to the demo environment,
    // so a demo server file has to be there. The failing rows end before any start.
    WriteTradeServers("demo", 1);
    CDlgLogin& dlg = Make();
    for (const Case& c : cases) {
        // One window serves every row, so the starts of the row before are cleared and a login
        // still marked as running is ended. Otherwise the last row's count of one would depend on
        // the earlier rows.
        host.starts.clear();
        dlg.ShowLoginProgress(FALSE);
        Click(dlg, c.account, c.password);
        if (c.tip) {
            EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(c.tip)) << platform::Utf16ToUtf8(std::u16string_view(c.account));
            EXPECT_EQ(dlg.GetTipKind(), 1);
            EXPECT_TRUE(host.starts.empty());
        } else {
            ASSERT_EQ(host.starts.size(), 1u);
            EXPECT_EQ(host.starts[0].account, u"demo");
        }
    }
}

TEST_F(LoginStart, EightCharactersAreAnAccountNineAMobileNumber) {
    // The account itself can decide the environment, so both get a server file and neither click
    // depends on which one is chosen.
    WriteTradeServers("real", 1);
    WriteTradeServers("demo", 1);
    CDlgLogin& dlg = Make();
    Click(dlg, u"86123456", u"pw");
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_TRUE(web.mobileQueries.empty());
    // Company 1's numbers that begin with 86 are real.
    EXPECT_FALSE(CConfig::GetInstance()->m_bDemo);

    // The first click left a login in progress; it is ended by hand so that the second click meets
    // an idle window.
    dlg.ShowLoginProgress(FALSE);
    Click(dlg, u"861234567", u"pw");
    ASSERT_EQ(web.mobileQueries.size(), 1u);
    EXPECT_EQ(web.mobileQueries[0], u"861234567");
    // The recorded starts were not cleared, so this one is still the first click's. The
    // nine-character entry went to the mobile query and started no login of its own.
    EXPECT_EQ(host.starts.size(), 1u);
    // Without an account centre the login ends with a text instead of waiting.
    EXPECT_FALSE(dlg.IsLoginRunning());
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(9534));
}

TEST_F(LoginStart, AccountKindOverridesTheWindowsChoice) {
    struct Case {
        const char16_t* account;
        int company;
        int demo;
    };
    // Prefix, length and company all count. With company 1, 86123456 is real (0) while the shorter
    // 861234 is demo (1); 84123456 is real for company 16 but demo for company 1. Text that is no
    // number, such as demo, gives 1 as well.
    const Case cases[] = {{u"86123456", 1, 0}, {u"861234", 1, 1},    {u"84123456", 16, 0},
                          {u"84123456", 1, 1}, {u"demo", 1, 1},      {u"1234567", 1, 1}};
    for (const Case& c : cases) {
        web.SetCompanyId(c.company);
        EXPECT_EQ(web.IsDemoAccount(c.account), c.demo) << platform::Utf16ToUtf8(std::u16string_view(c.account)) << " " << c.company;
    }
    WriteTradeServers("demo", 1);
    CDlgLogin& dlg = Make();
    // The window is set to real on purpose, and only the demo environment has a server file. The
    // flag must therefore come from the account, which overrides the choice made here.
    dlg.SetDemoChoice(FALSE);
    Click(dlg, u"demo", u"pw");
    EXPECT_TRUE(CConfig::GetInstance()->m_bDemo);
    ASSERT_EQ(host.starts.size(), 1u);
}

TEST_F(LoginStart, ServerBlockLayout) {
    std::vector<TestedServer> one{{1, u"127.0.0.1", 7000}};
    // The block is a 12-byte header followed by one 2056-byte entry for each server, so a single
    // server gives 12 + 2056 = 2068 bytes. The second argument comes back as clientType.
    std::vector<std::uint8_t> b = CDlgLogin::BuildServerBlock(one, 1);
    ASSERT_EQ(b.size(), 2068u);
    ServerBlockHeader h{};
    // The block is a plain byte vector, so the header and the entries are copied out into
    // structures instead of being read through a cast pointer, which would depend on alignment.
    std::memcpy(&h, b.data(), sizeof h);
    EXPECT_EQ(h.version, 2);
    EXPECT_EQ(h.clientType, 1);
    EXPECT_EQ(h.count, 1);
    ServerBlockEntry e{};
    std::memcpy(&e, b.data() + 12, sizeof e);
    EXPECT_EQ(e.kind, 1);
    EXPECT_EQ(e.port, 7000);
    // Building a string from the field reads up to the first zero, so this also relies on the
    // address being zero-terminated inside its entry.
    EXPECT_EQ(std::u16string(e.address), u"127.0.0.1");

    CString longHost;
    // A name of 1024 characters is the one that does not fit. Its entry is not dropped: the block
    // still has 12 + 2 * 2056 = 4124 bytes, and the entry keeps its kind with an empty address
    // instead of a cut-off name.
    for (int i = 0; i < 1024; ++i) longHost += u'a';
    b = CDlgLogin::BuildServerBlock({{2, longHost, 1}, {1, u"h", 2}}, 0);
    ASSERT_EQ(b.size(), 12u + 2 * 2056u);
    std::memcpy(&e, b.data() + 12, sizeof e);
    EXPECT_EQ(e.address[0], 0) << "a host that does not fit goes empty";
    EXPECT_EQ(e.kind, 2);
    // The second entry starts at 12 + 2056 = 2068 whatever happened to the first, so a reader can
    // step through the block by entry size alone.
    std::memcpy(&e, b.data() + 12 + 2056, sizeof e);
    EXPECT_EQ(std::u16string(e.address), u"h");
}

TEST_F(LoginStart, EmptyQuoteTestIsRepeatedOnceThenFails) {
    CDlgLogin& dlg = Make();
    dlg.ShowLoginProgress(TRUE);
    host.SetTested({});
    // The reply is handed in directly, without a quote test before it. The count of 1 that follows
    // is therefore the repeat by itself, and its parameter 1 tells it apart from a first test,
    // which carries 0.
    dlg.OnServerReply(2, 0);
    EXPECT_EQ(host.quoteTests, 1);
    EXPECT_EQ(host.testParam, 1);
    EXPECT_TRUE(dlg.IsLoginRunning());
    // The same empty answer a second time is final: the tip appears, the progress ends and the
    // host is reset once. Without that limit a login with no reachable server would go on testing.
    dlg.OnServerReply(2, 0);
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(23520));
    EXPECT_FALSE(dlg.IsLoginRunning());
    EXPECT_EQ(host.resets, 1);
}

// Before the program installs its host (or after it has gone) a login neither hangs nor
// pretends: the quote test finds no server and the window says so.
TEST_F(LoginStart, WithNothingInstalledTheLoginEndsWithTheNoServerText) {
    // Get is called through right after Set(nullptr), so it must still return an object. Callers
    // rely on that and do not check the pointer.
    ILoginHost::Set(nullptr);
    ILoginWebServices::Set(nullptr);
    CDlgLogin& dlg = Make();
    dlg.ShowLoginProgress(TRUE);
    ILoginHost::Get()->TestQuoteServers(0, dlg.GetSafeHwnd());
    // The quote test was given the window's handle, and its outcome is looked at only after the
    // queue has been pumped.
    platform::PumpPending();
    EXPECT_TRUE(ILoginHost::Get()->GetTestedServers().empty());
    EXPECT_EQ(dlg.GetTipText(), LANG_TEXT(23520));
    EXPECT_FALSE(dlg.IsLoginRunning());
    // The absent web services answer with a refusal, false for the query and IDCANCEL for the
    // password question, so a caller takes its normal way out.
    EXPECT_FALSE(ILoginWebServices::Get()->QueryCustomerByMobile(u"861234567", u"pw", dlg.GetSafeHwnd()));
    EXPECT_EQ(ILoginWebServices::Get()->ConfirmPassword(u"86123456", u"12345678", 0, 1, 0), IDCANCEL);
}

TEST_F(LoginStart, ServerListReplies) {
    struct Case {
        const char* xml;
        int result;
    };
    // A reply is complete (0) only with both server types. Without a ZPGAMESVR entry the result is
    // 3, without a stocksvr entry 4. An unknown user gives 1 and another unsuccessful code 2. A
    // document with a different root, unreadable text and an empty reply also give 3, so 3 does
    // not tell a missing server from a broken reply.
    const Case cases[] = {
        {"<Result Code=\"AMS_OK\"><Server Ip=\"1.2.3.4\" Port=\"80\" Type=\"ZPGAMESVR\"/>"
         "<Server Ip=\"5.6.7.8\" Port=\"81\" Type=\"stocksvr\"/></Result>",
         0},
        {"<Result Code=\"AMS_OK\"><Server Ip=\"5.6.7.8\" Port=\"81\" Type=\"stocksvr\"/></Result>", 3},
        {"<Result Code=\"AMS_OK\"><Server Ip=\"1.2.3.4\" Port=\"80\" Type=\"ZPGAMESVR\"/></Result>", 4},
        {"<Result Code=\"AMS_NOT_FOUND_USER\"/>", 1},
        {"<Result Code=\"AMS_BUSY\"/>", 2},
        {"<Other/>", 3},
        {"garbage <<<", 3},
        {"", 3},
    };
    CDlgLogin& dlg = Make(false);
    // The logged-in account decides the folder the list is stored in, here config/acc1, so it is
    // set before anything is parsed.
    CConfig::GetInstance()->SetLoginInfo(u"acc1", CString(), 0);
    // With false as second argument the reply is judged but not stored, as the missing file shows
    // afterwards. The same complete reply is parsed again with true to see it written.
    for (const Case& c : cases) EXPECT_EQ(dlg.ParseServerList(c.xml, false), c.result) << c.xml;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "config/acc1/zpsvr.ini"));
    ASSERT_EQ(dlg.ParseServerList(cases[0].xml, true), 0);
    const CString file = CString((dir.path() / "config/acc1/zpsvr.ini").string());
    // The server type becomes the section, and its servers are numbered from 1: count, then host1
    // and port1.
    EXPECT_EQ(platform::ProfileInt(file, u"ZPGAMESVR", u"count", 0), 1);
    EXPECT_EQ(platform::ProfileString(file, u"ZPGAMESVR", u"host1"), u"1.2.3.4");
    EXPECT_EQ(platform::ProfileInt(file, u"ZPGAMESVR", u"port1", 0), 80);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "config/acc1/demo"));
    // An account name that would leave the folder writes nothing.
    CConfig::GetInstance()->SetLoginInfo(u"../../x", CString(), 0);
    // The result still describes the reply, not the storing: it is 0 although nothing is written
    // for this account. A caller cannot learn from it whether a file exists.
    EXPECT_EQ(dlg.ParseServerList(cases[0].xml, true), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
    // Nor does an account named like an environment: that folder's server file is the
    // environment's own and stays as it was.
    for (const char* env : {"demo", "real"}) {
        // The environment's own file is put in place first. Only with known contents there can the
        // test tell an untouched file from a rewritten one.
        std::filesystem::create_directories(dir.path() / "config" / env);
        const std::string own = (dir.path() / "config" / env / "zpsvr.ini").string();
        { std::ofstream(own) << "[ZPTRADESVR]\ncount=1\nhost1=127.0.0.1\nport=17820\n"; }
        CConfig::GetInstance()->SetLoginInfo(CString(platform::Utf8ToUtf16(env)), CString(), 0);
        // An empty path is how AccountServerIni refuses a name, and code that stores an account's
        // servers has to check for it before writing.
        EXPECT_TRUE(CConfig::AccountServerIni(CConfig::GetInstance()->GetAccount()).IsEmpty()) << env;
        EXPECT_EQ(dlg.ParseServerList(cases[0].xml, true), 0);
        const CString envFile = CString(own.c_str());
        // Two things are checked: the environment's own host is still there, and no ZPGAMESVR
        // section was added beside it.
        EXPECT_EQ(platform::ProfileString(envFile, u"ZPTRADESVR", u"host1"), u"127.0.0.1") << env;
        EXPECT_EQ(platform::ProfileInt(envFile, u"ZPGAMESVR", u"count", 0), 0) << env;
    }
}

TEST_F(LoginStart, RegionsOfBothBackgrounds) {
    CDlgLogin& classic = Make(true, 0);
    // HitRegion returns the number of the region under the point, or -1 for none. The rectangles
    // follow the Windows rule that the right edge lies outside.
    EXPECT_EQ(classic.HitRegion(CPoint(470, 20)), 0);
    EXPECT_EQ(classic.HitRegion(CPoint(481, 20)), -1) << "right edges are outside";
    // Region 21 belongs to the new background; here it is an empty rectangle, which no point can
    // hit. Below, (100, 80) finds it in the other look.
    EXPECT_TRUE(classic.GetRegion(21).IsRectEmpty());
    EXPECT_EQ(classic.HitRegion(CPoint(330, 290)), 18);
    login->DestroyWindow();
    login.reset();

    CDlgLogin& fresh = Make(true, 1);
    CRect client;
    fresh.GetClientRect(&client);
    // The top regions keep their distance from the right edge, so the points are counted from the
    // client width. Neighbouring pixels w - 44 and w - 43 fall in regions 0 and 1, which shows
    // that there is no gap between them.
    const int w = client.Width();
    EXPECT_EQ(fresh.HitRegion(CPoint(w - 43, 20)), 1);
    EXPECT_EQ(fresh.HitRegion(CPoint(w - 44, 20)), 0);
    EXPECT_EQ(fresh.HitRegion(CPoint(22, 117)), 2);
    EXPECT_EQ(fresh.HitRegion(CPoint(267, 119)), 3);
    EXPECT_EQ(fresh.HitRegion(CPoint(100, 80)), 21);
}

TEST_F(LoginStart, LanguagePopupChoosesEnglishOrVietnamese) {
    CDlgLogin& dlg = Make();
    // The argument is the row of the list and not the language number: row 0 is language 2, and
    // row 1 is language 3.
    dlg.OnLangSelected(0);
    EXPECT_EQ(dlg.GetShownLanguage(), 2);
    EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), 2);
    CString text;
    dlg.m_btnLogin.GetWindowText(text);
    EXPECT_EQ(text, u"Login");
    dlg.OnLangSelected(1);
    EXPECT_EQ(dlg.GetShownLanguage(), 3);
    // -1 means that nothing was chosen and must leave the language alone. -5, just below, is a
    // value of its own that selects language 0, so negative values cannot be treated alike.
    dlg.OnLangSelected(-1);
    EXPECT_EQ(dlg.GetShownLanguage(), 3);
    dlg.OnLangSelected(-5);
    EXPECT_EQ(dlg.GetShownLanguage(), 0);
}

// Escape while the language list is open closes the list, as a drop-down list does, and leaves
// the program alone; Escape on the window itself is its cancel, which ends the program.
TEST_F(LoginStart, EscapeClosesAnOpenLanguageListBeforeItEndsTheProgram) {
    using namespace platform::testinput;
    CDlgLogin& dlg = Make();
    const CRect lang = dlg.GetRegion(4);
    ASSERT_FALSE(lang.IsRectEmpty());
    // The person's pointer is where the click goes.
    CPoint at = lang.CenterPoint();
    // SetCursorPos takes screen coordinates while SendClick takes the window's own, so the point
    // is converted for the cursor and the unconverted centre is used for the click.
    dlg.ClientToScreen(&at);
    ::SetCursorPos(at.x, at.y);
    SendClick(dlg.GetSafeHwnd(), lang.CenterPoint());
    platform::PumpPending();
    ASSERT_TRUE(dlg.m_popLang.IsWindowVisible()) << "a click on the language opens its list";
    TypeKey(dlg.GetSafeHwnd(), VK_ESCAPE);
    // The first Escape has to be handled completely before the second is sent, since the same key
    // means something else once the list has gone.
    platform::PumpPending();
    EXPECT_FALSE(dlg.m_popLang.IsWindowVisible()) << "Escape closes the list";
    EXPECT_EQ(host.exits, 0) << "Escape on an open list does not end the program";
    ASSERT_TRUE(dlg.IsWindowVisible());
    TypeKey(dlg.GetSafeHwnd(), VK_ESCAPE);
    platform::PumpPending();
    EXPECT_EQ(host.exits, 1) << "Escape on the window itself is its cancel";
}

// A language chosen from the window's list reaches everything it draws, the three links among them.
TEST_F(LoginStart, TheLinksSpeakTheLanguageChosenFromTheList) {
    using namespace platform::testinput;
    for (const int background : {0, 1}) {
        SCOPED_TRACE(background ? "new background" : "classic background");
        // Both passes begin in language 0, so a language left by the previous pass cannot make the
        // checks succeed without a choice.
        CLangPublic::GetInstance()->SetLang(0);
        CDlgLogin& dlg = Make(true, background);
        for (const int item : {0, 1}) {  // English, then Vietnamese
            const CRect lang = dlg.GetRegion(4);
            CPoint at = lang.CenterPoint();
            dlg.ClientToScreen(&at);
            ::SetCursorPos(at.x, at.y);
            SendClick(dlg.GetSafeHwnd(), lang.CenterPoint());
            platform::PumpPending();
            ASSERT_TRUE(dlg.m_popLang.IsWindowVisible());
            const CPoint row(dlg.m_popLang.m_items[static_cast<std::size_t>(item)].rect.CenterPoint());
            // The pointer is moved onto the row before the click, as it would be with a real
            // mouse. The point is in the popup's coordinates, so both messages go to the popup and
            // not to the login window.
            SendMouse(dlg.m_popLang.GetSafeHwnd(), Mouse::Move, Button::None, row, 0);
            SendClick(dlg.m_popLang.GetSafeHwnd(), row);
            platform::PumpPending();
            ASSERT_EQ(dlg.GetShownLanguage(), item + 2);
            for (int i = 0; i < 3; ++i) {
                // The link texts start at 12037, 12041 and 12045. The expected text is loaded
                // after the choice, in the language then in force, so the same line serves both
                // languages.
                const CString want = CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(12037 + 4 * i), 1);
                EXPECT_EQ(platform::Utf16ToUtf8(dlg.GetLinkText(i).view()), platform::Utf16ToUtf8(want.view()))
                    << "link " << i << " in language " << item + 2;
            }
        }
        login->DestroyWindow();
        login.reset();
    }
}

// The window shown again for a re-login (a kick-out) after a language chosen in the main window
// speaks that language, its three links among them; its list holds every saved account, the one a
// login at this window saved since it was made among them, newest first, and the box keeps the
// account of the login that broke.
TEST_F(LoginStart, TheWindowShownAgainSpeaksTheLanguageOfNowAndListsEverySavedAccount) {
    const CString ini = CString((dir.path() / "UserData/User.ini").string());
    WriteTradeServers("real", 1);
    WriteTradeServers("demo", 1);
    for (const int background : {0, 1}) {
        SCOPED_TRACE(background ? "new background" : "classic background");
        // The first pass ends with two saved accounts in this file. It is removed so that the
        // second pass also starts with one.
        std::filesystem::remove(dir.path() / "UserData/User.ini");
        std::filesystem::create_directories(dir.path() / "UserData");
        WritePrivateProfileStringW(u"account", u"count", u"1", ini);
        WritePrivateProfileStringW(u"account", u"name1", u"demo", ini);
        WritePrivateProfileStringW(u"account", u"lasttime1", u"100", ini);
        CLangPublic::GetInstance()->SetLang(3);
        CDlgLogin& dlg = Make(true, background);
        ASSERT_EQ(dlg.m_comboAccount.GetCount(), 1);
        // A login as another account; it completes (the window hides) and saves that account.
        Click(dlg, u"86000001", u"pw");
        // No real session answers here, so the end of a successful login is imitated: the progress
        // is switched off and the window hidden, but not destroyed.
        dlg.ShowLoginProgress(FALSE);
        dlg.ShowWindow(SW_HIDE);
        // The file changes while the window exists, and its list still holds one account. Finding
        // two later proves that the list is read again when the window is shown.
        WritePrivateProfileStringW(u"account", u"count", u"2", ini);
        WritePrivateProfileStringW(u"account", u"name2", u"86000001", ini);
        WritePrivateProfileStringW(u"account", u"lasttime2", u"200", ini);
        // English from the main window's menu, then the session is ended from outside.
        CLangPublic::GetInstance()->ChooseLang(2);
        platform::PumpPending();
        // What the window draws as it shows and after.
        platform::TextWatch watch;
        dlg.ShowForReLogin(LANG_TEXT(13054));
        platform::PumpPending();
        ASSERT_TRUE(dlg.IsWindowVisible());
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), image));
        std::vector<std::u16string> drawn;
        for (const platform::DrawnLine& l : watch.Take()) drawn.push_back(l.text);
        for (int i = 0; i < 3; ++i) {
            const CString english = CTextRes::GetInstance()->LoadStringW(static_cast<UINT>(12037 + 4 * i), 1);
            const CString vietnamese = CTextRes::GetInstance()->LoadStringEx(static_cast<UINT>(12037 + 4 * i + 3));
            EXPECT_EQ(platform::Utf16ToUtf8(dlg.GetLinkText(i).view()), platform::Utf16ToUtf8(english.view())) << "link " << i;
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::u16string(english.view())), drawn.end())
                << "link " << i << " drawn: " << platform::Utf16ToUtf8(english.view());
            // Holding the new text is not enough, since a link could still be painted from an old
            // copy. The drawn lines must contain the English text and must not contain the
            // Vietnamese one.
            EXPECT_EQ(std::find(drawn.begin(), drawn.end(), std::u16string(vietnamese.view())), drawn.end())
                << "link " << i << " still drawn in Vietnamese";
        }
        ASSERT_EQ(dlg.m_comboAccount.GetCount(), 2);
        CString first, second, inBox;
        dlg.m_comboAccount.GetLBText(0, first);
        dlg.m_comboAccount.GetLBText(1, second);
        EXPECT_EQ(first, u"86000001");
        EXPECT_EQ(second, u"demo");
        dlg.m_comboAccount.GetWindowText(inBox);
        EXPECT_EQ(inBox, u"86000001");
        login->DestroyWindow();
        login.reset();
    }
    CLangPublic::GetInstance()->SetLang(0);
}

// Each saved account's row of the open list carries its delete button, in both looks: a click on
// it asks to delete that row's account (not the one in the box) and deletes it; Shift+Delete
// stands for the button of the row under the pointer.
TEST_F(LoginStart, EachSavedAccountsDeleteButtonDeletesItsOwnAccount) {
    using namespace platform::testinput;
    const CString ini = CString((dir.path() / "UserData/User.ini").string());
    // The program's pictures beside it, as in its folder.
    std::filesystem::create_directories(dir.path() / "img");
    // The pictures are taken from the img folder beside the running test program, which is found
    // through /proc/self/exe, so the working directory does not matter.
    const std::filesystem::path pictures = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "img";
    for (const char* name : {"cmb_close.png", "cmb_arrow.png"})
        std::filesystem::copy_file(pictures / name, dir.path() / "img" / name, std::filesystem::copy_options::overwrite_existing);
    for (const int background : {0, 1}) {
        SCOPED_TRACE(background ? "new background" : "classic background");
        std::filesystem::create_directories(dir.path() / "UserData");
        WritePrivateProfileStringW(u"account", u"count", u"3", ini);
        const char16_t* names[] = {u"demo", u"86000001", u"86000002"};
        for (int i = 0; i < 3; ++i) {
            const CString k = CString(std::to_string(i + 1).c_str());
            WritePrivateProfileStringW(u"account", u"name" + k, names[i], ini);
            // The times fall from 300 to 298, so the newest-first order equals the order of names:
            // row 0 is demo, row 1 is 86000001 and row 2 is 86000002.
            WritePrivateProfileStringW(u"account", u"lasttime" + k, CString(std::to_string(300 - i).c_str()), ini);
            WritePrivateProfileStringW(u"account", u"check" + k, u"0", ini);
        }
        CDlgLogin& dlg = Make(true, background);
        ASSERT_EQ(dlg.m_comboAccount.GetCount(), 3);
        CString inBox;
        dlg.m_comboAccount.GetWindowText(inBox);
        ASSERT_EQ(inBox, u"demo");
        std::vector<CString> asked;
        // The hook answers each question at once with its first result and keeps the text. It
        // holds a reference to asked, a local of this pass, so it has to be removed before the
        // pass ends.
        CDlgMessage::SetShowHook([&](CDlgMessage& m) {
            asked.push_back(m.m_strText);
            m.EndDialog(m.FirstResult());
        });
        const HWND box = dlg.m_comboAccount.GetSafeHwnd();
        // The list is opened anew for each use because the button's rectangle belongs to a row of
        // the open list. The check inside is an EXPECT since a fatal Google Test assertion cannot
        // be used in a function that returns a value.
        const auto rowButton = [&](int row) {
            dlg.m_comboAccount.ShowDropDown(TRUE);
            platform::PumpPending();
            RECT r{};
            EXPECT_TRUE(platform::ComboRowButtonRect(box, row, &r)) << "row " << row << " shows its delete button";
            return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        // The button of the second row: its own account goes.
        const CPoint second = rowButton(1);
        // The box shows demo while the button of row 1 is clicked. The question must name 86000001
        // and not demo, which shows that the row decides and not the box.
        ClickComboList(box, POINT{second.x, second.y});
        platform::PumpPending();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].Find(u"86000001"), -1) << platform::Utf16ToUtf8(asked[0].view());
        EXPECT_EQ(asked[0].Find(u"demo"), -1) << platform::Utf16ToUtf8(asked[0].view());
        ASSERT_EQ(dlg.m_comboAccount.GetCount(), 2);
        CString left;
        dlg.m_comboAccount.GetLBText(1, left);
        EXPECT_EQ(left, u"86000002");
        // Shift+Delete with the pointer over the second row: that row's account is asked about.
        const CPoint over = rowButton(1);
        // Forty pixels left of the button's centre the pointer is still on the row but off the
        // button, so the key has to go by the marked row. The row must be marked before the keys
        // are sent.
        PointAtComboList(box, POINT{over.x - 40, over.y});
        ASSERT_EQ(platform::ComboMarkedRow(box), 1);
        const HWND edit = ::GetWindow(box, GW_CHILD);  // the box's edit part has the keys
        SendKey(edit, VK_SHIFT, true, nullptr, kShift);
        TypeKey(edit, VK_DELETE, nullptr, kShift);
        SendKey(edit, VK_SHIFT, false);
        platform::PumpPending();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_NE(asked[1].Find(u"86000002"), -1) << platform::Utf16ToUtf8(asked[1].view());
        EXPECT_EQ(dlg.m_comboAccount.GetCount(), 1);
        CDlgMessage::SetShowHook(nullptr);
        login->DestroyWindow();
        login.reset();
    }
}

TEST_F(LoginStart, RegistrationLinkSetsLanguageAndBoxes) {
    CDlgLogin& dlg = Make();
    // The language name is matched without regard to case and so is the environment: ZH_tw gives
    // language 1 and Real gives choice 0. The unknown name xx further down falls back to language
    // 2.
    dlg.SetRegisterLoginInfo(u"ZH_tw", u"Real", u"86001234", u"pw");
    EXPECT_EQ(dlg.GetShownLanguage(), 1);
    EXPECT_EQ(dlg.GetDemoChoice(), 0);
    CString account;
    dlg.m_comboAccount.GetWindowText(account);
    EXPECT_EQ(account, u"86001234");
    dlg.SetRegisterLoginInfo(u"xx", u"demo", u"d1", u"pw");
    EXPECT_EQ(dlg.GetShownLanguage(), 2);
    EXPECT_EQ(dlg.GetDemoChoice(), 1);
}

TEST_F(LoginStart, SavedAccountsNewestFirstWithRememberedPasswordsOnly) {
    const CString ini = CString((dir.path() / "UserData/User.ini").string());
    std::filesystem::create_directories(dir.path() / "UserData");
    WritePrivateProfileStringW(u"account", u"count", u"2", ini);
    WritePrivateProfileStringW(u"account", u"name1", u"older", ini);
    WritePrivateProfileStringW(u"account", u"lasttime1", u"100", ini);
    WritePrivateProfileStringW(u"account", u"check1", u"1", ini);
    WritePrivateProfileStringW(u"account", u"encrypt1", EncryptPassword(u"old-pw"), ini);
    WritePrivateProfileStringW(u"account", u"name2", u"newer", ini);
    WritePrivateProfileStringW(u"account", u"lasttime2", u"200", ini);
    WritePrivateProfileStringW(u"account", u"check2", u"0", ini);
    // Both accounts have a stored password, and only check1 is set. An empty password box for the
    // newer account therefore comes from the mark and not from a missing entry.
    WritePrivateProfileStringW(u"account", u"encrypt2", EncryptPassword(u"new-pw"), ini);
    CDlgLogin& dlg = Make();
    ASSERT_EQ(dlg.m_comboAccount.GetCount(), 2);
    CString first, pw;
    dlg.m_comboAccount.GetLBText(0, first);
    EXPECT_EQ(first, u"newer");
    dlg.m_editPassword.GetWindowText(pw);
    EXPECT_TRUE(pw.IsEmpty()) << "a password without the remember mark is never filled";
    dlg.m_comboAccount.SetCurSel(1);
    // Selecting a row by code sends no selection notice in Windows, so the handler that fills the
    // password and the remember mark is called by hand.
    dlg.OnAccountSelected();
    dlg.m_editPassword.GetWindowText(pw);
    EXPECT_EQ(pw, u"old-pw");
    EXPECT_EQ(dlg.m_checkRemember.GetCheck(), 1);

    // Deleting: the question is answered Yes; with the last one gone the boxes are empty.
    CDlgMessage::SetShowHook([](CDlgMessage& m) { m.EndDialog(m.FirstResult()); });
    // The index counts rows of the sorted list, not the numbers in the file: row 1 is the older
    // account, although the file stores it as name1.
    dlg.OnDeleteAccount(1, 0);
    EXPECT_EQ(dlg.m_comboAccount.GetCount(), 1);
    dlg.OnDeleteAccount(0, 0);
    CDlgMessage::SetShowHook(nullptr);
    EXPECT_EQ(dlg.m_comboAccount.GetCount(), 0);
    EXPECT_EQ(dlg.m_comboAccount.GetCurSel(), -1);
    dlg.m_editPassword.GetWindowText(pw);
    EXPECT_TRUE(pw.IsEmpty());
    // A count of zero and a missing count both pass, because the default is 0 as well. The name
    // must be gone too, or an old entry would stay in the file.
    EXPECT_LE(platform::ProfileInt(ini, u"account", u"count", 0), 0);
    EXPECT_TRUE(platform::ProfileString(ini, u"account", u"name1").IsEmpty());
}

}  // namespace
