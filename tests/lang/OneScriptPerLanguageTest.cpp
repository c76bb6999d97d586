// One language at a time: what the English and Vietnamese interfaces show holds no Chinese
// characters, and what the Chinese interfaces show holds no Vietnamese letters. Every text of the
// catalogue as each language gets it, and every menu of each language's group.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "lang/MenuTable.h"
#include "lang/TextRes.h"
#include "platform/Utf.h"

namespace {

std::string OneScriptPerLanguageU8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

// CJK ideographs, their punctuation and the full-width forms (a Chinese colon in an English text).
bool HasHan(std::u16string_view s) {
    for (char16_t c : s)
        if ((c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
            (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    return false;
}

// Letters only Vietnamese writes (with the hook or horn, the dotted and stacked vowels, đ).
bool HasVietnamese(std::u16string_view s) {
    for (char16_t c : s)
        if ((c >= 0x1EA0 && c <= 0x1EF9) || c == u'đ' || c == u'Đ' || c == u'ơ' || c == u'ư' || c == u'Ơ' || c == u'Ư' ||
            c == u'ă' || c == u'Ă')
            return true;
    return false;
}

bool Foreign(int lang, std::u16string_view s) { return lang >= 2 ? HasHan(s) : HasVietnamese(s); }

// The ids of the catalogue's groups; a group cut short ("len:") is never asked for in a language.
std::vector<unsigned> GroupIds() {
    std::ifstream in(std::string(KVZ3_SOURCE_DIR) + "/lang/texts.tsv");
    std::vector<unsigned> ids;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#' && line.find("len:") == std::string::npos)
            ids.push_back(static_cast<unsigned>(std::stoul(line.substr(0, line.find('\t')))));
    return ids;
}

TEST(OneScriptPerLanguage, EveryCatalogueTextIsInItsLanguagesScript) {
    const std::vector<unsigned> ids = GroupIds();
    ASSERT_GT(ids.size(), 1000u);
    CTextRes res;
    for (int lang = 0; lang < 4; ++lang) {
        res.SetLangType(lang);
        for (unsigned id : ids) {
            const CString text = res.LoadStringW(id, 1);
            const std::u16string_view view(text, text.GetLength());
            EXPECT_FALSE(Foreign(lang, view)) << "text " << id << " in language " << lang << ": " << OneScriptPerLanguageU8(view);
        }
    }
}

// Each menu group: simplified Chinese, traditional Chinese, English, Vietnamese.
struct Group {
    unsigned ids[4];
    const char* what;
};
constexpr Group kGroups[] = {
    {{129, 1426, 1427, 1429}, "main menu"},
    {{178, 441, 1428, 1430}, "Analysis menu"},
    {{143, 144, 145, 146}, "empty pane's menu"},
    {{116, 199, 203, 200}, "price line menu"},
    {{5673, 5674, 5675, 5676}, "K-line chart menu"},
    {{5679, 5680, 5681, 5682}, "intraday chart menu"},
    {{5690, 5691, 5692, 5693}, "tick chart menu"},
    {{5700, 5701, 5702, 5703}, "quote board menu"},
    {{5711, 5712, 5713, 5714}, "indicator line menu"},
};

// The language list names each language in its own script.
bool IsLanguageName(const lang::MenuEntry& e) { return e.kind == lang::kMenuItem && e.command >= 32860 && e.command <= 32863; }

TEST(OneScriptPerLanguage, EveryMenuIsInItsLanguagesScript) {
    for (const Group& g : kGroups) {
        for (int lang = 0; lang < 4; ++lang) {
            const lang::MenuRange r = lang::FindMenu(g.ids[lang]);
            ASSERT_NE(r.first, r.last) << g.what << " " << g.ids[lang];
            for (const lang::MenuEntry* e = r.first; e != r.last; ++e) {
                if (e->kind == lang::kMenuSeparator || IsLanguageName(*e) || !e->text) continue;
                const std::u16string_view text(e->text);
                EXPECT_FALSE(Foreign(lang, text)) << g.what << " " << g.ids[lang] << ", item " << e->command << ": " << OneScriptPerLanguageU8(text);
            }
        }
    }
}

// The languages of the Analysis menu offer the same commands in the same order: no language
// lacks an entry the others have (the Vietnamese one once lacked the reference lines and the
// period order).
TEST(OneScriptPerLanguage, EveryLanguageOfTheAnalysisMenuOffersTheSameCommands) {
    for (const Group& g : kGroups) {
        if (std::string_view(g.what) != "Analysis menu") continue;
        std::vector<unsigned> first;
        for (int lang = 0; lang < 4; ++lang) {
            const lang::MenuRange r = lang::FindMenu(g.ids[lang]);
            std::vector<unsigned> commands;
            for (const lang::MenuEntry* e = r.first; e != r.last; ++e)
                if (e->kind == lang::kMenuItem) commands.push_back(e->command);
            if (lang == 0) first = commands;
            else EXPECT_EQ(commands, first) << g.what << " " << g.ids[lang];
        }
    }
}

}  // namespace
