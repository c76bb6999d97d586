/*
 * Builds the release-notes page in memory and writes it out as UTF-8. WriteUpdateInfoPage gets the
 * text from BuildUpdateInfoPage and uses WideToUtf8 for both the content and the file path.
 * Nothing is kept between calls.
 */
#include "update/UpdateInfoPage.h"

#include <fstream>

#include "platform/AppDir.h"
#include "platform/Utf.h"

std::string WideToUtf8(const CString& text) {
    return platform::Utf16ToUtf8(std::u16string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
}

// Joins fixed markup with two inserted values, the version and the comment. It touches no file, so
// the text can be examined without writing it.
CString BuildUpdateInfoPage(const CString& version, const CString& comment) {
    CString page;
    page += u"<html xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n";
    page += u"xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n";
    page += u"xmlns:w=\"urn:schemas-microsoft-com:office:word\"\r\n";
    page += u"xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n";
    page += u"<head>\r\n";
    // The charset must match the encoding WriteUpdateInfoPage uses. The file has no byte-order
    // mark, so this line is what tells a browser how to read the Chinese text.
    page += u"<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n";
    page += u"<meta name=ProgId content=Word.Document>\r\n";
    page += u"<meta name=Generator content=\"Microsoft Word 11\">\r\n";
    page += u"<meta name=Originator content=\"Microsoft Word 11\">\r\n";
    page += u"<link rel=File-List href=\"readme_cn.files/filelist.xml\">\r\n<title>无标题文档</title>\r\n<style>\r\n";
    page += u"<!--\r\n";
    page += u"body {scrollbar-face-color:#cfb35d; scrollbar-highlight-color:#cfb35d; scrollbar-shadow-color:#cfb35d;\r\n";
    page += u"  scrollbar-base-color:#cfb35d; scrollbar-3dlight-color:#e7cd7c; scrollbar-track-color:#e7cd7c;\r\n";
    page += u"  scrollbar-darkshadow-color:#e7cd7c; scrollbar-arrow-color:black;\r\n";
    page += u"  oncontextmenu:return false; onselectstart:return false; overflow:auto;}\r\n";
    page += u" /* Font Definitions */\r\n";
    page += u" @font-face {font-family:宋体; panose-1:2 1 6 0 3 1 1 1 1 1; mso-font-alt:SimSun; mso-font-charset:134;}\r\n";
    page += u"@font-face {font-family:\"\\@宋体\"; panose-1:2 1 6 0 3 1 1 1 1 1; mso-font-charset:134;}\r\n";
    page += u" /* Style Definitions */\r\n";
    page += u" p.MsoNormal, li.MsoNormal, div.MsoNormal {margin:0cm; margin-bottom:.0001pt; font-size:12.0pt;\r\n";
    page += u"  font-family:宋体; color:windowtext;}\r\n";
    page += u"p {margin-right:0cm; margin-top:3.75pt; margin-bottom:3.75pt; margin-left:0cm; font-size:9.0pt;\r\n";
    page += u"  font-family:宋体; color:#74581C;}\r\n";
    page += u"@page Section1 {size:595.3pt 841.10pt; margin:72.0pt 90.0pt 72.0pt 90.0pt;}\r\n";
    page += u"div.Section1 {page:Section1;}\r\n";
    page += u"-->\r\n";
    page += u"</style>\r\n</head>\r\n";
    page += u"<body bgcolor=\"#FFF5D9\" lang=ZH-CN style='tab-interval:21.0pt'>\r\n";
    page += u"<div class=Section1>\r\n";
    // The span opened here stays open across the version and is closed by the line after it.
    page += u"<p>Version：<span lang=EN-US>\r\n";
    page += version;
    page += u"</span></p>\r\n";
    // Ends with an opening <p>, which takes the comment that follows.
    page += u"<p><span lang=EN-US>-------------------------------------------------</span></p>\r\n<p>";
    page += comment;
    page += u"<o:p></o:p></span></p>\r\n</div>\r\n</body>\r\n</html>\r\n";
    return page;
}

void WriteUpdateInfoPage(const CString& path, const CString& version, const CString& comment) {
    const std::string bytes = WideToUtf8(BuildUpdateInfoPage(version, comment));
    // Binary mode keeps the "\r\n" line ends as they were built. Truncation matters when the new
    // page is shorter: 2500 bytes over an old 3000 would otherwise leave 500 old bytes at the end.
    std::ofstream out(WideToUtf8(platform::NativePath(path)), std::ios::binary | std::ios::trunc);
    if (!out) return;
    // The count is in bytes of UTF-8, not characters; a Chinese character such as 宋 takes three.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
