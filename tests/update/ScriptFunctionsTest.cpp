// The native functions offered to update scripts, called by name as a script would.
#include <gtest/gtest.h>

#include "TempDir.h"
#include "UpdateTestSupport.h"
#include "outside/diduvu/uiCalcFunc.h"
#include "update/UpdateScriptFunctions.h"
#include "update/UpdateSettings.h"

namespace fs = std::filesystem;
using namespace updtest;
using diduvu::qvValue;

namespace {
// A value carries its type beside a number and a text; the field that does not belong to the type
// stays zero or empty.
qvValue Int(long long v) { return qvValue{diduvu::kTypeInt, v, {}}; }
qvValue Text(const std::string& t) { return qvValue{diduvu::kTypeText, 0, t}; }
}  // namespace

TEST(UpdateScriptFunctions, ConfigFillsTheAddressListsByType) {
    ASSERT_TRUE(UpdateScriptFunctionsRegistered());
    // The settings are one object shared with the other tests, hence the reset at both ends.
    CUpdateSettings& s = CUpdateSettings::Instance();
    s.Reset();
    qvValue r;
    ASSERT_TRUE(diduvu::CallNativeFunction("update_config", {Int(1), Text("http://mirror/p.zip")}, r));
    EXPECT_EQ(r.type, diduvu::kTypeNone);
    EXPECT_EQ(s.PackageAddresses(), std::vector<std::string>{"http://mirror/p.zip"});
    ASSERT_TRUE(diduvu::CallNativeFunction("update_config", {Int(3), Text("http://res/r.zip")}, r));
    EXPECT_TRUE(s.ResourceAddresses().empty());  // no company name: no resource package
    // Type 2 is accepted as a call but adds nothing to the package addresses, which still hold the
    // one from type 1.
    ASSERT_TRUE(diduvu::CallNativeFunction("update_config", {Int(2), Text("x")}, r));
    EXPECT_EQ(s.PackageAddresses().size(), 1u);
    s.companyName = u"Firm";
    ASSERT_TRUE(diduvu::CallNativeFunction("update_config", {Int(3), Text("http://res/r.zip")}, r));
    // The same address was passed twice, but the list holds it once: the call made without a
    // company name left nothing behind.
    EXPECT_EQ(s.ResourceAddresses(), std::vector<std::string>{"http://res/r.zip"});
    // Wrong argument count or types are refused by the runtime.
    EXPECT_FALSE(diduvu::CallNativeFunction("update_config", {Text("1"), Text("x")}, r));
    EXPECT_FALSE(diduvu::CallNativeFunction("update_config", {Int(1)}, r));
    EXPECT_FALSE(diduvu::CallNativeFunction("no_such_function", {}, r));

    // These folders need not exist, since the functions called below just hand back the stored
    // settings as text.
    s.installFolder = u"/opt/kvz3";
    s.SetUpdateSourceFolder(u"/tmp/qvupdate7");
    ASSERT_TRUE(diduvu::CallNativeFunction("update_des_folder", {}, r));
    EXPECT_EQ(r.type, diduvu::kTypeText);
    EXPECT_EQ(r.text, "/opt/kvz3");
    ASSERT_TRUE(diduvu::CallNativeFunction("update_src_folder", {}, r));
    EXPECT_EQ(r.text, "/tmp/qvupdate7");
    ASSERT_TRUE(diduvu::CallNativeFunction("update_cmy_name", {}, r));
    EXPECT_EQ(r.text, "Firm");
    s.Reset();
}

TEST(UpdateScriptFunctions, CopyFolderAnswersWhetherEverythingWasCopied) {
    TempDir dir;
    WriteFile(dir.path() / "src/a.txt", "a");
    WriteFile(dir.path() / "src/b.txt", "b");
    qvValue r;
    // The returned bool says that the function was found and its arguments fitted. Whether the
    // copy worked is told by the integer in r, 1 or 0.
    ASSERT_TRUE(diduvu::CallNativeFunction("copy_folder", {Text(dir.Utf8("src")), Text(dir.Utf8("dst"))}, r));
    EXPECT_EQ(r.type, diduvu::kTypeInt);
    EXPECT_EQ(r.integer, 1);
    EXPECT_EQ(ReadFile(dir.path() / "dst/b.txt"), "b");
    EXPECT_TRUE(fs::exists(dir.path() / "dst/Update2.log"));  // logged in the destination
    // The first file cannot be written: nothing after it is copied.
    WriteFile(dir.path() / "bad/a.txt/x", "a folder where the file goes");
    // A folder named a.txt blocks the first file, so the call itself still succeeds while its
    // answer is 0. Files are taken in name order, and the missing b.txt shows that copying stopped
    // at the first failure.
    ASSERT_TRUE(diduvu::CallNativeFunction("copy_folder", {Text(dir.Utf8("src")), Text(dir.Utf8("bad"))}, r));
    EXPECT_EQ(r.integer, 0);
    EXPECT_FALSE(fs::exists(dir.path() / "bad/b.txt"));
}
