/*
 * Switches the language through CLangPublic and checks that the choice reaches the places that
 * show text: loaded strings, the dictionary hook, message-box buttons, and hot-key and period
 * names. The language object and the text resources are shared by the whole process, so a test
 * sets the language it needs before it reads a text. Windows are watched through an UpdateSink;
 * Take both returns the posted codes and empties the sink for the next step.
 */
#include "ConfigFixture.h"
#include "platform/MessageBox.h"

namespace {

using LangSwitch = ConfigFixture;

// Starts at a value no test switches to, so reading 2 proves that the hook ran.
int g_dictLang = -1;
void DictHook(int lang) { g_dictLang = lang; }

TEST_F(LangSwitch, ChangeReachesTextsDictionaryAndWindowsOnce) {
    UpdateSink w;
    CLangPublic* lp = CLangPublic::GetInstance();
    CLangPublic::SetDictionaryHook(&DictHook);
    lp->AddWnd(w.Handle());
    EXPECT_TRUE(lp->SetLang(2));
    EXPECT_EQ(lp->GetLang(), 2);
    EXPECT_EQ(g_nCurrentLang, 2);
    EXPECT_EQ(g_dictLang, 2);
    EXPECT_EQ(CTextRes::GetInstance()->GetLangType(), 2);
    EXPECT_EQ(LoadLangString(13824), u"New Order");
    EXPECT_EQ(platform::GetMessageBoxButtonText(IDOK), u"OK");
    EXPECT_EQ(platform::GetMessageBoxButtonText(IDNO), u"No");
    lp->SetLang(0);
    EXPECT_EQ(platform::GetMessageBoxButtonText(IDCANCEL), u"取消") << "system boxes follow the switch";
    // Drops what the earlier switches posted, so the next Take holds the update of one switch
    // alone.
    w.Take();
    lp->SetLang(2);
    EXPECT_EQ(w.Take(), (std::vector<int>{DU_LANGUAGE}));
    EXPECT_TRUE(lp->SetLang(2));
    EXPECT_TRUE(w.Take().empty()) << "the same language posts nothing";
    CLangPublic::SetDictionaryHook(nullptr);
}

TEST_F(LangSwitch, SimplifiedOnlyEditionForcesChinese) {
    Write("config/zpclt.ini", "[FUNCCTL]\nonlychsimple=1\n");
    UpdateSink w;
    CLangPublic* lp = CLangPublic::GetInstance();
    lp->AddWnd(w.Handle());
    for (int req : {1, 2, 3}) {
        lp->SetLang(req);
        EXPECT_EQ(lp->GetLang(), 0);
    }
    // Each request differs from the language shown, so each one is announced, even though all end at 0.
    EXPECT_EQ(w.Take(), (std::vector<int>{DU_LANGUAGE, DU_LANGUAGE, DU_LANGUAGE}));
    lp->SetLang(0);
    EXPECT_TRUE(w.Take().empty());
}

TEST_F(LangSwitch, SavedLanguageAtStartUp) {
    struct Case {
        const char* file;
        int lang;
    };
    // A missing file, a missing key and the unusable 42 all give 3; the stored 1 is taken as it
    // is.
    for (const Case c : {Case{nullptr, 3}, Case{"[INFO]\n", 3}, Case{"[INFO]\nnLang=1\n", 1}, Case{"[INFO]\nnLang=42\n", 3}}) {
        std::filesystem::remove_all(dir / "UserData");
        if (c.file) Write("UserData/User.ini", c.file);
        CLangPublic::GetInstance()->Release();
        EXPECT_TRUE(CLangPublic::GetInstance()->Load());
        EXPECT_EQ(CLangPublic::GetInstance()->GetLang(), c.lang) << (c.file ? c.file : "no file");
    }
}

TEST_F(LangSwitch, HotKeyAndPeriodNamesFollowTheLanguage) {
    LoginAs(u"880011");
    CConfig* c = CConfig::GetInstance();
    c->LoadHotKeys();
    c->LoadPeriods();
    CLangPublic::GetInstance()->SetLang(0);
    // The names are held in the records themselves, so they are refreshed after the switch and
    // before they are read.
    c->RefreshTexts();
    EXPECT_EQ(CString(c->GetHotKeyList().front()->name), u"闪电图");
    EXPECT_EQ(c->GetPeriods()[0].name, u"闪电图");
    CLangPublic::GetInstance()->SetLang(2);
    c->RefreshTexts();
    EXPECT_EQ(CString(c->GetHotKeyList().front()->name), u"Tick Chart");
    EXPECT_EQ(c->GetPeriods()[1].name, u"1 Minute");
}

}  // namespace
