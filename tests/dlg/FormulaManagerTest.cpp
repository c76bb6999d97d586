// The formula manager and its tree: layouts and labels, the favourite rule, the two favourite
// modes, import into the tree and export of ticked formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fnmatch.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "DialogTestUtil.h"
#include "ProgramFormulaHost.h"
#include "TempDir.h"
#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "dlg/DialogShowHook.h"
#include "dlg/DlgMessage.h"
#include "dlg/ExportFormular.h"
#include "dlg/KlineIndicatorsManage.h"
#include "formula/CFormularContent.h"
#include "formula/CFormularList.h"
#include "formula/FormularFile.h"
#include "formula/FormularGroup.h"
#include "lang/TextRes.h"
#include "platform/Button.h"
#include "platform/CommonDialogs.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/TestInput.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"

namespace {

using dlgtest::Artefact;

using ManageHook = DialogShowHook<CKlineIndicatorsManage>;
using ExportHook = DialogShowHook<CExportFormular>;

// The flags decide where a formula is listed and how it may be changed. A favourite with main
// unset is a sub-chart favourite, the kind the count and the favourite rule look at.
struct Spec {
    const char16_t* name;
    const char16_t* group;
    bool favourite, main, system, locked;
};

// The caller owns the result and either adds it to the store or wraps it in a unique_ptr.
// Description and note are derived from the name, so a test can tell whose text it sees: KDJ gets
// "dKDJ" and "note of KDJ".
CFormularContent* Make(const Spec& s) {
    auto* r = new CFormularContent();
    r->name = s.name;
    r->group = s.group;
    r->description = CString(u"d") + s.name;
    r->note1 = CString(u"note of ") + s.name;
    r->source = u"x:c;";
    r->data.frequentlyUsed = s.favourite;
    r->data.onMainChart = s.main;
    r->data.isSystem = s.system;
    // A non-empty lock text is what makes the formula count as encrypted; there is no separate
    // flag for it.
    if (s.locked) r->lockText1 = u"locked";
    return r;
}

// The tests share the program's own formula store with the dialogs, so it is filled with the same
// eight records before each test and emptied after it. The language is not put back here; tests
// that change it do so themselves.
class FormulaManager : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSkinImages();
        CProgramFormulaHost::Install();
        // Store and groups are emptied before filling, so the counts below don't depend on what
        // ran before in the same process.
        Store().Clear();
        ClearFormularGroups(0);
        for (const char16_t* g : {u"1.趋向指标", u"2.反趋向指标"}) AddFormularGroup(g, 0);
        // Sub-chart favourites: KDJ (system), RSI, WR, VOL, OBV: five.
        const Spec specs[] = {
            {u"RSI", u"2.反趋向指标", true, false, true, false}, {u"MA", u"1.趋向指标", true, true, true, false},
            {u"KDJ", u"2.反趋向指标", true, false, true, false}, {u"WR", u"2.反趋向指标", true, false, false, false},
            {u"VOL", u"2.反趋向指标", true, false, true, false}, {u"OBV", u"elsewhere", true, false, false, false},
            {u"MINE", u"1.趋向指标", false, false, false, false}, {u"SECRET", u"1.趋向指标", false, false, false, true},
        };
        for (const Spec& s : specs) Store().Add(Make(s));
    }
    void TearDown() override {
        // Hooks are dropped before the rest is undone, as their lambdas refer to locals of a test
        // body that has already returned.
        ManageHook::Set(nullptr);
        ExportHook::Set(nullptr);
        CDlgMessage::SetShowHook(nullptr);
        platform::SetCommonDialogHook(nullptr);
        CProgramFormulaHost::Uninstall();
        Store().Clear();
        ClearFormularGroups(0);
        CColorManager::GetInstance()->m_nSkin = 0;
        CUserUsageHabit::GetInstance()->m_nTheme = 0;
        platform::PumpPending();
    }
    // This is the very list the manager edits, which lets a test check a record's flags behind the
    // tree as well as the labels in it.
    static CFormularList& Store() { return CData::GetInstance()->GetKLineData().GetFormularList(); }
    // Item labels under a parent, in order.
    static std::vector<CString> Labels(CKlineTreeCtl& t, HTREEITEM parent = TVI_ROOT) {
        std::vector<CString> out;
        // TVI_ROOT is no real item to ask for children, so the top level is reached through
        // GetRootItem. Only one level is collected: for the layout by group, the default gives the
        // group names and not their formulas.
        for (HTREEITEM i = parent == TVI_ROOT ? t.GetRootItem() : t.GetChildItem(parent); i; i = t.GetNextSiblingItem(i))
            out.push_back(t.GetItemText(i));
        return out;
    }
    // Depth-first search for the first item whose text starts with the prefix, or null if there is
    // none. A short name is best given with its following blank: "MA " matches "MA (1.趋向指标) dMA"
    // but would not match a name that merely begins with MA.
    static HTREEITEM Find(CKlineTreeCtl& t, const char16_t* prefix) {
        // A std::function, since the lambda calls itself and a plain auto lambda can't name itself
        // in its own body.
        std::function<HTREEITEM(HTREEITEM)> walk = [&](HTREEITEM first) -> HTREEITEM {
            for (HTREEITEM i = first; i; i = t.GetNextSiblingItem(i)) {
                if (t.GetItemText(i).Find(prefix) == 0) return i;
                if (HTREEITEM c = walk(t.GetChildItem(i))) return c;
            }
            return nullptr;
        };
        return walk(t.GetRootItem());
    }
    // Shows the manager modally and runs the hook while it is open. The hook has to end the
    // dialog, otherwise DoModal does not return. The caption also picks the mode, and an empty one
    // leaves the dialog's own caption in place.
    void RunManager(const CString& caption, ManageHook::Hook hook) {
        // The tab bar's first notice (posted at initialisation) is handled before the test acts.
        ManageHook::Set([hook](CKlineIndicatorsManage& dlg) {
            platform::PumpPending();
            hook(dlg);
        });
        CKlineIndicatorsManage dlg;
        if (!caption.IsEmpty()) dlg.m_strCaption = caption;
        dlg.DoModal();
        ManageHook::Set(nullptr);
    }
};

TEST_F(FormulaManager, LayoutsLabelsColoursAndTheFavouriteCount) {
    const CString fav = u"（" + LANG_TEXT(15976) + u"）";
    RunManager(CString(), [&](CKlineIndicatorsManage& dlg) {
        CKlineTreeCtl& t = dlg.m_tree;
        // By group: two groups; OBV's unknown group puts it under the last one.
        EXPECT_EQ(Labels(t), (std::vector<CString>{u"1.趋向指标", u"2.反趋向指标"}));
        HTREEITEM second = t.GetNextSiblingItem(t.GetRootItem());
        // Within a group the formulas stand in name order, not in the order they were added: RSI
        // went in first but comes third here.
        EXPECT_EQ(Labels(t, second),
                  (std::vector<CString>{u"KDJ dKDJ" + fav, u"OBV dOBV" + fav, u"RSI dRSI" + fav, u"VOL dVOL" + fav, u"WR dWR" + fav}));
        EXPECT_EQ(t.GetItemColor(t.GetRootItem()), CKlineTreeCtl::kGroupColour);
        // KDJ, OBV, RSI, VOL and WR. MA is a favourite too but belongs to the main chart, so it is
        // left out.
        EXPECT_EQ(t.FavouriteSubChartCount, 5);
        // The flat layouts have no group items, so each label carries its group in brackets. Tab 2
        // lists the six favourites, tab 3 the four formulas that are not system ones; OBV and WR
        // are both and appear in each.
        const struct {
            int tab;
            std::vector<CString> labels;
        } flat[] = {
            {2, {u"KDJ (2.反趋向指标) dKDJ" + fav, u"MA (1.趋向指标) dMA" + fav, u"OBV (elsewhere) dOBV" + fav,
                 u"RSI (2.反趋向指标) dRSI" + fav, u"VOL (2.反趋向指标) dVOL" + fav, u"WR (2.反趋向指标) dWR" + fav}},
            {3, {u"MINE (1.趋向指标) dMINE", u"OBV (elsewhere) dOBV" + fav, u"SECRET (1.趋向指标) dSECRET", u"WR (2.反趋向指标) dWR" + fav}},
        };
        for (const auto& f : flat) {
            // wParam is the tab's index. SendMessage returns only after the dialog has handled it,
            // so the labels can be read on the next line.
            dlg.SendMessage(WM_USER + 100, static_cast<WPARAM>(f.tab), 0);
            EXPECT_EQ(Labels(t), f.labels) << f.tab;
            EXPECT_EQ(t.FavouriteSubChartCount, 5) << "counted whichever records are listed";
            EXPECT_EQ(CurrentFormularTab, f.tab);
        }
        // Tab 1 lists all eight records, whatever their flags.
        dlg.SendMessage(WM_USER + 100, 1, 0);
        EXPECT_EQ(Labels(t).size(), 8u);
        EXPECT_EQ(t.GetItemColor(Find(t, u"MINE")), 0u);
        EXPECT_EQ(t.GetItemColor(Find(t, u"MA ")), CKlineTreeCtl::kFavouriteColour);
        // Selection: the note follows, and an encrypted formula cannot be modified.
        t.SelectItem(Find(t, u"SECRET"));
        platform::PumpPending();
        EXPECT_EQ(platform::Utf16ToUtf8(dlg.m_strNote.GetString()), "note of SECRET");
        // The lock bars only Modify. Delete stays enabled, since SECRET is a user formula.
        EXPECT_FALSE(dlg.Button(CKlineIndicatorsManage::kModifyId).IsWindowEnabled());
        EXPECT_TRUE(dlg.Button(CKlineIndicatorsManage::kDeleteId).IsWindowEnabled());
        t.SelectItem(Find(t, u"MINE"));
        EXPECT_TRUE(dlg.Button(CKlineIndicatorsManage::kModifyId).IsWindowEnabled());
        CString note;
        dlg.GetDlgItem(static_cast<int>(CKlineIndicatorsManage::kNoteId))->GetWindowText(note);
        EXPECT_EQ(note, CString(u"note of MINE"));
        dlg.EndDialog(IDOK);
    });
}

TEST_F(FormulaManager, TheFavouriteRuleKeepsFourSubChartFavourites) {
    std::vector<CString> told;
    // Every message is recorded and answered with Yes, so a deletion that asks for confirmation
    // goes ahead.
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        told.push_back(m.m_strText);
        m.EndDialog(IDYES);
    });
    RunManager(CString(), [&](CKlineIndicatorsManage& dlg) {
        CKlineTreeCtl& t = dlg.m_tree;
        dlg.SendMessage(WM_USER + 100, 2, 0);  // favourites
        // A system formula is never deleted.
        t.SelectItem(Find(t, u"RSI"));
        // The result tells the outcomes apart: 2 for a system formula, 0 for a favourite held back
        // by the rule, 1 for a formula really deleted.
        EXPECT_EQ(t.DeleteFormular(), 2);
        EXPECT_EQ(told.back(), LANG_TEXT(18692));
        // Five sub-chart favourites: dropping one is allowed and removes it from this layout.
        t.SelectItem(Find(t, u"WR"));
        dlg.OnSetFavourite();
        EXPECT_EQ(t.FavouriteSubChartCount, 4);
        // Gone from the tree only because this tab lists favourites; the record stays in the store
        // with its flag cleared, as the next line shows.
        EXPECT_FALSE(Find(t, u"WR"));
        EXPECT_EQ(Store().Find(u"WR")->data.frequentlyUsed, 0);
        // At four, every removal of a sub-chart favourite is refused and changes nothing.
        told.clear();
        t.SelectItem(Find(t, u"OBV"));
        dlg.OnSetFavourite();
        // OBV is a user formula, so it gets past the system check and is stopped by the favourite
        // rule. Dropping and deleting both bring the same message, hence the two equal entries.
        EXPECT_EQ(t.DeleteFormular(), 0);
        EXPECT_EQ(told, (std::vector<CString>{LANG_TEXT(18672), LANG_TEXT(18672)}));
        EXPECT_TRUE(Store().Find(u"OBV"));
        EXPECT_EQ(Store().Find(u"OBV")->data.frequentlyUsed, 1);
        // A main-chart favourite is never held back.
        t.SelectItem(Find(t, u"MA "));
        dlg.OnSetFavourite();
        EXPECT_EQ(Store().Find(u"MA")->data.frequentlyUsed, 0);
        // Elsewhere a dropped favourite stays, relabelled and black; setting it again marks it blue.
        dlg.SendMessage(WM_USER + 100, 1, 0);
        // The handle is used again after the change, which works because the item is relabelled in
        // place and not rebuilt.
        HTREEITEM mine = Find(t, u"MINE");
        t.SelectItem(mine);
        dlg.OnSetFavourite();
        EXPECT_EQ(t.GetItemText(mine), u"MINE (1.趋向指标) dMINE（" + LANG_TEXT(15976) + u"）");
        EXPECT_EQ(t.GetItemColor(mine), CKlineTreeCtl::kFavouriteColour);
        // MINE is a sub-chart formula, so marking it takes the count from 4 back to 5.
        EXPECT_EQ(t.FavouriteSubChartCount, 5);
        // Deleting a user formula asks first and removes it from the store.
        told.clear();
        t.SelectItem(Find(t, u"SECRET"));
        // SECRET is no favourite, so the rule does not apply, and its lock does not prevent
        // deletion.
        EXPECT_EQ(t.DeleteFormular(), 1);
        EXPECT_EQ(told, std::vector<CString>{LANG_TEXT(18696)});
        EXPECT_FALSE(Store().Find(u"SECRET"));
        EXPECT_FALSE(Find(t, u"SECRET"));
        dlg.EndDialog(IDOK);
    });
}

TEST_F(FormulaManager, AddAndDeleteFavouriteModes) {
    std::vector<CString> told;
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        told.push_back(m.m_strText);
        m.EndDialog(IDOK);
    });
    bool stillOpen = false;
    // The caption text is what switches the manager into this mode; nothing else is set on the
    // dialog.
    RunManager(LANG_TEXT(16396), [&](CKlineIndicatorsManage& dlg) {
        EXPECT_EQ(dlg.GetMode(), CKlineIndicatorsManage::kAddFavourite);
        EXPECT_FALSE(dlg.Button(CKlineIndicatorsManage::kNewId).GetStyle() & WS_VISIBLE);
        CString text;
        // The close button is the same control as in the normal mode, only with another text.
        dlg.Button(CKlineIndicatorsManage::kCloseId).GetWindowText(text);
        EXPECT_EQ(text, LANG_TEXT(16400));
        CKlineTreeCtl& t = dlg.m_tree;
        EXPECT_EQ(Labels(t).size(), 8u);
        t.SelectItem(Find(t, u"MINE"));
        dlg.SendMessage(WM_USER + 111);  // "Add"
        EXPECT_EQ(Store().Find(u"MINE")->data.frequentlyUsed, 1);
        // A second Add of the same formula changes nothing and brings the only message of this
        // run; the first Add was silent.
        dlg.SendMessage(WM_USER + 111);
        EXPECT_EQ(told, std::vector<CString>{LANG_TEXT(18680)});
        // Taken before the closing message is sent, because the window no longer exists once the
        // dialog has ended. It shows that neither Add closed the manager.
        stillOpen = IsWindow(dlg.GetSafeHwnd()) != FALSE;
        dlg.SendMessage(WM_USER + 112);
    });
    EXPECT_TRUE(stillOpen);
    RunManager(LANG_TEXT(16408), [&](CKlineIndicatorsManage& dlg) {
        EXPECT_EQ(dlg.GetMode(), CKlineIndicatorsManage::kDeleteFavourite);
        CKlineTreeCtl& t = dlg.m_tree;
        // Six favourites from SetUp plus MINE, whose flag the first run left set in the shared
        // store.
        EXPECT_EQ(Labels(t).size(), 7u);  // the favourites, MINE among them now
        t.SelectItem(Find(t, u"MINE"));
        // In this mode "Delete" clears the favourite flag and keeps the formula. With MINE there
        // are six sub-chart favourites, so the rule of four does not hold this one back.
        dlg.SendMessage(WM_USER + 116);  // "Delete"
        EXPECT_EQ(Store().Find(u"MINE")->data.frequentlyUsed, 0);
        EXPECT_TRUE(Store().Find(u"MINE"));
        EXPECT_EQ(Labels(t).size(), 6u);
        dlg.SendMessage(WM_USER + 112);
    });
}

TEST_F(FormulaManager, ImportRebuildsTheTreeAndExportWritesTheTickedFormulas) {
    TempDir dir;
    std::vector<CString> told;
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        told.push_back(m.m_strText);
        m.EndDialog(IDOK);
    });
    {
        // NEWONE exists only inside this block and in the file written from it. Finding it in the
        // tree later proves that it came from the file.
        std::unique_ptr<CFormularContent> n(Make({u"NEWONE", u"1.趋向指标", false, false, false, false}));
        ASSERT_TRUE(ExportFormulars(dir.File("in.fnc"), false, u"", {std::vector<CFormularContent*>{n.get()}, {}, {}}));
    }
    // Given without an extension on purpose; the export is expected to write "out.xj".
    CString savePath = dir.File("out");
    // One hook serves both file dialogs and tells them apart by kind. Returning true stands for a
    // chosen file, false for a cancelled dialog.
    platform::SetCommonDialogHook([&](platform::CommonDialogRequest& r) {
        r.fileName = r.kind == platform::CommonDialogKind::OpenFile ? dir.File("in.fnc") : savePath;
        return true;
    });
    RunManager(CString(), [&](CKlineIndicatorsManage& dlg) {
        dlg.SendMessage(WM_USER + 100, 1, 0);
        dlg.SendMessage(WM_USER + 117);  // import
        EXPECT_TRUE(Find(dlg.m_tree, u"NEWONE"));
        EXPECT_TRUE(dlg.m_bReady);
        dlg.EndDialog(IDOK);
    });
    ExportHook::Set([&](CExportFormular& dlg) {
        CKlineTreeCtl& t = dlg.m_tree;
        // Nothing ticked: refused, the dialog stays.
        dlg.OnOK();
        // The refusal must leave the dialog open, since the rest of this hook goes on working in
        // it.
        EXPECT_EQ(told.back(), LANG_TEXT(19600));
        // A group's box ticks its formulas.
        HTREEITEM first = t.GetRootItem();
        t.SetCheck(first, TRUE);
        // The tick is carried from the group to its formulas by this call, made by the test right
        // after setting the group's own box.
        dlg.CheckDescendants(first, TRUE);
        EXPECT_EQ(t.CheckedRecords().size(), 4u);  // MA, MINE, NEWONE, SECRET
        // Selecting a group empties the boxes; a protected formula's text is hidden.
        t.SelectItem(Find(t, u"MINE"));
        EXPECT_EQ(dlg.m_strText, CString(u"x:c;"));
        t.SelectItem(first);
        EXPECT_TRUE(dlg.m_strText.IsEmpty());
        dlg.OnOK();
    });
    CExportFormular dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // SECRET is locked and stays out; the path without a dot gets ".xj".
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(dir.path() / "out.xj", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::unique_ptr<CFormularContent>> written;
    ASSERT_TRUE(ReadFormularExchange(bytes.data(), bytes.size(), written));
    // Four were ticked and SECRET is dropped, which leaves MA, MINE and NEWONE. An ASSERT, as the
    // next line reads the first of them.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0]->name, CString(u"MA"));
    // Searched for at every position, because told also holds the messages of the earlier import
    // and of the refused export.
    EXPECT_NE(std::find(told.begin(), told.end(), LANG_TEXT(18612)), told.end());
}

// What the export writes, the import's file dialog lists and reads back, whatever the folder's
// name and whether the user gave an extension; a file of the older kind (*.fnc) is listed too.
TEST_F(FormulaManager, AnExportedFileIsOfferedBackByTheImport) {
    // One round trip: where the file is saved, what is typed as its name, and the name that must
    // then be found in the folder.
    struct Case {
        const char* folder;
        const char* typed;  // what the user types into the save dialog
        const char* written;
    };
    // With "my.formulas/set" a search for a dot in the whole path would find one and add no
    // extension, so only the file name itself may be looked at.
    const Case cases[] = {
        {"plain", "set", "set.xj"},
        {"my.formulas", "set", "set.xj"},  // a dot in the folder is no extension
        {"plain", "set.xj", "set.xj"},
    };
    std::vector<CString> told;
    CDlgMessage::SetShowHook([&](CDlgMessage& m) {
        told.push_back(m.m_strText);
        m.EndDialog(IDOK);
    });
    // The names the desktop's dialog lists in a folder for the filter it was given.
    auto listed = [](const std::filesystem::path& folder, const CString& filter) {
        std::vector<std::string> patterns;
        const std::string shown = platform::Utf16ToUtf8(platform::DesktopFileFilter(filter).view());
        // Entries are parted by ";;", and only the first one counts, as the dialog opens with it.
        // With a single entry find gives npos and substr keeps the whole text.
        std::string entry = shown.substr(0, shown.find(";;"));
        if (const auto open = entry.find('('); open != std::string::npos)
            entry = entry.substr(open + 1, entry.find(')') - open - 1);
        // Splits the bracket's content at blanks: "*.xj *.fnc" gives "*.xj" from 0 to 4 and
        // "*.fnc" from 5 to 10. For the last pattern find returns npos, which min cuts down to the
        // length, and an empty piece between two blanks is skipped.
        for (std::size_t at = 0; at < entry.size();) {
            const std::size_t end = std::min(entry.find(' ', at), entry.size());
            if (end > at) patterns.push_back(entry.substr(at, end - at));
            at = end + 1;
        }
        std::vector<std::string> names;
        for (const auto& f : std::filesystem::directory_iterator(folder))
            for (const std::string& p : patterns)
                if (fnmatch(p.c_str(), f.path().filename().c_str(), 0) == 0) {
                    // Added once and then left, so a file that fits two patterns is not listed
                    // twice.
                    names.push_back(f.path().filename().string());
                    break;
                }
        // A directory is walked in no fixed order; sorting makes the comparisons below stable.
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.typed);
        // A fresh folder for each case; otherwise "set.xj" from the case before could pass for the
        // one expected now.
        TempDir dir;
        std::filesystem::create_directories(dir.path() / c.folder);
        const std::filesystem::path folder = dir.path() / c.folder;
        {
            // A file an earlier version exported.
            std::unique_ptr<CFormularContent> old(Make({u"OLDONE", u"1.趋向指标", false, false, false, false}));
            // The name has an extension already, so nothing is appended and the file keeps its
            // ".fnc".
            ASSERT_TRUE(ExportFormulars(CString((folder / "old.fnc").string()), false, u"",
                                        {std::vector<CFormularContent*>{old.get()}, {}, {}}));
        }
        platform::SetCommonDialogHook([&](platform::CommonDialogRequest& r) {
            EXPECT_EQ(r.kind, platform::CommonDialogKind::SaveFile);
            // The name goes back as typed, without an extension where the case has none, so adding
            // one is left to the export.
            r.fileName = CString((folder / c.typed).string());
            return true;
        });
        ExportHook::Set([&](CExportFormular& dlg) {
            CKlineTreeCtl& t = dlg.m_tree;
            t.SetCheck(Find(t, u"MINE"), TRUE);
            dlg.OnOK();
        });
        CExportFormular exportDlg;
        ASSERT_EQ(exportDlg.DoModal(), IDOK);
        ExportHook::Set(nullptr);
        // This filter leaves out "old.fnc", so the list holds exactly what the export has just
        // written. A file saved as plain "set" would be missing from it.
        EXPECT_EQ(listed(folder, u"*.xj||"), std::vector<std::string>{c.written});

        // The library loses MINE; the import brings it back from the file the dialog lists.
        ASSERT_TRUE(Store().Remove(u"MINE"));
        ASSERT_FALSE(Store().Find(u"MINE"));
        std::vector<std::string> offered;
        platform::SetCommonDialogHook([&](platform::CommonDialogRequest& r) {
            EXPECT_EQ(r.kind, platform::CommonDialogKind::OpenFile);
            offered = listed(folder, r.filter);
            // A file that the dialog would not list can't be chosen, so the dialog counts as
            // cancelled and the check for MINE at the end fails.
            if (std::find(offered.begin(), offered.end(), c.written) == offered.end()) return false;
            r.fileName = CString((folder / c.written).string());
            return true;
        });
        RunManager(CString(), [&](CKlineIndicatorsManage& dlg) {
            dlg.SendMessage(WM_USER + 117);  // import
            dlg.EndDialog(IDOK);
        });
        EXPECT_EQ(offered, (std::vector<std::string>{"old.fnc", c.written}));
        // The next case depends on this as well: it ticks MINE in the export tree again.
        EXPECT_TRUE(Store().Find(u"MINE"));
    }
}

// The export's two check boxes: each label shows all its lines above the next field in every
// language, and each box stands out from the dialog's face in both skins and answers a click.
TEST_F(FormulaManager, ExportCheckBoxesShowWholeAndStandOut) {
    // Sums the differences of the three channels, from 0 for equal colours to 765 for black
    // against white. Black against (10, 20, 40) gives 70.
    auto distance = [](COLORREF a, COLORREF b) {
        return std::abs(int(GetRValue(a)) - int(GetRValue(b))) + std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
               std::abs(int(GetBValue(a)) - int(GetBValue(b)));
    };
    dlgtest::ForEachSkinAndLanguage([&](int skin, int lang, const std::string& where) {
        ExportHook::Set([&](CExportFormular& dlg) {
            platform::PumpPending();
            // Gives a control's rectangle in the dialog's client coordinates, so that labels,
            // boxes and fields can be compared with each other and with the client area.
            auto place = [&](UINT id) {
                CRect r;
                dlg.GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
                dlg.ScreenToClient(&r);
                return r;
            };
            CRect client;
            dlg.GetClientRect(&client);
            platform::WindowImage img;
            // Rendered once, before the clicks further down, so both boxes are examined in their
            // unticked state.
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
            CRect win;
            dlg.GetWindowRect(&win);
            // The image covers the whole window with its frame, whereas the boxes are measured
            // from the client area. origin minus win's corner is the offset: with the window at
            // (100, 100) and the client area at (103, 125), client point (5, 5) is image pixel (8,
            // 30).
            CPoint origin(0, 0);
            dlg.ClientToScreen(&origin);
            const COLORREF face = CColorManager::GetInstance()->GetColor(48);
            // Each row names a label, its box and the field that follows below, whose top edge the
            // label must not pass.
            const struct {
                UINT label, box, next;
            } rows[] = {{CExportFormular::kSetPasswordLabelId, CExportFormular::kSetPasswordId, CExportFormular::kPasswordId},
                        {CExportFormular::kFullEncryptLabelId, CExportFormular::kFullEncryptId, CExportFormular::kDescriptionId}};
            for (const auto& row : rows) {
                CWnd* label = dlg.GetDlgItem(static_cast<int>(row.label));
                const CRect at = place(row.label);
                CString text;
                label->GetWindowText(text);
                CClientDC dc(label);
                CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(label->SendMessage(WM_GETFONT)));
                // The text has to be measured in the label's own font. If the label reports none,
                // old stays null and the context's default font is used.
                CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
                CRect need(0, 0, at.Width(), 0);
                // DT_CALCRECT draws nothing; it wraps the text at the label's width and sets the
                // rectangle to the height that all its lines need.
                dc.DrawText(text, &need, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
                if (old) dc.SelectObject(old);
                EXPECT_LE(need.Height(), at.Height()) << where << " label " << row.label;
                EXPECT_LE(at.bottom, place(row.next).top) << where << " label " << row.label;
                EXPECT_LE(at.right, client.right) << where;
                // The box face: some of its pixels differ plainly from the dialog's face.
                const CRect box = place(row.box);
                // The largest distance in the 16 columns at the left of the control, where the box
                // is drawn. The caption beside it is kept out, since its dark text alone could
                // otherwise pass the limit.
                int best = 0;
                for (int y = box.top; y < box.bottom; ++y)
                    for (int x = box.left; x < box.left + 16; ++x)
                        best = std::max(best, distance(img.Pixel(x + origin.x - win.left, y + origin.y - win.top), face));
                EXPECT_GT(best, 150) << where << " box " << row.box;
                auto* button = static_cast<CButton*>(dlg.GetDlgItem(static_cast<int>(row.box)));
                // The point is relative to the button: x 7 lies within the 16 columns examined
                // above, and y is the middle, 9 for a height of 18.
                platform::testinput::SendClick(button->GetSafeHwnd(), POINT{7, box.Height() / 2});
                platform::PumpPending();
                // A single click has to tick the box, which starts out unticked in each newly
                // built dialog.
                EXPECT_EQ(button->GetCheck(), BST_CHECKED) << where << " box " << row.box;
            }
            if (lang == LANG_VIE)
                platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(skin ? "formula_export_vi_white" : "formula_export_vi_black"));
            // Cancelled, so no export is started and no file dialog opens.
            dlg.EndDialog(IDCANCEL);
        });
        CExportFormular dlg;
        dlg.DoModal();
        ExportHook::Set(nullptr);
    });
    // The loop leaves the last language set and the fixture's TearDown does not touch it, so it is
    // put back here.
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
}

TEST_F(FormulaManager, LooksInBothSkins) {
    for (int skin : {0, 1}) {
        CColorManager::GetInstance()->m_nSkin = skin;
        // Skin and theme are kept in two different objects and are set together, so that all parts
        // of the window follow the same look.
        CUserUsageHabit::GetInstance()->m_nTheme = skin;
        COLORREF corner = 0;
        RunManager(CString(), [&](CKlineIndicatorsManage& dlg) {
            platform::PumpPending();
            platform::WindowImage img;
            ASSERT_TRUE(platform::RenderWindow(dlg.GetSafeHwnd(), img));
            CRect client, win;
            dlg.GetClientRect(&client);
            // Three pixels in from the lower right corner, where the bare dialog face is expected.
            // The point goes from client to screen coordinates and then, less the window's corner,
            // to a pixel of the image.
            CPoint p(client.right - 3, client.bottom - 3);
            dlg.ClientToScreen(&p);
            dlg.GetWindowRect(&win);
            corner = img.Pixel(p.x - win.left, p.y - win.top);
            platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(skin ? "formula_manager_white" : "formula_manager_black"));
            dlg.EndDialog(IDOK);
        });
        // Compared after the dialog has closed, while the skin is still the one of this round, so
        // GetColor gives the matching colour.
        EXPECT_EQ(corner, CColorManager::GetInstance()->GetColor(48));
        ExportHook::Set([&](CExportFormular& dlg) {
            platform::PumpPending();
            platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(skin ? "formula_export_white" : "formula_export_black"));
            dlg.EndDialog(IDCANCEL);
        });
        CExportFormular dlg;
        dlg.DoModal();
        ExportHook::Set(nullptr);
    }
}

}  // namespace

namespace {

// The tab bar's chosen tab reads in every skin and language (its caption stands out from its
// fill), and the buttons beside the tree, wider in Vietnamese, keep clear of the tree's border
// and of the dialog's edge and show their texts whole.
TEST_F(FormulaManager, ChosenTabReadsAndButtonsKeepClearOfTheTree) {
    auto distance = [](COLORREF a, COLORREF b) {
        return std::abs(int(GetRValue(a)) - int(GetRValue(b))) + std::abs(int(GetGValue(a)) - int(GetGValue(b))) +
               std::abs(int(GetBValue(a)) - int(GetBValue(b)));
    };
    dlgtest::ForEachSkinAndLanguage([&](int skin, int lang, const std::string& where) {
        RunManager(CString(), [&](CKlineIndicatorsManage& dlg) {
            platform::WindowImage img;
            // Only the tab bar is rendered, so the rectangles of its items fit the image without
            // an offset.
            ASSERT_TRUE(platform::RenderWindow(dlg.m_tab.GetSafeHwnd(), img));
            // The first tab has to be the chosen one, because the item at index 0 is examined
            // below.
            ASSERT_EQ(dlg.m_tab.GetCurSel(), 0) << where;
            CRect chosen = dlg.m_tab.m_items[0].rect;
            // Drops two pixels on each side to keep the tab's border out, which could otherwise
            // stand in for the caption as the strongest contrast.
            chosen.DeflateRect(2, 2);
            // Sampled in the corner, away from the caption, to get the plain fill that each pixel
            // is compared with.
            const COLORREF fill = img.Pixel(chosen.left + 1, chosen.top + 1);
            int strongest = 0;
            for (int y = chosen.top; y < chosen.bottom; ++y)
                for (int x = chosen.left; x < chosen.right; ++x) strongest = std::max(strongest, distance(img.Pixel(x, y), fill));
            // 300 of 765 at most: a grey caption (90, 90, 90) on black reaches 270 and fails,
            // (110, 110, 110) reaches 330 and passes.
            EXPECT_GT(strongest, 300) << where << ": the chosen tab's caption against its fill " << std::hex << fill;

            CRect client, tree;
            dlg.GetClientRect(&client);
            dlg.m_tree.GetWindowRect(&tree);
            dlg.ScreenToClient(&tree);
            for (auto& [id, button] : dlg.m_buttons) {
                // Buttons that the current mode hides are passed over, as their places and texts
                // don't matter.
                if (!(button.GetStyle() & WS_VISIBLE)) continue;
                CRect rc;
                button.GetWindowRect(&rc);
                dlg.ScreenToClient(&rc);
                // Four pixels must stay free on either side: with the tree ending at 300, a button
                // may start at 304 but not at 303.
                EXPECT_GE(rc.left, tree.right + 4) << where << " button " << id << " runs onto the tree";
                EXPECT_LE(rc.right, client.right - 4) << where << " button " << id << " runs off the dialog";
                CString text;
                button.GetWindowText(text);
                CClientDC dc(&button);
                CFont* old = button.m_pFont ? dc.SelectObject(button.m_pFont) : nullptr;
                // The text needs eight pixels to spare within the button: one 60 wide calls for a
                // button of at least 68.
                EXPECT_LE(dc.GetTextExtent(text).cx + 8, rc.Width()) << where << " button " << id;
                // The font belongs to the button, so the old one is selected back before the
                // context goes away.
                if (old) dc.SelectObject(old);
            }
            if (lang == LANG_VIE)
                platform::RenderWindowToPng(dlg.GetSafeHwnd(), Artefact(skin ? "formula_manager_vi_white" : "formula_manager_vi_black"));
            dlg.EndDialog(IDOK);
        });
    });
    // Needed here as well, since the loop over the languages changes the program-wide setting.
    CTextRes::GetInstance()->SetLangType(LANG_CHS);
}

}  // namespace
