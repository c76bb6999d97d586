/*
 * Checks the system layer under the application: path rules, the program folder, registry calls
 * backed by a file, and local time. The tests call the Win32-style functions directly and compare
 * exact results. The folder override, registry file, clock override and TZ are shared by the whole
 * process, so a test that changes one resets it in its closing lines. A new test has to do the
 * same, or those after it will see its settings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "TempDir.h"
#include "platform/AppDir.h"
#include "platform/Registry.h"
#include "platform/Time.h"

namespace {

TEST(AppDir, PathsFromOutsideStayInTheirFolder) {
    struct Case {
        const char16_t* path;
        bool inside;
    } cases[] = {
        {u"user1/setting.ini", true}, {u"user1\\setting.ini", true}, {u"../etc/passwd", false},
        {u"a/../../b", false},        {u"/etc/passwd", false},       {u"a/./b/../c", true},
        {u"", false},
    };
    // The path is judged after its dots are resolved: "a/./b/../c" comes to a/c and stays inside,
    // while "a/../../b" climbs one level above the folder.
    for (const auto& c : cases) EXPECT_EQ(platform::IsPathInside(u"/opt/kvz3/UserData", c.path), c.inside) << CStringA(c.path).str();
    // Dots of the leading ".." and both kinds of slash become one underscore each, so the result
    // is as long as the input.
    EXPECT_EQ(platform::SafeFileComponent(u"../a/b\\c").str(), u"___a_b_c");
    EXPECT_EQ(platform::PathJoin(u"/x/", u"\\config\\zpclt.ini").str(), u"/x/config/zpclt.ini");
}

TEST(AppDir, OverrideAndFileCalls) {
    TempDir dir;
    platform::SetAppDirOverride(CString(dir.path().string()));
    // The override was given without a trailing slash and comes back with one, so callers can
    // append names directly.
    EXPECT_EQ(GetAppDir().str(), CString(dir.path().string() + "/").str());
    const CString sub = GetAppDir() + u"log\\2026";
    // Creates the missing "log" as well as "2026" below it, with the backslash taken as a
    // separator.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, sub, nullptr), 0);
    EXPECT_TRUE(PathIsDirectoryW(sub));
    platform::SetAppDirOverride(CString());
    EXPECT_NE(GetAppDir().str(), CString(dir.path().string() + "/").str());
}

// A test process has a program folder of its own (made by the tests' main), never the build's:
// an override stands in front of it, and taking the override away comes back to it.
TEST(AppDir, ATestProcessHasItsOwnProgramFolder) {
    const CString own = GetAppDir();
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    ASSERT_FALSE(ec);
    EXPECT_NE(own.str(), CString(exe.parent_path().string() + "/").str());
    EXPECT_TRUE(PathIsDirectoryW(own + u"config"));
    platform::SetAppDirOverride(u"/elsewhere/");
    EXPECT_EQ(GetAppDir().str(), u"/elsewhere/");
    platform::SetAppDirOverride(CString());
    EXPECT_EQ(GetAppDir().str(), own.str());
}

TEST(Registry, ValuesRoundTripWithTheTwoCallSizeProtocol) {
    TempDir dir;
    platform::SetRegistryFile(dir.File("reg.ini"));
    HKEY key = nullptr;
    DWORD disp = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\zpkvz3", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disp), ERROR_SUCCESS);
    EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
    const std::u16string text = u"URL:zpkvz3 协议";
    // The size is in bytes and includes the terminating null: 13 units + 1, times 2, makes 28.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2)), ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key, u"Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
    RegCloseKey(key);

    // Other letter case than at creation: key names are matched without regard to it.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\classes\\ZPKVZ3", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With no buffer the call reports only type and size, which then sizes the buffer for the real
    // read.
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, (text.size() + 1) * 2);
    std::u16string out(size / 2, u'\0');
    // A separate variable, because the call may write to its size argument and the full size is
    // still needed for the read after it.
    DWORD small = 4;
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &small), ERROR_MORE_DATA);
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(out.data()), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(out.c_str()), text);
    DWORD flag = 0, fsize = 4;
    ASSERT_EQ(RegQueryValueExW(key, u"Flag", nullptr, &type, reinterpret_cast<BYTE*>(&flag), &fsize), ERROR_SUCCESS);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &fsize), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // Deleting the parent takes the subkey with it, as the failed open below shows.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Classes"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Classes\\zpkvz3", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    platform::SetRegistryFile(CString());
}

TEST(Time, FixedClockAndLocalBreakdown) {
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    // 2026-03-08 09:30:05.250 in Shanghai (UTC+8).
    platform::SetNowOverride([] { return std::int64_t(1772933405250); });
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 8);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 30);
    EXPECT_EQ(st.wSecond, 5);
    EXPECT_EQ(st.wMilliseconds, 250);
    EXPECT_EQ(st.wDayOfWeek, 0);  // Sunday
    const CTime now = CTime::GetCurrentTime();
    EXPECT_EQ(now.Format(u"%Y-%m-%d %H:%M:%S").str(), u"2026-03-08 09:30:05");
    // CTime counts Sunday as 1, whereas SYSTEMTIME above counts it as 0.
    EXPECT_EQ(now.GetDayOfWeek(), 1);
    EXPECT_EQ(CTime(2026, 3, 8, 9, 30, 5).GetTime(), now.GetTime());
    EXPECT_EQ((CTime(2026, 3, 9, 0, 0, 0) - CTime(2026, 3, 8, 0, 0, 0)).GetTotalSeconds(), 86400);
    EXPECT_EQ(CTime(2026, 13, 1, 0, 0, 0).GetTime(), 0);  // impossible date, no assert
    platform::SetNowOverride({});
    unsetenv("TZ");
    tzset();
}

}  // namespace
