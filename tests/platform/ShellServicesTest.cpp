// Clipboard, sounds, the tray icon, shell open and printing.
#include "EventWait.h"
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "TempDir.h"
#include "WndTestUtil.h"
#include "platform/AppDir.h"
#include "platform/Clipboard.h"
#include "platform/Dc.h"
#include "platform/OpenLink.h"
#include "platform/PrintJob.h"
#include "platform/ShellExecute.h"
#include "platform/Sound.h"
#include "platform/Bitmap.h"
#include "platform/TrayIcon.h"

namespace {

// Tests install hooks that capture their own local vectors by reference, and those locals are gone
// by the time TearDown runs. Removing both hooks here keeps a later test from writing into dead
// memory.
class ShellServicesTest : public ::testing::Test {
protected:
    void SetUp() override { SettleQueue(); }
    void TearDown() override {
        platform::SetSoundHook(nullptr);
        platform::SetOpenWebLinkHook(nullptr);
        // A null sound stops whatever a test left playing, so IsSoundPlaying starts out false for
        // the next one. The hooks are removed first, so this call cannot reach a finished test's
        // lambda.
        PlaySoundW(nullptr, nullptr, 0);
        SettleQueue();
    }
};

TEST_F(ShellServicesTest, ClipboardTextRoundTripsInBothFormats) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));  // already open
    ASSERT_TRUE(EmptyClipboard());
    const char16_t text[] = u"XAUUSD 1900.50 黄金";
    // sizeof counts the terminating null too, so whoever reads the block back as a C string finds
    // its end.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(text));
    std::memcpy(GlobalLock(mem), text, sizeof(text));
    GlobalUnlock(mem);
    // Success returns the same handle and passes ownership to the clipboard, which is why no
    // GlobalFree follows.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    EXPECT_EQ(GlobalSize(mem), 0u);  // the clipboard took the block
    EXPECT_TRUE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // Only CF_UNICODETEXT was put in, so this CF_TEXT block is a conversion, and the Chinese
    // characters show that it is UTF-8.
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "XAUUSD 1900.50 黄金");
    GlobalUnlock(ansi);
    // Text put in as CF_TEXT (UTF-8 here) comes back as UTF-16.
    EmptyClipboard();
    const char bytes[] = "买入\t1.5";
    HGLOBAL m2 = GlobalAlloc(GHND, sizeof(bytes));
    std::memcpy(GlobalLock(m2), bytes, sizeof(bytes));
    SetClipboardData(CF_TEXT, m2);
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(CString(static_cast<const char16_t*>(GlobalLock(wide))), CString(u"买入\t1.5"));
    // The clipboard is still open here, so the format alone causes the refusal; after
    // CloseClipboard a supported format is refused as well.
    EXPECT_EQ(SetClipboardData(49999, GlobalAlloc(GHND, 4)), nullptr);  // formats other than text
    CloseClipboard();
    EXPECT_EQ(SetClipboardData(CF_TEXT, GlobalAlloc(GHND, 4)), nullptr);  // not open
    EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(0x12345)), nullptr);     // unknown handle
}

// Writes a PCM wave file of silence whose length in bytes sets how long it plays. The sound test
// relies on that to have one sound still running and another soon over.
void WriteWave(const std::string& path, int millis) {
    // At one byte per sample, 300 ms gives 8000 * 300 / 1000 = 2400 bytes and 10 ms gives 80.
    // Multiplying before dividing keeps lengths under a second from becoming zero.
    const std::uint32_t rate = 8000, bytes = rate * static_cast<std::uint32_t>(millis) / 1000;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes for "WAVE", 8 + 16 for the format
    // chunk, 8 for the data chunk's header, then the samples.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    // The format chunk is 16 bytes long: PCM, one channel, sample rate, byte rate, 1 byte per
    // frame, 8 bits per sample. The field widths and their order are fixed by the format.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);  // byte rate: 8-bit mono
    u16(1);
    u16(8);
    f.write("data", 4);
    u32(bytes);
    // 8-bit wave samples are unsigned, so silence is the midpoint 0x80 and not zero.
    std::string silence(bytes, '\x80');
    f.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

TEST_F(ShellServicesTest, SoundsFollowNoStopAndRefuseWhatIsNotAWaveFile) {
    TempDir dir;
    // Relative sound names are looked up under the program folder, so pointing it at the temporary
    // folder makes the files written below the ones that get played.
    platform::SetAppDirOverride(CString(dir.path().string() + "/"));
    std::filesystem::create_directories(dir.path() / "sound");
    WriteWave((dir.path() / "sound" / "deal_build.wav").string(), 300);
    WriteWave((dir.path() / "sound" / "pl_set.wav").string(), 10);
    std::ofstream(dir.path() / "sound" / "fake.wav") << "not a wave";
    std::vector<CString> played;
    // The hook records the path of each sound that starts, so the size of the list also shows that
    // refused calls started nothing.
    platform::SetSoundHook([&](const CString& p) { played.push_back(p); });

    const DWORD flags = SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP | SND_NOWAIT;
    EXPECT_TRUE(PlaySoundW(u"sound\\deal_build.wav", nullptr, flags));
    EXPECT_TRUE(platform::IsSoundPlaying());
    EXPECT_FALSE(PlaySoundW(u"sound\\pl_set.wav", nullptr, flags));  // dropped while the first plays
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], CString(dir.path().string() + "/sound/deal_build.wav"));
    // Without SND_NOSTOP the new sound replaces the old one; a null sound stops it.
    EXPECT_TRUE(PlaySoundW(u"sound/pl_set.wav", nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_EQ(played.size(), 2u);
    // 40 ms outlasts the 10 ms sound, so the playing state must end by itself, without a call to
    // stop it.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(platform::IsSoundPlaying());
    EXPECT_TRUE(PlaySoundW(u"sound\\deal_build.wav", nullptr, flags));
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
    EXPECT_FALSE(platform::IsSoundPlaying());

    // The sound was stopped just above, so SND_NOSTOP cannot be what refuses these: one file has
    // no wave header, one does not exist, and the last call names a system alias.
    EXPECT_FALSE(PlaySoundW(u"sound\\fake.wav", nullptr, flags));
    EXPECT_FALSE(PlaySoundW(u"sound\\missing.wav", nullptr, flags));
    EXPECT_FALSE(PlaySoundW(u"SystemAsterisk", nullptr, SND_ALIAS));
    // The three starts are deal_build, pl_set and deal_build again; stopping and the refusals add
    // no entry.
    EXPECT_EQ(played.size(), 3u);
    platform::SetAppDirOverride(CString());
}

TEST_F(ShellServicesTest, TrayIconClicksComeBackAsTheCallbackMessage) {
    constexpr UINT kTrayMsg = WM_USER + 300;
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreatePopup());
    owner.Watch({kTrayMsg});
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = owner.m_hWnd;
    nid.uID = 1;
    nid.uFlags = NIF_MESSAGE | NIF_TIP;
    nid.uCallbackMessage = kTrayMsg;
    // Eight units are the seven visible ones, counting the space, and the terminating null.
    std::char_traits<char16_t>::copy(nid.szTip, u"KVZ3 黄金", 8);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid));  // the same icon twice
    platform::TrayIconInfo info;
    ASSERT_TRUE(platform::GetTrayIconInfo(owner.m_hWnd, 1, &info));
    EXPECT_EQ(info.tip, CString(u"KVZ3 黄金"));

    // The same structure is reused through the whole test. uFlags selects which of its fields a
    // call applies, so it must be set anew before each step.
    nid.uFlags = NIF_INFO;
    std::char_traits<char16_t>::copy(nid.szInfo, u"成交", 3);
    std::char_traits<char16_t>::copy(nid.szInfoTitle, u"提示", 3);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
    platform::GetTrayIconInfo(owner.m_hWnd, 1, &info);
    EXPECT_EQ(info.balloonText, CString(u"成交"));
    EXPECT_EQ(info.tip, CString(u"KVZ3 黄金"));  // untouched by a modify without NIF_TIP

    platform::ClickTrayIconForTest(owner.m_hWnd, 1, 1);
    platform::ClickTrayIconForTest(owner.m_hWnd, 1, 2);
    // The clicks reach the window through the message queue, so it has to be run before owner.seen
    // is read.
    platform::PumpPending();
    std::vector<LPARAM> mouse;
    for (const Seen& s : owner.seen) {
        // The callback message carries the icon's id in wParam and the mouse message in lParam.
        EXPECT_EQ(s.w, 1u);
        mouse.push_back(s.l);
    }
    EXPECT_EQ(mouse, (std::vector<LPARAM>{WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));

    // Without a picture nothing shows to click; with one it does, where the desktop has a tray.
    EXPECT_TRUE(info.picture.empty());
    EXPECT_FALSE(platform::IsTrayIconReachable(owner.m_hWnd, 1));
    CBitmap picture;
    ASSERT_TRUE(picture.CreateBitmap(16, 16, 1, 32, nullptr));
    nid.uFlags = NIF_ICON;
    nid.hIcon = reinterpret_cast<HICON>(static_cast<HBITMAP>(picture));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
    picture.DeleteObject();  // the shell keeps its own copy
    platform::GetTrayIconInfo(owner.m_hWnd, 1, &info);
    EXPECT_EQ(info.pictureWidth, 16);
    // One entry per pixel: 16 * 16 = 256.
    EXPECT_EQ(info.picture.size(), 256u);
    EXPECT_TRUE(platform::IsTrayIconReachable(owner.m_hWnd, 1));
    // The icon and its picture stay as they were, so only the lack of a tray changes the answer.
    // It is switched back on for the tests that follow.
    platform::SetSystemTrayForTest(false);
    EXPECT_FALSE(platform::IsTrayIconReachable(owner.m_hWnd, 1));
    platform::SetSystemTrayForTest(true);
    // The window's own icon (task bar, switcher) is the caller's to keep.
    EXPECT_EQ(owner.SetIcon(nid.hIcon, TRUE), nullptr);
    // TRUE selects the big icon and FALSE the small one. They are kept apart, so setting the big
    // one leaves the small one null.
    EXPECT_EQ(owner.GetIcon(TRUE), nid.hIcon);
    EXPECT_EQ(owner.GetIcon(FALSE), nullptr);

    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &nid));
    // An icon goes with its window.
    nid.uFlags = NIF_MESSAGE;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
    owner.DestroyWindow();
    platform::PumpPending();
    // nid still holds the handle value from before the window was destroyed. A null result pointer
    // asks only whether the icon exists.
    EXPECT_FALSE(platform::GetTrayIconInfo(nid.hWnd, 1, nullptr));
}

TEST_F(ShellServicesTest, ShellOpensOnlyWebAddresses) {
    std::vector<CString> opened;
    platform::SetOpenWebLinkHook([&](const CString& u) { opened.push_back(u); });
    const struct {
        const char16_t* verb;
        const char16_t* file;
        bool ok;
    } cases[] = {
        {u"open", u"https://account.example.com/deposit?token=abc", true},
        {nullptr, u"http://example.com/", true},
        {u"open", u"file:///etc/passwd", false},
        {u"open", u"/usr/bin/xterm", false},
        {u"open", u"update.exe", false},
        {u"open", u"javascript:alert(1)", false},
        {u"runas", u"https://example.com/", false},
        {u"print", u"https://example.com/", false},
        {u"open", u"", false},
    };
    // A null verb counts as "open", while "runas" and "print" are refused even with a web address.
    // The address must be http or https: local paths, program names, other schemes and an empty
    // string all fail.
    for (const auto& c : cases) {
        // ShellExecute reports its result as a number dressed up as a handle, where values above
        // 32 mean success.
        const auto r = reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOW));
        EXPECT_EQ(r > 32, c.ok) << CString(c.file).GetLength();
    }
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ShellServicesTest, PrintingToPdfWritesEveryPageTheDrawingGives) {
    TempDir dir;
    std::vector<CSize> sizes;
    // Pages are numbered from 0 and asked for until the callback returns false. Here 0, 1 and 2
    // are drawn, and the call for page 3 ends the job without counting.
    const int pages = platform::PrintToPdf(dir.File("report.pdf"), u"报表", [&](CDC* dc, int page, CSize size) {
        if (page >= 3) return false;
        sizes.push_back(size);
        dc->FillSolidRect(0, 0, size.cx / 2, size.cy / 10, RGB(200, 0, 0));
        return true;
    });
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(sizes.size(), 3u);
    // A4 portrait inside 10 mm margins at 150 dpi.
    EXPECT_NEAR(sizes[0].cx, 1122, 4);
    // Height is (297 - 20) / 25.4 * 150 = 1635.8 and width (210 - 20) / 25.4 * 150 = 1122.05; the
    // tolerance covers rounding.
    EXPECT_NEAR(sizes[0].cy, 1636, 4);
    std::ifstream f(dir.Utf8("report.pdf"), std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("/Count 3"), std::string::npos);

    // Nothing to print: no file is left behind.
    EXPECT_EQ(platform::PrintToPdf(dir.File("empty.pdf"), u"x", [](CDC*, int, CSize) { return false; }), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.pdf"));
    // The callback does offer one page here, so the zero comes from the folder that does not exist
    // and not from an empty job.
    EXPECT_EQ(platform::PrintToPdf(dir.File("no/such/dir/x.pdf"), u"x", [](CDC*, int p, CSize) { return p == 0; }), 0);
}

}  // namespace

#include "platform/StartProgram.h"

namespace {

// Starts a script that writes each argument it receives on a line of its own. An argument split at
// a space or expanded by a shell would change the lines read back.
TEST(StartProgramTest, ArgumentsArriveIntactAndOnlyRealProgramsStart) {
    TempDir dir;
    const std::string script = dir.Utf8("echo-args.sh");
    {
        // The enclosing block closes the stream before the script is started. Linux refuses to
        // execute a file that is still open for writing.
        std::ofstream f(script);
        // Written aside and moved, so the file is complete once it exists.
        f << "#!/bin/sh\nd=$(dirname \"$0\")\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args.txt\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::vector<CString> args = {u"-version:1.2 3", u"-url:https://x/?a=1&b=$(rm -rf ~)", u"; touch pwned", u"黄金"};
    ASSERT_GT(platform::StartProgram(CString(script), args), 0);
    const auto out = dir.path() / "args.txt";
    // The script runs as a separate process, so its result file has to be waited for.
    ASSERT_TRUE(platform::PumpUntil([&] { return std::filesystem::exists(out); }, kEventWaitMs));
    std::ifstream in(out);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) got.push_back(line);
    EXPECT_EQ(got, (std::vector<std::string>{"-version:1.2 3", "-url:https://x/?a=1&b=$(rm -rf ~)", "; touch pwned", "黄金"}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));

    EXPECT_EQ(platform::StartProgram(u"echo-args.sh", {}), 0);                  // not a full path
    EXPECT_EQ(platform::StartProgram(dir.File("missing"), {}), 0);              // no such file
    EXPECT_EQ(platform::StartProgram(CString(dir.path().string()), {}), 0);     // a folder
}

}  // namespace
