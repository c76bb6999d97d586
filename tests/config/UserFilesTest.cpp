/*
 * Checks the settings that CConfig keeps in ini files: order defaults and panel state per account,
 * system switches and the auto-run name in the shared config folder. Tests put a file in place,
 * call the singleton, then compare its answer or read the file again. The account's number is part
 * of its path, so those tests log in first.
 */
#include "ConfigFixture.h"

namespace {

using UserFiles = ConfigFixture;

TEST_F(UserFiles, OrderDefaults) {
    LoginAs(u"880011");
    Write("UserData/880011/OrderInfo.ini", "[XAUUSD]\nBand=3\nHands=0.001\nnPips=7\n[XAGUSD]\nBand=x\nHands=abc\n[EURUSD]\nHands=1.5\n");
    struct Case {
        const char16_t* section;
        int band;
        double hands;
        int pips;
    };
    // 0.01 is both the floor and the default for Hands: 0.001 is raised to it, while unreadable
    // text and a missing section give it too. The call returns 1 even when nothing was found.
    for (const Case c : {Case{u"XAUUSD", 3, 0.01, 7}, Case{u"XAGUSD", 0, 0.01, 0}, Case{u"EURUSD", 0, 1.5, 0}, Case{u"NONE", 0, 0.01, 0}}) {
        // Starting from -1 exposes an output that was never written.
        int band = -1, pips = -1;
        double hands = -1;
        EXPECT_EQ(CConfig::GetInstance()->LoadOrderDefaults(c.section, &band, &hands, &pips), 1);
        EXPECT_EQ(band, c.band);
        EXPECT_DOUBLE_EQ(hands, c.hands);
        EXPECT_EQ(pips, c.pips);
    }
}

TEST_F(UserFiles, TradePanelStartsExpandedUntilSaved) {
    LoginAs(u"880011");
    CConfig* c = CConfig::GetInstance();
    EXPECT_TRUE(c->LacksIndentSection());
    c->SaveIndentExpanded(0);
    EXPECT_FALSE(c->LacksIndentSection());
    EXPECT_FALSE(c->IsIndentExpanded());
    Write("UserData/880011/setting.ini", "[defaultindent]\nbtnExpand=1\n");
    EXPECT_FALSE(c->LacksIndentSection()) << "section names compare without case";
    EXPECT_TRUE(c->IsIndentExpanded());
}

TEST_F(UserFiles, SystemSwitchesMoveOutOfTheServerFile) {
    Write("config/zpsvr.ini", "[Version]\nMajor=1\n[system]\nautorun=1\ntray=1\n");
    Write("config/syssetting.ini", "[system]\nautorun=0\nlock=5\n");
    CConfig* c = CConfig::GetInstance();
    c->CheckSysSettings();
    EXPECT_FALSE(c->IsAutoRun()) << "an existing value is kept";
    EXPECT_TRUE(c->GetTrayFlag()) << "a missing one is taken over";
    EXPECT_EQ(c->GetLockFlag(), 5);
    // Once merged, the whole section leaves the server file, while its other sections stay.
    EXPECT_EQ(Read("config/zpsvr.ini").find("[system]"), std::string::npos);
    EXPECT_NE(Read("config/zpsvr.ini").find("Major=1"), std::string::npos);
    c->SetAutoRun(1);
    EXPECT_TRUE(c->IsAutoRun());
}

TEST_F(UserFiles, AutoRunNameAndImageFolders) {
    Write("config/zpclt.ini", "[TEXT]\nmain-title=Brand\n");
    CConfig* c = CConfig::GetInstance();
    // Without an autorun_name the client file's title serves as the name.
    EXPECT_EQ(c->GetAutoRunName(), u"Brand");
    Write("config/syssetting.ini", "[system]\nautorun_name=Mine\n");
    EXPECT_EQ(c->GetAutoRunName(), u"Mine");
    EXPECT_EQ(GetImgDir(1), GetAppDir() + u"img/white/");
    EXPECT_EQ(GetImgDir(2), GetAppDir() + u"img/black/");
    EXPECT_EQ(GetImgDir(0), GetAppDir() + u"img/");
    c->m_nSkin = 1;
    EXPECT_EQ(c->GetImgDirOfSkin(), GetImgDir(1));
    // Skin 0 maps to folder number 2, so the skin value cannot be passed to GetImgDir directly.
    c->m_nSkin = 0;
    EXPECT_EQ(c->GetImgDirOfSkin(), GetImgDir(2));
}

}  // namespace
