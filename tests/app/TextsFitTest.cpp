// Every text the main window draws shows whole in all four languages and both skins: the frame
// with its default page (quote board, chart title bar with each period and style caption, the
// tick view's trade strip, the indicator tabs) and the trade panel. The platform's
// text output reports each line it draws cut (shortened with "...", past its box or outside the
// area it may draw in) and where each line lies, so texts drawn by the program's own controls are
// checked in the font they are drawn with; lines of one picture must not run into each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "MainFrm.h"
#include "ShippedConfig.h"
#include "TempDir.h"
#include "TextFaults.h"
#include "config/OwnUserFolder.h"
#include "controls/BaseSkinDialog.h"
#include "controls/VirtualScreen.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/StockPublic.h"
#include "core/UserUsageHabit.h"
#include "data/DataTestUtil.h"
#include "data/DataServices.h"
#include "data/DataTradeBridge.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMessage.h"
#include "dlg/FullScreenTishi.h"
#include "dlg/RenYiZhouqi.h"
#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Edit.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/MessageWatch.h"
#include "platform/Profile.h"
#include "platform/RenderWindow.h"
#include "platform/SysColor.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "platform/Utf.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"
#include "GoldTrade.h"
#include "TradeWindowHost.h"
#include "Gold/GoldTrader/DlgIndent.h"
#include "data/KLineData.h"
#include "chart/TitleWnd.h"
#include "chart/FullFenBiWnd.h"
#include "chart/TradeWndEx.h"
#include "VelmoraApp.h"
#include "chart/ZhiBiaoSwitchWnd.h"
#include "formula/CFormularContent.h"

namespace {

constexpr std::uint32_t kMetals = 0x080301;
constexpr std::uint32_t kTime = 1772445600;

std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/textsfit";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

// Draws a window under a watch and gives what is wrong with its texts. Every window below it is
// drawn afresh, the charts' layers too, so no text comes from an earlier picture.
std::vector<std::string> Look(CWnd& wnd, const std::string& name) {
    platform::PumpPending();
    auto afresh = [](HWND h) {
        CWnd* w = CWnd::FromHandle(h);
        if (auto* screen = dynamic_cast<CVirtualScreen*>(w)) {
            CRect rc;
            screen->GetClientRect(&rc);
            for (int layer : screen->GetLayerNumbers()) screen->InvalidateLayers(layer, rc);
        }
        w->Invalidate();
        return TRUE;
    };
    afresh(wnd.GetSafeHwnd());
    EnumChildWindows(wnd.GetSafeHwnd(), afresh);
    platform::TextWatch watch;
    EXPECT_TRUE(platform::RenderWindowToPng(wnd.GetSafeHwnd(), Artefact(name)));
    return kvz3test::TextFaults(watch.Take());
}


class TextsFitTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        kvz3test::UseProgramFolder(dir_.path() / "app");
        kvz3test::OpenFrameStore(dir_.path().string(), u"textsfit");
        kvz3test::UseOwnUserFolder("textsfit");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        CUserUsageHabit::GetInstance()->WriteInt(u"MainGrid", u"LeftFrameWidth", 300);
        CUserUsageHabit::GetInstance()->WriteInt(u"MainGrid", u"ReportViewShow", 1);
        CUserUsageHabit::GetInstance()->m_nLeftFrameWidth = 300;
        savedServices_ = GetTradeServices();
        InstallDataTradeServices();
        TradeServices ts = GetTradeServices();
        ts.clientConfigInt = [](int, int def) { return def; };
        SetTradeServices(ts);
        CStockPublic::GetInstance()->LoadAll();
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        LoadDict({MakeDictItem("101", "XAUUSD", kMetals, 2, "现货黄金", "Spot Gold"),
                  MakeDictItem("102", "XAGUSD", kMetals, 3, "现货白银", "Spot Silver")});
        for (auto [id, digits] : {std::pair{"101", 2}, {"102", 3}}) {
            KVZ3_DATA_SYMBOL sym = MakeSymbol(static_cast<std::uint32_t>(PackId(id)), id, digits);
            CInterfaceLockSymbol::GetInstance()->AddSymbol(sym);
            CInterfaceSymbol::GetInstance()->AddSymbol(sym);
            CTradeData::GetInstance()->AddOrUpdateProduct(sym);
        }
        Page({MakeQuote(PackId("101"), kMetals, 2350.25f, kTime), MakeQuote(PackId("102"), kMetals, 28.125f, kTime)});
        CData::GetInstance()->GetMarketData().FlushChanges();
        // From here notices reach the windows, the language's among them, as in the program.
        CDataBase::SetPostHook(nullptr);
        GetDataServices().langType = [] { return CTextRes::GetInstance()->GetLangType(); };
        CDlgMessage::SetShowHook([](CDlgMessage& dlg) { dlg.EndDialog(IDOK); });
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
        // The shared grid font the account overview loads in the program once it opens, after the
        // trade panel: the panel's rows are written in it (its titles keep the font they had).
        IBaseSkinDialog::LoadSharedResources();
        frame_->m_wndView.InitDefaultPage();
        platform::PumpPending();
        chart_ = dynamic_cast<CKLineView*>(frame_->m_wndView.FindFirstPane(BUSINESS_KLINE_VIEW));
        tick_ = dynamic_cast<CFenbiView*>(frame_->m_wndView.FindFirstPane(BUSINESS_TICK_VIEW));
        ASSERT_TRUE(chart_ && tick_);
        // Gold on the chart; the tick view's trade strip has a product of its own.
        PickFromMenu(chart_->GetTitleWnd().m_btnProduct, [](HMENU m) -> UINT {
            for (int i = 0; i < GetMenuItemCount(m); ++i)
                if (HMENU sub = GetSubMenu(m, i)) return GetMenuItemCount(sub) ? GetMenuItemID(sub, 0) : 0;
            return 0;
        });
        ASSERT_NE(tick_->GetTradeStrip().GetProduct(), 0);
    }
    void TearDown() override {
        platform::SetPopupMenuHook(nullptr);
        platform::SetAppPreTranslate(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        platform::PumpPending();
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CStockPublic::GetInstance()->LoadColumnCaptions();
        CColorManager::GetInstance()->m_nSkin = 0;
        CConfig::GetInstance()->m_nSkin = 0;
        CTradeData::GetInstance()->ClearPositionRows();
        CTradeData::GetInstance()->ClearProducts();
        CInterfaceSymbol::GetInstance()->Clear();
        CStockPublic::GetInstance()->InitDefaultColumnLists();
        std::error_code ec;
        std::filesystem::remove_all(platform::Utf16ToUtf8(CUserUsageHabit::GetUserFolder().view()), ec);
        CDorvane::GetInstance()->CloseDb();
        SetTradeServices(savedServices_);
        platform::SetAppDirOverride(CString());
        platform::ResetMessageQueue();
        DataFixture::TearDown();
    }
    void Page(std::vector<PushedQuote> items) {
        std::vector<std::uint8_t> buf(sizeof(MarketListPage) + items.size() * sizeof(PushedQuote));
        MarketListPage p{kMetals, 0, 1, 0, static_cast<std::uint16_t>(items.size())};
        std::memcpy(buf.data(), &p, sizeof p);
        std::memcpy(buf.data() + sizeof p, items.data(), items.size() * sizeof(PushedQuote));
        CData::GetInstance()->GetMarketData().SaveMarketList(reinterpret_cast<const MarketListPage*>(buf.data()), false);
    }
    void Command(UINT id) {
        frame_->SendMessage(WM_COMMAND, id, 0);
        platform::PumpPending();
    }
    // Clicks a button whose menu `pick` answers, as the mouse would.
    static void PickFromMenu(CWnd& button, std::function<UINT(HMENU)> pick) {
        platform::SetPopupMenuHook(std::move(pick));
        CRect rc;
        button.GetClientRect(&rc);
        platform::testinput::SendClick(button.GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
        platform::SetPopupMenuHook(nullptr);
    }
    TempDir dir_;
    TradeServices savedServices_;
    std::unique_ptr<CMainFrame> frame_;
    CKLineView* chart_ = nullptr;
    CFenbiView* tick_ = nullptr;
};

TEST_F(TextsFitTest, TheMainWindowShowsEveryTextWholeInEveryLanguageAndSkin) {
    CTitleWnd& title = chart_->GetTitleWnd();
    for (int lang : {LANG_VIE, LANG_ENG, LANG_CHT, LANG_CHS}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        ASSERT_EQ(CTextRes::GetInstance()->GetLangType(), lang);
        for (int skin : {1, 0}) {
            Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
            const std::string tag = std::to_string(lang) + (skin ? "_white" : "_black");
            SCOPED_TRACE(tag);
            EXPECT_EQ(Look(*frame_, "frame_" + tag), std::vector<std::string>{});
        }
        // Each period and chart style the title bar's buttons can show.
        for (CWnd* button : {static_cast<CWnd*>(&title.m_btnPeriod), static_cast<CWnd*>(&title.m_btnStyle)}) {
            int count = 0;
            for (int i = 0; i == 0 || i < count; ++i) {
                PickFromMenu(*button, [&](HMENU m) {
                    count = GetMenuItemCount(m);
                    return i < count ? GetMenuItemID(m, i) : 0u;
                });
                CString caption;
                button->GetWindowText(caption);
                SCOPED_TRACE(platform::Utf16ToUtf8(caption.view()));
                EXPECT_EQ(Look(*chart_, "title_" + std::to_string(lang)), std::vector<std::string>{});
            }
            EXPECT_GT(count, 2);
        }
        // Custom periods at the largest count of each unit, chosen through the custom period dialog.
        for (int unit : {CRenYiZhouqi::kMinutes, CRenYiZhouqi::kHours, CRenYiZhouqi::kDays}) {
            int shown = 0;
            DialogShowHook<CRenYiZhouqi>::Set([&](CRenYiZhouqi& dlg) {
                ++shown;
                dlg.m_combo.SetCurSel(unit);
                dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CRenYiZhouqi::kUnitId, CBN_SELCHANGE),
                                reinterpret_cast<LPARAM>(dlg.m_combo.GetSafeHwnd()));
                if (CWnd* count = dlg.GetDlgItem(static_cast<int>(CRenYiZhouqi::kCountId)))
                    count->SetWindowText(CString(platform::Utf8ToUtf16(std::to_string(CRenYiZhouqi::UnitMaximum(unit))).c_str()));
                dlg.SendMessage(WM_USER + 111, 0, 0);
            });
            PickFromMenu(title.m_btnPeriod, [](HMENU m) { return GetMenuItemID(m, GetMenuItemCount(m) - 1); });
            DialogShowHook<CRenYiZhouqi>::Set(nullptr);
            EXPECT_EQ(shown, 1);
            CString caption;
            title.m_btnPeriod.GetWindowText(caption);
            SCOPED_TRACE(platform::Utf16ToUtf8(caption.view()));
            EXPECT_EQ(platform::Utf16ToUtf8(caption.view()).rfind(std::to_string(CRenYiZhouqi::UnitMaximum(unit)), 0), 0u)
                << "the count is shown";
            EXPECT_EQ(Look(*chart_, "title_custom_" + std::to_string(lang) + "_" + std::to_string(unit)),
                      std::vector<std::string>{});
        }
    }
}


// Visible windows that reach past their parent's client area, where the parent's edge cuts them.
std::vector<std::string> OutOfParents(CWnd& top) {
    std::vector<std::string> out;
    EnumChildWindows(top.GetSafeHwnd(), [&](HWND h) {
        CWnd* w = CWnd::FromHandle(h);
        CWnd* parent = w->GetParent();
        if (!parent || !w->IsWindowVisible()) return TRUE;
        CRect rc, room;
        w->GetWindowRect(&rc);
        parent->GetClientRect(&room);
        parent->ClientToScreen(&room);
        if (rc.Width() > 0 && rc.Height() > 0 && (rc.left < room.left || rc.right > room.right)) {
            CString text;
            w->GetWindowText(text);
            char16_t cls[32] = {};
            GetClassNameW(h, cls, 32);
            out.push_back(kvz3test::U8(std::u16string(cls)) + " \"" + kvz3test::U8(std::u16string(text.view())) + "\" " +
                          std::to_string(rc.left - room.left) + ".." + std::to_string(rc.right - room.left) + " of " +
                          std::to_string(room.Width()));
        }
        return TRUE;
    });
    return out;
}

// At the smallest screen the program is made for, 1024x768, the toolbars, the chart's title bar,
// the indicator strip under the K-line chart (with a long indicator name among its tabs) and the
// trade panel with positions read whole in English and Vietnamese, on both skins: buttons that do
// not fit fold into the overflow menus, tabs shorten by rule, lists scroll sideways.
TEST_F(TextsFitTest, AtTheSmallestScreenEveryToolbarStripAndListReadsWhole) {
    CKLineData& formulas = CData::GetInstance()->GetKLineData();
    if (!formulas.FindFormular(u"MACD")) formulas.InitFormulars();
    CFormularContent* amount = formulas.FindFormular(u"AMOUNT");
    ASSERT_TRUE(amount);
    const std::int32_t wasCommon = amount->data.frequentlyUsed;
    amount->data.frequentlyUsed = 1;
    frame_->MoveWindow(0, 0, 1024, 768);
    platform::PumpPending();
    CDlgIndent* panel = CGoldTrade::GetInstance()->GetWindowHost().Panel();
    ASSERT_TRUE(panel);
    for (std::uint32_t id : {200001u, 200002u}) {
        auto* row = new KVZ3_CHICANG_INDENT;
        row->Key.Format(u"%u", id);
        std::strcpy(row->Code, "XAUUSD");
        row->Volume = 1.25;
        row->OpenPrice = 2350.25;
        row->Direction = id == 200001u ? 1 : 2;
        row->StopLoss = 2300.5;
        row->TakeProfit = 2400.75;
        row->Profit = -1234.56;
        row->Amount1 = -12.5;
        row->Amount2 = -3.75;
        row->OpenTime = kTime;
        CTradeData::GetInstance()->AddPositionRow(row);
        panel->InsertChiCangList(*row);
    }
    panel->SelectChiCangTab();
    if (!panel->IsSummaryExpanded()) panel->ToggleSummary();
    CZhiBiaoSwitchWnd& strip = chart_->GetSwitchWnd();
    CTitleWnd& title = chart_->GetTitleWnd();
    // The smallest screen, then a common large one (where nothing needs to fold).
    for (const CSize screen : {CSize(1024, 768), CSize(1920, 1080)}) {
    const bool small = screen.cx == 1024;
    frame_->MoveWindow(0, 0, screen.cx, screen.cy);
    platform::PumpPending();
    for (int lang : {LANG_ENG, LANG_VIE}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        for (int skin : {0, 1}) {
            Command(ID_SKIN_FIRST + static_cast<UINT>(skin));
            strip.RebuildTabs();
            const std::string tag = std::to_string(screen.cx) + "_" + std::to_string(lang) + (skin ? "_white" : "_black");
            SCOPED_TRACE(tag);
            EXPECT_EQ(Look(*frame_, "small_" + tag), std::vector<std::string>{});
            EXPECT_EQ(OutOfParents(*frame_), std::vector<std::string>{});
            EXPECT_EQ(panel->GetDataRowCount(CDlgIndent::ID_CHICANG), 2);
            // The positions' summary has no sideways scrolling: its columns, the last title
            // included, lie within it.
            panel->RefreshSummaryIfDue();
            CtrlDll::CGridCtrl2* sum = panel->GetGrid(CDlgIndent::ID_CHICANG_SUM);
            ASSERT_TRUE(sum && sum->IsWindowVisible());
            CRect sumClient;
            sum->GetClientRect(&sumClient);
            int columns = 0;
            for (int c = 0; c < sum->GetColumnCount(); ++c) columns += sum->GetColumnWidth(c);
            EXPECT_LE(columns, sumClient.Width()) << "the summary's last column is cut";
            // The positions list: on the large screen every column, the position id with its close
            // button last, lies within the list; on the small one the list scrolls sideways.
            CtrlDll::CGridCtrl2* positions = panel->GetGrid(CDlgIndent::ID_CHICANG);
            CRect posClient;
            positions->GetClientRect(&posClient);
            int posColumns = 0;
            for (int c = 0; c < positions->GetColumnCount(); ++c) posColumns += positions->GetColumnWidth(c);
            if (!small) {
                EXPECT_LE(posColumns, posClient.Width()) << "the positions' last column is cut";
                for (int r = 1; r < positions->GetRowCount(); ++r) {
                    CRect button;
                    EXPECT_TRUE(positions->GetCellButtonRect(r, 11, &button) && button.left >= posClient.left &&
                                button.right <= posClient.right)
                        << "row " << r << ": the close button is cut";
                }
            }
            // The strip: AMOUNT leads the tabs, drawn whole; ">>" and the setup button inside the bar.
            ASSERT_FALSE(strip.m_tabs.empty());
            EXPECT_EQ(strip.m_tabs[0].name, CString(u"AMOUNT"));
            ASSERT_FALSE(strip.m_tabRects.empty()) << "a tab fits beside the shortened mode buttons";
            if (small) {
                EXPECT_FALSE(strip.m_rcMore.IsRectEmpty());
            }
            EXPECT_FALSE(strip.m_rcSetup.IsRectEmpty());
            EXPECT_LE(strip.m_rcSetup.right, strip.m_nWidth);
            // The title bar's folded buttons are in its overflow menu.
            if (small) {
                EXPECT_GT(title.m_nFolded, 0);
                EXPECT_TRUE(title.m_btnOverflow.IsWindowVisible());
            }
        }
    }
    }
    frame_->MoveWindow(0, 0, 1024, 768);
    platform::PumpPending();
    // Narrower still, with only the mode buttons and the setup button: nothing is drawn cut.
    for (int width : {340, 250}) {
        CRect pane;
        chart_->GetWindowRect(&pane);
        frame_->m_wndView.ScreenToClient(&pane);
        chart_->MoveWindow(CRect(pane.left, pane.top, pane.left + width, pane.bottom));
        SCOPED_TRACE(width);
        EXPECT_EQ(Look(*chart_, "small_chart_" + std::to_string(width)), std::vector<std::string>{});
        EXPECT_EQ(OutOfParents(*chart_), std::vector<std::string>{});
    }
    amount->data.frequentlyUsed = wasCommon;
}

// What a person meets in English and Vietnamese, read whole: the refusal balloon of the trade
// strip's lots box at the screen's right edge stays on the screen; the full-screen tip's sentence
// is not covered by its "Always remind" box; the full tick list's headings (Ctrl+2) stand apart.
TEST_F(TextsFitTest, TheRefusalBalloonTheFullScreenTipAndTheFullTickListReadWhole) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Ticks of gold for the full tick list.
    {
        const std::int32_t gold = PackId("101");
        const int n = 60;
        std::vector<std::uint8_t> buf(sizeof(PushedTicks) + static_cast<std::size_t>(n) * sizeof(TickRecord));
        PushedTicks h{gold, n, {}};
        std::memcpy(buf.data(), &h, sizeof h);
        for (int i = 0; i < n; ++i) {
            TickRecord t{kTime + static_cast<std::uint32_t>(i) * 5, 2350.0f + static_cast<float>(i % 17) / 4, 1.0f, {}, static_cast<std::uint32_t>(i)};
            std::memcpy(buf.data() + sizeof h + static_cast<std::size_t>(i) * sizeof t, &t, sizeof t);
        }
        ASSERT_TRUE(CData::GetInstance()->GetDetailData().SaveTicks(gold, reinterpret_cast<const PushedTicks*>(buf.data())));
    }
    // One-click trading: the strip's lots box takes typing.
    CTradeWndEx& strip = tick_->GetTradeStrip();
    const int savedMode = CTradeData::GetInstance()->m_TradeSetting.TradeMode;
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = TRADE_MODE_SINGLE;
    strip.SetProduct(strip.GetProduct());
    // The tick lists' time heading, as the broker's client settings give it.
    {
        const CString ini = CClientConfig::GetIniPath();
        const char16_t* heads[4] = {u"时间(GMT+d)", u"時間(GMT+d)", u"Time(GMT+d)", u"Thời gian(GMT+d)"};
        for (int i = 0; i < 4; ++i) {
            CString key;
            key.Format(u"fenbilist-title%d", i);
            ASSERT_TRUE(WritePrivateProfileStringW(u"TEXT", key.GetString(), heads[i], ini.GetString()));
        }
    }
    CVelmoraApp app;
    CConfig::GetInstance()->LoadHotKeys();
    platform::SetAppPreTranslate([&app](MSG* m) { return app.PreTranslateMessage(m); });
    for (int lang : {LANG_ENG, LANG_VIE}) {
        kvz3test::ChooseLanguage(*frame_, lang);
        const std::string tag = std::to_string(lang);
        SCOPED_TRACE(tag);
        frame_->MoveWindow(0, 0, screenW, screenH);
        platform::PumpPending();
        // "0;10" typed into the strip's lots box: the balloon lies within the screen.
        {
            CTradeEdit2& lots = strip.LotsEdit();
            ASSERT_TRUE(lots.GetSafeHwnd() && lots.IsWindowVisible() && lots.IsWindowEnabled());
            CRect box;
            lots.GetWindowRect(&box);
            ASSERT_GT(box.left + 320, screenW) << "the box is not near the screen's right edge";
            lots.SetFocus();
            lots.SetWindowText(u"");
            platform::testinput::TypeText(lots.GetSafeHwnd(), u"0;10");
            platform::PumpPending();
            RECT balloon{};
            ASSERT_TRUE(platform::GetBalloonTip(lots.GetSafeHwnd(), nullptr, nullptr, &balloon)) << "the refusal shows";
            EXPECT_GE(balloon.left, 0);
            EXPECT_GE(balloon.top, 0);
            EXPECT_LE(balloon.right, screenW) << "the balloon runs off the screen's right edge";
            EXPECT_LE(balloon.bottom, screenH);
            platform::testinput::TypeKey(lots.GetSafeHwnd(), VK_BACK, u"\b");
            lots.SetWindowText(u"0.01");
            platform::PumpPending();
        }
        frame_->MoveWindow(0, 0, 1600, 1000);
        platform::PumpPending();
        // The full-screen tip, answered Cancel once it has its controls.
        {
            int shown = 0;
            std::vector<std::string> faults;
            CDlgMessage::SetShowHook([&](CDlgMessage& dlg) {
                auto* tip = dynamic_cast<CFullScreenTishi*>(&dlg);
                if (!tip) {
                    dlg.EndDialog(IDCANCEL);
                    return;
                }
                const HWND self = tip->GetSafeHwnd();
                platform::SetMessageWatch([&, tip, self](HWND h, UINT, WPARAM, LPARAM) {
                    if (h != self || shown || !tip->m_chkAlwaysRemind.GetSafeHwnd()) return;
                    ++shown;
                    faults = Look(*tip, "fullscreen_tip_" + tag);
                    CRect check, client;
                    tip->m_chkAlwaysRemind.GetWindowRect(&check);
                    tip->ScreenToClient(&check);
                    tip->GetClientRect(&client);
                    std::vector<std::pair<const char*, CRect>> parts;
                    for (auto [name, part] : {std::pair<const char*, CStatic*>{"first half", &tip->m_firstHalf}, {"key", &tip->m_key},
                                              {"second half", &tip->m_secondHalf}}) {
                        CRect rc;
                        part->GetWindowRect(&rc);
                        tip->ScreenToClient(&rc);
                        CRect both;
                        EXPECT_FALSE(both.IntersectRect(&rc, &check)) << name << " is covered by the check box";
                        EXPECT_TRUE(rc.left >= client.left && rc.right <= client.right) << name << " runs past the tip";
                        for (const auto& [other, orc] : parts) EXPECT_FALSE(both.IntersectRect(&rc, &orc)) << name << " over " << other;
                        parts.emplace_back(name, rc);
                    }
                    tip->EndDialog(IDCANCEL);
                });
            });
            ASSERT_TRUE(CFullScreenTishi::ShouldShow());
            Command(ID_VIEW_FULLSCREEN);
            platform::SetMessageWatch(nullptr);
            CDlgMessage::SetShowHook([](CDlgMessage& dlg) { dlg.EndDialog(IDOK); });
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(faults, std::vector<std::string>{});
            EXPECT_FALSE(frame_->m_bFullScreen);
        }
        // Ctrl+2 on the chart: the full tick list, its headings apart.
        {
            chart_->Activate();
            platform::testinput::TypeKey(chart_->GetScreen().GetSafeHwnd(), '2', nullptr, platform::testinput::kCtrl);
            platform::PumpPending();
            ASSERT_EQ(chart_->GetChartType(), CT_TICK_LIST);
            ASSERT_GT(chart_->GetFullTickList().ShownCount(), 0);
            EXPECT_EQ(Look(*chart_, "full_tick_list_" + tag), std::vector<std::string>{});
            platform::testinput::TypeKey(chart_->GetScreen().GetSafeHwnd(), VK_ESCAPE);
            platform::PumpPending();
            EXPECT_NE(chart_->GetChartType(), CT_TICK_LIST);
        }
    }
    platform::SetAppPreTranslate(nullptr);
    CTradeData::GetInstance()->m_TradeSetting.TradeMode = savedMode;
}

}  // namespace
