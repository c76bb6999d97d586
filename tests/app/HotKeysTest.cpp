/*
 * Checks how a key press becomes hot-key text, an application command, a forwarded key or the
 * opening of the key wizard. A fake host stands in for the application: its windows record the
 * messages they get, and its plain fields hold what the host was asked to do. Most tests set the
 * modifier state, send one key through the fixture's helper, which translates it and then pumps
 * the message queue, and compare the records. Keyboard state and the queue live outside the
 * fixture, so they are reset around each test. The last test takes its keys and expected commands
 * from the user guide's pages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "HotKeys.h"
#include "grid/GridTestUtil.h"
#include "core/Config.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"

namespace {

// A window that keeps every message it receives below WM_USER+1000.
class Recorder : public CWnd {
public:
    std::vector<MSG> got;
    Recorder(CWnd* parent, const RECT& rc) {
        CreateEx(0, u"KvzRec", u"", parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE, rc, parent, parent ? 5 : 0);
    }
    // Destroying the window here, in the derived destructor, means messages sent during
    // destruction still find this WindowProc and a live list.
    ~Recorder() override { DestroyWindow(); }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        // Just these four kinds are kept, so a test can expect an empty list even though creating
        // and showing a window brings other messages.
        if (m == WM_COMMAND || m == WM_KEYDOWN || m == WM_CLOSE || m == WM_BUSINESSWND_CMD)
            got.push_back(MSG{m_hWnd, m, w, l, 0, {}});
        // Stops before the base class, because default handling of WM_CLOSE destroys the window;
        // the test can then count the request and go on using the handle.
        if (m == WM_CLOSE) return 0;
        return CWnd::WindowProc(m, w, l);
    }
    int Count(UINT m, WPARAM w) const {
        int n = 0;
        for (const MSG& x : got) n += x.message == m && x.wParam == w;
        return n;
    }
};

class FakeHost : public IHotKeyHost {
public:
    // Declaration order matters: the view takes main as its parent and the active handle is read
    // from main, so main must be built first. Destruction runs in reverse, child before parent.
    Recorder main{nullptr, CRect(0, 0, 400, 300)};
    Recorder view{&main, CRect(0, 0, 400, 300)};
    Recorder wizardWnd{nullptr, CRect(0, 0, 10, 10)};
    int kind = BUSINESS_KLINE_VIEW;
    HWND active = main.GetSafeHwnd();
    bool wizard = true;
    int enterFlag = 0;
    std::vector<wchar_t> opened;
    int layout = 1;
    std::vector<UINT> mainViewCommands;

    CWnd* GetMainWnd() override { return &main; }
    CWnd* GetFloatingToolbar() override { return nullptr; }
    // The window is the same whatever the kind, so a test changes only `kind` to make the view
    // pass for another type of business window.
    CWnd* GetActiveBusinessWnd(int* k) override {
        *k = kind;
        return &view;
    }
    bool IsBusinessInput(CWnd*, int, HWND) override { return false; }
    CWnd* GetKeyWizard() override { return wizard ? &wizardWnd : nullptr; }
    int* GetKeyWizardEnterFlag() override { return &enterFlag; }
    void OpenKeyWizard(wchar_t ch) override { opened.push_back(ch); }
    int GetChartLayout(CWnd*) override { return layout; }
    void SetChartLayout(CWnd*, int l) override { layout = l; }
    void RunMainViewCommand(UINT id) override { mainViewCommands.push_back(id); }
    HWND GetActiveWindow() override { return active; }
};

class HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        CConfig::GetInstance()->LoadHotKeys();  // the default list
        for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU, VK_NUMLOCK}) platform::SetKeyStateForTest(vk, false, false);
    }
    // Runs while the host's windows still exist, so messages left in the queue are delivered to
    // live windows before the queue is reset.
    void TearDown() override {
        for (int vk : {VK_CONTROL, VK_SHIFT, VK_MENU, VK_NUMLOCK}) platform::SetKeyStateForTest(vk, false, false);
        platform::PumpPending();
        platform::ResetMessageQueue();
    }
    // The default key data must differ from 1, the value that marks an already forwarded copy;
    // with 1 the key would not be forwarded. Pumping before the return lets callers check the
    // records at once.
    BOOL Key(UINT vk, UINT message = WM_KEYDOWN, LPARAM data = 0x10001) {
        MSG msg{host.view.GetSafeHwnd(), message, vk, data, 0, {}};
        const BOOL swallowed = TranslateHotKey(&msg, host);
        platform::PumpPending();
        return swallowed;
    }
    static void Hold(int vk, bool down = true) { platform::SetKeyStateForTest(vk, down); }
    FakeHost host;
};

TEST_F(HotKeysTest, HotKeyText) {
    struct Case {
        std::vector<int> held;
        UINT vk;
        const char16_t* text;
    };
    // Modifiers come in a fixed order, CTRL before SHIFT. PAGE UP shows that a key may have a name
    // only in combination: alone it gives an empty text, with CTRL held it gives CTRL+PAGE UP.
    const Case cases[] = {
        {{}, (VK_F1 + 3), u"F4"},
        {{VK_CONTROL}, '1', u"CTRL+1"},
        {{VK_SHIFT}, (VK_F1 + 7), u"SHIFT+F8"},
        {{VK_CONTROL, VK_SHIFT}, 'A', u"CTRL+SHIFT+A"},
        {{VK_CONTROL}, VK_PRIOR, u"CTRL+PAGE UP"},
        {{}, VK_PRIOR, u""},  // no name and nothing held
        {{VK_CONTROL}, VK_RETURN, u"CTRL+ENTER"},
        {{}, (VK_NUMPAD0 + 1), u"1"},
        {{}, VK_ESCAPE, u"ESC"},
        {{VK_MENU}, (VK_F1 + 3), u"ALT+F4"},
    };
    for (const Case& c : cases) {
        for (int vk : c.held) Hold(vk);
        EXPECT_EQ(GetHotKeyText(c.vk, 0), CString(c.text)) << c.vk;
        // Without the release, CTRL from one row would show up in the text of the next.
        for (int vk : c.held) Hold(vk, false);
    }
}

// Tries both routes a key can take, a hot key that would run an action and a letter that would be
// forwarded and open the wizard. Both return FALSE, which leaves the key to the dialog.
TEST_F(HotKeysTest, NothingFiresWhileADialogIsActive) {
    Recorder dialog(nullptr, CRect(0, 0, 50, 50));
    host.active = dialog.GetSafeHwnd();
    Hold(VK_CONTROL);
    EXPECT_FALSE(Key('1'));
    Hold(VK_CONTROL, false);
    EXPECT_FALSE(Key('A'));
    EXPECT_TRUE(host.view.got.empty());
    EXPECT_TRUE(host.opened.empty());
}

TEST_F(HotKeysTest, UnmatchedLetterIsForwardedOnceAndOpensTheWizard) {
    EXPECT_FALSE(Key('A'));
    // An assertion that ends the test on failure, since back() on an empty list is undefined.
    ASSERT_EQ(host.view.Count(WM_KEYDOWN, 'A'), 1);
    EXPECT_EQ(host.view.got.back().lParam, 1);
    EXPECT_EQ(host.opened, (std::vector<wchar_t>{L'A'}));
    // The forwarded copy comes through again with key data 1: not forwarded a second time.
    host.view.got.clear();
    Key('A', WM_KEYDOWN, 1);
    EXPECT_EQ(host.view.Count(WM_KEYDOWN, 'A'), 0);
}

TEST_F(HotKeysTest, WizardOpeningRules) {
    Hold(VK_SHIFT);
    Key('1');
    Hold(VK_SHIFT, false);
    EXPECT_TRUE(host.opened.empty());
    Key((VK_NUMPAD0 + 1));  // NUM LOCK off
    EXPECT_TRUE(host.opened.empty());
    // The second argument is whether the key is down, the third whether it is toggled on; NUM LOCK
    // counts here by its toggle. Numpad 1 then reaches the wizard as the character 1.
    platform::SetKeyStateForTest(VK_NUMLOCK, false, true);
    Key((VK_NUMPAD0 + 1));
    EXPECT_EQ(host.opened, (std::vector<wchar_t>{L'1'}));
    // An Enter the wizard consumed is swallowed once.
    host.enterFlag = 1;
    // The host hands out the flag by pointer, so the translation can clear it in place as it
    // swallows the key.
    EXPECT_TRUE(Key(VK_RETURN));
    EXPECT_EQ(host.enterFlag, 0);
}

// On a grid whose current cell takes lots, a digit begins the cell's edit and opens no wizard; a
// letter, which the lots cell refuses, is a product code for the wizard. Typed into the cell's
// editor while it edits, neither opens it.
TEST_F(HotKeysTest, OnAnEditableGridCellOnlyLettersOpenTheWizard) {
    GridFixture f(3, 3);
    f.grid->SetNumericEditColumn(1);  // the lots column
    f.grid->SetNumericRange(0.0f, 1000.0f);
    f.grid->SetFocusCell(1, 1);
    ASSERT_TRUE(f.grid->IsCellEditable(f.grid->GetFocusCell()));
    // The fixture's key helper always addresses the host's view, so keys for the grid need their
    // own message with the grid's handle.
    auto typeOnGrid = [&](UINT vk) {
        MSG msg{f.grid->GetSafeHwnd(), WM_KEYDOWN, vk, 0x10001, 0, {}};
        TranslateHotKey(&msg, host);
        platform::PumpPending();
    };
    // With NUM LOCK off a numpad key opens no wizard anyway, and the numpad check below would
    // prove nothing about the cell.
    platform::SetKeyStateForTest(VK_NUMLOCK, false, true);
    typeOnGrid('2');
    typeOnGrid(VK_NUMPAD0 + 3);
    EXPECT_TRUE(host.opened.empty()) << "digits are the cell's";
    typeOnGrid('G');
    EXPECT_EQ(host.opened, (std::vector<wchar_t>{L'G'}));
    // The letter typed on the grid has just opened the wizard; clearing the record makes the last
    // check speak for the editor alone.
    host.opened.clear();
    f.grid->OnEditCell(1, 1, CPoint(-1, -1), VK_LBUTTON);
    platform::PumpPending();
    ASSERT_TRUE(f.grid->IsEditingCell());
    CWnd* editor = f.grid->GetCell(1, 1)->GetEditWnd();
    ASSERT_NE(editor, nullptr);
    MSG inEditor{editor->GetSafeHwnd(), WM_KEYDOWN, 'G', 0x10001, 0, {}};
    TranslateHotKey(&inEditor, host);
    platform::PumpPending();
    EXPECT_TRUE(host.opened.empty()) << "a key of the cell being edited";
}

TEST_F(HotKeysTest, SwallowedKeys) {
    EXPECT_TRUE(Key((VK_F1 + 9)));
    Hold(VK_MENU);
    EXPECT_TRUE(Key('R', WM_SYSKEYDOWN));
    // The release is swallowed as well as the press, while ALT is still held.
    EXPECT_TRUE(Key('R', WM_SYSKEYUP));
    // ALT+F4 is on the default list (action 53): the main window is asked to close, and the key
    // is swallowed.
    EXPECT_TRUE(Key((VK_F1 + 3), WM_SYSKEYDOWN));
    EXPECT_EQ(host.main.Count(WM_CLOSE, 0), 1);
}

TEST_F(HotKeysTest, ViewActionsReachOnlyAKLineView) {
    Hold(VK_CONTROL);
    Key('1');  // action 50: intraday chart
    EXPECT_EQ(host.view.Count(WM_COMMAND, 33232), 1);
    EXPECT_TRUE(host.opened.empty());  // an action ran: no wizard
    host.kind = BUSINESS_QUOTE_BOARD;
    Key('1');
    // The records are not cleared between presses, so a count still at 1 means the second press
    // sent nothing.
    EXPECT_EQ(host.view.Count(WM_COMMAND, 33232), 1);
    Hold(VK_CONTROL, false);
    Key((VK_F1 + 10));  // action 40: main window, whatever is active
    EXPECT_EQ(host.main.Count(WM_COMMAND, 33226), 1);
}

TEST_F(HotKeysTest, ActionTable) {
    ExecuteHotKey(51, host);
    EXPECT_EQ(host.layout, 4);
    host.kind = BUSINESS_TICK_VIEW;
    host.layout = 1;
    ExecuteHotKey(51, host);
    EXPECT_EQ(host.layout, 1);
    // These five run with a tick view active and are pumped together, so the expectations below
    // are totals for the group. The unlisted number 999 must pass without effect on them.
    ExecuteHotKey(30, host);
    ExecuteHotKey(33, host);
    ExecuteHotKey(37, host);
    ExecuteHotKey(26, host);
    ExecuteHotKey(999, host);
    platform::PumpPending();
    EXPECT_EQ(host.view.Count(WM_KEYDOWN, VK_RETURN), 1);
    EXPECT_EQ(host.view.Count(WM_BUSINESSWND_CMD, 0), 1);
    EXPECT_EQ(host.mainViewCommands, (std::vector<UINT>{33763}));
    EXPECT_EQ(host.main.got.size(), 0u);
}

// Every key the user guide names, in each of its languages, runs the command its sentence names
// (carried by its kbd element) from the default hot-key list; no key is named outside such an
// element, and every language names the same keys for the same commands.
TEST_F(HotKeysTest, TheUserGuidesKeysRunTheCommandsTheyName) {
    // The raw string needs its own delimiter because the pattern contains a parenthesis followed
    // by a quote, which would end a plain one. Group 1 is the command number, group 2 the key's
    // text.
    const std::regex kbd(R"re(<kbd data-command="(\d+)">([^<]*)</kbd>)re");
    const std::regex anyKey(R"re(\b(F\d{1,2}|Ctrl\+\w+)\b)re", std::regex::icase);
    std::set<std::pair<std::string, UINT>> english;
    // English must stay first: the first non-empty set becomes the reference for the others.
    for (const char* lang : {"en", "vi", "zh", "tw"}) {
        const std::string path = std::string(KVZ3_SOURCE_DIR) + "/dist/htmlpage/guide_" + lang + ".html";
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::set<std::pair<std::string, UINT>> named;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), kbd); m != std::sregex_iterator(); ++m) {
            const std::string key = (*m)[2];
            const UINT command = static_cast<UINT>(std::stoul((*m)[1]));
            named.insert({key, command});
            const bool ctrl = key.rfind("Ctrl+", 0) == 0;
            UINT vk = 0;
            // A digit or capital letter has its character code as virtual key, so Ctrl+1 gives
            // '1'. For F10 the number 10 gives VK_F1 + 9. Other forms, such as Ctrl+F5, leave 0
            // and stop the test.
            if (ctrl && key.size() == 6) vk = static_cast<UINT>(key[5]);
            else if (key.size() >= 2 && key[0] == 'F') vk = VK_F1 + static_cast<UINT>(std::stoi(key.substr(1))) - 1;
            ASSERT_NE(vk, 0u) << lang << ": a key the test cannot press: " << key;
            // Cleared for each key, so the count below belongs to this press alone.
            host.main.got.clear();
            host.view.got.clear();
            host.mainViewCommands.clear();
            if (ctrl) Hold(VK_CONTROL);
            Key(vk);
            if (ctrl) Hold(VK_CONTROL, false);
            // A command may arrive at the main window, at the view or through the host's main-view
            // call. The sum must be exactly 1, so a command run twice fails as well as one not
            // run.
            const int ran = host.main.Count(WM_COMMAND, command) + host.view.Count(WM_COMMAND, command) +
                            static_cast<int>(std::count(host.mainViewCommands.begin(), host.mainViewCommands.end(), command));
            EXPECT_EQ(ran, 1) << lang << ": " << key << " does not run command " << command;
        }
        // Guards against a page whose markup no longer matches the pattern: the loop would then
        // press nothing and pass.
        EXPECT_FALSE(named.empty()) << lang;
        // With the tagged keys cut out, any key name still found in the text stands outside a kbd
        // element.
        const std::string rest = std::regex_replace(text, kbd, "");
        std::smatch bare;
        EXPECT_FALSE(std::regex_search(rest, bare, anyKey)) << lang << ": " << bare.str() << " is named without its command";
        if (english.empty()) english = named;
        else EXPECT_EQ(named, english) << lang << " names other keys than the English guide";
    }
}

}  // namespace
