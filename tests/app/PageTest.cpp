// The main view's page: the default page of a person who logs in (quote board left, K-line chart
// in the middle with the tool strip above it, tick view right), the pane operations and their
// refusals, separator dragging, and pages saved to the settings database and read back, damaged
// ones refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "HotKeys.h"
#include "FrameFixture.h"
#include "MainFrm.h"
#include "TempDir.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "config/OwnUserFolder.h"
#include "dlg/DialogShowHook.h"
#include "DlgHotKey.h"
#include "dlg/DlgDrawTool.h"
#include "dlg/DlgMessage.h"
#include "dlg/KlineDlgEditIndecator.h"
#include "dlg/DlgPageManage.h"
#include "dlg/DlgSysSetting.h"
#include "data/Data.h"
#include "formula/CFormularContent.h"
#include "formula/FormulaHost.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"
#include "platform/Bitmap.h"
#include "platform/CommonDialogs.h"
#include "platform/CtrlTypes.h"
#include "platform/DamagedFiles.h"
#include "platform/Dc.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/TestInput.h"
#include "platform/Utf.h"
#include "platform/WinApp.h"
#include "chart/DrawLineTypes.h"
#include "views/KLineView.h"
#include "views/FenbiView.h"
#include "dlg/DialogLOGGSSM.h"
#include "views/PageLayoutBlob.h"
#include "views/ReportPane.h"
#include "views/SeparateBar.h"

namespace {

std::string Artefact(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const std::string folder = std::string(dir ? dir : "artefacts") + "/pages";
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

std::string U8(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

std::vector<int> Kinds(ITreeNode* root) {
    std::vector<int> out;
    std::vector<ITreeNode*> stack{root};
    while (!stack.empty()) {
        ITreeNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (n->IsLeaf()) {
            out.push_back(dynamic_cast<IBusinessWnd*>(n)->GetViewKind());
        } else {
            out.push_back(-1);
            auto* s = static_cast<CSeparateBar*>(n);
            stack.push_back(s->m_pSecond);
            stack.push_back(s->m_pFirst);
        }
    }
    return out;
}

class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        kvz3test::OpenFrameStore(dir_.path().string(), u"pages");
        kvz3test::UseOwnUserFolder("pages");
        CLangPublic::GetInstance()->SetLang(LANG_CHS);
        CUserUsageHabit::GetInstance()->m_nChartMode = 0;
        ResetHabits();
        SetSkin(0);
        CDlgMessage::SetShowHook([this](CDlgMessage& dlg) {
            messages.push_back(U8(dlg.m_strText));
            captions.push_back(U8(dlg.m_strCaption));
            dlg.EndDialog(IDOK);
        });
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
    }
    void TearDown() override {
        CDlgMessage::SetShowHook(nullptr);
        CDlgPageManage::SetShowHook(nullptr);
        if (frame_ && frame_->GetSafeHwnd()) frame_->DestroyWindow();
        frame_.reset();
        SetSkin(0);
        std::error_code ec;
        std::filesystem::remove_all(platform::Utf16ToUtf8(CUserUsageHabit::GetUserFolder().view()), ec);
        CConfig::GetInstance()->SetLoginInfo(CString(), CString(), 0, CString());
        CDorvane::GetInstance()->CloseDb();
        platform::PumpPending();
    }
    // The pane habits live in the shared setting file: each test starts from the defaults.
    static void ResetHabits() {
        CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        habit->WriteInt(u"MainGrid", u"LeftFrameWidth", 300);
        habit->WriteInt(u"MainGrid", u"ReportViewShow", 1);
        habit->WriteInt(u"PageManage", u"SystemPageRow", 0);
        habit->m_nLeftFrameWidth = 300;
        habit->m_nChartMode = 0;
    }
    static void SetSkin(int skin) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CConfig::GetInstance()->m_nSkin = skin;
    }
    CMainView& view() { return frame_->m_wndView; }
    // The shipped formula library, read for a user who has no library of his own.
    static void LoadBuiltInLibrary() {
        struct Host : CNoUserFormulaHost {
            CString GetUserName() override { return u"nobody-has-this-name"; }
            void ShowMessage(const CString&) override {}
        };
        static Host host;
        SetFormulaHost(&host);
        auto& store = CData::GetInstance()->GetKLineData();
        if (!store.FindFormular(u"MACD")) store.InitFormulars();
    }
    void Pane(int code, IBusinessWnd* pane) {
        view().PostMessage(WM_BUSINESSWND_CMD, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(pane->GetSafeHwnd()));
        platform::PumpPending();
    }
    CRect ViewRect(IBusinessWnd* pane) {
        CRect r;
        pane->GetWindowRect(&r);
        view().ScreenToClient(&r);
        return r;
    }
    TempDir dir_;
    std::unique_ptr<CMainFrame> frame_;
    std::vector<std::string> messages;
    std::vector<std::string> captions;
};

}  // namespace

TEST_F(PageTest, DefaultPageIsBoardChartAndToolStrip) {
    CUserUsageHabit::GetInstance()->WriteInt(u"MainGrid", u"LeftFrameWidth", 250);
    view().InitDefaultPage();
    platform::PumpPending();
    // split, board, split, split, K-line view, tool strip, tick view: in this order in the saved
    // page too.
    EXPECT_EQ(Kinds(view().GetRoot()), (std::vector<int>{-1, 1, -1, -1, 2, 13, 12}));
    IBusinessWnd* board = view().FindFirstPane(BUSINESS_QUOTE_BOARD);
    IBusinessWnd* chart = view().FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_TRUE(board && chart);
    // A remembered width under 300 gives the 300-px board.
    EXPECT_EQ(board->m_rect.Width(), 300);
    EXPECT_EQ(ViewRect(board).left, 3);
    EXPECT_GT(ViewRect(chart).left, ViewRect(board).right);
    EXPECT_NE(view().GetActivePane(), nullptr);
    EXPECT_EQ(view().GetLayoutManager().GetPrimary(), chart);
    const std::vector<std::uint8_t> blob = SerialisePage(view().GetRoot());
    std::vector<PageNode> nodes;
    ASSERT_TRUE(ParsePageBlob(blob.data(), static_cast<int>(blob.size()), nodes, nullptr));
    // The tick view stands at the right edge, 300 px wide, right of the chart.
    IBusinessWnd* tick = view().FindFirstPane(BUSINESS_TICK_VIEW);
    ASSERT_TRUE(tick);
    EXPECT_EQ(view().GetLayoutManager().GetTickView(), tick);
    EXPECT_EQ(tick->m_rect.Width(), 300);
    EXPECT_GT(ViewRect(tick).left, ViewRect(chart).right - 1);
    ASSERT_EQ(nodes.size(), 7u);
    // Node indexes are the pre-order numbers.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        std::int32_t index = -1;
        std::memcpy(&index, blob.data() + nodes[i].offset + 1 + (nodes[i].split ? 0 : 4), 4);
        EXPECT_EQ(index, static_cast<int>(i));
    }
}

TEST_F(PageTest, SavedPageComesBackAfterARestartOfTheView) {
    view().InitDefaultPage();
    IBusinessWnd* board = view().FindFirstPane(BUSINESS_QUOTE_BOARD);
    IBusinessWnd* chart = view().FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_TRUE(board && chart);
    Pane(BWC_SPLIT_H, chart);  // the chart gets an empty pane below it
    view().MaximisePane(board);
    view().SetPageName(u"我的页面");
    int length = 0;
    ASSERT_NE(view().SavePageLayout(u"我的页面", 0, 1, &length), 0);
    EXPECT_GT(length, 41);
    view().SetPageList({_LayoutInfo{u"我的页面", 0, 1}});
    view().SavePageList();
    // A new frame, as after a restart: the page list is loaded at login and the default page opens.
    frame_->DestroyWindow();
    frame_.reset();
    frame_ = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->MoveWindow(0, 0, 1280, 800);
    frame_->ShowWindow(SW_SHOW);
    view().LoadPageList();
    ASSERT_EQ(view().GetPageList().size(), 1u);
    view().OpenStartPage();
    platform::PumpPending();
    EXPECT_EQ(U8(view().GetPageName()), "我的页面");
    EXPECT_EQ(Kinds(view().GetRoot()), (std::vector<int>{-1, 1, -1, -1, -1, 2, 0, 0, 12}));
    // The maximised board covers the page and is the active pane.
    IBusinessWnd* max = view().GetMaximised();
    ASSERT_NE(max, nullptr);
    EXPECT_EQ(max->GetViewKind(), BUSINESS_QUOTE_BOARD);
    EXPECT_EQ(view().GetActivePane(), max);
    Pane(BWC_RESTORE, max);
    EXPECT_EQ(view().GetMaximised(), nullptr);
    EXPECT_TRUE(view().FindFirstPane(BUSINESS_KLINE_VIEW)->IsWindowVisible());
}

// A page restored at the size it was saved at lays out as it was: the default page's board stands
// 2 px off the rest, in the restored page too, and the page saved again is the same bytes, so a
// quit with nothing changed has nothing to write.
TEST_F(PageTest, ARestoredPageLaysOutAsThePageThatWasSaved) {
    view().InitDefaultPage();
    platform::PumpPending();
    const std::vector<std::uint8_t> blob = SerialisePage(view().GetRoot());
    ASSERT_TRUE(view().RestorePage(blob.data(), static_cast<int>(blob.size())));
    platform::PumpPending();
    const std::vector<std::uint8_t> again = SerialisePage(view().GetRoot());
    EXPECT_EQ(again, blob);
    std::vector<PageNode> was, now;
    ASSERT_TRUE(ParsePageBlob(blob.data(), static_cast<int>(blob.size()), was, nullptr));
    ASSERT_TRUE(ParsePageBlob(again.data(), static_cast<int>(again.size()), now, nullptr));
    ASSERT_EQ(now.size(), was.size());
    for (std::size_t i = 0; i < was.size(); ++i)
        if (was[i].split) {
            EXPECT_TRUE(::EqualRect(&now[i].rect, &was[i].rect)) << "split " << i << ": " << now[i].rect.left << " was " << was[i].rect.left;
        }
    IBusinessWnd* board = view().FindFirstPane(BUSINESS_QUOTE_BOARD);
    IBusinessWnd* chart = view().FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_TRUE(board && chart);
    EXPECT_EQ(board->m_rect.Width(), 300);
    EXPECT_EQ(chart->m_rect.left - board->m_rect.right, 2) << "the separator beside the board";
}

TEST_F(PageTest, LatestPageIsKeptAtExitUnderItsFixedName) {
    CLangPublic::GetInstance()->SetLang(LANG_ENG);
    view().InitDefaultPage();
    view().SaveLatestPage();
    int size = 0;
    std::unique_ptr<unsigned char[]> blob(CConfig::GetInstance()->LoadUserLayoutBlob(u"最新页面", size));
    ASSERT_TRUE(blob);
    std::vector<PageNode> nodes;
    EXPECT_TRUE(ParsePageBlob(blob.get(), size, nodes, nullptr));
    // In the list it carries the language's name, and is stored again under the fixed one.
    view().SetPageList({_LayoutInfo{u"最新頁面", 0, 1}});
    view().RenameLatestPage();
    EXPECT_EQ(U8(view().GetPageList().front().name), "Latest Layout");
    view().OpenStartPage();
    EXPECT_EQ(Kinds(view().GetRoot()).size(), 7u);
    CLangPublic::GetInstance()->SetLang(LANG_CHS);
}

TEST_F(PageTest, DamagedPagesAreRefusedAndTheDefaultPageShown) {
    view().InitDefaultPage();
    const std::vector<std::uint8_t> good = SerialisePage(view().GetRoot());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut inside the first split", {good.begin(), good.begin() + 20}});
    cases.push_back({"cut inside the last record", {good.begin(), good.end() - 3}});
    auto big = good;
    std::int32_t huge = 1 << 20;
    std::memcpy(big.data() + 41 + 13, &huge, 4);  // the board's record claims a megabyte
    cases.push_back({"record past the end", big});
    auto tiny = good;
    std::int32_t small = 8;
    std::memcpy(tiny.data() + 41 + 13, &small, 4);
    cases.push_back({"record under 24 bytes", tiny});
    auto tag = good;
    tag[0] = 7;
    cases.push_back({"unknown tag", tag});
    auto ratio = good;
    const double nan = std::nan("");
    std::memcpy(ratio.data() + 25, &nan, 8);
    cases.push_back({"ratio not a number", ratio});
    std::vector<std::uint8_t> deep;
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> split(good.begin(), good.begin() + 41);
        deep.insert(deep.end(), split.begin(), split.end());
    }
    cases.push_back({"nested too deep", deep});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(view().RestorePage(c.bytes.data(), static_cast<int>(c.bytes.size())));
        EXPECT_EQ(view().GetRoot(), nullptr);
        // Stored as the start page, it gives the default page.
        CDorvane::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"坏页面", 0, 1, c.bytes.data(),
                                                      static_cast<int>(c.bytes.size()));
        view().SetPageList({_LayoutInfo{u"坏页面", 0, 1}});
        platform::ResetDamagedNotes();
        view().OpenStartPage();
        EXPECT_EQ(Kinds(view().GetRoot()), (std::vector<int>{-1, 1, -1, -1, 2, 13, 12}));
        // Kept aside as it was stored, before the exit's latest page may replace it; told once.
        const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
        if (c.bytes.empty()) {
            EXPECT_TRUE(notes.empty()) << "an empty record is no page at all";
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].record.Find(u"坏页面"), -1);
        const std::string kept = platform::Utf16ToUtf8(notes[0].kept.view());
        EXPECT_NE(kept.find("userconfig.db.page-坏页面.damaged-"), std::string::npos) << kept;
        std::ifstream in(kept, std::ios::binary);
        EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), c.bytes);
    }
    // The good page still reads.
    EXPECT_TRUE(view().RestorePage(good.data(), static_cast<int>(good.size())));
}

TEST_F(PageTest, SplitCloseAndEdges) {
    view().SendMessage(WM_COMMAND, 33204, 0);  // a new page of one empty pane
    platform::PumpPending();
    IBusinessWnd* pane = view().GetActivePane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(view().IsPageUnsaved());
    // Windows under 100 px are not split.
    pane->m_rect = CRect(0, 0, 300, 99);
    EXPECT_FALSE(view().SplitPane(pane, SPLIT_FIRST_TOP));
    EXPECT_EQ(messages.back(), "窗口太小，不能切分");
    pane->m_rect = CRect(0, 0, 300, 100);
    EXPECT_TRUE(view().SplitPane(pane, SPLIT_FIRST_TOP));
    view().GetLayoutManager().RecalcLayout(nullptr);
    EXPECT_EQ(Kinds(view().GetRoot()), (std::vector<int>{-1, 0, 0}));
    // Close the first pane: the other takes the page.
    Pane(BWC_CLOSE, pane);
    EXPECT_EQ(Kinds(view().GetRoot()), (std::vector<int>{0}));
    // A new window at the left edge takes 30 % of the width.
    view().SendMessage(WM_COMMAND, 33418, 0);
    platform::PumpPending();
    auto* split = dynamic_cast<CSeparateBar*>(view().GetRoot());
    ASSERT_NE(split, nullptr);
    CRect client;
    view().GetClientRect(&client);
    EXPECT_NEAR(split->m_pFirst->m_rect.Width(), (client.Width() - 6) * 0.3, 1.0);
    // Without an active pane, split asks for one first.
    IBusinessWnd::Activate(nullptr);
    view().SendMessage(WM_COMMAND, 33208, 0);
    EXPECT_EQ(messages.back(), "请先选中一个子窗口，再进行切分！");
}

TEST_F(PageTest, BackAndChangeOfKind) {
    view().SendMessage(WM_COMMAND, 33204, 0);
    platform::PumpPending();
    IBusinessWnd* pane = view().GetActivePane();
    ASSERT_NE(pane, nullptr);
    // Back on an empty pane with no history: it becomes a quote board.
    Pane(BWC_BACK, pane);
    IBusinessWnd* board = view().GetActivePane();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetViewKind(), BUSINESS_QUOTE_BOARD);
    // A board back with no history stays.
    Pane(BWC_BACK, board);
    EXPECT_EQ(view().GetActivePane(), board);
    // The board becomes a chart; back brings the board again.
    Pane(BWC_QUOTE_BOARD, board);
    view().SendMessage(WM_COMMAND, 33233, 0);
    platform::PumpPending();
    EXPECT_EQ(view().GetActivePane()->GetViewKind(), BUSINESS_QUOTE_BOARD);
    Pane(BWC_SHOW_KLINE, board);
    EXPECT_EQ(view().GetActivePane(), board);  // a board asked for a chart stays a board
}

TEST_F(PageTest, DraggingTheBoardSeparatorKeepsItsWidth) {
    view().InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* board = view().FindFirstPane(BUSINESS_QUOTE_BOARD);
    ASSERT_NE(board, nullptr);
    const int sepX = board->m_rect.right;
    using namespace platform::testinput;
    const HWND h = view().GetSafeHwnd();
    SendMouse(h, Mouse::Move, Button::None, CPoint(sepX, 300), 0);
    EXPECT_NE(view().GetHoveredSeparator(), nullptr);
    SendMouse(h, Mouse::Press, Button::Left, CPoint(sepX, 300), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(sepX + 100, 300), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(sepX + 100, 300), 0);
    platform::PumpPending();
    EXPECT_NEAR(board->m_rect.Width(), 400, 2);
    EXPECT_NEAR(CUserUsageHabit::GetInstance()->ReadInt(u"MainGrid", u"LeftFrameWidth", 0), 400, 2);
    EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nLeftFrameWidth, board->m_nFixedWidth);
    // Dragged almost to the edge, the separator stays 20 px inside.
    const int now = board->m_rect.right;
    SendMouse(h, Mouse::Move, Button::None, CPoint(now, 300), 0);
    SendMouse(h, Mouse::Press, Button::Left, CPoint(now, 300), MK_LBUTTON);
    SendMouse(h, Mouse::Move, Button::None, CPoint(1275, 300), MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, CPoint(1275, 300), 0);
    platform::PumpPending();
    EXPECT_LE(board->m_rect.right, view().GetRoot()->m_rect.right - 18);
}

TEST_F(PageTest, FourPanePageInBothSkins) {
    for (int skin : {0, 1}) {
        SetSkin(skin);
        frame_->SendMessage(WM_COMMAND, ID_SKIN_FIRST + static_cast<UINT>(skin), 0);
        CUserUsageHabit::GetInstance()->m_nChartMode = 2;
        view().InitDefaultPage();
        platform::PumpPending();
        std::vector<IBusinessWnd*> charts;
        view().FindKLineViews(charts);
        EXPECT_EQ(charts.size(), 4u);
        platform::WindowImage image;
        ASSERT_TRUE(platform::RenderWindow(view().GetSafeHwnd(), image));
        // Every chart pane shows a K-line chart in the skin's chart background inside its border.
        for (IBusinessWnd* c : charts) {
            const CRect r = ViewRect(c);
            EXPECT_EQ(image.Pixel(r.left + 20, r.CenterPoint().y), CColorManager::GetInstance()->GetColor(48));
        }
        platform::RenderWindowToPng(view().GetSafeHwnd(), Artefact(skin ? "four_charts_white" : "four_charts_black"));
        // A picture of one pane.
        const CString path = CString(dir_.path().u16string().c_str()) + u"/pane.png";
        EXPECT_TRUE(view().SavePanePicture(charts.front(), path));
        EXPECT_TRUE(std::filesystem::exists(dir_.path() / "pane.png"));
    }
    CUserUsageHabit::GetInstance()->m_nChartMode = 0;
}

// "Save image to file": the page frozen with the active pane selected; a dragged selection is saved
// as a bitmap file (.bmp) of its size and pixels under the name the user gives; Esc and a right
// click save nothing.
TEST_F(PageTest, CapturedSelectionIsSavedAsABitmapFile) {
    view().InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* chart = view().FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_TRUE(chart);
    IBusinessWnd::Activate(chart);
    platform::PumpPending();
    platform::WindowImage page;
    ASSERT_TRUE(platform::RenderWindow(view().GetSafeHwnd(), page));
    const std::string file = (dir_.path() / "part.bmp").string();
    std::vector<platform::CommonDialogRequest> asked;
    platform::SetCommonDialogHook([&](platform::CommonDialogRequest& r) {
        asked.push_back(r);
        r.fileName = CString(platform::Utf8ToUtf16(file).c_str());
        return true;
    });
    auto lparam = [](int x, int y) { return static_cast<LPARAM>(MAKELPARAM(x, y)); };

    frame_->SendMessage(WM_COMMAND, 33775, 0);
    CCaptureWnd* capture = view().GetScreenshot().m_pCaptureWnd;
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->m_rectSelect, ViewRect(chart));
    // A click that does not move (the first click of a double click) keeps the selection.
    capture->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lparam(50, 60));
    capture->SendMessage(WM_LBUTTONUP, 0, lparam(51, 60));
    EXPECT_EQ(capture->m_rectSelect, ViewRect(chart));
    // A drag up and to the left selects the rectangle between its ends.
    capture->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lparam(420, 350));
    capture->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, lparam(300, 320));
    capture->SendMessage(WM_LBUTTONUP, 0, lparam(260, 300));
    EXPECT_EQ(capture->m_rectSelect, CRect(260, 300, 420, 350));
    platform::RenderWindowToPng(capture->GetSafeHwnd(), Artefact("capture"));
    capture->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, lparam(300, 320));
    platform::PumpPending();
    EXPECT_EQ(view().GetScreenshot().m_pCaptureWnd, nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, platform::CommonDialogKind::SaveFile);
    EXPECT_EQ(U8(asked[0].defaultExt), "bmp");
    EXPECT_EQ(U8(asked[0].filter), "BMP Files (*.bmp)|*.bmp||");
    char magic[2] = {};
    std::ifstream(file, std::ios::binary).read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM") << "a bitmap file, whatever its name";
    CBitmap saved;
    ASSERT_TRUE(saved.LoadFromFile(platform::Utf8ToUtf16(file).c_str()));
    ASSERT_EQ(saved.GetBitmapDimension(), CSize(160, 50));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&saved);
    int same = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 160; ++x) same += dc.GetPixel(x, y) == page.Pixel(260 + x, 300 + y);
    dc.SelectObject(old);
    EXPECT_GT(same, 160 * 50 * 95 / 100);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("part.bmp"), std::string::npos);
    EXPECT_EQ(captions.back(), U8(LANG_TEXT(26988))) << "the Screenshots caption";

    // Esc and a right click drop the capture without asking for a file.
    for (UINT end : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_RBUTTONDOWN)}) {
        frame_->SendMessage(WM_COMMAND, 33775, 0);
        capture = view().GetScreenshot().m_pCaptureWnd;
        ASSERT_NE(capture, nullptr);
        capture->SendMessage(end, end == WM_KEYDOWN ? VK_ESCAPE : MK_RBUTTON, lparam(300, 320));
        platform::PumpPending();
        EXPECT_EQ(view().GetScreenshot().m_pCaptureWnd, nullptr);
    }
    EXPECT_EQ(asked.size(), 1u);
    platform::SetCommonDialogHook(nullptr);
}

// The page list draws its own rows: the default page in blue with its mark, the selected row on
// the selection blue, the others in black on white.
TEST_F(PageTest, PageListDrawsTheDefaultPageInBlue) {
    view().InitDefaultPage();
    view().SetPageList({_LayoutInfo{u"交易", 1, 1}, _LayoutInfo{u"行情", 2, 0}});
    int shown = 0;
    CDlgPageManage::SetShowHook([&](CDlgPageManage& dlg) {
        ++shown;
        auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(998));
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetCount(), 3);
        list->SetCurSel(2);
        platform::PumpPending();
        platform::WindowImage img;
        ASSERT_TRUE(platform::RenderWindow(list->GetSafeHwnd(), img));
        auto row = [&](int i) {
            RECT r{};
            list->GetItemRect(i, &r);
            return r;
        };
        const COLORREF blue = RGB(0, 0, 255), selection = RGB(51, 153, 255);
        EXPECT_EQ(img.CountColour(row(0), blue), 0) << "the system page is not the default";
        EXPECT_GT(img.CountColour(row(0), RGB(255, 255, 255)), 0);
        EXPECT_GT(img.CountColour(row(1), blue), 10) << "the default page";
        const RECT r2 = row(2);
        EXPECT_GT(img.CountColour(r2, selection), (r2.right - r2.left) * (r2.bottom - r2.top) / 2);
        platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact("page_list"));
        dlg.EndDialog(IDCANCEL);
    });
    CDlgPageManage dlg(&view(), CDlgPageManage::kListMode);
    dlg.DoModal();
    EXPECT_EQ(shown, 1);
    CDlgPageManage::SetShowHook(nullptr);
}

TEST_F(PageTest, PageManagerSavesAndRefusesReservedNames) {
    view().InitDefaultPage();
    CDlgPageManage dlg(&view(), CDlgPageManage::kSaveMode);
    EXPECT_FALSE(dlg.CheckPageName(u"系统页面"));
    EXPECT_EQ(messages.back(), "不能使用系统页面名！");
    EXPECT_FALSE(dlg.CheckPageName(u""));
    EXPECT_FALSE(dlg.CheckPageName(u"最新页面"));
    EXPECT_TRUE(dlg.CheckPageName(u"交易"));
    EXPECT_TRUE(dlg.AddPage(u"交易"));
    EXPECT_TRUE(dlg.PageExists(u"交易"));
    EXPECT_EQ(view().GetPageList().size(), 1u);
    EXPECT_TRUE(dlg.ReplacePage(u"交易", u"行情"));
    EXPECT_FALSE(dlg.PageExists(u"交易"));
    int size = 0;
    std::unique_ptr<unsigned char[]> blob(CConfig::GetInstance()->LoadUserLayoutBlob(u"行情", size));
    EXPECT_TRUE(blob);
    EXPECT_TRUE(view().SetDefaultPage(u"行情"));
    _LayoutInfo page = view().GetPageList().front();
    EXPECT_FALSE(dlg.CanDeletePage(page));  // the default page
    EXPECT_EQ(messages.back(), "不能删除默认页面！");
    view().SetDefaultPage(u"none");
    page = view().GetPageList().front();
    EXPECT_TRUE(dlg.CanDeletePage(page));
    EXPECT_TRUE(dlg.DeletePage(u"行情"));
    EXPECT_TRUE(view().GetPageList().empty());
}

// Manage Pages driven with the mouse: the system page and the user pages move with Up/Down, a
// page is deleted after its question, Set Default marks the chosen row wherever it stands, and
// Confirm stores the order and the default, which a new main window reads back.
TEST_F(PageTest, ManagePagesReordersDeletesAndSetsTheDefaultThroughTheDialog) {
    using namespace platform::testinput;
    view().InitDefaultPage();
    {
        CDlgPageManage save(&view(), CDlgPageManage::kSaveMode);
        for (const char16_t* name : {u"甲", u"乙", u"丙"}) ASSERT_TRUE(save.AddPage(name));
    }
    ASSERT_EQ(view().GetPageList().size(), 3u);
    CDlgMessage::SetShowHook([this](CDlgMessage& dlg) {
        messages.push_back(U8(dlg.m_strText));
        dlg.EndDialog(IDYES);
    });
    using Step = std::function<void(CDlgPageManage&)>;
    const auto rows = [](CDlgPageManage& dlg) {
        std::vector<std::string> out;
        auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(998));
        for (int i = 0; list && i < list->GetCount(); ++i) {
            CString text;
            list->GetText(i, text);
            out.push_back(U8(text));
        }
        return out;
    };
    const auto pick = [](CDlgPageManage& dlg, int row) {
        auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(998));
        ASSERT_TRUE(list);
        RECT r{};
        list->GetItemRect(row, &r);
        SendClick(list->GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        platform::PumpPending();
    };
    const auto press = [](CDlgPageManage& dlg, int id) {
        CWnd* button = dlg.GetDlgItem(id);
        ASSERT_TRUE(button && button->IsWindowVisible()) << id;
        CRect rc;
        button->GetClientRect(&rc);
        SendClick(button->GetSafeHwnd(), rc.CenterPoint());
        platform::PumpPending();
    };
    const std::string mark = U8(CTextRes::GetInstance()->LoadStringW(18304, 1));
    const std::string system = U8(CTextRes::GetInstance()->LoadStringW(18312, 1));
    const auto manage = [&](const Step& steps) {
        int shown = 0;
        CDlgPageManage::SetShowHook([&](CDlgPageManage& dlg) {
            ++shown;
            // The hook is posted from the dialog's set-up: it can run before the modal loop shows it.
            if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
            platform::PumpPending();
            steps(dlg);
        });
        view().SendMessage(WM_COMMAND, 33206, 0);
        platform::PumpPending();
        CDlgPageManage::SetShowHook(nullptr);
        EXPECT_EQ(shown, 1);
    };
    manage([&](CDlgPageManage& dlg) {
        EXPECT_EQ(rows(dlg), (std::vector<std::string>{system + mark, "甲", "乙", "丙"}));
        pick(dlg, 3);
        press(dlg, 996);
        press(dlg, 996);
        press(dlg, 996);  // above the system page too
        EXPECT_EQ(rows(dlg), (std::vector<std::string>{"丙", system + mark, "甲", "乙"}));
        pick(dlg, 0);
        press(dlg, 2017);
        EXPECT_EQ(rows(dlg), (std::vector<std::string>{"丙" + mark, system, "甲", "乙"})) << "the chosen row is the default";
        pick(dlg, 3);
        press(dlg, 1008);
        EXPECT_EQ(rows(dlg), (std::vector<std::string>{"丙" + mark, system, "甲"}));
        pick(dlg, 2);
        press(dlg, 1012);  // the last row stays where it is
        press(dlg, 1);
    });
    auto names = [&] {
        std::vector<std::pair<std::string, int>> out;
        for (const _LayoutInfo& i : view().GetPageList()) out.emplace_back(U8(i.name), i.nFlag);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::pair<std::string, int>>{{"丙", 1}, {"甲", 0}}));
    EXPECT_EQ(view().GetPageList().front().nIndex, 1);
    EXPECT_EQ(view().GetPageList().back().nIndex, 2);

    // The system page keeps the row it was given; chosen as default below the user pages, no
    // user page keeps the mark.
    manage([&](CDlgPageManage& dlg) {
        EXPECT_EQ(rows(dlg), (std::vector<std::string>{"丙" + mark, system, "甲"}));
        pick(dlg, 1);
        press(dlg, 1012);
        pick(dlg, 2);
        press(dlg, 2017);
        EXPECT_EQ(rows(dlg), (std::vector<std::string>{"丙", "甲", system + mark}));
        press(dlg, 1);
    });
    EXPECT_EQ(names(), (std::vector<std::pair<std::string, int>>{{"丙", 0}, {"甲", 0}}));
    manage([&](CDlgPageManage& dlg) {
        pick(dlg, 1);
        press(dlg, 2017);
        press(dlg, 1);
    });
    EXPECT_EQ(names(), (std::vector<std::pair<std::string, int>>{{"丙", 0}, {"甲", 1}}));

    // A new main window reads the stored list, and the dialog shows the pages in the order they
    // were left in.
    frame_->DestroyWindow();
    frame_ = kvz3test::ShowMainFrame();
    ASSERT_TRUE(frame_);
    view().LoadPageList();
    EXPECT_EQ(names(), (std::vector<std::pair<std::string, int>>{{"丙", 0}, {"甲", 1}}));
    manage([&](CDlgPageManage& dlg) {
        EXPECT_EQ(rows(dlg), (std::vector<std::string>{"丙", "甲" + mark, system}));
        press(dlg, 1);
    });
}

// Every button of the page manager does its work by a click and by its key, and what it asks or
// tells belongs to the manager: it stands above the manager and the main window, also when the
// toolkit was told of no active window as it came (a display without a window manager).
TEST_F(PageTest, EveryPageManagerButtonWorksByClickAndKeyAndWhatItAsksIsSeen) {
    using namespace platform::testinput;
    view().InitDefaultPage();
    constexpr UINT kName = 997, kList = 998, kUp = 996, kDown = 1012, kDelete = 1008, kDefault = 2017;
    struct Case {
        const char* what;
        UINT command;          // 33205 Save Page, 33206 Manage Pages
        int row;               // clicked in the list first (0 the system page), -1 none
        const char16_t* name;  // typed into the name box, nullptr leaves it
        UINT button;
        int asks;              // the text the question or notice begins with, 0 none
        std::vector<std::string> pages;
    };
    const Case cases[] = {
        {"OK saves a new name", 33205, -1, u"丙", IDOK, 0, {"甲", "乙", "丙"}},
        {"OK over a saved name asks to replace it", 33205, -1, u"甲", IDOK, 18768, {"甲", "乙"}},
        {"OK with a row chosen asks to replace that page", 33205, 2, u"丁", IDOK, 20212, {"甲", "丁"}},
        {"Set Default with no row chosen says so", 33205, -1, nullptr, kDefault, 20052, {"甲", "乙"}},
        {"Cancel leaves the pages", 33205, -1, u"丙", IDCANCEL, 0, {"甲", "乙"}},
        {"Delete asks and deletes", 33206, 2, nullptr, kDelete, 18752, {"甲"}},
        {"Up moves the row up", 33206, 2, nullptr, kUp, 0, {"乙", "甲"}},
        {"Down moves the row down", 33206, 1, nullptr, kDown, 0, {"乙", "甲"}},
        {"Close keeps the order", 33206, -1, nullptr, IDOK, 0, {"甲", "乙"}},
    };
    const auto topmostShown = [] {
        for (HWND h = ::GetTopWindow(nullptr); h; h = ::GetWindow(h, GW_HWNDPREV))
            if (::IsWindowVisible(h)) return h;
        return HWND{};
    };
    HWND manager = nullptr;
    struct Asked {
        CString text;
        bool owned = false, onTop = false;
    };
    std::vector<Asked> asked;
    CDlgMessage::SetShowHook([&](CDlgMessage& box) {
        if (!box.IsWindowVisible()) box.ShowWindow(SW_SHOW);
        platform::PumpPending();
        // The main window brought forward (a click on it, a restore) keeps the box above it all.
        ::BringWindowToTop(frame_->GetSafeHwnd());
        asked.push_back({box.m_strText, ::GetWindow(box.GetSafeHwnd(), GW_OWNER) == manager,
                         topmostShown() == box.GetSafeHwnd()});
        box.EndDialog(IDYES);
    });
    for (const Case& c : cases)
        for (const bool byKey : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byKey ? " (key)" : " (click)"));
            {
                CDlgPageManage reset(&view(), CDlgPageManage::kSaveMode);
                for (const _LayoutInfo& i : std::list<_LayoutInfo>(view().GetPageList())) reset.DeletePage(i.name);
                for (const char16_t* name : {u"甲", u"乙"}) ASSERT_TRUE(reset.AddPage(name));
            }
            asked.clear();
            bool open = false;
            const auto act = [&](CDlgPageManage& dlg) {
                if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
                platform::PumpPending();
                if (c.row >= 0) {
                    auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(kList));
                    ASSERT_TRUE(list);
                    RECT r{};
                    list->GetItemRect(c.row, &r);
                    SendClick(list->GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                    platform::PumpPending();
                }
                CWnd* edit = dlg.GetDlgItem(kName);
                if (c.name) {
                    edit->SetWindowText(u"");
                    TypeText(edit->GetSafeHwnd(), c.name);
                }
                CWnd* button = dlg.GetDlgItem(static_cast<int>(c.button));
                ASSERT_TRUE(button && button->IsWindowVisible());
                // As the window system may leave it after the menu that opened the dialog.
                ForgetActiveWindow();
                if (!byKey) {
                    CRect rc;
                    button->GetClientRect(&rc);
                    SendClick(button->GetSafeHwnd(), rc.CenterPoint());
                } else if (c.button == IDOK && c.command == 33205) {
                    TypeKey(edit->GetSafeHwnd(), VK_RETURN, u"\r");  // the name box's Return
                } else if (c.button == IDCANCEL) {
                    TypeKey(edit->GetSafeHwnd(), VK_ESCAPE, u"\x1b");
                } else {
                    button->SetFocus();
                    TypeKey(button->GetSafeHwnd(), VK_SPACE, u" ");
                }
                platform::PumpPending();
            };
            CDlgPageManage::SetShowHook([&](CDlgPageManage& dlg) {
                manager = dlg.GetSafeHwnd();
                act(dlg);
                open = dlg.ContinueModal() != FALSE;
                // What the button left open is closed by a click on its own button.
                if (open) {
                    CWnd* close = dlg.GetDlgItem(c.command == 33206 ? IDOK : IDCANCEL);
                    CRect rc;
                    close->GetClientRect(&rc);
                    SendClick(close->GetSafeHwnd(), rc.CenterPoint());
                }
                if (dlg.ContinueModal()) dlg.EndDialog(IDCANCEL);
            });
            view().SendMessage(WM_COMMAND, c.command, 0);
            platform::PumpPending();
            CDlgPageManage::SetShowHook(nullptr);
            EXPECT_EQ(open, c.button == kDefault || c.button == kDelete || c.button == kUp || c.button == kDown);
            if (c.asks) {
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].text.Find(CTextRes::GetInstance()->LoadStringW(c.asks, 1)), 0) << U8(asked[0].text);
                EXPECT_TRUE(asked[0].owned) << "the box belongs to the page manager";
                EXPECT_TRUE(asked[0].onTop) << "the box is seen above the page manager and the main window";
            } else {
                EXPECT_TRUE(asked.empty()) << U8(asked.front().text);
            }
            std::vector<std::string> pages;
            for (const _LayoutInfo& i : view().GetPageList()) pages.push_back(U8(i.name));
            EXPECT_EQ(pages, c.pages);
        }
    CDlgMessage::SetShowHook(nullptr);
}

// Deleting a page asks as a sentence of the interface language.
// Save Page typed into and confirmed as a person does: each name the dialog refuses is told with
// its own words (the box answered with a key), the dialog stays open, and OK clicked again with a
// name typed in its place saves the page under that name. A name of 130 "ä" is no refusal.
TEST_F(PageTest, SavePageTellsEachRefusedNameAndSavesTheNameTypedAfterIt) {
    using namespace platform::testinput;
    view().InitDefaultPage();
    const auto text = [](UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); };
    CString longName;
    for (int i = 0; i < 130; ++i) longName += u"ä";
    struct Case {
        const char* what;
        CString typed;  // typed into the name box first
        UINT told;      // the words the refusal is told with, 0 none
    };
    const Case cases[] = {
        {"empty", CString(), 18764},
        {"blanks only", CString(u"   "), 18764},
        {"the system page's name", text(18312), 18760},
        {"the latest page's name", text(18316), 18336},
        {"the new page's name", text(18308), 18340},
        {"with the default page's mark", u"Trang" + text(18304), 18332},
        {"a saved page's name, not replaced", CString(u"Trang1"), 18768},
        {"130 ä", longName, 0},
    };
    std::vector<CString> told;
    CDlgMessage::SetShowHook([&](CDlgMessage& box) {
        told.push_back(box.m_strText);
        if (!box.IsWindowVisible()) box.ShowWindow(SW_SHOW);
        platform::PumpPending();
        // The question's No is its second button (Esc); a notice's OK its first (Return).
        if (box.m_strText == text(18768)) TypeKey(box.GetSafeHwnd(), VK_ESCAPE, u"\x1b");
        else TypeKey(box.GetSafeHwnd(), VK_RETURN, u"\r");
        platform::PumpPending();
        if (box.ContinueModal()) box.EndDialog(IDCANCEL);  // unanswered: the test fails below
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CDlgPageManage reset(&view(), CDlgPageManage::kSaveMode);
            for (const _LayoutInfo& i : std::list<_LayoutInfo>(view().GetPageList())) reset.DeletePage(i.name);
            ASSERT_TRUE(reset.AddPage(u"Trang1"));
        }
        told.clear();
        bool openAfterRefusal = false, closedBySecondOk = false;
        CDlgPageManage::SetShowHook([&](CDlgPageManage& dlg) {
            if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
            platform::PumpPending();
            CWnd* edit = dlg.GetDlgItem(997);
            CWnd* ok = dlg.GetDlgItem(IDOK);
            ASSERT_TRUE(edit && ok);
            const auto typeName = [&](const CString& name) {
                SendUserClick(edit->GetSafeHwnd(), POINT{5, 5});
                TypeKey(edit->GetSafeHwnd(), 'A', nullptr, kCtrl);
                TypeKey(edit->GetSafeHwnd(), VK_BACK, u"\b");
                if (!name.IsEmpty()) TypeText(edit->GetSafeHwnd(), name.GetString());
                platform::PumpPending();
            };
            const auto clickOk = [&] {
                CRect rc;
                ok->GetClientRect(&rc);
                SendUserClick(ok->GetSafeHwnd(), rc.CenterPoint());
                platform::PumpPending();
            };
            typeName(c.typed);
            CString shown;
            edit->GetWindowText(shown);
            EXPECT_EQ(U8(shown), U8(c.typed)) << "the name box holds what was typed";
            clickOk();
            if (c.told && dlg.ContinueModal()) {
                openAfterRefusal = true;
                typeName(u"Trang4");
                clickOk();
                closedBySecondOk = !dlg.ContinueModal();
            }
            if (dlg.ContinueModal()) dlg.EndDialog(IDCANCEL);
        });
        view().SendMessage(WM_COMMAND, 33205, 0);
        platform::PumpPending();
        CDlgPageManage::SetShowHook(nullptr);
        std::vector<std::string> pages;
        for (const _LayoutInfo& i : view().GetPageList()) pages.push_back(U8(i.name));
        const CString saved = c.told ? CString(u"Trang4") : c.typed;
        if (c.told) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(U8(told[0]), U8(text(c.told)));
            EXPECT_TRUE(openAfterRefusal) << "the dialog closed at the refusal";
            EXPECT_TRUE(closedBySecondOk) << "OK did nothing after the refusal";
            EXPECT_EQ(pages, (std::vector<std::string>{"Trang1", "Trang4"}));
        } else {
            EXPECT_TRUE(told.empty()) << U8(told.front());
            EXPECT_EQ(pages, (std::vector<std::string>{"Trang1", U8(saved)}));
        }
        // The page is in the settings database under that name, and the status bar shows it.
        int size = 0;
        std::unique_ptr<unsigned char[]> blob(CConfig::GetInstance()->LoadUserLayoutBlob(saved, size));
        EXPECT_TRUE(blob && size > 0) << "no stored page " << U8(saved);
        EXPECT_EQ(U8(view().GetPageName()), U8(saved));
    }
    CDlgMessage::SetShowHook(nullptr);
}

TEST_F(PageTest, TheDeleteQuestionReadsAsASentence) {
    using namespace platform::testinput;
    view().InitDefaultPage();
    const struct {
        int lang;
        const char* question;
    } cases[] = {
        {LANG_CHS, "确定删除页面Trang1吗?"},
        {LANG_ENG, "Delete Layout Trang1?"},
        {LANG_VIE, "Xóa bố cục Trang1 không?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        CLangPublic::GetInstance()->SetLang(c.lang);
        {
            CDlgPageManage save(&view(), CDlgPageManage::kSaveMode);
            for (const _LayoutInfo& i : std::list<_LayoutInfo>(view().GetPageList())) save.DeletePage(i.name);
            ASSERT_TRUE(save.AddPage(u"Trang1"));
        }
        messages.clear();
        CDlgPageManage::SetShowHook([&](CDlgPageManage& dlg) {
            if (!dlg.IsWindowVisible()) dlg.ShowWindow(SW_SHOW);
            platform::PumpPending();
            auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(998));
            ASSERT_TRUE(list);
            RECT r{};
            list->GetItemRect(1, &r);
            SendClick(list->GetSafeHwnd(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            platform::PumpPending();
            CWnd* button = dlg.GetDlgItem(1008);
            CRect rc;
            button->GetClientRect(&rc);
            SendClick(button->GetSafeHwnd(), rc.CenterPoint());
            platform::PumpPending();
            if (dlg.ContinueModal()) dlg.EndDialog(IDCANCEL);
        });
        view().SendMessage(WM_COMMAND, 33206, 0);
        platform::PumpPending();
        CDlgPageManage::SetShowHook(nullptr);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.question);
    }
    CLangPublic::GetInstance()->SetLang(LANG_CHS);
}

// The charts' floating drawing palettes do not stay on screen when the main window hides (the
// tray, a re-login), and a hidden frame leaves them where they are when it shows again.
TEST_F(PageTest, HidingTheMainWindowHidesTheChartsDrawingPalettes) {
    view().InitDefaultPage();
    platform::PumpPending();
    std::vector<IBusinessWnd*> charts;
    view().FindKLineViews(charts);
    ASSERT_FALSE(charts.empty());
    auto* chart = dynamic_cast<CKLineView*>(charts.front());
    ASSERT_TRUE(chart);
    ASSERT_TRUE(chart->RunCommand(33442));
    ASSERT_TRUE(chart->GetDrawPalette() && chart->GetDrawPalette()->IsWindowVisible());
    frame_->ShowWindow(SW_HIDE);
    platform::PumpPending();
    EXPECT_FALSE(chart->GetDrawPalette()->IsWindowVisible());
    frame_->ShowWindow(SW_SHOW);
    platform::PumpPending();
    EXPECT_FALSE(chart->GetDrawPalette()->IsWindowVisible()) << "it comes back with its tool, not by itself";
}

TEST_F(PageTest, LinkedProductReachesLinkedChartsOnly) {
    CUserUsageHabit::GetInstance()->m_nChartMode = 1;  // two charts
    view().InitDefaultPage();
    platform::PumpPending();
    std::vector<IBusinessWnd*> charts;
    view().FindKLineViews(charts);
    ASSERT_EQ(charts.size(), 2u);
    CLayoutManager& layout = view().GetLayoutManager();
    // The second chart is unlinked and shows a product of its own; the first is unlinked but
    // shows none yet.
    layout.LoadKLineView(charts[1], 5, 0, 2);
    charts[0]->SetLinked(false);
    charts[1]->SetLinked(false);
    view().LinkProduct(777, nullptr);
    EXPECT_EQ(layout.GetKLineProduct(charts[0]), 777);
    EXPECT_EQ(layout.GetKLineProduct(charts[1]), 5);
    charts[1]->SetLinked(true);
    view().LinkProduct(778, nullptr);
    EXPECT_EQ(layout.GetKLineProduct(charts[1]), 778);
    // The chart that chose the product is not told again.
    view().LinkProduct(779, charts[1]);
    EXPECT_EQ(layout.GetKLineProduct(charts[1]), 778);
}

// While a chart is the active pane the menu bar carries its Analysis menu, with the indicator lists
// of the chart type shown; another pane of the page (the quote board) takes it out of the bar, the
// chart brings it back, and a language change brings it in the new language.
TEST_F(PageTest, AnalysisMenuFollowsTheActiveChart) {
    LoadBuiltInLibrary();
    auto text = [](HMENU m, int pos) {
        char16_t buf[128] = {};
        GetMenuStringW(m, static_cast<UINT>(pos), buf, 127, MF_BYPOSITION);
        return U8(CString(buf));
    };
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    IBusinessWnd* board = view().FindFirstPane(BUSINESS_QUOTE_BOARD);
    ASSERT_TRUE(chart && board);
    board->Activate();
    chart->Activate();
    platform::PumpPending();

    HMENU bar = view().GetMainMenu();
    ASSERT_EQ(view().m_nAnalysisPos, 2);
    EXPECT_EQ(view().m_nTradePos, 3);
    EXPECT_EQ(text(bar, 2), "分析");
    HMENU analysis = GetSubMenu(bar, 2);
    ASSERT_TRUE(analysis);
    EXPECT_EQ(text(GetSubMenu(analysis, 3), 0), "常用指标列表");
    HMENU main = GetSubMenu(GetSubMenu(analysis, 4), 1);
    ASSERT_TRUE(main);
    EXPECT_EQ(text(GetSubMenu(analysis, 4), 1), "主图指标");
    EXPECT_EQ(text(analysis, 5), "副图指标");
    EXPECT_GT(GetMenuItemCount(GetSubMenu(analysis, 5)), 1) << "sub-chart formulas come in their groups";
    EXPECT_EQ(text(analysis, 6), "自定义指标");
    EXPECT_EQ(GetMenuState(analysis, 4, MF_BYPOSITION) & MF_GRAYED, 0u);
    bool hasMa = false;
    for (int i = 0; i < GetMenuItemCount(main); ++i) hasMa = hasMa || text(main, i).rfind("MA ", 0) == 0;
    EXPECT_TRUE(hasMa);
    // The K-line chart offers five combinations, its own pane count ticked.
    HMENU combination = GetSubMenu(analysis, 9);
    ASSERT_EQ(GetMenuItemCount(combination), 5);
    EXPECT_EQ(GetMenuState(combination, static_cast<UINT>(chart->GetPaneCount() - 1), MF_BYPOSITION) & MF_CHECKED,
              static_cast<UINT>(MF_CHECKED));

    // A chosen main-chart item reaches the chart through the menu bar's routing.
    const UINT ma = GetMenuItemID(main, 0);
    frame_->SendMessage(WM_COMMAND, ma, 0);
    platform::PumpPending();
    EXPECT_FALSE(chart->GetKLineWnd().GetOverlayIndicatorNames().empty());

    // The intraday chart greys the main-chart overlay item.
    chart->SendMessage(WM_COMMAND, 33232, 0);
    platform::PumpPending();
    ASSERT_EQ(chart->GetChartType(), CT_INTRADAY);
    analysis = GetSubMenu(view().GetMainMenu(), view().m_nAnalysisPos);
    ASSERT_TRUE(analysis);
    EXPECT_EQ(GetMenuState(analysis, 4, MF_BYPOSITION) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));

    board->Activate();
    platform::PumpPending();
    EXPECT_EQ(view().m_nAnalysisPos, -1) << "the board left the chart's Analysis menu in the bar";
    EXPECT_EQ(view().m_nTradePos, 2);
    EXPECT_EQ(text(view().GetMainMenu(), 2), text(view().GetMainMenu(), view().m_nTradePos));
    chart->Activate();
    platform::PumpPending();
    ASSERT_EQ(view().m_nAnalysisPos, 2) << "the chart brings its Analysis menu back";
    EXPECT_EQ(view().m_nTradePos, 3);
    const int panes = chart->GetPaneCount();

    // The hot-key dialog rewrites the menu's key texts; the active chart keeps its Analysis menu.
    CDlgHotKey::SetShowHook([](CDlgHotKey& dlg) { dlg.SendMessage(CDlgHotKey::kCancelMsg, 0, 0); });
    frame_->SendMessage(WM_COMMAND, 32936, 0);
    CDlgHotKey::SetShowHook(nullptr);
    platform::PumpPending();
    ASSERT_EQ(view().m_nAnalysisPos, 2);
    EXPECT_EQ(text(view().GetMainMenu(), 2), "分析");
    EXPECT_EQ(text(GetSubMenu(GetSubMenu(view().GetMainMenu(), 2), 3), 0), "常用指标列表");

    // The formulas' groups and descriptions follow the language, and so do the Analysis menu's
    // sub-chart groups.
    CFormularContent* macd = CData::GetInstance()->GetKLineData().FindFormular(u"MACD");
    ASSERT_TRUE(macd);
    ASSERT_FALSE(macd->groupByLang[2].IsEmpty());
    ASSERT_NE(macd->groupByLang[2], macd->groupByLang[0]);
    EXPECT_EQ(macd->group, macd->groupByLang[0]);
    auto groupShown = [&](const CString& group) {
        HMENU sub = GetSubMenu(GetSubMenu(view().GetMainMenu(), view().m_nAnalysisPos), 5);
        for (int i = 0; i < GetMenuItemCount(sub); ++i)
            if (text(sub, i) == U8(group)) return true;
        return false;
    };
    EXPECT_TRUE(groupShown(macd->groupByLang[0]));
    frame_->SendMessage(WM_COMMAND, 32862, 0);  // English
    platform::PumpPending();
    ASSERT_EQ(view().m_nAnalysisPos, 2);
    EXPECT_EQ(text(view().GetMainMenu(), 2), "Analysis");
    EXPECT_EQ(text(GetSubMenu(GetSubMenu(view().GetMainMenu(), 2), 3), 0), "Favourite Indicators");
    EXPECT_EQ(macd->group, macd->groupByLang[2]);
    if (!macd->descriptionByLang[2].IsEmpty()) {
        EXPECT_EQ(macd->description, macd->descriptionByLang[2]);
    }
    EXPECT_TRUE(groupShown(macd->groupByLang[2])) << "the sub-chart groups stayed in Chinese";
    EXPECT_FALSE(groupShown(macd->groupByLang[0]));
    // With the board active (clicked last), a switch from the menu brings no Analysis menu; the
    // chart, active again, brings it in the new language.
    board->Activate();
    platform::PumpPending();
    frame_->SendMessage(WM_COMMAND, ID_LANG_FIRST + LANG_VIE, 0);
    platform::PumpPending();
    EXPECT_EQ(view().m_nAnalysisPos, -1);
    EXPECT_EQ(view().m_nTradePos, 2);
    chart->Activate();
    platform::PumpPending();
    ASSERT_EQ(view().m_nAnalysisPos, 2);
    EXPECT_EQ(text(view().GetMainMenu(), 2), U8(LANG_TEXT(16464)));
    EXPECT_EQ(view().m_nTradePos, 3);
    frame_->SendMessage(WM_COMMAND, panes == 1 ? 33325 : 33324, 0);
    platform::PumpPending();
    EXPECT_EQ(chart->GetPaneCount(), panes == 1 ? 2 : 1) << "the Analysis menu's command missed the chart";
    kvz3test::ChooseLanguage(*frame_, LANG_CHS);
    platform::PumpPending();
    EXPECT_EQ(macd->group, macd->groupByLang[0]);
    EXPECT_TRUE(groupShown(macd->groupByLang[0]));
}

// A formula changed in the editor from the chart's indicator command (here renamed) shows in the
// Analysis menu's user list at once, under its new name.
TEST_F(PageTest, EditedIndicatorReachesTheAnalysisMenu) {
    LoadBuiltInLibrary();
    auto& store = CData::GetInstance()->GetKLineData();
    auto* mine = new CFormularContent();
    mine->name = u"MYIND";
    mine->source = u"a:close;";
    mine->group = u"自编";
    mine->data.isSystem = 0;
    store.AddFormular(mine);
    auto userList = [this] {
        std::vector<std::string> names;
        HMENU analysis = GetSubMenu(view().GetMainMenu(), view().m_nAnalysisPos);
        HMENU list = analysis ? GetSubMenu(analysis, 6) : nullptr;
        for (int i = 0; list && i < GetMenuItemCount(list); ++i) {
            char16_t buf[128] = {};
            GetMenuStringW(list, static_cast<UINT>(i), buf, 127, MF_BYPOSITION);
            const std::string text = U8(CString(buf));
            names.push_back(text.substr(0, text.find(' ')));
        }
        return names;
    };
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(chart);
    chart->Activate();
    platform::PumpPending();
    ASSERT_EQ(userList(), std::vector<std::string>{"MYIND"});

    CKLineWnd& k = chart->GetKLineWnd();
    k.m_nActivePane = 1;
    ASSERT_TRUE(chart->ApplyIndicatorByName(u"MYIND"));
    for (auto& set : k.m_vecSubSet)
        if (set && set->name == u"MYIND") k.m_pSelSet = set.get();
    ASSERT_NE(k.m_pSelSet, nullptr);
    DialogShowHook<CKlineDlgEditScreenStock>::Set([](CKlineDlgEditScreenStock& dlg) {
        dlg.GetDlgItem(static_cast<int>(CKlineDlgEditScreenStock::kNameId))->SetWindowText(u"MYIND2");
        dlg.OnOK();
    });
    chart->SendMessage(WM_COMMAND, 33417, 0);
    platform::PumpPending();
    DialogShowHook<CKlineDlgEditScreenStock>::Set(nullptr);
    EXPECT_EQ(userList(), std::vector<std::string>{"MYIND2"});
    EXPECT_EQ(IBusinessWnd::GetActivePane(), chart);
    if (CFormularContent* r = store.FindFormular(u"MYIND2")) store.RemoveFormular(r);
}

// Indicator usage (33414) and Modify Formula (33417) act on the indicator selected in the chart
// shown: on the intraday or the tick chart its own selection, not the K-line chart's.
TEST_F(PageTest, IndicatorUsageAndEditFollowTheSelectionOfTheChartShown) {
    LoadBuiltInLibrary();
    auto& store = CData::GetInstance()->GetKLineData();
    const auto add = [&](const char16_t* name, const char16_t* note) {
        auto* f = new CFormularContent();
        f->name = name;
        f->source = u"a:close;";
        f->group = u"自编";
        f->note1 = note;
        f->data.isSystem = 0;
        store.AddFormular(f);
    };
    add(u"KIND", u"the K-line chart's");
    add(u"FIND", u"the intraday chart's");
    add(u"TIND", u"the tick chart's");
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(chart);
    chart->Activate();
    CKLineWnd& k = chart->GetKLineWnd();
    k.m_nActivePane = 1;
    ASSERT_TRUE(chart->ApplyIndicatorByName(u"KIND"));
    for (auto& set : k.m_vecSubSet)
        if (set && set->name == u"KIND") k.m_pSelSet = set.get();
    ASSERT_NE(k.m_pSelSet, nullptr);
    // The intraday and tick charts each select an indicator of their own.
    const auto selectOn = [&](int type, CPaneChartWnd& pane, const char16_t* name) {
        chart->SwitchChartType(type);
        platform::PumpPending();
        ASSERT_TRUE(chart->ApplyIndicatorByName(name));
        for (auto& set : pane.m_subSets)
            if (set && set->name == name) pane.m_pSelSet = set.get();
        ASSERT_NE(pane.m_pSelSet, nullptr);
    };
    ASSERT_NO_FATAL_FAILURE(selectOn(CT_INTRADAY, chart->GetFenShiWnd(), u"FIND"));
    ASSERT_NO_FATAL_FAILURE(selectOn(CT_TICK, chart->GetTickWnd(), u"TIND"));
    std::string told, edited;
    DialogShowHook<CDialogLOGGSSM>::Set([&](CDialogLOGGSSM& dlg) {
        told = U8(dlg.m_strText);
        dlg.EndDialog(IDCANCEL);
    });
    DialogShowHook<CKlineDlgEditScreenStock>::Set([&](CKlineDlgEditScreenStock& dlg) {
        edited = U8(dlg.m_strOpenName);
        dlg.EndDialog(IDCANCEL);
    });
    struct Case {
        int type;
        UINT command;
        const char* usage;   // the explanation 33414 shows
        const char* opened;  // the formula 33417 opens
    } cases[] = {
        {CT_INTRADAY, 33414, "the intraday chart's", ""},
        {CT_INTRADAY, 33417, "", "FIND"},
        {CT_TICK, 33414, "the tick chart's", ""},
        {CT_TICK, 33417, "", "TIND"},
        {CT_KLINE, 33414, "the K-line chart's", ""},
        {CT_KLINE, 33417, "", "KIND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "chart " << c.type << ", command " << c.command);
        told.clear();
        edited.clear();
        chart->SwitchChartType(c.type);
        platform::PumpPending();
        chart->SendMessage(WM_COMMAND, c.command, 0);
        platform::PumpPending();
        EXPECT_EQ(told, c.usage);
        EXPECT_EQ(edited, c.opened);
    }
    DialogShowHook<CDialogLOGGSSM>::Set(nullptr);
    DialogShowHook<CKlineDlgEditScreenStock>::Set(nullptr);
    for (const char16_t* name : {u"KIND", u"FIND", u"TIND"})
        if (CFormularContent* r = store.FindFormular(name)) store.RemoveFormular(r);
}

// The frame's drawing-tool bar: a drawing tool brings it up and it then shows with every chart made
// active, hides with any other pane, and stays away once closed by its box. Its caption keeps its
// own text and a click on a button chooses that tool on the active chart.
TEST_F(PageTest, DrawingToolBarFollowsTheToolsAndTheActiveChart) {
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    IBusinessWnd* board = view().FindFirstPane(BUSINESS_QUOTE_BOARD);
    ASSERT_TRUE(chart && board);
    CDrawToolBar& bar = frame_->m_wndDrawToolBar;
    ASSERT_TRUE(bar.GetSafeHwnd());
    const HWND made = bar.GetSafeHwnd();
    EXPECT_TRUE(bar.CreateBar(frame_.get(), nullptr));
    EXPECT_EQ(bar.GetSafeHwnd(), made) << "made once";
    bar.SetWindowText(u"something else");
    CString caption;
    bar.GetWindowText(caption);
    EXPECT_EQ(caption, LANG_TEXT(15712));
    EXPECT_FALSE(bar.IsWindowVisible());

    chart->Activate();
    platform::PumpPending();
    EXPECT_FALSE(bar.IsWindowVisible()) << "no tool chosen yet";
    frame_->SendMessage(WM_COMMAND, 700, 0);
    platform::PumpPending();
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_TRUE(view().m_bDrawToolBar);

    // A button of the bar: the tool reaches the chart (700 is the segment tool).
    CurDrawLineType[DCK_KLINE] = DLT_NONE;
    const CPoint first = CDrawToolBar::ButtonRect(1).CenterPoint();
    using namespace platform::testinput;
    SendMouse(bar.GetSafeHwnd(), Mouse::Move, Button::None, first, 0);
    SendMouse(bar.GetSafeHwnd(), Mouse::Press, Button::Left, first, MK_LBUTTON);
    SendMouse(bar.GetSafeHwnd(), Mouse::Release, Button::Left, first, 0);
    platform::PumpPending();
    EXPECT_EQ(CurDrawLineType[DCK_KLINE], DLT_SEGMENT);
    for (int skin : {0, 1}) {
        SetSkin(skin);
        bar.ApplySkin();
        EXPECT_TRUE(platform::RenderWindowToPng(bar.GetSafeHwnd(), Artefact(skin ? "draw_tool_bar_white" : "draw_tool_bar_black")));
    }
    SetSkin(0);
    bar.ApplySkin();

    board->Activate();
    platform::PumpPending();
    EXPECT_FALSE(bar.IsWindowVisible());
    chart->Activate();
    platform::PumpPending();
    EXPECT_TRUE(bar.IsWindowVisible()) << "the flag brings it back with the chart";

    const CPoint close = CDrawToolBar::CloseRect().CenterPoint();
    SendMouse(bar.GetSafeHwnd(), Mouse::Press, Button::Left, close, MK_LBUTTON);
    SendMouse(bar.GetSafeHwnd(), Mouse::Release, Button::Left, close, 0);
    platform::PumpPending();
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_FALSE(view().m_bDrawToolBar);
    board->Activate();
    chart->Activate();
    platform::PumpPending();
    EXPECT_FALSE(bar.IsWindowVisible());
    CurDrawLineType[DCK_KLINE] = DLT_NONE;
}

// The calendar button of the frame's drawing-tool bar follows the K-line calendar: the chart finds
// the bar through the main window and presses or releases it; "Delete All Lines" switches the
// calendar off and leaves the button down; on the intraday chart the command changes nothing.
TEST_F(PageTest, CalendarButtonFollowsTheKLineCalendar) {
    std::unique_ptr<CWinApp> app;
    if (!AfxGetApp()) app = std::make_unique<CWinApp>();
    CWnd* savedMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = frame_.get();
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(chart);
    chart->Activate();
    platform::PumpPending();
    ASSERT_EQ(chart->GetChartType(), CT_KLINE);
    CDrawToolBar& bar = frame_->m_wndDrawToolBar;
    const HWND h = bar.GetSafeHwnd();
    CalendarShown = 0;
    EXPECT_FALSE(::SendMessage(h, TB_PRESSBUTTON, 12345, 1)) << "no such button";
    EXPECT_FALSE(::SendMessage(h, TB_ISBUTTONPRESSED, 719, 0));

    struct Step {
        UINT command;
        int calendar;
        bool down;
    } steps[] = {{719, 1, true}, {719, 0, false}, {719, 1, true}, {729, 0, true}, {719, 1, true}, {719, 0, false}};
    for (const Step& st : steps) {
        frame_->SendMessage(WM_COMMAND, st.command, 0);
        platform::PumpPending();
        EXPECT_EQ(CalendarShown, st.calendar) << st.command;
        EXPECT_EQ(bar.IsButtonDown(719), st.down) << st.command;
        EXPECT_EQ(::SendMessage(h, TB_ISBUTTONPRESSED, 719, 0) != 0, st.down);
    }

    // A click on the bar's own button goes the whole way round: frame, chart, calendar, button.
    using namespace platform::testinput;
    const CPoint calendar = CDrawToolBar::ButtonRect(CDrawToolBar::IndexOfCommand(719)).CenterPoint();
    SendMouse(h, Mouse::Move, Button::None, calendar, 0);
    SendMouse(h, Mouse::Press, Button::Left, calendar, MK_LBUTTON);
    SendMouse(h, Mouse::Release, Button::Left, calendar, 0);
    platform::PumpPending();
    EXPECT_EQ(CalendarShown, 1);
    EXPECT_TRUE(bar.IsButtonDown(719));
    bar.ShowWindow(SW_SHOWNOACTIVATE);
    SendMouse(h, Mouse::Move, Button::None, CPoint(1, CDrawToolBar::kHeight - 1), 0);
    for (int skin : {0, 1}) {
        SetSkin(skin);
        bar.ApplySkin();
        EXPECT_TRUE(platform::RenderWindowToPng(h, Artefact(skin ? "draw_tool_bar_calendar_white" : "draw_tool_bar_calendar_black")));
    }
    SetSkin(0);
    bar.ApplySkin();
    frame_->SendMessage(WM_COMMAND, 719, 0);
    platform::PumpPending();
    EXPECT_FALSE(bar.IsButtonDown(719));

    chart->SwitchChartType(CT_INTRADAY);
    platform::PumpPending();
    frame_->SendMessage(WM_COMMAND, 719, 0);
    platform::PumpPending();
    EXPECT_EQ(CalendarShown, 0) << "the calendar belongs to the K-line chart";
    EXPECT_FALSE(bar.IsButtonDown(719));
    CurDrawLineType[DCK_KLINE] = DLT_NONE;
    AfxGetApp()->m_pMainWnd = savedMain;
}

// The built-in hot keys whose rows act on the active chart, run on the real page: each leaves the
// chart with the period, chart type or pane count its row names.
TEST_F(PageTest, ChartHotKeysDoWhatTheirRowsSay) {
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(chart);
    chart->Activate();
    platform::PumpPending();
    CKLineWnd& k = chart->GetKLineWnd();
    struct Row {
        int action;
        int chartType;  // after the key
        int period;     // of the K-line chart, -1: not looked at
        int panes;      // of the K-line chart, 0: not looked at
    } rows[] = {
        {2, CT_KLINE, 35, 0}, {4, CT_KLINE, 1, 0},  {5, CT_KLINE, 2, 0},  {6, CT_KLINE, 3, 0},   {7, CT_KLINE, 4, 0},
        {10, CT_KLINE, 5, 0}, {11, CT_KLINE, 6, 0}, {12, CT_KLINE, 7, 0}, {17, CT_KLINE, -1, 1}, {18, CT_KLINE, -1, 2},
        {19, CT_KLINE, -1, 3}, {20, CT_KLINE, -1, 4}, {21, CT_KLINE, -1, 5}, {1, CT_TICK, -1, 0}, {50, CT_INTRADAY, -1, 0},
        {51, CT_TICK_LIST, -1, 0}, {10, CT_KLINE, 5, 0},
    };
    for (const Row& r : rows) {
        ExecuteHotKey(r.action, *frame_);
        platform::PumpPending();
        EXPECT_EQ(chart->GetChartType(), r.chartType) << "action " << r.action;
        if (r.period >= 0) {
            EXPECT_EQ(k.m_nPeriod, r.period) << "action " << r.action;
        }
        if (r.panes) {
            EXPECT_EQ(k.GetPaneCount(), r.panes) << "action " << r.action;
        }
    }
}

// A chart's "Chart Group" items rebuild the page with one, two or four charts once the command has
// returned (the chart that asked may be one of those taken away).
TEST_F(PageTest, ChartGroupItemsRebuildThePage) {
    view().InitDefaultPage();
    platform::PumpPending();
    struct Case {
        UINT command;
        std::size_t charts;
    } cases[] = {{8008, 4}, {8006, 1}, {8007, 2}, {8006, 1}};
    for (const Case& c : cases) {
        std::vector<IBusinessWnd*> charts;
        view().FindKLineViews(charts);
        charts.back()->SendMessage(WM_COMMAND, c.command, 0);
        platform::PumpPending();
        charts.clear();
        view().FindKLineViews(charts);
        EXPECT_EQ(charts.size(), c.charts) << c.command;
        EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nChartMode, static_cast<int>(c.command - 8006));
    }
    CUserUsageHabit::GetInstance()->m_nChartMode = 0;
}

// Without a page of his own as the start page, the next start shows the page as the user left it
// (kept as the latest page at the exit), not the system page again; a start page of his own wins.
TEST_F(PageTest, WithoutADefaultPageTheNextStartShowsThePageAsItWasLeft) {
    view().InitDefaultPage();
    platform::PumpPending();
    IBusinessWnd* chart = view().FindFirstPane(BUSINESS_KLINE_VIEW);
    ASSERT_TRUE(chart);
    Pane(BWC_SPLIT_H, chart);
    std::vector<int> left = Kinds(view().GetRoot());
    std::replace(left.begin(), left.end(), 13, 0);  // the tool strip is kept as an empty pane
    view().SaveLatestPage();
    view().SavePageList();
    const auto restart = [this] {
        frame_->DestroyWindow();
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
        view().LoadPageList();
        view().OpenStartPage();
        platform::PumpPending();
    };
    restart();
    EXPECT_EQ(Kinds(view().GetRoot()), left);
    EXPECT_EQ(view().GetPageName(), CTextRes::GetInstance()->LoadStringW(18316, 1));

    // A page of his own made the start page opens instead.
    view().InitDefaultPage();
    ASSERT_NE(view().SavePageLayout(u"甲", 0, 1, nullptr), 0);
    std::list<_LayoutInfo> pages = view().GetPageList();
    pages.push_back(_LayoutInfo{u"甲", 2, 1});
    view().SetPageList(pages);
    view().SavePageList();
    restart();
    EXPECT_EQ(Kinds(view().GetRoot()), (std::vector<int>{-1, 1, -1, -1, 2, 0, 12}));
    EXPECT_EQ(U8(view().GetPageName()), "甲");
}

// The tick view of a restored page shows the product of the page's chart, in its list and its
// trade strip, as when the product is picked.
TEST_F(PageTest, ARestoredPagesTickViewShowsTheProductOfItsChart) {
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    ASSERT_TRUE(chart);
    const std::int32_t other = 0x333031;
    view().LinkProduct(other, nullptr);
    platform::PumpPending();
    ASSERT_EQ(chart->GetProduct(), other);
    ASSERT_NE(view().SavePageLayout(u"银", 0, 1, nullptr), 0);
    view().SetPageList({_LayoutInfo{u"银", 0, 1}});
    view().SavePageList();

    frame_->DestroyWindow();
    frame_ = kvz3test::ShowMainFrame();
    ASSERT_TRUE(frame_);
    view().LoadPageList();
    view().OpenStartPage();
    platform::PumpPending();
    auto* restored = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
    auto* tick = dynamic_cast<CFenbiView*>(view().FindFirstPane(BUSINESS_TICK_VIEW));
    ASSERT_TRUE(restored && tick);
    EXPECT_EQ(restored->GetProduct(), other);
    EXPECT_EQ(tick->GetProduct(), other);
    EXPECT_EQ(tick->GetTradeStrip().GetProduct(), other);
}

// Every OK of Tools > System Setup leaves the page's charts as they are when the chart mode did
// not change: the second to fourth charts keep their products and periods; a changed mode lays the
// page out again.
TEST_F(PageTest, SystemSetupOkKeepsTheChartsWhileTheChartModeStays) {
    using namespace platform::testinput;
    CUserUsageHabit::GetInstance()->SetChartMode(2);
    view().InitDefaultPage();
    platform::PumpPending();
    CLayoutManager& layout = view().GetLayoutManager();
    std::vector<IBusinessWnd*> charts = layout.RegisteredViews();
    ASSERT_EQ(charts.size(), 4u);
    auto* second = dynamic_cast<CKLineView*>(charts[1]);
    ASSERT_TRUE(second);
    second->LoadProduct(0x333031, 0, CT_NONE, 0);
    second->GetKLineWnd().SetPeriod(7, TRUE);
    const auto facts = [&layout] {
        std::vector<std::pair<int, int>> out;
        for (IBusinessWnd* c : layout.RegisteredViews())
            if (auto* k = dynamic_cast<CKLineView*>(c)) out.emplace_back(k->GetProduct(), k->GetKLineWnd().m_nPeriod);
        return out;
    };
    const std::vector<std::pair<int, int>> before = facts();
    ASSERT_EQ(before[1], (std::pair<int, int>{0x333031, 7}));
    const auto ok = [this] {
        int shown = 0;
        CDlgSysSetting::SetShowHook([&](CDlgSysSetting& dlg) {
            ++shown;
            CRect rc;
            dlg.m_btnOk.GetClientRect(&rc);
            SendClick(dlg.m_btnOk.GetSafeHwnd(), rc.CenterPoint());
        });
        frame_->SendMessage(WM_COMMAND, 32933, 0);
        platform::PumpPending();
        CDlgSysSetting::SetShowHook(nullptr);
        EXPECT_EQ(shown, 1);
    };
    ok();
    ok();
    EXPECT_EQ(layout.RegisteredViews(), charts) << "the same charts";
    EXPECT_EQ(facts(), before);
    // Another chart mode does lay the page out.
    CUserUsageHabit::GetInstance()->SetChartMode(1);
    EXPECT_EQ(frame_->ApplyChartMode(), 2);
    EXPECT_EQ(layout.RegisteredViews().size(), 2u);
    EXPECT_EQ(frame_->ApplyChartMode(), 2);
}

// Indicators the user adds on the K-line, intraday and tick charts are there again in the charts of
// the next start, the pane an indicator opened included.
TEST_F(PageTest, IndicatorsAddedOnTheChartsComeBackAtTheNextStart) {
    LoadBuiltInLibrary();
    view().InitDefaultPage();
    platform::PumpPending();
    auto* chart = dynamic_cast<CKLineView*>(view().GetLayoutManager().GetPrimary());
    ASSERT_TRUE(chart);
    ASSERT_EQ(chart->GetFenShiWnd().GetPaneCount(), 1) << "the intraday chart starts without an indicator pane";
    chart->GetFenShiWnd().SetIndicator(u"KDJ");
    chart->GetKLineWnd().SetIndicator(u"RSI");
    chart->GetTickWnd().SetIndicator(u"OBV");
    // Kept as a page of his own too, the start page of the next start.
    ASSERT_NE(view().SavePageLayout(u"甲", 0, 1, nullptr), 0);
    view().SetPageList({_LayoutInfo{u"甲", 0, 1}});
    view().SavePageList();
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "the saved page" : "the system page");
        frame_->DestroyWindow();
        frame_ = kvz3test::ShowMainFrame();
        ASSERT_TRUE(frame_);
        if (saved) {
            view().LoadPageList();
            view().OpenStartPage();
        } else {
            view().InitDefaultPage();
        }
        platform::PumpPending();
        chart = dynamic_cast<CKLineView*>(view().FindFirstPane(BUSINESS_KLINE_VIEW));
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->GetFenShiWnd().GetPaneCount(), 2);
        EXPECT_EQ(U8(chart->GetFenShiWnd().GetActivePaneIndicatorName()), "KDJ");
        EXPECT_EQ(U8(chart->GetKLineWnd().m_vecSubSet[0]->name), "RSI");
        EXPECT_EQ(U8(chart->GetTickWnd().GetActivePaneIndicatorName()), "OBV");
    }
}
