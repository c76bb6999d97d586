// Installation of an extracted release over the installation folder: the copy order and its log,
// a failure half-way that must leave the old installation as it was, the clean-up after success,
// and the restart of the main program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "TempDir.h"
#include "UpdateTestSupport.h"
#include "platform/MessageQueue.h"
#include "update/FolderCopy.h"
#include "update/UpdateApp.h"
#include "update/UpdateSettings.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

std::vector<std::string> LogLines(const fs::path& folder) {
    std::vector<std::string> lines;
    std::stringstream ss(ReadFile(folder / "Update2.log"));
    std::string line;
    while (std::getline(ss, line)) {
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        EXPECT_GE(line.size(), 10u);
        EXPECT_EQ(line[2], ':');
        EXPECT_EQ(line.substr(8, 2), ": ");
        lines.push_back(line.size() >= 10 ? line.substr(10) : line);
    }
    return lines;
}

struct InstallFixture : ::testing::Test {
    TempDir dir;
    fs::path install = dir.path() / "install";
    fs::path source = dir.path() / "source";
    void SetUp() override {
        CUpdateSettings::Instance().Reset();
        WriteFile(install / "KVZ3", "old program");
        WriteFile(install / "lang.so", "old lang");
        WriteFile(install / "config/zpsvr.ini", "[Version]\nMajor=3\n");
        WriteFile(install / "config/user.ini", "mine");
        WriteFile(install / "KData/cache.dat", "cache");
        WriteFile(source / "KVZ3", "new program");
        WriteFile(source / "lang.so", "new lang");
        WriteFile(source / "config/zpsvr.ini", "[Version]\nMajor=4\n");
        WriteFile(source / "img/new.png", "png");
        CUpdateSettings::Instance().installFolder = CString(install.string());
        CUpdateSettings::Instance().SetUpdateSourceFolder(CString(source.string()));
    }
    void TearDown() override { CUpdateSettings::Instance().Reset(); }
};

}  // namespace

TEST_F(InstallFixture, CopiesFilesOfAFolderBeforeItsSubfoldersAndLogsEach) {
    ::chmod((install / "lang.so").c_str(), 0444);  // a read-only file is replaced too
    ASSERT_TRUE(CopyFolder(CString(install.string()), CString(source.string()), CString(install.string())));
    EXPECT_EQ(ReadFile(install / "KVZ3"), "new program");
    EXPECT_EQ(ReadFile(install / "lang.so"), "new lang");
    EXPECT_EQ(ReadFile(install / "img/new.png"), "png");
    EXPECT_EQ(ReadFile(install / "config/user.ini"), "mine");
    const auto lines = LogLines(install);
    const std::string s = source.string(), i = install.string();
    const std::vector<std::string> expected = {
        "copy folder, src folder path \"" + s + "\", dest folder path \"" + i + "\"",
        "copy file, src file path \"" + s + "/KVZ3\", dest file path \"" + i + "/KVZ3\"",
        "copy file, src file path \"" + s + "/lang.so\", dest file path \"" + i + "/lang.so\"",
        "copy folder, src folder path \"" + s + "/config\", dest folder path \"" + i + "/config\"",
        "copy file, src file path \"" + s + "/config/zpsvr.ini\", dest file path \"" + i + "/config/zpsvr.ini\"",
        "copy folder, src folder path \"" + s + "/img\", dest folder path \"" + i + "/img\"",
        "copy file, src file path \"" + s + "/img/new.png\", dest file path \"" + i + "/img/new.png\""};
    EXPECT_EQ(lines, expected);
    // A second run appends to the same log.
    ASSERT_TRUE(CopyFolder(CString(install.string()), CString(source.string()), CString(install.string())));
    EXPECT_EQ(LogLines(install).size(), 2 * expected.size());
}

TEST_F(InstallFixture, SuccessfulInstallRemovesTheExtractionFolderAndKData) {
    EXPECT_TRUE(CUpdateApp::InstallUpdate().IsEmpty());
    EXPECT_EQ(ReadFile(install / "KVZ3"), "new program");
    EXPECT_EQ(ReadFile(install / "config/zpsvr.ini"), "[Version]\nMajor=4\n");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_FALSE(fs::exists(install / "KData"));
    for (const auto& e : fs::directory_iterator(install))
        EXPECT_EQ(e.path().filename().string().find(".update-backup"), std::string::npos);
}

TEST_F(InstallFixture, FailureHalfWayLeavesTheOldInstallationWhole) {
    // The new release has a file where the installation has a folder. Before that one is reached,
    // the root files and config/zpsvr.ini have been replaced and the folder img made with a file.
    WriteFile(source / "zzz/deep.txt", "file over a folder");
    WriteFile(install / "zzz/deep.txt/inside.txt", "keep me");
    fs::remove(install / "KData/cache.dat");
    fs::remove(install / "KData");
    const auto before = Snapshot(install);

    const CString result = CUpdateApp::InstallUpdate();
    EXPECT_EQ(U8(result), "Failed to copy file, destination: " + install.string());

    auto after = Snapshot(install);
    after.erase("Update2.log");
    EXPECT_EQ(after, before);  // replaced files back, new files and folders gone, no backup left
    const auto lines = LogLines(install);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "CopyFile error 21");  // EISDIR
    EXPECT_TRUE(fs::exists(source));  // the extraction stays for the caller to remove
}

TEST_F(InstallFixture, RestartStartsTheMainProgramWithoutArguments) {
    const fs::path marker = dir.path() / "started.txt";
    WriteFile(install / "KVZ3 Pro", "#!/bin/sh\necho \"$#:$1\" > '" + marker.string() + "'\n");
    ::chmod((install / "KVZ3 Pro").c_str(), 0755);
    CUpdateSettings::Instance().restartName = u"KVZ3 Pro";  // a blank in the name stays one program
    EXPECT_TRUE(CUpdateApp::DoTask(3).IsEmpty());
    for (int i = 0; i < 100 && !fs::exists(marker); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 20 && ReadFile(marker).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(marker), "0:\n");
}
