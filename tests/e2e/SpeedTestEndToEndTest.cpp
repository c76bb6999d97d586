// The speed-test dialog against the demo broker: the configured quote and trade servers are
// measured for real, a dead one times out, and the ticked servers become the ones the program
// reconnects to.
#include <gtest/gtest.h>

#include "EventWait.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "DemoBrokerFixture.h"
#include "ShippedConfig.h"
#include "TextFaults.h"
#include "core/LangPublic.h"
#include "platform/TextWatch.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgTestServerSpeed.h"
#include "lang/TextRes.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"

namespace {

// Binds a loopback socket with sin_port left at 0, so the kernel picks a free port, reads that
// number back and closes the socket. Since listen() is never called, nothing accepts connections
// there.
int DeadPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname reads this as the buffer's size and writes back the length used, so it has to be
    // set before the call.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The folder comes from KVZ3_TEST_ARTEFACTS, or is "artefacts" under the working directory when
// that is unset. It is created on demand, and ".png" is added here, so callers pass a bare name.
std::string SpeedTestEndToEndArtefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/frame";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string SpeedTestEndToEndU8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

class SpeedTestOnBroker : public DemoBrokerFixture {};

// The checks on the open dialog run inside DoModal, through the show hook. What the hooks collect
// in the captured locals is compared after DoModal returns.
TEST_F(SpeedTestOnBroker, MeasuresTheConfiguredServersAndReconnectsToTheTickedOnes) {
    RegisterSkinImages();
    CConfig::GetInstance()->m_bDemo = true;
    // A second quote server that nobody answers on.
    const CString quotes = CString((dir.path() / "config/demo/tessfeed.ini").string().c_str());
    // The count has to rise to 2 together with the IP2 and port2 entries, so that the second
    // server is listed.
    platform::WriteProfileString(quotes, u"stocksvr", u"count", u"2");
    platform::WriteProfileString(quotes, u"stocksvr", u"IP2", u"127.0.0.1");
    CString dead;
    dead.Format(u"%d", DeadPort());
    platform::WriteProfileString(quotes, u"stocksvr", u"port2", dead);

    std::vector<std::pair<std::string, int>> market, trade;
    std::vector<std::string> messages;
    // Each message box is recorded and answered with OK at once, so the refusals further down do
    // not wait for a user.
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        messages.push_back(SpeedTestEndToEndU8(m.m_strText));
        m.EndDialog(IDOK);
    });
    int shown = 0;
    // A failing ASSERT in here leaves only this lambda; the test itself goes on after DoModal.
    CDlgTestServerSpeed::SetShowHook([&](CDlgTestServerSpeed& dlg) {
        ++shown;
        // Recorders take the place of the switch callbacks, so a reconnect shows up as a host and
        // port pair in these lists.
        dlg.m_switchMarket = [&](const CString& h, int p) { market.emplace_back(SpeedTestEndToEndU8(h), p); };
        dlg.m_switchTrade = [&](const CString& h, int p) { trade.emplace_back(SpeedTestEndToEndU8(h), p); };
        // Row 0 is the header: two quote servers make 3 rows, and the single trade server below
        // makes 2.
        ASSERT_EQ(dlg.m_grid[0].GetRowCount(), 3);
        ASSERT_EQ(dlg.m_grid[1].GetRowCount(), 2);
        // Both sides have to finish measuring first, because the rows' order and texts checked
        // below depend on the results.
        ASSERT_TRUE(platform::PumpUntil([&] { return !dlg.m_bTesting[0] && !dlg.m_bTesting[1]; }, kEventWaitMs));
        // The live server first (sorted by latency), the dead one last: its quote source did not
        // answer.
        CGridCtrl& q = dlg.m_grid[0];
        // The item data of column 4 tells a usable server (1) from a dead one (0); the cell's text
        // is printed only on failure.
        EXPECT_EQ(q.GetItemData(1, 4), 1) << SpeedTestEndToEndU8(q.GetItemText(1, 4));
        // Only the mark is searched for, since the verdict in front of it varies with the measured
        // latency.
        EXPECT_NE(SpeedTestEndToEndU8(q.GetItemText(1, 4)).find(SpeedTestEndToEndU8(LANG_TEXT(26760))), std::string::npos) << "the preferred server";
        // The name carries the server's number from the configuration, which shows that this row
        // is the added second entry.
        EXPECT_EQ(SpeedTestEndToEndU8(q.GetItemText(2, 1)), SpeedTestEndToEndU8(LANG_TEXT(26720)) + "2");
        EXPECT_EQ(SpeedTestEndToEndU8(q.GetItemText(2, 4)), "数据源断开");
        EXPECT_EQ(SpeedTestEndToEndU8(q.GetItemText(2, 2)), "-1");
        EXPECT_EQ(q.GetItemData(2, 4), 0);
        EXPECT_EQ(dlg.m_grid[1].GetItemData(1, 4), 1);
        for (int skin : {0, 1}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            dlg.Invalidate();
            EXPECT_TRUE(platform::RenderWindowToPng(dlg.GetSafeHwnd(), SpeedTestEndToEndArtefact(skin ? "speedtest-white" : "speedtest-black")));
        }
        // The colour manager is a singleton, so the skin is put back for whatever runs next.
        CColorManager::GetInstance()->m_nSkin = 0;
        // Nothing ticked, then the dead server: both refused with their messages.
        dlg.SendMessage(CDlgTestServerSpeed::kReconnectMsg, 0, 0);
        dlg.ClickRow(0, 2);
        dlg.SendMessage(CDlgTestServerSpeed::kReconnectMsg, 0, 0);
        // Neither refusal may have reached the switch callback.
        EXPECT_TRUE(market.empty());
        // The live quote server alone: only the market side reconnects.
        dlg.ClickRow(0, 1);
        EXPECT_FALSE(q.IsItemChecked(2, 0)) << "one row ticked at a time";
        // This reconnect is accepted and ends the dialog with IDOK; the hook makes no EndDialog
        // call of its own.
        dlg.SendMessage(CDlgTestServerSpeed::kReconnectMsg, 0, 0);
    });
    CDlgTestServerSpeed dlg(nullptr);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, 1);
    // The order matters: the nothing-ticked message comes first, then the one for the dead server.
    EXPECT_EQ(messages, (std::vector<std::string>{SpeedTestEndToEndU8(LANG_TEXT(26792)), SpeedTestEndToEndU8(LANG_TEXT(26800))}));
    ASSERT_EQ(market.size(), 1u);
    EXPECT_EQ(market[0], std::make_pair(std::string("127.0.0.1"), feed->Port()));
    EXPECT_TRUE(trade.empty());
    // The hooks are static and hold references to this test's locals, so they are cleared before
    // those go out of scope.
    CDlgTestServerSpeed::SetShowHook(nullptr);
    CDlgMessage::SetShowHook(nullptr);
}

// The shipped configuration lists a trading server in both environments, so the speed test has
// one to measure before any broker wrote its own; the demo broker's own port replaces it.
TEST_F(SpeedTestOnBroker, TheShippedConfigurationListsATradingServerInBothEnvironments) {
    RegisterSkinImages();
    kvz3test::CopyShippedConfig(dir.path());
    std::vector<std::string> hosts;
    CDlgMessage::SetShowHook([](CDlgMessage& m) { m.EndDialog(IDOK); });
    CDlgTestServerSpeed::SetShowHook([&](CDlgTestServerSpeed& dlg) {
        // Index 1 is the trade side; index 0 holds the quote servers.
        for (std::size_t i = 0; i < dlg.m_servers[1].size(); ++i)
            hosts.push_back(SpeedTestEndToEndU8(dlg.m_servers[1][i].host) + ":" + std::to_string(dlg.m_servers[1][i].port));
        // The result is not checked, as this test is about which servers are listed, not whether
        // they answer.
        platform::PumpUntil([&] { return !dlg.m_bTesting[0] && !dlg.m_bTesting[1]; }, kEventWaitMs);
        dlg.EndDialog(IDCANCEL);
    });
    // Demo comes last, so m_bDemo is still true for the broker's port check after the loop.
    for (bool demo : {false, true}) {
        CConfig::GetInstance()->m_bDemo = demo;
        // The hook appends, so without this the second round would also hold the first round's
        // server.
        hosts.clear();
        CDlgTestServerSpeed dlg(nullptr);
        dlg.DoModal();
        EXPECT_EQ(hosts, std::vector<std::string>{"127.0.0.1:17820"}) << (demo ? "demo" : "real");
    }
    // The broker writes its port into the demo environment's file.
    ASSERT_TRUE(sim::WriteGatewayConfig(dir.path().string(), "127.0.0.1", gateway->Port()));
    hosts.clear();
    {
        CDlgTestServerSpeed dlg(nullptr);
        dlg.DoModal();
    }
    // Exact equality shows that the broker's entry took the place of the shipped one rather than
    // joining it.
    EXPECT_EQ(hosts, std::vector<std::string>{"127.0.0.1:" + std::to_string(gateway->Port())});
    CDlgTestServerSpeed::SetShowHook(nullptr);
    CDlgMessage::SetShowHook(nullptr);
}

// Verdicts by latency and the load column.
TEST(SpeedTestVerdict, LatencyAndLoad) {
    // The values sit on the edges: 49 ms still gets 26764 and 50 ms gets 26768, 299 and 300 part
    // 26772 from 26776, and 9999 is the last usable latency. Both 10000 and -1 give 26728, the
    // unusable verdict.
    const std::pair<int, UINT> verdicts[] = {{0, 26764},    {49, 26764},   {50, 26768},   {299, 26772}, {300, 26776},
                                             {9999, 26780}, {10000, 26728}, {-1, 26728}};
    for (const auto& [ms, id] : verdicts) {
        bool usable = false;
        EXPECT_EQ(CDlgTestServerSpeed::Verdict(ms, &usable), id) << ms;
        EXPECT_EQ(usable, id != 26728) << ms;
    }
    // A zero second argument gives "0" instead of a division by zero.
    EXPECT_EQ(CDlgTestServerSpeed::LoadText(0, 0), CString(u"0"));
    // 1 of 1000 is 0.1 percent yet shows as "1", so a small load does not read as none; 250 of
    // 1000 is plainly 25.
    EXPECT_EQ(CDlgTestServerSpeed::LoadText(1, 1000), CString(u"1"));
    EXPECT_EQ(CDlgTestServerSpeed::LoadText(250, 1000), CString(u"25"));
}

// With the demo broker's servers measured, every row's texts show whole in each language and skin:
// the verdict column ("Very Good(Preferred)" and the others) is as wide as its longest text.
TEST_F(SpeedTestOnBroker, MeasuredRowsShowTheirWholeTextsInEveryLanguageAndSkin) {
    RegisterSkinImages();
    CConfig::GetInstance()->m_bDemo = true;
    CDlgMessage::SetShowHook([](CDlgMessage& m) { m.EndDialog(IDOK); });
    for (int lang : {0, 1, 2, 3}) {
        // Set before the dialog is constructed, so its texts come up in this language.
        CLangPublic::GetInstance()->SetLang(lang);
        SCOPED_TRACE(lang);
        int shown = 0;
        CDlgTestServerSpeed::SetShowHook([&](CDlgTestServerSpeed& dlg) {
            ++shown;
            ASSERT_TRUE(platform::PumpUntil([&] { return !dlg.m_bTesting[0] && !dlg.m_bTesting[1]; }, kEventWaitMs));
            CGridCtrl& q = dlg.m_grid[0];
            ASSERT_GE(q.GetRowCount(), 2);
            EXPECT_NE(SpeedTestEndToEndU8(q.GetItemText(1, 4)).find(SpeedTestEndToEndU8(LANG_TEXT(26760))), std::string::npos)
                << "the live server carries the preferred mark";
            for (int skin : {0, 1}) {
                CColorManager::GetInstance()->m_nSkin = skin;
                dlg.Invalidate();
                // Handles what Invalidate left pending before the watch starts, so that the watch
                // covers the render below.
                platform::PumpPending();
                platform::TextWatch watch;
                EXPECT_TRUE(platform::RenderWindowToPng(
                    dlg.GetSafeHwnd(), SpeedTestEndToEndArtefact("speedtest-rows-" + std::to_string(lang) + (skin ? "-white" : "-black"))));
                // An empty list means no faults; the skin is named here and the language by the
                // scoped trace.
                EXPECT_EQ(kvz3test::TextFaults(watch.Take()), std::vector<std::string>{}) << "skin " << skin;
            }
            // The longest verdict fits its column too, whatever the measured latency.
            for (UINT id : {26764u, 26768u, 26772u, 26776u, 26780u}) {
                const CString text = LANG_TEXT(id) + u"(" + LANG_TEXT(26760) + u")";
                CGridCellBase* cell = q.GetCell(1, 4);
                // The text needs its own width plus a margin on both sides: 100 pixels of text
                // with a margin of 4 needs a column of at least 108.
                EXPECT_LE(static_cast<int>(cell->GetTextExtent(text.GetString(), nullptr).cx + 2 * cell->GetMargin()), q.GetColumnWidth(4))
                    << SpeedTestEndToEndU8(text);
            }
            CColorManager::GetInstance()->m_nSkin = 0;
            dlg.EndDialog(IDCANCEL);
        });
        CDlgTestServerSpeed dlg(nullptr);
        dlg.DoModal();
        // Shows that the hook, and with it the checks inside, ran once for this language.
        EXPECT_EQ(shown, 1);
    }
    // The language is also held by a singleton, so it goes back to 0 after the loop ends on 3.
    CLangPublic::GetInstance()->SetLang(0);
    CDlgTestServerSpeed::SetShowHook(nullptr);
    CDlgMessage::SetShowHook(nullptr);
}

}  // namespace
