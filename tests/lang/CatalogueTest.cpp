// The compiled text table against its catalogue file, the wording of well-known texts in every
// language, and the text ids the program's code asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lang/TextRes.h"
#include "lang/TextTable.h"
#include "platform/Utf.h"

namespace {

std::string CatalogueU8(const CString& s) { return platform::Utf16ToUtf8(std::u16string_view(s, s.GetLength())); }

// Turns backslash t, n and r into tab, line feed and carriage return. Before any other character
// the backslash is dropped, so a doubled one gives a single backslash; one at the very end of the
// text is kept.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One group of the catalogue: the id of its first text, the texts in language order and an
// optional layout note, which says where the ids depart from four in a row.
struct Row {
    unsigned id = 0;
    std::vector<std::string> texts;  // simplified, traditional, English, Vietnamese
    std::string layout;
};

// Uses EXPECT and not ASSERT, because ASSERT can only leave a function that returns void. A
// missing file is reported as a failure and gives an empty list.
std::vector<Row> ReadCatalogue() {
    std::ifstream in(std::string(KVZ3_SOURCE_DIR) + "/lang/texts.tsv");
    EXPECT_TRUE(in.good());
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        // Splitting with getline yields no field after a final tab, so a row whose last text is
        // empty would come out one column short.
        if (!line.empty() && line.back() == '\t') cols.emplace_back();
        EXPECT_GE(cols.size(), 5u) << line;
        // A short row has already been reported; skipping it keeps the column reads below within
        // bounds.
        if (cols.size() < 5) continue;
        Row r;
        r.id = static_cast<unsigned>(std::stoul(cols[0]));
        for (int k = 1; k <= 4; ++k) r.texts.push_back(Unescape(cols[k]));
        r.layout = cols.size() > 5 ? cols[5] : "";
        rows.push_back(r);
    }
    return rows;
}

TEST(TextCatalogue, EveryRowIsServedWhereItsLayoutPutsIt) {
    std::vector<Row> rows = ReadCatalogue();
    // Without this, an empty or badly cut catalogue would pass, because the loop would have little
    // or nothing to check.
    ASSERT_GT(rows.size(), 1000u);
    CTextRes res;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // By default the four texts have the ids id to id + 3. A gap skips one id from that slot
        // on: with gap:2 the texts are at id, id + 1, id + 3 and id + 4. With len:2 only the first
        // two are checked.
        int gap = 4, len = 4;
        std::smatch m;
        if (std::regex_search(r.layout, m, std::regex("gap:(\\d)"))) gap = std::stoi(m[1]);
        if (std::regex_search(r.layout, m, std::regex("len:(\\d)"))) len = std::stoi(m[1]);
        for (int k = 0; k < len; ++k) {
            unsigned sid = r.id + static_cast<unsigned>(k) + (k >= gap ? 1u : 0u);
            EXPECT_EQ(CatalogueU8(res.LoadStringEx(sid)), r.texts[static_cast<std::size_t>(k)]) << "slot " << k;
        }
    }
}

TEST(TextCatalogue, EveryGroupSpeaksAllFourLanguages) {
    // Allowed gaps: groups cut short by the next one, and ids that hold no text at all.
    for (const Row& r : ReadCatalogue()) {
        SCOPED_TRACE(r.id);
        // A group with a length note ends before its fourth language, so it cannot be held to
        // having all of them.
        if (r.layout.find("len:") != std::string::npos) continue;
        bool allEmpty = r.texts[0].empty() && r.texts[2].empty() && r.texts[3].empty();
        if (allEmpty) continue;
        EXPECT_FALSE(r.texts[0].empty());
        EXPECT_FALSE(r.texts[1].empty());
        EXPECT_FALSE(r.texts[3].empty());
        EXPECT_FALSE(r.texts[2].empty());
    }
}

// Wording the design documents quote, in the four languages.
TEST(TextCatalogue, QuotedWordingInEveryLanguage) {
    struct Case {
        unsigned id;
        const char* text[4];
    };
    const Case cases[] = {
        {7188, {"昨收", "昨收", "Last Close", "Đóng"}},
        {8264, {"登录", "登入", "Login", "Đăng nhập"}},
        {9230, {"确定", "確定", "OK", "Đồng ý"}},
        {9234, {"取消", "取消", "Cancel", "Hủy"}},
        {7222, {"真实", "真實", "Real", "Thực"}},
        {7226, {"模拟", "模擬", "Demo", "Demo"}},
        {13764, {"自选板块", "自選板塊", "My Board", "Danh mục của tôi"}},
        {12886, {"记住密码", "記住密碼", "Remember Password", "Nhớ mật khẩu"}},
        {9530, {"服务器无响应，请稍候再试", "伺服器無響應，請稍候再試", "Server is not responding, please try again later",
                "Máy chủ không phản hồi, vui lòng thử lại sau"}},
        {13627, {"Principal not set", "Principal not set", "Principal not set", "Principal not set"}},
        {20232, {"非法字符", "非法字元", "Invalid character", "Ký tự không hợp lệ"}},
        {19896, {"切换语言菜单失败！", "切換語言選單失敗！", "Switching the language menu failed!", "Chuyển đổi menu ngôn ngữ thất bại!"}},
        {27010, {"越南语", "越南語", "Tiếng Việt", "Tiếng Việt"}},
        {33481, {"加入自选", "加入自選", "Add to My Board", "Thêm vào danh mục"}},
        {16524, {"行情函数", "行情函式", "Market Functions", "Hàm thị trường"}},
    };
    // The language is set on the shared instance, so it is destroyed at the end; otherwise later
    // users would start in the last language tried here.
    CTextRes* res = CTextRes::GetInstance();
    for (const Case& c : cases) {
        for (int lang = 0; lang < 4; ++lang) {
            SCOPED_TRACE(testing::Message() << c.id << " language " << lang);
            // The language number is also the index into the texts: 0 simplified, 1 traditional, 2
            // English, 3 Vietnamese.
            res->SetLangType(lang);
            EXPECT_EQ(CatalogueU8(res->LoadStringW(c.id, 1)), c.text[lang]);
        }
    }
    CTextRes::DestroyInstance();
}

// Every text id written as a number in the program's code must be in the catalogue.
TEST(TextCatalogue, EveryTextIdUsedInTheCodeHasAnEntry) {
    namespace fs = std::filesystem;
    // Matches only a plain decimal number as the first argument, followed by a comma or a closing
    // bracket. LoadStringW(7188, 1) gives 7188, while a named constant or a sum is passed over.
    const std::regex call(R"((?:LoadStringW|LoadStringEx|LANG_TEXT)\s*\(\s*(\d+)\s*[,)])");
    // emplace does not overwrite, so each id keeps the first file it was found in, and that file
    // is named in the failure.
    std::map<unsigned, std::string> used;
    for (const char* dir : {"stock", "update", "outside", "platform", "lang", "sim"}) {
        fs::path root = fs::path(KVZ3_SOURCE_DIR) / dir;
        // A folder that does not exist is skipped without a failure, so the test covers whichever
        // of the listed folders are present.
        if (!fs::exists(root)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(e.path());
            // The file is read as one string, so a call whose number stands on the next line is
            // found too. Comments are searched along with the code.
            std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(src.begin(), src.end(), call), end; it != end; ++it)
                used.emplace(static_cast<unsigned>(std::stoul((*it)[1])), e.path().string());
        }
    }
    for (const auto& [id, file] : used)
        EXPECT_NE(lang::FindText(id), nullptr) << "text id " << id << " used in " << file << " has no entry";
}

}  // namespace
