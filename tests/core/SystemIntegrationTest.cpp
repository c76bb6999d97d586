// Price rounding and the start-up's run-at-logon step.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "core/Config.h"
#include "core/SystemIntegration.h"
#include "platform/AppDir.h"
#include "platform/DesktopIntegration.h"

TEST(Rounding, RoundAndCompare) {
    EXPECT_FLOAT_EQ(RoundFloat(2, 1.004f), 1.00f);
    EXPECT_FLOAT_EQ(RoundFloat(2, 1.006f), 1.01f);
    EXPECT_FLOAT_EQ(RoundFloat(0, 2.5f), 2.0f);  // printf rounds half to even
    EXPECT_FLOAT_EQ(RoundFloat(-3, 7.4f), 7.0f) << "negative digits count as none";
    // 10.4 and 9.6 are equal at 0 digits because both round to 10; -0.0004 must equal 0 although
    // it rounds to a negative zero.
    const struct {
        int digits;
        double a, b;
        int expected;
    } cases[] = {
        {2, 1.004, 1.001, 0}, {2, 1.02, 1.00, 1}, {2, 1.00, 1.02, -1}, {5, 1.23456, 1.23457, -1},
        {0, 10.4, 9.6, 0},    {3, -0.0004, 0.0, 0}, {2, 1e30, 1e30, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareRounded(c.digits, c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(RunAtLogon, FollowsTheSystemSettingsFile) {
    TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    // Autostart entries go under this folder, so the test leaves the user's own alone.
    setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
    platform::SetAppDirOverride(CString(dir.path().string()));

    ApplyAutoRunSetting();  // no settings file: off
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cfg/autostart"));

    // With no autorun_name in the settings, the main title names the entry.
    dir.Write("config/zpclt.ini", "[TEXT]\nmain-title=Velmora Pro\n");
    dir.Write("config/syssetting.ini", "[system]\nautorun=1\n");
        ApplyAutoRunSetting();
    EXPECT_TRUE(AutoRunValueExists(CString(u"Velmora Pro")));

    // A changed name shows that switching off neither adds the new entry nor touches the old one.
    dir.Write("config/syssetting.ini", "[system]\nautorun=0\nautorun_name=Other\n");
    ApplyAutoRunSetting();  // off: nothing removed, nothing added
    EXPECT_TRUE(AutoRunValueExists(CString(u"Velmora Pro")));
    EXPECT_FALSE(AutoRunValueExists(CString(u"Other")));

    // Drops the shared configuration so that settings read from this folder do not reach later
    // tests.
    CConfig::ReleaseInstance();
    platform::SetAppDirOverride(CString());
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
