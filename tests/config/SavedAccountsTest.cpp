/*
 * Checks the list of remembered logins that CConfig keeps in UserData/User.ini: reading it,
 * converting the older [Demo] and [Real] sections, recording and removing a login, and enciphering
 * its password. A test either writes the ini text by hand or logs in through RecordLogin, then
 * reads the result back through LoadSavedAccounts or straight from the file. The list comes back
 * newest first by lasttime, which is why front() stands for the latest login. SetLoginInfo has to
 * come before SaveCurrentLogin, which records the login it set.
 */
#include <ctime>
#include <map>

#include "ConfigFixture.h"
#include "core/PasswordCipher.h"

namespace {

class SavedAccounts : public ConfigFixture {
protected:
    // Records a completed login the way the login window and Save do.
    void RecordLogin(const CString& name, const CString& password, int remember) {
        CConfig* c = CConfig::GetInstance();
        c->SetLoginInfo(name, EncryptPassword(password), remember);
        c->SetLoginText(name);
        // On failure this leaves only the helper; the calling test goes on.
        ASSERT_EQ(c->SaveCurrentLogin(), 1);
    }
    // Keeps the order LoadSavedAccounts gives, so comparing with a literal vector checks the
    // sorting too.
    std::vector<CString> Names() {
        std::list<UserAccountInfo> l;
        CConfig::GetInstance()->LoadSavedAccounts(l);
        std::vector<CString> v;
        for (auto& a : l) v.push_back(a.name);
        return v;
    }
    std::list<UserAccountInfo> All() {
        std::list<UserAccountInfo> l;
        CConfig::GetInstance()->LoadSavedAccounts(l);
        return l;
    }
};

TEST_F(SavedAccounts, OldLayoutConvertsNewestFirstAndKeepsOnlyRememberedPasswords) {
    // The times 300, 200 and 100 alternate between the two sections, so the expected order d1, r1,
    // d2 needs a real merge; appending one section to the other would fail.
    Write("UserData/User.ini",
          "[Demo]\ncount=2\nname1=d1\nnCheck1=1\nnLang1=2\nnStyle1=1\nLastTime1=300\nEncrypt1=AAAA\n"
          "name2=d2\nnCheck2=0\nLastTime2=100\nEncrypt2=BBBB\n"
          "[Real]\ncount=1\nname1=r1\nnCheck1=1\nLastTime1=200\nEncrypt1=CCCC\n");
    CConfig* c = CConfig::GetInstance();
    EXPECT_EQ(Names(), (std::vector<CString>{u"d1", u"r1", u"d2"}));
    EXPECT_TRUE(c->Load());
    // Entries are renumbered by age: r1 was entry 1 of [Real] and becomes entry 2 of [account], so
    // encrypt2 is its CCCC.
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"3");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name1"), u"d1");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"lang1"), u"2");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"style1"), u"1");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"encrypt2"), u"CCCC");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name3"), u"d2");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"encrypt3"), u"") << "a password not remembered is not carried over";
    EXPECT_EQ(Ini("UserData/User.ini", u"Demo", u"name1"), u"d1") << "old sections stay";
}

TEST_F(SavedAccounts, LoggingInTwiceKeepsOneEntryAndPutsItFirst) {
    RecordLogin(u"880011", u"pw1", 1);
    // Make the first login look older, then log another account and the first one again.
    platform::WriteProfileString(CConfig::GetUserIniPath(), u"account", u"lasttime1", u"1000");
    RecordLogin(u"880022", u"pw2", 1);
    platform::WriteProfileString(CConfig::GetUserIniPath(), u"account", u"lasttime2", u"2000");
    EXPECT_EQ(Names(), (std::vector<CString>{u"880022", u"880011"}));
    // A name already in the list has its entry updated: the count stays 2 and the new time moves
    // it to the front.
    RecordLogin(u"880011", u"pw1", 1);
    EXPECT_EQ(Names(), (std::vector<CString>{u"880011", u"880022"}));
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"2");
    const auto first = All().front();
    // The 60 seconds leave room for a slow run; the old 1000 would still fail.
    EXPECT_GE(first.lasttime, static_cast<std::int64_t>(std::time(nullptr)) - 60);
}

TEST_F(SavedAccounts, PasswordIsStoredEncipheredAndOnlyWhenRemembered) {
    RecordLogin(u"880011", u"secret-pw", 1);
    const auto a = All().front();
    EXPECT_EQ(a.check, 1);
    EXPECT_FALSE(a.encrypt.IsEmpty());
    // Searches the raw bytes of the file, so the password would be found under whatever key it was
    // written.
    EXPECT_EQ(Read("UserData/User.ini").find("secret-pw"), std::string::npos) << "never in clear";
    EXPECT_EQ(DecryptPassword(a.encrypt), u"secret-pw");
    const auto perms = std::filesystem::status(dir / "UserData" / "User.ini").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none)
        << "the file with saved passwords is the user's alone";
    // The same account without "remember": the stored password is wiped.
    RecordLogin(u"880011", u"secret-pw", 0);
    const auto b = All().front();
    EXPECT_EQ(b.check, 0);
    EXPECT_TRUE(b.encrypt.IsEmpty());
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"encrypt1"), u"");
}

TEST_F(SavedAccounts, CaseDiffersOnRecordButNotOnRemove) {
    RecordLogin(u"Abc", u"x", 0);
    RecordLogin(u"abc", u"x", 0);
    EXPECT_EQ(Names().size(), 2u);
    // ABC matches both Abc and abc when case is ignored, yet one call takes out a single entry.
    EXPECT_EQ(CConfig::GetInstance()->RemoveSavedAccount(u"ABC"), 1);
    EXPECT_EQ(Names().size(), 1u);
}

TEST_F(SavedAccounts, RemovingTheLastEntryFallsBackToTheOldSections) {
    Write("UserData/User.ini", "[Real]\ncount=1\nname1=old\nLastTime1=5\n[account]\ncount=1\nname1=new\nlasttime1=9\n");
    EXPECT_EQ(Names(), (std::vector<CString>{u"new"}));
    // Removing the only entry takes the whole section away. The old sections, ignored while
    // [account] had an entry, are then read again, and the next Load converts them anew.
    CConfig::GetInstance()->RemoveSavedAccount(u"new");
    EXPECT_EQ(Read("UserData/User.ini").find("[account]"), std::string::npos);
    EXPECT_EQ(Names(), (std::vector<CString>{u"old"}));
    CConfig::GetInstance()->Load();
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name1"), u"old");
}

TEST_F(SavedAccounts, HolesAndDamagedTimesAreTolerated) {
    // Entry 2 has no name and is skipped. The time abc is no number and sorts below 7, so a comes
    // after c.
    Write("UserData/User.ini", "[account]\ncount=3\nname1=a\nlasttime1=abc\nname3=c\nlasttime3=7\n");
    EXPECT_EQ(Names(), (std::vector<CString>{u"c", u"a"}));
    // Removing one renumbers the rest from 1.
    CConfig::GetInstance()->RemoveSavedAccount(u"zzz");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"3") << "no match: nothing written";
    // Writing the list back also closes the hole: two names were left under count=3, so after one
    // removal the count is 1 and a is entry 1.
    CConfig::GetInstance()->RemoveSavedAccount(u"c");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"count"), u"1");
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name1"), u"a");
}

TEST_F(SavedAccounts, MobileLoginIsSavedUnderWhatWasTypedAndNeverMixedWithTheNext) {
    CConfig* c = CConfig::GetInstance();
    // The fourth argument is what the user typed, and it becomes the saved name in place of
    // 880011. The second login passes none and must be saved as 880022; a number left over from
    // the first would put password b under it.
    c->SetLoginInfo(u"880011", EncryptPassword(u"a"), 1, u"13800138000");
    c->SaveCurrentLogin();
    c->SetLoginInfo(u"880022", EncryptPassword(u"b"), 1);
    c->SaveCurrentLogin();
    std::map<std::u16string, CString> pw;
    for (const auto& a : All()) pw[a.name.str()] = DecryptPassword(a.encrypt);
    EXPECT_EQ(pw.size(), 2u);
    EXPECT_EQ(pw[u"13800138000"], u"a");
    EXPECT_EQ(pw[u"880022"], u"b");
}

TEST_F(SavedAccounts, NothingIsRecordedWithoutAnAccount) { EXPECT_EQ(CConfig::GetInstance()->SaveCurrentLogin(), 0); }

TEST_F(SavedAccounts, LegacyLastLoginsAndSkin) {
    Write("UserData/User.ini", "[REAL]\nname=r\nnCheck=1\n[DEMO]\nname=d\n[INFO]\nnStyle=7\n");
    CConfig* c = CConfig::GetInstance();
    c->LoadLastLogins();
    EXPECT_EQ(c->m_strLastRealName, u"r");
    EXPECT_EQ(c->m_strLastDemoName, u"d");
    EXPECT_EQ(c->m_nLastRealCheck, 1);
    EXPECT_EQ(c->m_nSkin, 1) << "an unknown skin value reads as white";
    // A missing nStyle reads as 0, while the unknown 7 above reads as 1. Loading again also has to
    // replace the 1 left from before.
    Write("UserData/User.ini", "[INFO]\n");
    c->LoadLastLogins();
    EXPECT_EQ(c->m_nSkin, 0);
}

TEST_F(SavedAccounts, SaveAfterLoginRecordsTheLoginAndTheEnvironment) {
    Write("UserData/User.ini", "[INFO]\nnLang=2\n");
    CConfig* c = CConfig::GetInstance();
    c->m_bDemo = true;
    c->SetLoginInfo(u"880011", EncryptPassword(u"pw"), 1);
    // The test does not call SaveCurrentLogin itself, so the entry checked below comes from Save,
    // with this flag set.
    c->m_bSaveLogin = true;
    c->Save();
    EXPECT_EQ(Ini("UserData/User.ini", u"account", u"name1"), u"880011");
    EXPECT_EQ(Ini("UserData/User.ini", u"INFO", u"LastEnv"), u"demo");
    EXPECT_TRUE(Exists("UserData/880011/UserDataInfo.ini"));
}

}  // namespace
