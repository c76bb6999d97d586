// The desktop entries: the zpkvz3 scheme handler, the autostart entry, and shortcut entries whose
// targets survive spaces, quotes and the characters the desktop-entry rules reserve.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/DesktopIntegration.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing entry fails the content
// checks instead of throwing.
std::string DesktopIntegrationReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The XDG folders point into a temporary folder for the test's duration.
class Desktop : public ::testing::Test {
protected:
    // The old values are saved before they are replaced. An unset variable is kept as nullopt,
    // which differs from one set to an empty string.
    void SetUp() override {
        for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_.path() / "cfg").c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset before is removed again; giving it an empty value would leave
        // a changed environment to later tests.
        for (const auto& [k, v] : saved_) {
            if (v)
                setenv(k.c_str(), v->c_str(), 1);
            else
                unsetenv(k.c_str());
        }
    }
    fs::path Entry() const { return dir_.path() / "data/applications/kvz3-zpkvz3.desktop"; }
    fs::path MimeApps() const { return dir_.path() / "cfg/mimeapps.list"; }
    std::string Program() const { return CStringA(platform::ProgramPath()).GetString(); }

    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Desktop, SchemeHandlerIsWrittenOnceAndMadeTheDefault) {
    // The result tells what happened: 1 when the entry was written, 2 when a usable one was
    // already there, 0 when the path was refused.
    EXPECT_EQ(RegisterUrlProtocol(platform::ProgramPath()), 1);
    const std::string entry = DesktopIntegrationReadAll(Entry());
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/zpkvz3;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Exec=\"" + Program() + "\" %u\n"), std::string::npos) << entry;
    EXPECT_NE(DesktopIntegrationReadAll(MimeApps()).find("[Default Applications]\nx-scheme-handler/zpkvz3=kvz3-zpkvz3.desktop;"),
              std::string::npos);

    // Present: nothing is written, even for another program path.
    fs::remove(MimeApps());
    // The entry on disk names the running test program, which exists, so it stays although another
    // path is passed. The association list was deleted just before, so its absence shows that it
    // was not rewritten either.
    EXPECT_EQ(RegisterUrlProtocol(CString(u"/opt/other/KVZ3")), 2);
    EXPECT_FALSE(fs::exists(MimeApps()));
    EXPECT_EQ(DesktopIntegrationReadAll(Entry()), entry);
}

TEST_F(Desktop, HandlerOfAProgramThatIsGoneIsReplacedAndTheUsersChoiceKept) {
    fs::create_directories(Entry().parent_path());
    // This entry is well formed but its program does not exist, so registration must write a new
    // one and return 1, not 2.
    std::ofstream(Entry()) << "[Desktop Entry]\nType=Application\nExec=\"/nowhere/KVZ3\" %u\n";
    fs::create_directories(MimeApps().parent_path());
    // The scheme already has a default chosen by the user. The list must come through byte for
    // byte, with its other section and its other type.
    std::ofstream(MimeApps()) << "[Added Associations]\ntext/plain=ed.desktop;\n\n[Default Applications]\n"
                                 "x-scheme-handler/zpkvz3=mine.desktop;\ntext/html=web.desktop;\n";
    const std::string before = DesktopIntegrationReadAll(MimeApps());
    EXPECT_EQ(RegisterUrlProtocol(platform::ProgramPath()), 1);
    CString target;
    // Reading the entry back must give the bare program path, without the quotes and the %u that
    // follow it in the Exec line.
    ASSERT_TRUE(platform::ResolveShortcutTarget(CString(Entry().string()), &target));
    EXPECT_EQ(target, platform::ProgramPath());
    EXPECT_EQ(DesktopIntegrationReadAll(MimeApps()), before);
}

TEST_F(Desktop, RefusesPathsThatCannotNameTheProgram) {
    EXPECT_EQ(RegisterUrlProtocol(CString()), 0);
    EXPECT_EQ(RegisterUrlProtocol(CString(u"KVZ3")), 0);
    // A line break in the path would end the Exec line and start a second one with a command of
    // its own.
    EXPECT_EQ(RegisterUrlProtocol(CString(u"/opt/KVZ3\nExec=/bin/sh")), 0);
    EXPECT_FALSE(fs::exists(Entry()));
}

TEST_F(Desktop, ShortcutTargetsRoundTrip) {
    // Between them the targets hold a space, a double quote, a dollar sign, backquotes, a
    // backslash, a percent sign, which starts a field code in Exec lines, and non-ASCII letters.
    const char16_t* const targets[] = {u"/opt/KVZ3/KVZ3", u"/opt/my apps/KVZ3", u"/opt/a\"b/$HOME/`x`/K\\V/100%/KVZ3",
                                       u"/opt/交易终端/KVZ3"};
    for (const char16_t* t : targets) {
        SCOPED_TRACE(CStringA(CString(t)).GetString());
        // Each pass uses the same file name, so a shortcut must also replace the one before it.
        const CString entry(CString((dir_.path() / "s.desktop").string()));
        ASSERT_TRUE(platform::CreateShortcut(CString(t), CString(u"/opt"), entry, CString(u"KVZ3")));
        CString back;
        ASSERT_TRUE(platform::ResolveShortcutTarget(entry, &back));
        EXPECT_EQ(back, CString(t));
    }
}

TEST_F(Desktop, RunAtLogonEntry) {
    const CString name(u"Velmora Trader");
    EXPECT_FALSE(AutoRunValueExists(name));
    EXPECT_FALSE(FindStartupShortcut());
    EXPECT_TRUE(SetRunValue(name));
    EXPECT_TRUE(AutoRunValueExists(name));
    EXPECT_TRUE(FindStartupShortcut());
    EXPECT_EQ(GetRunKeyPath(name), CString((dir_.path() / "cfg/autostart/Velmora Trader.desktop").string()));
    // An unchanged write time shows that the second SetRunValue left the existing entry alone.
    const auto written = fs::last_write_time(CStringA(GetRunKeyPath(name)).GetString());
    EXPECT_TRUE(SetRunValue(name)) << "already there";
    EXPECT_EQ(fs::last_write_time(CStringA(GetRunKeyPath(name)).GetString()), written);

    // A name from the configuration never leaves the autostart folder.
    EXPECT_TRUE(SetRunValue(CString(u"../../evil")));
    // The walk starts at the root of the temporary folder because cfg/autostart/../../evil.desktop
    // would land there, beside cfg. Any desktop file whose own folder is not autostart fails the
    // check.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        if (e.path().extension() == ".desktop") {
            EXPECT_EQ(e.path().parent_path().filename() == "autostart" || e.path().filename() == "s.desktop", true)
                << e.path();
        }

    EXPECT_TRUE(DeleteRunValue(name));
    EXPECT_FALSE(AutoRunValueExists(name));
    EXPECT_TRUE(CreateStartupShortcut(name));
    DeleteStartupShortcuts(name);
    EXPECT_FALSE(AutoRunValueExists(name));
    EXPECT_FALSE(SetRunValue(CString()));
}

}  // namespace
