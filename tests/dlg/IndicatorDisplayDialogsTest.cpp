// The indicator display settings (which formulas the indicator tabs offer), the colour tree,
// the period cycle order and the custom period dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DialogTestUtil.h"
#include "LabelFit.h"
#include "WindowLook.h"
#include "chart/ZhiBiaoSwitchWnd.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMessage.h"
#include "dlg/DlgZhibiaoSetting.h"
#include "dlg/DlgZhouQiCiXu.h"
#include "dlg/KlineColorTreeCtrl.h"
#include "dlg/RenYiZhouqi.h"
#include "formula/CFormularContent.h"
#include "lang/TextRes.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/RenderWindow.h"
#include "platform/SysColor.h"
#include "platform/TestInput.h"
#include "platform/TextWatch.h"
#include "platform/Utf.h"
#include "views/KLineView.h"

namespace {

using dlgtest::Artefact;
using dlgtest::Press;

using DisplayHook = DialogShowHook<CDlgZhibiaoSetting>;

// Copies the first column of each row into a vector, so a caller can search the texts without
// touching the list again.
std::vector<CString> Rows(CListCtrl& list) {
    std::vector<CString> out;
    for (int i = 0; i < list.GetItemCount(); ++i) out.push_back(list.GetItemText(i, 0));
    return out;
}

// Row texts start with the formula name followed by "(", and the bracket is part of the match.
// Asking for ZMA therefore finds "ZMA(" at position 0 but not a row starting "ZMACD(".
bool HasRowOf(CListCtrl& list, const char16_t* name) {
    for (const CString& row : Rows(list))
        if (row.Find(CString(name) + u"(") == 0) return true;
    return false;
}

// Sets the selection state of every row, not just the matching one, so whatever an earlier step
// left selected is cleared. If no row starts with the name and a bracket, the list ends up with
// nothing selected and the button pressed next has no row to move.
void Select(CListCtrl& list, const char16_t* name) {
    for (int i = 0; i < list.GetItemCount(); ++i)
        list.SetItemState(i, list.GetItemText(i, 0).Find(CString(name) + u"(") == 0 ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Fixture that puts five formulas into the shared store and drives the settings dialog through a
// show hook. The hook passed to Run plays the user while the modal dialog is up and must finish by
// pressing OK or Cancel. Message boxes are answered automatically and their texts gathered in
// messages for the test to check.
class DisplaySettings : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        // The lambda records the text and closes the box with OK, so no message stops a test. It
        // captures the fixture, which is why TearDown has to unset it before the fixture goes
        // away.
        CDlgMessage::SetShowHook([this](CDlgMessage& m) {
            messages.push_back(m.m_strText);
            m.EndDialog(IDOK);
        });
        auto& store = CData::GetInstance()->GetKLineData();
        // ZUSERA starts with both flags off and ZUSERB with both on, so one can be moved each way
        // in either mode. ZSYS is the system formula. ZMA and ZMACD share a prefix, which the
        // search and selection test depends on.
        const struct {
            const char16_t* name;
            bool system, favourite, custom;
        } specs[] = {{u"ZSYS", true, true, false}, {u"ZUSERA", false, false, false}, {u"ZUSERB", false, true, true},
                     {u"ZMA", false, false, false}, {u"ZMACD", false, false, false}};
        for (const auto& s : specs) {
            auto* r = new CFormularContent();
            r->name = s.name;
            r->group = u"g";
            r->description = u"d";
            r->source = u"x:close;";
            r->data.isSystem = s.system;
            r->data.frequentlyUsed = s.favourite;
            r->SetCustomShown(s.custom);
            store.AddFormular(r);
            // The same pointer that went into the store is kept here, so TearDown takes out
            // exactly these records and leaves the rest of the store alone.
            added.push_back(r);
        }
    }
    // Hooks, skin, theme, language and the formula store are process-wide and outlive the test, so
    // each is put back here. The hooks may still hold references to a finished test's locals and
    // must not fire again.
    void TearDown() override {
        DisplayHook::Set(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        CColorManager::GetInstance()->m_nSkin = 0;
        CUserUsageHabit::GetInstance()->m_nTheme = 0;
        CTextRes::GetInstance()->SetLangType(LANG_CHS);
        for (CFormularContent* r : added) CData::GetInstance()->GetKLineData().RemoveFormular(r);
        // Handles messages still in the queue now, so that they do not arrive in the middle of the
        // next test.
        platform::PumpPending();
    }
    // Opens the dialog in one of its two modes and returns the DoModal result. The hook and
    // m_bCustom are both set before DoModal, because the hook acts during that call. The hook
    // stays installed afterwards until the next Run replaces it or TearDown clears it.
    INT_PTR Run(bool custom, DisplayHook::Hook hook) {
        DisplayHook::Set(std::move(hook));
        CDlgZhibiaoSetting dlg;
        dlg.m_bCustom = custom;
        return dlg.DoModal();
    }
    // Looks the record up in the store by name on each call. Callers dereference the result
    // directly, so the name must be one that is in the store.
    CFormularContent* Record(const char16_t* name) { return CData::GetInstance()->GetKLineData().FindFormular(name); }
    std::vector<CFormularContent*> added;
    std::vector<CString> messages;
};

// Runs the same pair of moves with OK and with Cancel. After OK the flags have swapped: ZUSERA is
// set and ZUSERB cleared. After Cancel they are as they began, which is why the second case
// expects ZUSERB flagged and ZUSERA cleared although the rows did move on screen.
TEST_F(DisplaySettings, MovesReachTheStoreOnlyAtOk) {
    struct Case {
        bool custom, ok;
        const char16_t* show;  // moved to the shown list
        const char16_t* hide;  // moved back
        const char16_t* flagged;
        const char16_t* cleared;
    } cases[] = {
        {false, true, u"ZUSERA", u"ZUSERB", u"ZUSERA", u"ZUSERB"},
        {false, false, u"ZUSERA", u"ZUSERB", u"ZUSERB", u"ZUSERA"},
        {true, true, u"ZUSERA", u"ZUSERB", u"ZUSERA", u"ZUSERB"},
    };
    for (const Case& c : cases) {
        // Both flags of both records are reset for each case, since a case closed with OK has
        // changed them in the store.
        Record(u"ZUSERA")->data.frequentlyUsed = 0;
        Record(u"ZUSERA")->SetCustomShown(false);
        Record(u"ZUSERB")->data.frequentlyUsed = 1;
        Record(u"ZUSERB")->SetCustomShown(true);
        // shownAfterMove starts at the value the test rejects, so it passes only if the hook ran
        // and the move appeared in the list at once, before OK or Cancel.
        bool systemListed = true, shownAfterMove = false;
        const INT_PTR result = Run(c.custom, [&](CDlgZhibiaoSetting& dlg) {
            // Looked up in both lists, because ZSYS is already a favourite and may stand on the
            // shown side rather than among the candidates.
            systemListed = HasRowOf(dlg.m_listAll, u"ZSYS") || HasRowOf(dlg.m_listShown, u"ZSYS");
            Select(dlg.m_listAll, c.show);
            Press(dlg.m_buttons[CDlgZhibiaoSetting::kShowId]);
            shownAfterMove = HasRowOf(dlg.m_listShown, c.show);
            Select(dlg.m_listShown, c.hide);
            Press(dlg.m_buttons[CDlgZhibiaoSetting::kHideId]);
            Press(dlg.m_buttons[c.ok ? UINT(IDOK) : UINT(IDCANCEL)]);
        });
        EXPECT_EQ(result, c.ok ? IDOK : IDCANCEL);
        EXPECT_EQ(systemListed, !c.custom) << "system formulas are candidates only for favourites";
        EXPECT_TRUE(shownAfterMove);
        // Reads the flag that the case's mode edits: the custom flag in custom mode, the favourite
        // flag otherwise. It goes back to the store after the dialog has closed, so it sees what
        // was committed and not what the lists displayed.
        auto flag = [&](const char16_t* name) {
            CFormularContent* r = Record(name);
            return c.custom ? r->IsCustomShown() : r->data.frequentlyUsed != 0;
        };
        EXPECT_TRUE(flag(c.flagged)) << platform::Utf16ToUtf8(c.flagged);
        EXPECT_FALSE(flag(c.cleared)) << platform::Utf16ToUtf8(c.cleared);
        // The other mode's flag stays as it was.
        EXPECT_EQ(c.custom ? Record(u"ZUSERB")->data.frequentlyUsed : Record(u"ZUSERB")->IsCustomShown() ? 1 : 0, 1);
    }
}

TEST_F(DisplaySettings, SearchSelectsTheFirstMatchingRowAndMovesSelectEveryPrefix) {
    std::vector<CString> selectedAfterSearch, selectedAfterMove;
    Run(false, [&](CDlgZhibiaoSetting& dlg) {
        // Three searches in a row. An empty keyword and one that matches nothing each bring up a
        // message; "zma" in lower case finds the upper-case name and brings up none.
        dlg.GetDlgItem(static_cast<int>(CDlgZhibiaoSetting::kKeywordId))->SetWindowText(u"");
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kSearchId]);
        dlg.GetDlgItem(static_cast<int>(CDlgZhibiaoSetting::kKeywordId))->SetWindowText(u"nothing");
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kSearchId]);
        dlg.GetDlgItem(static_cast<int>(CDlgZhibiaoSetting::kKeywordId))->SetWindowText(u"zma");
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kSearchId]);
        // GetNextItem starts before the first row when given -1 and returns -1 after the last
        // selected one, so the loop visits each selected row and does nothing when there is none.
        for (int i = dlg.m_listAll.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = dlg.m_listAll.GetNextItem(i, LVNI_SELECTED))
            selectedAfterSearch.push_back(dlg.m_listAll.GetItemText(i, 0));
        // Moving ZMACD then ZMA selects every shown row beginning with ZMA.
        Select(dlg.m_listAll, u"ZMACD");
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kShowId]);
        // ZMA has to be moved last. The selection follows the name just moved, and "ZMA" is a
        // prefix of both names, giving two selected rows; had ZMACD been last, ZMA would not begin
        // with it and only one row would match.
        Select(dlg.m_listAll, u"ZMA");
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kShowId]);
        for (int i = dlg.m_listShown.GetNextItem(-1, LVNI_SELECTED); i >= 0;
             i = dlg.m_listShown.GetNextItem(i, LVNI_SELECTED))
            selectedAfterMove.push_back(dlg.m_listShown.GetItemText(i, 0));
        Press(dlg.m_buttons[IDCANCEL]);
    });
    // Exactly two messages also shows that the successful search, both moves and Cancel stayed
    // silent. It is an ASSERT because the next lines index the vector.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], LANG_TEXT(12125));
    EXPECT_EQ(messages[1], LANG_TEXT(12129));
    // ZMACD contains the keyword too, so a single selected row shows that the search stops at its
    // first match.
    ASSERT_EQ(selectedAfterSearch.size(), 1u);
    EXPECT_EQ(selectedAfterSearch[0].Find(u"ZMA("), 0);
    EXPECT_EQ(selectedAfterMove.size(), 2u);
}

TEST_F(DisplaySettings, ShowAllRefusedAboveThirtyHideAllClearsEveryFavourite) {
    auto& store = CData::GetInstance()->GetKLineData();
    std::vector<CFormularContent*> extra;
    // The fixture leaves ZUSERA, ZMA and ZMACD off the favourites, so together with these thirty
    // the candidates exceed the limit of 30 and the first "show all" is refused.
    for (int i = 0; i < 30; ++i) {
        auto* r = new CFormularContent();
        r->name.Format(u"ZX%02d", i);
        r->data.isSystem = 0;
        store.AddFormular(r);
        extra.push_back(r);
    }
    // Starting from 99 means the 0 expected after "hide all" can only come from the hook having
    // run.
    std::size_t shownAfterShowAll = 99, shownAfterHideAll = 99;
    Run(false, [&](CDlgZhibiaoSetting& dlg) {
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kShowAllId]);  // refused: more than 30 candidates
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kHideAllId]);
        shownAfterHideAll = static_cast<std::size_t>(dlg.m_listShown.GetItemCount());
        // Moves twenty formulas over one at a time to bring the candidates under the limit.
        // Counting just this test's 35 records, 35 - 20 leaves 15, so the second "show all" is
        // accepted.
        for (int i = 0; i < 20; ++i) {
            Select(dlg.m_listAll, dlg.m_copies[static_cast<std::size_t>(i)]->name.GetString());
            Press(dlg.m_buttons[CDlgZhibiaoSetting::kShowId]);
        }
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kShowAllId]);  // fewer candidates now
        shownAfterShowAll = static_cast<std::size_t>(dlg.m_listShown.GetItemCount());
        Press(dlg.m_buttons[IDCANCEL]);
    });
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0], LANG_TEXT(26832));
    EXPECT_EQ(shownAfterHideAll, 0u);
    // The store is counted instead of assuming 35, so records that were there before the test are
    // included in the expected total.
    std::size_t records = 0;
    store.GetFormularList().ForEach([&](CFormularContent&) { ++records; });
    // If any message beyond the first refusal appeared, 0 is compared with the record count and
    // the check fails; otherwise every record must have reached the shown list.
    EXPECT_EQ(messages.size() == 1 ? shownAfterShowAll : 0u, records);
    // These records are not in added, so TearDown would not remove them.
    for (CFormularContent* r : extra) store.RemoveFormular(r);
}

TEST_F(DisplaySettings, TabsSetupButtonOpensTheDialogInTheirMode) {
    { CKLineView view; }  // a chart view puts the dialog behind the tabs
    auto& hook = CZhiBiaoSwitchWnd::SettingsDialogHook();
    ASSERT_TRUE(static_cast<bool>(hook)) << "the program installs the dialog behind the tabs' setup button";
    bool custom = false;
    // The dialog is created inside the tabs' hook, out of the test's reach, so the show hook is
    // the only way to read its mode and press its buttons.
    DisplayHook::Set([&](CDlgZhibiaoSetting& dlg) {
        custom = dlg.m_bCustom;
        Select(dlg.m_listAll, u"ZUSERA");
        Press(dlg.m_buttons[CDlgZhibiaoSetting::kShowId]);
        Press(dlg.m_buttons[IDOK]);
    });
    // The call runs the dialog modally and returns once the show hook has pressed OK, so the mode
    // and the stored flag can be checked straight after it. The argument true asks for custom
    // mode.
    EXPECT_TRUE(hook(true));
    EXPECT_TRUE(custom);
    EXPECT_TRUE(Record(u"ZUSERA")->IsCustomShown());
}

TEST_F(DisplaySettings, LooksInBothSkinsAndEnglish) {
    const struct {
        int skin, lang;
        bool custom;
        const char* png;
    } looks[] = {{0, LANG_CHS, false, "display_settings_black"},
                 {1, LANG_CHS, false, "display_settings_white"},
                 {1, LANG_ENG, true, "display_settings_english_custom"}};
    // Skin, theme and language are set before the dialog is created. The expected title is also
    // fetched inside the loop, while that look's language is still active.
    for (const auto& look : looks) {
        CColorManager::GetInstance()->m_nSkin = look.skin;
        CUserUsageHabit::GetInstance()->m_nTheme = look.skin;
        CTextRes::GetInstance()->SetLangType(look.lang);
        CString title;
        bool restoreShown = true;
        Run(look.custom, [&](CDlgZhibiaoSetting& dlg) {
            // Pending messages are handled first, so the picture shows the dialog after its queued
            // work is done.
            platform::PumpPending();
            dlg.GetWindowText(title);
            // Tests the button's own style bit. IsWindowVisible would also depend on the
            // visibility of the parent windows. The button belongs to the favourites mode only.
            restoreShown = (dlg.m_buttons[CDlgZhibiaoSetting::kRestoreId].GetStyle() & WS_VISIBLE) != 0;
            platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(look.png));
            Press(dlg.m_buttons[IDCANCEL]);
        });
        EXPECT_EQ(title, LANG_TEXT(look.custom ? 10816 : 10820));
        EXPECT_EQ(restoreShown, !look.custom);
    }
}

// "Indicator Name:" stays on one line beside its field in every language and skin: no label of the
// dialog is narrower than its text, and the label, field and search button do not overlap.
TEST_F(DisplaySettings, NameLabelFitsBesideTheSearchField) {
    // The body runs once per skin and language; where names the combination, so a failure can be
    // traced to it.
    dlgtest::ForEachSkinAndLanguage([&](int skin, int lang, const std::string& where) {
        std::vector<std::string> cut;
        CRect label, field, search, client;
        Run(false, [&](CDlgZhibiaoSetting& dlg) {
            platform::PumpPending();
            cut = kvz3test::CutLabels(dlg);
            // Window rectangles come in screen coordinates. Converting them to the dialog's client
            // area lets them be compared with each other and with the client's right edge.
            auto place = [&](UINT id, CRect& r) {
                dlg.GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
                dlg.ScreenToClient(&r);
            };
            place(CDlgZhibiaoSetting::kNameLabelId, label);
            place(CDlgZhibiaoSetting::kKeywordId, field);
            dlg.m_buttons[CDlgZhibiaoSetting::kSearchId].GetWindowRect(&search);
            dlg.ScreenToClient(&search);
            dlg.GetClientRect(&client);
            if (lang == LANG_ENG) platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(skin ? "display_settings_name_white" : "display_settings_name_black"));
            Press(dlg.m_buttons[IDCANCEL]);
        });
        EXPECT_TRUE(cut.empty()) << where << ": " << (cut.empty() ? "" : cut.front());
        // Equal edges pass, since a rectangle's right edge is exclusive: a label ending at x = 80
        // and a field starting at 80 touch but do not overlap. The chain label, field, search
        // button, client edge also proves their order from left to right.
        EXPECT_LE(label.right, field.left) << where;
        EXPECT_LE(field.right, search.left) << where;
        EXPECT_LE(search.right, client.right) << where;
    });
}

TEST(ColourTree, ItemsKeepTheirOwnColourAndLosingTheEntryRestoresTheTreeColour) {
    CWnd parent;
    parent.CreateEx(0, u"Static", u"", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0);
    CKlineColorTreeCtrl tree;
    tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 1);
    HTREEITEM a = tree.InsertItem(u"a");
    HTREEITEM b = tree.InsertItem(u"b");
    // Gives only a a colour of its own. b still reports 0, the value for an item without one, and
    // setting a back to 0 returns it to that state.
    tree.SetItemColor(a, RGB(0, 0, 255));
    EXPECT_EQ(tree.GetItemColor(a), RGB(0, 0, 255));
    EXPECT_EQ(tree.GetItemColor(b), 0u);
    tree.SetItemColor(a, 0);
    EXPECT_EQ(tree.GetItemColor(a), 0u);
    // The plain tree allows no drag here; a tree that wants dragging overrides this, as DragTree
    // does in the next test.
    EXPECT_FALSE(tree.CanDragSelected());
    tree.DestroyWindow();
    parent.DestroyWindow();
}

// A tree that lets "a" be dragged onto "c" only: the drag starts past four pixels, the drop goes to
// the marked target, and anything else ends without a drop.
TEST(ColourTree, DragStartsOnlyWhereAllowedAndDropsOnAnAllowedItem) {
    // Allows dragging a and dropping on c, nothing else. Drop only records the pair and leaves the
    // items where they are, so the handles and positions stay good for the later drags.
    struct DragTree : CKlineColorTreeCtrl {
        HTREEITEM a = nullptr, b = nullptr, c = nullptr;
        std::vector<std::pair<HTREEITEM, HTREEITEM>> drops;
        bool CanDragSelected() override { return GetSelectedItem() == a; }
        bool CanDropOn(HTREEITEM item) override { return item == c; }
        void Drop(HTREEITEM from, HTREEITEM to) override { drops.emplace_back(from, to); }
    };
    CWnd parent;
    parent.CreateEx(0, u"Static", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0);
    DragTree tree;
    tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 1);
    tree.a = tree.InsertItem(u"a");
    tree.b = tree.InsertItem(u"b");
    tree.c = tree.InsertItem(u"c");
    platform::PumpPending();
    // A point three pixels inside the left edge of the item's text and halfway down its row. TRUE
    // asks for the text's rectangle rather than the whole row, so the point lies on the label
    // itself.
    auto middle = [&](HTREEITEM item) {
        CRect r;
        tree.GetItemRect(item, &r, TRUE);
        return POINT{r.left + 3, r.CenterPoint().y};
    };
    using namespace platform::testinput;
    const HWND h = tree.GetSafeHwnd();
    // Plays a full mouse gesture: hover, press on the item, move through the path with the left
    // button held, release at the last point. With an empty path it releases where it pressed,
    // which is a click.
    auto drag = [&](HTREEITEM from, std::vector<POINT> path) {
        POINT start = middle(from);
        SendMouse(h, Mouse::Move, Button::None, start, 0);
        SendMouse(h, Mouse::Press, Button::Left, start, MK_LBUTTON);
        for (POINT p : path) SendMouse(h, Mouse::Move, Button::None, p, MK_LBUTTON);
        SendMouse(h, Mouse::Release, Button::Left, path.empty() ? start : path.back(), 0);
        platform::PumpPending();
    };
    const POINT pa = middle(tree.a);

    // Within four pixels nothing starts: a plain click.
    drag(tree.a, {POINT{pa.x + 3, pa.y + 3}});
    EXPECT_TRUE(tree.drops.empty());
    EXPECT_FALSE(tree.IsDragging());

    // Over b (refused) the mark stays off; over c it is on; the drop goes to c, and a stays selected.
    bool markedOverB = true, markedOverC = false;
    {
        // Sent step by step instead of through drag, because the drop mark has to be read while
        // the button is still down. Both flags start at the wrong answer, so each check depends on
        // its reading.
        SendMouse(h, Mouse::Press, Button::Left, pa, MK_LBUTTON);
        SendMouse(h, Mouse::Move, Button::None, middle(tree.b), MK_LBUTTON);
        // The move to b's row is well beyond the four pixels, so the drag is already running
        // although b refuses the drop.
        EXPECT_TRUE(tree.IsDragging());
        EXPECT_EQ(tree.GetDragItem(), tree.a);
        markedOverB = tree.GetDropHilightItem() != nullptr;
        SendMouse(h, Mouse::Move, Button::None, middle(tree.c), MK_LBUTTON);
        markedOverC = tree.GetDropHilightItem() == tree.c;
        SendMouse(h, Mouse::Release, Button::Left, middle(tree.c), 0);
        platform::PumpPending();
    }
    EXPECT_FALSE(markedOverB);
    EXPECT_TRUE(markedOverC);
    ASSERT_EQ(tree.drops.size(), 1u);
    EXPECT_EQ(tree.drops[0], std::make_pair(tree.a, tree.c));
    // After the drop the tree must be back at rest: selection unchanged, no drop mark and no mouse
    // capture. A capture left behind would keep sending later mouse input to this tree.
    EXPECT_EQ(tree.GetSelectedItem(), tree.a);
    EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
    EXPECT_NE(::GetCapture(), h);

    // Released over b: no drop. From b (not draggable): no drag at all.
    drag(tree.a, {middle(tree.c), middle(tree.b)});
    // The drag before this one crossed c but was released over b, so passing over an allowed
    // target is not enough. This one ends on the allowed target but starts from b. The count
    // therefore stays at the one earlier drop.
    drag(tree.b, {middle(tree.c)});
    EXPECT_EQ(tree.drops.size(), 1u);
    EXPECT_FALSE(tree.IsDragging());
    tree.DestroyWindow();
    parent.DestroyWindow();
}

TEST(PeriodOrder, ReordersTicksAndWritesTheList) {
    CConfig* cfg = CConfig::GetInstance();
    // A copy, not a reference, because the shared list is cleared and reloaded next and has to be
    // put back at the end.
    const std::vector<PeriodItem> before = cfg->GetPeriods();
    cfg->Periods().clear();
    cfg->LoadPeriods();  // nobody logged in: the default list
    std::vector<int> codes;
    std::vector<CString> names;
    DialogShowHook<CDlgZhouQiCiXu>::Set([&](CDlgZhouQiCiXu& dlg) {
        // The names are read before any move, so they show the default order.
        for (int i = 0; i < dlg.m_list.GetCount(); ++i) {
            CString s;
            dlg.m_list.GetText(i, s);
            names.push_back(s);
        }
        dlg.m_list.SetCurSel(0);
        // Starting from codes 0, 35, 36, ..., 15, the upward move at row 0 changes nothing and the
        // downward one swaps the first two, giving 35, 0, 36, ..., 15.
        dlg.Move(-1);  // the first row cannot go up
        dlg.Move(1);   // tick chart below 1 minute
        dlg.m_list.SetCurSel(dlg.m_list.GetCount() - 1);
        dlg.Move(1);   // the last cannot go down
        // Rows are addressed by their current position. After the swap row 0 is code 35, so that
        // is the one hidden; row 2 is code 36 and keeps its tick, since x = 100 misses the tick
        // area.
        dlg.ToggleAt(0, CPoint(5, 5));    // 1 minute unticked
        dlg.ToggleAt(2, CPoint(100, 5));  // outside the tick area: no change
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CDlgZhouQiCiXu dlg;
    dlg.DoModal();
    DialogShowHook<CDlgZhouQiCiXu>::Set(nullptr);
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[0], CConfig::GetPeriodName(0));
    // Refers to the live configuration, which the dialog wrote on OK, so it has to be checked
    // before the old list is restored.
    const std::vector<PeriodItem>& after = cfg->GetPeriods();
    ASSERT_EQ(after.size(), 15u);
    EXPECT_EQ(after[0].code, 35);
    EXPECT_EQ(after[0].shown, 0);
    EXPECT_EQ(after[1].code, 0);
    EXPECT_EQ(after[2].code, 36);
    EXPECT_EQ(after[2].shown, 1);
    EXPECT_EQ(after[14].code, 15);
    cfg->Periods() = before;
}

// Each unit is tried at a limit it accepts and at a value just outside: 60 and 61 for unit 0, 4
// and 5 for unit 1. Unit 2 takes 120 and refuses 0. The period column is compared only for
// accepted counts.
TEST(CustomPeriod, UnitSetsRangeStartAndTheChosenPeriod) {
    struct Case {
        int unit;
        const char16_t* typed;
        bool accepted;
        int period;
    } cases[] = {{0, u"60", true, 16}, {0, u"61", false, 16}, {1, u"4", true, 17},
                 {1, u"5", false, 17}, {2, u"120", true, 15}, {2, u"0", false, 15}};
    CConfig* cfg = CConfig::GetInstance();
    // An accepted count is written to the shared configuration, so the three values are saved here
    // and restored after the loop.
    const int minutes = cfg->m_nCustomMinutes, hours = cfg->m_nCustomHours, days = cfg->m_nCustomDays;
    for (const Case& c : cases) {
        CString start;
        DialogShowHook<CRenYiZhouqi>::Set([&](CRenYiZhouqi& dlg) {
            dlg.m_combo.SetCurSel(c.unit);
            // Selecting a combo entry from code sends no CBN_SELCHANGE, so the notification is
            // sent by hand to make the dialog react to the new unit.
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CRenYiZhouqi::kUnitId, CBN_SELCHANGE), 0);
            // The start value is read before typing replaces it, and is checked for refused counts
            // as well.
            dlg.GetDlgItem(static_cast<int>(CRenYiZhouqi::kCountId))->GetWindowText(start);
            dlg.GetDlgItem(static_cast<int>(CRenYiZhouqi::kCountId))->SetWindowText(c.typed);
            Press(dlg.m_btnOk);
            // A refused count leaves the dialog running after OK. Cancelling it here lets DoModal
            // return, and the IDCANCEL result is how the test recognises the refusal.
            if (dlg.ContinueModal()) dlg.EndDialog(IDCANCEL);
        });
        CRenYiZhouqi dlg;
        const INT_PTR result = dlg.DoModal();
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL) << c.unit << " " << platform::Utf16ToUtf8(c.typed);
        CString want;
        want.Format(u"%d", CRenYiZhouqi::UnitStart(c.unit));
        EXPECT_EQ(start, want);
        if (c.accepted) {
            EXPECT_EQ(dlg.m_nPeriod, c.period);
            // Each unit has its own configuration field, so the typed number must turn up in the
            // one belonging to the chosen unit.
            const int stored = c.unit == 0 ? cfg->m_nCustomMinutes : c.unit == 1 ? cfg->m_nCustomHours : cfg->m_nCustomDays;
            EXPECT_EQ(stored, std::stoi(platform::Utf16ToUtf8(c.typed)));
        }
    }
    DialogShowHook<CRenYiZhouqi>::Set(nullptr);
    cfg->m_nCustomMinutes = minutes;
    cfg->m_nCustomHours = hours;
    cfg->m_nCustomDays = days;
}

// A count the dialog refuses keeps it open with the data exchange's message, typed with the
// keyboard as a person types: out of the unit's range, the range; an empty box, that an integer is
// wanted. The typed text stays for the user to correct.
TEST(CustomPeriod, ARefusedCountKeepsTheDialogOpenAndSaysWhy) {
    using namespace platform::testinput;
    const int savedLang = CTextRes::GetInstance()->GetLangType();
    CTextRes::GetInstance()->SetLangType(2);
    // Called after the language change so the prompts are in the language the expected texts use,
    // and again at the end once the saved language is back.
    SetDataExchangePrompts();
    std::vector<std::string> told;
    // Collects each message and answers OK at once, so the dialog carries on without anyone
    // closing a box.
    platform::SetMessageBoxHook([&](const platform::MessageBoxRequest& r) {
        told.push_back(platform::Utf16ToUtf8(r.text.view()));
        return IDOK;
    });
    std::vector<bool> stayed;
    CString kept;
    DialogShowHook<CRenYiZhouqi>::Set([&](CRenYiZhouqi& dlg) {
        CWnd* count = dlg.GetDlgItem(static_cast<int>(CRenYiZhouqi::kCountId));
        // Selects the whole text so that typing replaces it. An empty string has no characters to
        // type, so the Delete key removes the selection instead. Queued key messages are then
        // handled, so the box holds the new text before OK is pressed.
        auto retype = [&](const char16_t* text) {
            count->SetFocus();
            count->SendMessage(EM_SETSEL, 0, -1);
            if (*text) TypeText(count->GetSafeHwnd(), text);
            else TypeKey(count->GetSafeHwnd(), VK_DELETE);
            platform::PumpPending();
        };
        retype(u"61");
        Press(dlg.m_btnOk);
        stayed.push_back(dlg.ContinueModal() != FALSE);
        // Read between the refusal and the next retyping, the only moment when "61" can be seen to
        // have survived.
        count->GetWindowText(kept);
        retype(u"");
        Press(dlg.m_btnOk);
        stayed.push_back(dlg.ContinueModal() != FALSE);
        retype(u"45");
        Press(dlg.m_btnOk);
        // Reached only if 45 is refused. The dialog is then cancelled, and the test fails on the
        // DoModal result instead of being left waiting.
        if (dlg.ContinueModal()) dlg.EndDialog(IDCANCEL);
    });
    CRenYiZhouqi dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    DialogShowHook<CRenYiZhouqi>::Set(nullptr);
    platform::SetMessageBoxHook(nullptr);
    EXPECT_EQ(stayed, (std::vector<bool>{true, true}));
    EXPECT_EQ(kept, CString(u"61"));
    // Comparing the whole list fixes the order and also shows that the accepted 45 produced no
    // message.
    EXPECT_EQ(told, (std::vector<std::string>{"Please enter an integer between 1 and 60.", "Please enter an integer."}));
    EXPECT_EQ(CConfig::GetInstance()->m_nCustomMinutes, 45);
    CTextRes::GetInstance()->SetLangType(savedLang);
    SetDataExchangePrompts();
}

// A dialog opened modally, drawn afresh under a text watch: its picture and what is wrong with
// its texts.
template <class D>
kvz3test::WindowLook LookAt(const std::string& name) {
    kvz3test::WindowLook out;
    // The window exists only while DoModal runs, so the picture and the faults are taken inside
    // the hook and carried out through out. The hook refers to that local and is cleared before
    // the function returns.
    DialogShowHook<D>::Set([&](D& dlg) {
        out = kvz3test::LookAtWindow(dlg, Artefact(name));
        dlg.EndDialog(IDCANCEL);
    });
    D dlg;
    dlg.DoModal();
    DialogShowHook<D>::Set(nullptr);
    return out;
}

// The custom period dialog takes the skin's dialog face, the period order dialog keeps the
// system's; in both skins every text shows whole.
TEST(PeriodDialogs, LookInBothSkins) {
    // These tests have no fixture, so the images are registered here and the skin, theme and
    // period list are put back by hand at the end.
    RegisterSkinImages();
    CConfig* cfg = CConfig::GetInstance();
    const std::vector<PeriodItem> before = cfg->GetPeriods();
    cfg->Periods().clear();
    cfg->LoadPeriods();
    COLORREF customFace[2] = {};
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        CUserUsageHabit::GetInstance()->m_nTheme = skin;
        SCOPED_TRACE(testing::Message() << "skin " << skin);
        const std::string suffix = skin ? "_white" : "_black";
        const auto [custom, customFaults] = LookAt<CRenYiZhouqi>("custom_period" + suffix);
        const auto [order, orderFaults] = LookAt<CDlgZhouQiCiXu>("period_order" + suffix);
        EXPECT_TRUE(customFaults.empty()) << testing::PrintToString(customFaults);
        EXPECT_TRUE(orderFaults.empty()) << testing::PrintToString(orderFaults);
        // The area checks below need a real picture, so an empty one ends the test here.
        ASSERT_FALSE(custom.Empty());
        ASSERT_FALSE(order.Empty());
        // Most of each dialog is its face.
        customFace[skin] = CColorManager::GetInstance()->GetColor(48);
        const CRect customAll(0, 0, custom.width, custom.height), orderAll(0, 0, order.width, order.height);
        // Doubling the count asks for more than half of the pixels. The order dialog's factor of
        // four asks for more than a quarter: at 400 by 300 pixels, over 30,000 of 120,000.
        EXPECT_GT(custom.CountColour(customAll, customFace[skin]) * 2, custom.width * custom.height);
        EXPECT_GT(order.CountColour(orderAll, ::GetSysColor(COLOR_BTNFACE)) * 4, order.width * order.height);
        // The order dialog's hint is drawn above its list.
        EXPECT_LT(order.CountColour(CRect(0, 0, order.width, 40), ::GetSysColor(COLOR_BTNFACE)), order.width * 40);
    }
    // If both skins gave the same face colour, the checks in the loop could not tell whether the
    // dialog follows the skin.
    EXPECT_NE(customFace[0], customFace[1]);
    CColorManager::GetInstance()->m_nSkin = 0;
    CUserUsageHabit::GetInstance()->m_nTheme = 0;
    cfg->Periods() = before;
}

}  // namespace
