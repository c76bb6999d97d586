// The registration-login argument: plain and encrypted queries, what is refused, and that the
// password never reaches the trace log.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/EcbCipher.h"
#include "core/SecuritySettings.h"
#include "core/TraceLog.h"
#include "core/WebProtocolCommandLineInfo.h"
#include "TempDir.h"
#include "platform/AppDir.h"

namespace {

// The hex text the registration page builds: AES-128-ECB with the application key, the query
// padded with line feeds to whole blocks.
std::string EncryptedQuery(std::string plain) {
    while (plain.size() % 16) plain += '\n';
    std::string cipher;
    EXPECT_TRUE(EcbCrypt(EcbAlgorithm::Aes128, true, CSecuritySettings::Instance().Get().appKey, plain, cipher));
    static const char kHex[] = "0123456789ABCDEF";
    std::string hex;
    // Cutting the cipher to the padded length gives exactly two digits per query byte, whatever
    // else EcbCrypt may append. The loop variable is unsigned so that a byte such as 0xAB indexes
    // 10 and 11, giving "AB"; a signed one would shift to a negative index.
    for (unsigned char c : cipher.substr(0, plain.size())) hex += {kHex[c >> 4], kHex[c & 15]};
    return hex;
}

// Runs the parser over arguments as the framework hands them: a leading "/" or "-" is a flag.
CWebProtocolCommandLineInfo Parse(const std::vector<std::u16string>& args) {
    CWebProtocolCommandLineInfo info;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::u16string& a = args[i];
        const bool flag = !a.empty() && (a[0] == u'/' || a[0] == u'-');
        // Just one leading character is dropped, so "/restart" arrives as "restart" with the flag
        // set, while a link arrives whole. One info object takes all arguments in turn, so a test
        // can see whether a later argument disturbs what an earlier one set.
        info.ParseParam(flag ? a.c_str() + 1 : a.c_str(), flag, i + 1 == args.size());
    }
    return info;
}

struct Case {
    const char* what;
    std::u16string arg;
    int rgs;
    const char16_t* login;
    const char16_t* pwd;
    const char16_t* lang;
    const char16_t* account;
    const char16_t* token;
};

TEST(WebProtocolCommandLine, PlainQueries) {
    // The keys alone would make a login, since the table expects an unknown key such as x to be
    // passed over. The 20000 extra characters set it apart, so the empty fields expected for it
    // show a refusal by length.
    const std::u16string longArg = u"zpkvz3://rgs?login_name=a&pwd=b&x=" + std::u16string(20000, u'y');
    const Case cases[] = {
        {"login name and password", u"zpkvz3://rgs?login_name=bob&pwd=secret", 1, u"bob", u"secret", u"en_US", u"real", u""},
        {"every key, slashes and ?s", u"zpkvz3://rgs//??login_name=amy&lang=zh_CN&account_type=demo&token=t1&pwd=p",
         1, u"amy", u"p", u"zh_CN", u"demo", u"t1"},
        {"token without password", u"zpkvz3://rgs?login_name=bob&token=tk", 0, u"bob", u"", u"en_US", u"real", u"tk"},
        {"unknown pair between", u"zpkvz3://rgs?login_name=bob&foo=1&pwd=pw", 1, u"bob", u"pw", u"en_US", u"real", u""},
        {"empty pair ends the list", u"zpkvz3://rgs?login_name=bob&&pwd=pw", 0, u"bob", u"", u"en_US", u"real", u""},
        {"values taken literally", u"zpkvz3://rgs?login_name=a%20b&pwd=x=y", 1, u"a%20b", u"x=y", u"en_US", u"real", u""},
        {"keys are case-sensitive", u"zpkvz3://rgs?LOGIN_NAME=bob&pwd=pw", 0, u"", u"pw", u"en_US", u"real", u""},
        {"scheme in other case", u"ZPKVZ3://rgs?login_name=bob&pwd=pw", 0, u"", u"", u"en_US", u"real", u""},
        {"scheme not at the start", u"x zpkvz3://rgs?login_name=bob&pwd=pw", 0, u"", u"", u"en_US", u"real", u""},
        {"other scheme path", u"zpkvz3://login?login_name=bob&pwd=pw", 0, u"", u"", u"en_US", u"real", u""},
        {"restart flag", u"/restart", 0, u"", u"", u"en_US", u"real", u""},
        {"empty argument", u"", 0, u"", u"", u"en_US", u"real", u""},
        {"garbage after the scheme", u"zpkvz3://rgs?%%%%'\"<>", 0, u"", u"", u"en_US", u"real", u""},
        {"odd hex length", u"zpkvz3://rgs?ABC", 0, u"", u"", u"en_US", u"real", u""},
        {"very long argument", longArg, 0, u"", u"", u"en_US", u"real", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto info = Parse({c.arg});
        // The flag and the fields are judged apart: the row with a token but no password expects
        // the name and token to be kept while the flag stays 0.
        EXPECT_EQ(info.m_bRgsLogin, c.rgs);
        EXPECT_EQ(info.m_strLoginName, CString(c.login));
        EXPECT_EQ(info.m_strPwd, CString(c.pwd));
        EXPECT_EQ(info.m_strLang, CString(c.lang));
        EXPECT_EQ(info.m_strAccountType, CString(c.account));
        EXPECT_EQ(info.m_strToken, CString(c.token));
        // In MFC a fresh CCommandLineInfo holds FileNew, and the base parser turns that into
        // FileOpen once it has taken a file name, so a link passed on to it would show here.
        EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileNew) << "nothing reaches the base parser";
    }
}

TEST(WebProtocolCommandLine, EncryptedQueries) {
    // The 45 characters are padded with three line feeds to 48, giving 96 hex digits. The password
    // stands last, so its check below also proves that the padding is stripped.
    const std::string hex = EncryptedQuery("login_name=carl&amp;lang=vi_VN&amp;pwd=s3cret");
    auto info = Parse({u"zpkvz3://rgs/?" + CString(hex).str()});
    EXPECT_EQ(info.m_bRgsLogin, 1);
    EXPECT_EQ(info.m_strLoginName, CString(u"carl"));
    EXPECT_EQ(info.m_strLang, CString(u"vi_VN"));
    EXPECT_EQ(info.m_strPwd, CString(u"s3cret"));

    // Lower-case hex is the same text.
    std::string lower = hex;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Parse({u"zpkvz3://rgs?" + CString(lower).str()}).m_strPwd, CString(u"s3cret"));

    // A block cut off, a foreign key, or a query that decrypts to nothing useful: a normal start.
    EXPECT_EQ(Parse({u"zpkvz3://rgs?" + CString(hex.substr(0, hex.size() - 2)).str()}).m_bRgsLogin, 0);
    // These 64 digits make two whole blocks, so the refusal has to come from the decrypted text,
    // not from the length.
    EXPECT_EQ(Parse({u"zpkvz3://rgs?" + std::u16string(64, u'0')}).m_bRgsLogin, 0);

    // "/restart" after the link (a restart after a crash) changes nothing.
    info = Parse({u"zpkvz3://rgs?" + CString(hex).str(), u"/restart"});
    EXPECT_EQ(info.m_bRgsLogin, 1);
    EXPECT_EQ(info.m_strLoginName, CString(u"carl"));
}

TEST(WebProtocolCommandLine, PasswordNeverReachesTheTrace) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "log");
    platform::SetAppDirOverride(CString(dir.path().string()));
    ASSERT_TRUE(SetLogFileName(u"cmdline.txt"));
    SetLogLevel(LOG_LEVEL_UPDATE);
    Parse({u"zpkvz3://rgs?login_name=dora&pwd=Plain-Pass-1"});
    Parse({u"zpkvz3://rgs?" + CString(EncryptedQuery("login_name=dora&pwd=Hex-Pass-2")).str()});
    Parse({u"/restart"});
    // The level and the directory override outlive this test unless they are set back.
    SetLogLevel(0);
    platform::SetAppDirOverride(CString());

    const std::string trace = TempDir::Read(dir / "log/cmdline.txt");
    // These two finds prove that the parser did write to this file; without them the searches for
    // the secrets would also pass on an empty trace.
    EXPECT_NE(trace.find("ParseParam... bRgsLogin"), std::string::npos) << trace;
    EXPECT_NE(trace.find("param=restart"), std::string::npos) << trace;
    for (const char* secret : {"Plain-Pass-1", "Hex-Pass-2", "dora"}) EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
}

}  // namespace
