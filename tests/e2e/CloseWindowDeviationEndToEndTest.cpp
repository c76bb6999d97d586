// The close window against a demo broker that keeps deviations: the deviation typed in the window
// decides whether a close goes through when the market moved between the quote and the fill; the
// window's price row carries the rise and fall pictures, its ".." tip, and every text of the
// single and the batch close is in the interface's language (pictures in both skins, English and
// Vietnamese).
#include <gtest/gtest.h>

#include "EventWait.h"

#include <filesystem>

#include "DemoBrokerFixture.h"
#include "GoldTrade.h"
#include "Gold/GoldTrader/DlgFlashTradeShow.h"
#include "Gold/GoldTrader/DlgPingCang.h"
#include "Gold/GoldTrader/DlgSettingStopLoseWin.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "TradeWindowHost.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "sim/gateway/GatewayServer.h"

namespace {

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

bool HasHan(const CString& s) {
    for (char16_t c : s.view())
        if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
    return false;
}

class Host : public CTradeWindowHost {
public:
    std::vector<std::string> messages;
    int ShowMessage(const CString& text, const CString&, UINT, bool) override {
        messages.push_back(U8(text));
        return IDOK;
    }
};

class CloseDeviationE2E : public DemoTradeFixture {
protected:
    void SetUp() override {
        RegisterSkinImages();
        ASSERT_NO_FATAL_FAILURE(StartBroker(31));
        // Deviations are served and kept from the first symbol list on.
        gateway->SetMaxDeviation(200);
        ASSERT_NO_FATAL_FAILURE(LogIn(&host, 2));
        ASSERT_TRUE(WaitForGoldSymbol());
    }
    void TearDown() override {
        for (CWnd* w : std::initializer_list<CWnd*>{host.CloseDlg(), host.StopDlg(), host.FlashDlg()})
            if (w && w->GetSafeHwnd()) w->DestroyWindow();
        StopBroker();
        CColorManager::GetInstance()->m_nSkin = 0;
        CTextRes::GetInstance()->SetLangType(0);
    }
    _st_Data2_Pos OpenByOneClick(double lots) {
        CTradeData* store = CTradeData::GetInstance();
        const std::size_t before = store->GetPositionCount();
        EXPECT_TRUE(CGoldTrade::GetInstance()->AddTrade(gold, 0, 200, lots));
        CDlgFlashTradeShow* flash = host.FlashDlg();
        EXPECT_TRUE(platform::PumpUntil([&] { return flash && !flash->IsSending() && store->GetPositionCount() > before; }, kEventWaitMs));
        std::map<std::uint32_t, _st_Data2_Pos> positions;
        store->CopyPositions(positions);
        return positions.empty() ? _st_Data2_Pos{} : positions.rbegin()->second;
    }
    bool Held(std::uint32_t id) {
        _st_Data2_Pos p;
        return CTradeData::GetInstance()->GetPositionById(id, p);
    }
    // Types the deviation into the close window and clicks OK, as a person does.
    void TypeDeviationAndConfirm(CDlgPingCang* close, const char16_t* deviation) {
        close->m_editDeviation.SetWindowText(u"");
        close->m_editDeviation.SetFocus();
        platform::testinput::TypeText(close->m_editDeviation.GetSafeHwnd(), deviation);
        CRect ok;
        close->m_btnOk.GetClientRect(&ok);
        platform::testinput::SendClick(close->m_btnOk.GetSafeHwnd(), {ok.CenterPoint().x, ok.CenterPoint().y});
    }
    std::string Folder() {
        const char* art = std::getenv("KVZ3_TEST_ARTEFACTS");
        const std::string folder = std::string(art ? art : "artefacts") + "/closewindow";
        std::filesystem::create_directories(folder);
        return folder;
    }

    Host host;
};

// The market moves 30 points against the close between the window's quote and the fill: a close
// sent with deviation 0 is refused ("price has changed") and the position stays; the same close
// with 100 typed goes through.
TEST_F(CloseDeviationE2E, TheTypedDeviationDecidesWhetherAMovedCloseGoesThrough) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    gateway->SetFillSlip(30);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    EXPECT_DOUBLE_EQ(close->m_editDeviation.GetMaximum(), 200.0) << "the broker's largest deviation";
    TypeDeviationAndConfirm(close, u"0");
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(close->GetResultCode(), static_cast<int>(sim::GatewayServer::kPriceChanged));
    EXPECT_TRUE(Held(pos.id));
    close->OnCancelButton();

    dlg->CancelOrderOrClose(gold, pos.id, 0);
    ASSERT_TRUE(close->IsWindowVisible());
    TypeDeviationAndConfirm(close, u"100");
    ASSERT_TRUE(platform::PumpUntil([&] { return close->GetState() == CDlgPingCang::STATE_RESULT; }, kEventWaitMs));
    EXPECT_EQ(close->GetResultCode(), 0);
    EXPECT_TRUE(platform::PumpUntil([&] { return !Held(pos.id); }, kEventWaitMs));
    int typed = -1;
    for (const KVZ3_DATA_ORDER& o : gateway->ReceivedOrders())
        if (o.Type == 8 && (o.PositionID == pos.id || o.SecondID == pos.id)) typed = o.Deviation;
    EXPECT_EQ(typed, 100);
    close->OnCancelButton();
}

// The price row shows the move's picture beside each price once the quote moved; the spot under
// the amount's label carries the ".." tip; the single and the batch close speak the interface's
// language, in both skins.
TEST_F(CloseDeviationE2E, PicturesTipAndTextsOfTheCloseWindow) {
    const _st_Data2_Pos pos = OpenByOneClick(0.10);
    ASSERT_NE(pos.id, 0u);
    dlg->CancelOrderOrClose(gold, pos.id, 0);
    CDlgPingCang* close = host.CloseDlg();
    ASSERT_TRUE(close && close->IsWindowVisible());
    CString tip;
    close->DotsTip().GetText(tip, close, 1);
    EXPECT_EQ(U8(tip), "..");
    ASSERT_TRUE(platform::PumpUntil([&] { return close->PriceMarker() != 0; }, kEventWaitMs)) << "no quote moved";
    // The picture stands right of the sell price's text: red for a rise, green for a fall.
    platform::WindowImage image;
    ASSERT_TRUE(platform::RenderWindow(close->GetSafeHwnd(), image));
    int marked = 0;
    for (int y = 52; y < 68; ++y)
        for (int x = 160; x < 240; ++x) {
            const COLORREF c = image.Pixel(x, y);
            const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            if ((r > 0xC0 && g < 0x60 && b < 0x60) || (g > 0xA0 && r < 0x60 && b < 0x80)) ++marked;
        }
    EXPECT_GT(marked, 8);
    close->OnCancelButton();

    const std::string folder = Folder();
    for (int skin : {0, 1}) {
        for (int lang : {2, 3}) {
            CColorManager::GetInstance()->m_nSkin = skin;
            CTextRes::GetInstance()->SetLangType(lang);
            host.ChangeSkin();
            host.ChangeLanguage();
            const std::string tag = std::string(lang == 2 ? "en" : "vi") + (skin ? "_white" : "_black");
            dlg->CancelOrderOrClose(gold, pos.id, 0);
            ASSERT_TRUE(close->IsWindowVisible());
            CString title;
            close->GetWindowText(title);
            EXPECT_FALSE(HasHan(title)) << tag << " " << U8(title);
            platform::RenderWindowToPng(close->GetSafeHwnd(), folder + "/close_" + tag + ".png");
            close->OnCancelButton();
            dlg->OpenBatchClose(U8(pos.Symbol), true);
            ASSERT_TRUE(close->IsBatch());
            close->GetWindowText(title);
            EXPECT_EQ(U8(title), U8(LANG_TEXT(41348))) << tag;
            EXPECT_FALSE(HasHan(title)) << tag;
            for (CWnd* radio : {static_cast<CWnd*>(&close->m_radioBuyPositions), static_cast<CWnd*>(&close->m_radioSellPositions)}) {
                CString t;
                radio->GetWindowText(t);
                EXPECT_FALSE(t.IsEmpty() || HasHan(t)) << tag << " " << U8(t);
            }
            for (const CString& line : close->BatchViewLines()) EXPECT_FALSE(HasHan(line)) << tag << " " << U8(line);
            platform::RenderWindowToPng(close->GetSafeHwnd(), folder + "/batch_" + tag + ".png");
            close->OnCancelButton();
        }
    }
}

}  // namespace
