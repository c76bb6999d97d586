/*
 * Turns the version service's answer into fields and a comparable number, and prepares those
 * fields for the updater. Parse fills the members; VersionToNumber puts an offered version and,
 * through LocalVersionNumber, the installed one on the same scale. Parse checks the shape of the
 * JSON but not the values, so the three Is checks have to be run on them before they go on a
 * command line. MakeNoticePage turns the release notes into HTML.
 */
#include "web/VersionReply.h"

#include <cctype>
#include <cstdlib>

#include "platform/AppDir.h"
#include "platform/Profile.h"
#include "core/TextConvert.h"
#include "core/WebJson.h"
#include "lang/TextRes.h"

namespace {

constexpr char kSuccessHead[] = "{\"code\":\"success\"";

// Decimal digits from the start of a piece, as the C library reads them (wrapping, unsigned).
std::uint32_t LeadingNumber(const std::string& piece) {
    // Reading stops at the first character that is no digit: "12b" gives 12, and an empty piece
    // gives 0.
    std::uint32_t n = 0;
    std::size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
    for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i) n = n * 10u + static_cast<std::uint32_t>(piece[i] - '0');
    // Negation wraps like the addition above: "-1" gives 4294967295, which VersionToNumber then
    // reduces to 65535 when it is the first or second part.
    return negative ? 0u - n : n;
}

}  // namespace

bool CVersionReply::Parse(const std::string& body) {
    // Subtracting 1 leaves out the literal's closing NUL. The match is byte for byte, so a blank
    // after the colon or another member in first place refuses the reply; a shorter body compares
    // unequal.
    if (body.compare(0, sizeof kSuccessHead - 1, kSuccessHead) != 0) return false;
    Json::Value root;
    if (!webjson::Parse(body, root) || !root.isObject()) return false;
    const Json::Value& data = webjson::Member(root, "data");
    if (!data.isObject()) return false;
    // Text takes the flag as a number or as a string, so 2 and "2" both end as 2; a missing flag
    // becomes an empty text, which atoi reads as 0. Nothing is assigned before this point, which
    // is what keeps a refused reply from changing the members.
    const std::string force = webjson::Text(data, "isForce");
    isForce = std::atoi(force.c_str());
    version = webjson::String(data, "version");
    comment = webjson::String(data, "comment");
    url = webjson::String(data, "url");
    sha256 = webjson::String(data, "sha256");
    return true;
}

std::uint32_t CVersionReply::VersionToNumber(const std::string& text) {
    const std::size_t dot1 = text.find('.');
    if (dot1 == std::string::npos) return 0;
    const std::size_t dot2 = text.find('.', dot1 + 1);
    const std::uint32_t a = LeadingNumber(text.substr(0, dot1));
    // With both dots the middle part is dot2 - dot1 - 1 characters long; with only one dot the
    // rest of the text is taken.
    const std::uint32_t b = LeadingNumber(text.substr(dot1 + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot1 - 1));
    const std::uint32_t c = dot2 == std::string::npos ? 0u : LeadingNumber(text.substr(dot2 + 1));
    // Example: "1.2.3" gives (1 * 65536 + 2) * 100 + 3 = 6553803, and "1.3.0" gives 6553900, so
    // the later release compares higher.
    return ((a % 65536u) * 65536u + (b % 65536u)) * 100u + c;
}

std::uint32_t CVersionReply::LocalVersionNumber() {
    const CString ini = platform::PathJoin(GetAppDir(), u"config/zpsvr.ini");
    // A missing key is 0, as the configuration's own version number reads it.
    const int major = platform::ProfileInt(ini, u"Version", u"Major", 0);
    const int minor = platform::ProfileInt(ini, u"Version", u"Minor", 0);
    const int third = platform::ProfileInt(ini, u"Version", u"ThirdVer", 0);
    // Joined back into a text so that the installed version passes through the same formula as the
    // offered one; any change to the formula then applies to both sides.
    return VersionToNumber(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(third));
}

bool CVersionReply::IsSafeVersion(const std::string& text) {
    if (text.empty() || text.size() > 32) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

bool CVersionReply::IsSafeUrl(const std::string& text) {
    if (text.size() > 2048) return false;
    const bool http = text.rfind("http://", 0) == 0, https = text.rfind("https://", 0) == 0;
    if (!http && !https) return false;
    if (text.size() <= (https ? 8u : 7u)) return false;
    // The bytes are read as unsigned so that UTF-8 bytes, 0x80 and above, fall under the upper
    // bound and are refused. What remains is printable ASCII without blanks, quotes, backslash or
    // backtick.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    return true;
}

bool CVersionReply::IsSha256(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string CVersionReply::MakeNoticePage(const std::string& version, const std::string& comment) {
    std::string escaped;
    for (std::size_t i = 0; i < comment.size(); ++i) {
        const char c = comment[i];
        // Both characters are consumed together, hence the extra step of i. A CR or LF on its own
        // is copied as it is, which HTML shows as a blank.
        if (c == '\r' && i + 1 < comment.size() && comment[i + 1] == '\n') {
            escaped += "<p/>";
            ++i;
        } else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else if (c == '&') escaped += "&amp;";
        else if (c == '"') escaped += "&quot;";
        else escaped += c;
    }
    std::string v;
    // The version is not escaped like the notes: markup characters become underscores, so "1<2"
    // shows as "1_2".
    for (char c : version) v += (c == '<' || c == '>' || c == '&') ? '_' : c;
    // The layout of a word-processor export, as the updater's release-notes window expects.
    std::string page =
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n"
        "xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
        "xmlns:w=\"urn:schemas-microsoft-com:office:word\"\r\n"
        "xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"
        "<head>\r\n"
        "<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
        "<meta name=ProgId content=Word.Document>\r\n"
        "<meta name=Generator content=\"Microsoft Word 11\">\r\n"
        "<meta name=Originator content=\"Microsoft Word 11\">\r\n"
        "<link rel=File-List href=\"readme_cn.files/filelist.xml\">\r\n<title>无标题文档</title>\r\n<style>\r\n"
        "<!--\r\n"
        "body {scrollbar-face-color:#cfb35d; scrollbar-highlight-color:#cfb35d; scrollbar-shadow-color:#cfb35d;\r\n"
        " scrollbar-base-color:#cfb35d; scrollbar-3dlight-color:#e7cd7c; scrollbar-track-color:#e7cd7c;\r\n"
        " scrollbar-darkshadow-color:#e7cd7c; scrollbar-arrow-color:#000000; overflow:auto;}\r\n"
        "body {-moz-user-select:none; user-select:none;}\r\n"
        "@font-face {font-family:宋体; panose-1:2 1 6 0 3 1 1 1 1 1; mso-font-charset:134;}\r\n"
        "p.MsoNormal, li.MsoNormal, div.MsoNormal {margin:0cm; margin-bottom:.0001pt; font-size:12.0pt;\r\n"
        " font-family:宋体; color:windowtext;}\r\n"
        "p {margin-right:3.75pt; margin-left:3.75pt; font-size:9.0pt; font-family:宋体; color:#74581C;}\r\n"
        "@page Section1 {size:595.3pt 841.10pt; margin:72.0pt 90.0pt 72.0pt 90.0pt;}\r\n"
        "div.Section1 {page:Section1;}\r\n"
        "-->\r\n"
        "</style>\r\n</head>\r\n"
        "<body bgcolor=\"#FFF5D9\" lang=ZH-CN style='tab-interval:21.0pt' oncontextmenu=\"return false\">\r\n"
        "<div class=Section1>\r\n<p>";
    // The heading text is the only part that depends on the program's language; it is converted
    // because the page declares itself UTF-8.
    page += CStringToUtf8(LANG_TEXT(26936));
    page += "<span lang=EN-US>\r\n" + v + "</span></p>\r\n";
    page += "<p><span lang=EN-US>" + std::string(49, '-') + "</span></p>\r\n<p>";
    // The escaped notes go into the paragraph opened just above, so their first line follows the
    // dashes directly.
    page += escaped;
    page += "<o:p></o:p></span></p>\r\n</div>\r\n</body>\r\n</html>\r\n";
    return page;
}
