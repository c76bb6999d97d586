// The menu resources: every menu of a language group offers the same commands in every language,
// apart from the differences the menus are known to have.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lang/MenuTable.h"
#include "platform/Utf.h"

namespace {

// Collects only item entries, so separators and pop-up headings don't count. Being a set, the
// result ignores order and repeats, and an id with no menu gives an empty set.
std::set<unsigned> Commands(unsigned menu) {
    std::set<unsigned> out;
    lang::MenuRange r = lang::FindMenu(menu);
    for (const lang::MenuEntry* e = r.first; e != r.last; ++e)
        if (e->kind == lang::kMenuItem) out.insert(e->command);
    return out;
}

std::string FirstText(unsigned menu) {
    lang::MenuRange r = lang::FindMenu(menu);
    // An empty range has no entry to read, so it must be caught before first is dereferenced.
    return r.first == r.last ? std::string() : platform::Utf16ToUtf8(r.first->text);
}

TEST(MenuTable, TraditionalChineseKLineMenuOpensWithItsTitle) {
    EXPECT_EQ(FirstText(5673), "k线图右键");
    EXPECT_EQ(FirstText(5674), "k線圖右鍵");
    EXPECT_EQ(lang::FindMenu(5677).first, lang::FindMenu(5677).last);  // between groups: nothing
    EXPECT_EQ(lang::FindMenu(9999).first, lang::FindMenu(9999).last);  // no such menu
}

TEST(MenuTable, EveryLanguageOffersTheSameCommands) {
    struct Group {
        unsigned ids[4];
        std::set<unsigned> onlyChinese, onlyTraditional, onlySimplified, onlyEnglish;
    };
    // The ids run in language order 0 to 3, and the sets after them list the known differences
    // from language 0. In the last group, language 1 must lack 32863 and have 32861, while
    // languages 2 and 3 must lack 33752, 33753 and 33765.
    const Group groups[] = {
        {{5673, 5674, 5675, 5676}, {}, {}, {}, {33373}},
        {{5679, 5680, 5681, 5682}, {}, {}, {}, {}},
        {{5690, 5691, 5692, 5693}, {}, {}, {}, {}},
        {{5700, 5701, 5702, 5703}, {}, {}, {}, {}},
        {{5711, 5712, 5713, 5714}, {}, {}, {}, {}},
        {{129, 1426, 1427, 1429}, {33752, 33753, 33765}, {32861}, {32863}, {}},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.ids[0]);
        std::set<unsigned> base = Commands(g.ids[0]);
        // Without this, four missing menus would compare equal as empty sets and pass.
        ASSERT_FALSE(base.empty());
        for (int lang = 0; lang < 4; ++lang) {
            std::set<unsigned> expect = base;
            if (lang >= 2)
                for (unsigned c : g.onlyChinese) expect.erase(c);
            if (lang == 1) {
                for (unsigned c : g.onlySimplified) expect.erase(c);
                expect.insert(g.onlyTraditional.begin(), g.onlyTraditional.end());
            }
            if (lang == 2) expect.insert(g.onlyEnglish.begin(), g.onlyEnglish.end());
            EXPECT_EQ(Commands(g.ids[lang]), expect) << "language " << lang;
        }
    }
}

TEST(MenuTable, PopupsAreNestedOneLevelAtATime) {
    for (std::size_t i = 0; i < lang::kMenuTableSize; ++i) {
        const lang::MenuEntry& e = lang::kMenuTable[i];
        // The i == 0 test comes first so that entry -1 is never read. A changed menu id starts a
        // new menu, whose depth must not depend on the menu before it.
        bool first = i == 0 || lang::kMenuTable[i - 1].menu != e.menu;
        if (first) {
            EXPECT_EQ(e.depth, 0) << e.menu;
            continue;
        }
        const lang::MenuEntry& prev = lang::kMenuTable[i - 1];
        // Only a pop-up can open a deeper level: after a pop-up at depth 1 the next entry may be
        // at 2 or less, after an item at depth 1 at most at 1. Dropping back several levels at
        // once is allowed.
        int limit = prev.depth + (prev.kind == lang::kMenuPopup ? 1 : 0);
        EXPECT_LE(e.depth, limit) << "menu " << e.menu << " entry " << i;
    }
}

}  // namespace
