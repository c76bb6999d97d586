/*
 * Checks how CConfig stores a user's settings as binary blobs in the user database, and what it
 * does with blobs that are short, damaged, older or newer. Put and Get move the raw bytes of one
 * kind without going through CConfig's own load and save methods, so a test can plant a broken
 * blob or see exactly what a save wrote. CConfig, CStockPublic, CTextRes and CDorvane are shared
 * objects; a test that wants a value from the database rather than from memory releases CConfig,
 * fetches it again into c and then loads.
 */
#include <cstring>

#include "ConfigFixture.h"
#include "core/ColorManager.h"
#include "data/Data.h"
#include "data/ZiXuan.h"
#include "platform/DamagedFiles.h"
#include "platform/Utf.h"

#include <filesystem>
#include <fstream>

namespace {

class SettingsBlobs : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        CStockPublic::GetInstance()->LoadAll();
        LoginAs(u"880011");
        c = CConfig::GetInstance();
    }
    // Writes the bytes as given, so a test can store lengths and values that CConfig's own save
    // methods would not produce.
    void Put(int kind, const std::vector<unsigned char>& b) {
        ASSERT_TRUE(CDorvane::GetInstance()->SavUserConfigParamBlobInfo(static_cast<E_DB_CONFIG_TYPE>(kind), b.data(),
                                                                        static_cast<int>(b.size())));
    }
    // Reads in two steps: the call with a null buffer yields the size, the second fills a buffer
    // of that size. A blob that is absent gives an empty vector, which tests use to show that
    // nothing was stored.
    std::vector<unsigned char> Get(int kind) {
        int size = 0;
        auto* db = CDorvane::GetInstance();
        if (!db->LoadUserConfigParamBlobInfo(static_cast<E_DB_CONFIG_TYPE>(kind), nullptr, size)) return {};
        std::vector<unsigned char> b(static_cast<std::size_t>(size));
        db->LoadUserConfigParamBlobInfo(static_cast<E_DB_CONFIG_TYPE>(kind), b.data(), size);
        return b;
    }
    // Four bytes per number, lowest byte first: Ints({8}) is 08 00 00 00.
    static std::vector<unsigned char> Ints(std::initializer_list<int> v) {
        std::vector<unsigned char> b(v.size() * 4);
        std::size_t i = 0;
        for (int x : v) WriteLE32(b.data() + 4 * i++, x);
        return b;
    }
    // The record starts zeroed, so the bytes behind a short text are 0 and two blobs with the same
    // texts are equal byte for byte.
    static std::vector<unsigned char> HotKey(int id, const char16_t* name, const char16_t* key) {
        HotKeyRecord r{};
        r.id = id;
        CopyFixedText(r.name, name);
        CopyFixedText(r.key, key);
        std::vector<unsigned char> b(sizeof r);
        std::memcpy(b.data(), &r, sizeof r);
        return b;
    }
    std::vector<int> HotKeyIds() {
        std::vector<int> v;
        for (auto* r : c->GetHotKeyList()) v.push_back(r->id);
        return v;
    }
    // Dangles after CConfig::ReleaseInstance, so a test that releases the object must assign this
    // again before using it.
    CConfig* c = nullptr;
};

TEST_F(SettingsBlobs, RecordLayoutsAreTheStoredOnes) {
    const auto b = HotKey(50, u"Line", u"CTRL+1");
    // 4 bytes of id, 40 for a name of 20 UTF-16 units and 80 for a key of 40 units make 124, so
    // the key starts at byte 44. Stored blobs are plain runs of such records: a change of field
    // size or padding would make existing ones unreadable.
    ASSERT_EQ(b.size(), 124u);
    EXPECT_EQ(ReadLE32(b.data()), 50);
    EXPECT_EQ(b[4], 'L');
    EXPECT_EQ(b[5], 0);
    EXPECT_EQ(b[44], 'C');
    EXPECT_EQ(sizeof(LOGFONTW), 92u);
    EXPECT_EQ(sizeof(DaySession), 13u);
}

TEST_F(SettingsBlobs, BuiltInHotKeysAndLookups) {
    c->LoadHotKeys();
    const auto ids = HotKeyIds();
    ASSERT_EQ(ids.size(), 42u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(std::vector<int>(ids.end() - 4, ids.end()), (std::vector<int>{54, 55, 56, 57}));
    EXPECT_EQ(c->FindHotKeyId(u"ctrl+1"), 50);
    // 0 means not found, and an empty text finds nothing.
    EXPECT_EQ(c->FindHotKeyId(u""), 0);
    EXPECT_EQ(c->FindHotKeyId(u"CTRL+Z"), 0);
    std::vector<CString> keys;
    // CTRL+1 also ends in 1 but must not be returned; only the combination with ENTER counts.
    for (auto* r : c->FindEnterHotKeys(u"1")) keys.push_back(r->key);
    EXPECT_EQ(keys, (std::vector<CString>{u"1+ENTER"}));
    keys.clear();
    for (auto* r : c->FindEnterHotKeys(u"D")) keys.push_back(r->key);
    EXPECT_EQ(keys, (std::vector<CString>{u"D+ENTER"}));
}

TEST_F(SettingsBlobs, StoredHotKeysGainTheMissingOnes) {
    auto b = HotKey(50, u"x", u"CTRL+9");
    b.resize(130, 0xEE);  // one whole record and a damaged tail
    Put(101, b);
    c->LoadHotKeys();
    // The 6 bytes after the first 124 do not make a record and are dropped. Of the 42 built-in
    // keys, just these five are added when missing, behind the stored ones; the others stay out,
    // so a list the user has shortened is not filled up again.
    EXPECT_EQ(HotKeyIds(), (std::vector<int>{50, 37, 54, 55, 56, 57}));
    EXPECT_EQ(c->FindHotKeyId(u"ctrl+9"), 50);
    // The language is set before the new object loads its keys, so their names are built in that
    // language.
    CTextRes::GetInstance()->SetLangType(2);
    CConfig::ReleaseInstance();
    c = CConfig::GetInstance();
    c->LoadHotKeys();
    EXPECT_EQ(CString(c->GetHotKeyList().back()->name), u"");
    // The lookup takes a text such as New Order as well as a key combination.
    EXPECT_EQ(c->FindHotKeyId(u"New Order"), 37);
}

TEST_F(SettingsBlobs, UnterminatedStoredFieldsAreCut) {
    std::vector<unsigned char> b(124, 'A');  // every field full, no terminator anywhere
    WriteLE32(b.data(), 77);
    Put(101, b);
    c->LoadHotKeys();
    HotKeyRecord* r = c->GetHotKeyList().front();
    EXPECT_EQ(r->id, 77);
    // One unit of each field goes to the terminator: 20 units leave 19 characters, 40 leave 39.
    EXPECT_EQ(FixedTextLength(r->name), 19u);
    EXPECT_EQ(FixedTextLength(r->key), 39u);
    // No result is checked: the lookup only has to get through the cut fields without running past
    // their ends.
    c->FindHotKeyId(u"X");
}

TEST_F(SettingsBlobs, LongNamesAreCutToTheField) {
    CTextRes::GetInstance()->SetLangType(2);
    c->LoadHotKeys();
    c->AddHotKeyIfMissing(38, u"F12");
    c->RefreshTexts();
    for (auto* r : c->GetHotKeyList()) {
        ASSERT_LT(FixedTextLength(r->name), 20u);
        // The name field has 20 units, so a longer text keeps its first 19 characters.
        if (r->id == 38) { EXPECT_EQ(CString(r->name), CConfig::GetHotKeyName(38).Left(19)); }
    }
    EXPECT_EQ(CConfig::GetHotKeyName(18), CString(u"+1") + CTextRes::GetInstance()->LoadStringW(7234, 1));
    // 58 is one past the last built-in id and has no name.
    EXPECT_TRUE(CConfig::GetHotKeyName(58).IsEmpty());
}

TEST_F(SettingsBlobs, HotKeysStayUsableAfterSave) {
    c->SetMainWndShown(true);
    c->LoadHotKeys();
    // A copy of the list of pointers, so equality after the save means the very same records, not
    // just equal content.
    auto keys = c->GetHotKeyList();
    c->Save();
    EXPECT_EQ(c->GetHotKeyList(), keys) << "the records in use are not freed by a save";
    EXPECT_EQ(c->FindHotKeyId(u"CTRL+1"), 50);
    EXPECT_EQ(Get(101).size(), 42u * 124u);
}

TEST_F(SettingsBlobs, Periods) {
    c->LoadPeriods();
    ASSERT_EQ(c->GetPeriods().size(), 15u);
    EXPECT_EQ(c->GetPeriods()[1].code, 35);
    // Each record is a pair of code and shown flag, 8 bytes. Code 9 is unknown but its record is
    // kept and gets a placeholder name; code 5 is stored as hidden.
    Put(106, Ints({9, 1, 5, 0}));
    c->LoadPeriods();
    ASSERT_EQ(c->GetPeriods().size(), 2u);
    c->RefreshTexts();
    EXPECT_EQ(c->GetPeriods()[0].name, u"未知周期");
    EXPECT_EQ(c->GetPeriods()[1].shown, 0);
    // 3 bytes are less than one 8-byte record.
    Put(106, {1, 2, 3});
    c->LoadPeriods();
    EXPECT_EQ(c->GetPeriods().size(), 15u) << "no whole record: the defaults";
    // The 3 bytes planted above must survive the save, which shows that the empty list wrote
    // nothing.
    c->Periods().clear();
    c->SavePeriods();
    EXPECT_EQ(Get(106).size(), 3u) << "an empty list is never saved";
    CTextRes::GetInstance()->SetLangType(2);
    EXPECT_EQ(CConfig::GetPeriodName(37), u"120Min");
}

TEST_F(SettingsBlobs, EveryBlobRoundTripsThroughSaveAndLoad) {
    c->SetMainWndShown(true);
    c->LoadUserSettings();
    c->m_aOptions[14] = 1;
    c->m_aOptions[49] = -7;
    c->m_aFonts[2].lfHeight = -20;
    CopyFixedText(c->m_aFonts[2].lfFaceName, u"微软雅黑");
    c->m_aOptionTexts[7] = u"自定义 text ✓";
    // The slot keeps 511 bytes of text. At 3 bytes a character 170 fit, using 510; the last byte
    // stays unused rather than holding part of a character.
    c->m_aOptionTexts[8] = CString(u'字', 300);  // 900 bytes: cut at a whole character
    ColourScheme s;
    s.name = u"mine";
    s.id = 1;
    s.flag = 3;
    // Gives each slot its own value, so a shifted or swapped slot shows up: slot 59 gets 0x3B76B1.
    for (int i = 0; i < kSchemeColours; ++i) s.colours[i] = static_cast<COLORREF>(0x010203 * i);
    c->m_listUserSchemes.push_back(s);
    CStockPublic::GetInstance()->m_listL4 = {{8, 120}, {17, 70}};
    c->Periods()[0].shown = 1;
    c->m_nSkin = 1;
    c->Save();

    // Both objects are emptied before the reload, so the values checked below come from the
    // database and not from memory.
    CConfig::ReleaseInstance();
    CStockPublic::ClearAll();
    CStockPublic::GetInstance()->LoadAll();
    c = CConfig::GetInstance();
    // Has to be set before LoadUserSettings, which applies the scheme that belongs to the skin:
    // here the one saved with id 1.
    c->m_nSkin = 1;
    c->LoadUserSettings();
    EXPECT_EQ(c->m_aOptions[14], 1);
    EXPECT_EQ(c->m_aOptions[49], -7);
    EXPECT_EQ(c->m_aFonts[2].lfHeight, -20);
    EXPECT_EQ(CString(c->m_aFonts[2].lfFaceName), u"微软雅黑");
    EXPECT_EQ(c->m_aFonts[9].lfHeight, -14);
    EXPECT_EQ(c->m_aOptionTexts[7], u"自定义 text ✓");
    EXPECT_EQ(c->m_aOptionTexts[8], CString(u'字', 170)) << "511 bytes hold 170 whole characters";
    ASSERT_EQ(c->m_listUserSchemes.size(), 1u);
    EXPECT_EQ(c->m_listUserSchemes.front().flag, 3);
    EXPECT_EQ(c->m_aColours[59], static_cast<COLORREF>(0x010203 * 59)) << "the scheme of the skin is applied";
    EXPECT_EQ(c->m_nSchemeId, 1);
    EXPECT_EQ(CStockPublic::GetInstance()->m_listL4, (ColumnList{{8, 120}, {17, 70}}));
    EXPECT_EQ(c->GetPeriods()[0].shown, 1);
    EXPECT_TRUE(Get(105).empty()) << "a version no login has checked is not stored";
}

// Font 9 is set again at every read of saved fonts: fonts that read back as the ones in use are
// not saved again (the first start's stay as stored), a font the user changed is.
TEST_F(SettingsBlobs, FontsThatReadBackAsTheOnesInUseAreNotSavedAgain) {
    ASSERT_EQ(c->SaveFonts(), 1);  // the first start's: font 9 as built, -12 and bold
    const std::vector<unsigned char> first = Get(3);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kFontBlobSize));
    // After a load font 9 is -14 in memory but still -12 in the blob, so comparing memory with the
    // stored bytes would find a difference at every start. The second round shows that the first
    // left nothing behind.
    for (int start = 0; start < 2; ++start) {
        ASSERT_EQ(c->LoadUserFonts(), 1);
        ASSERT_EQ(c->m_aFonts[9].lfHeight, -14);
        // Returns 1 even when nothing is written, so the stored bytes are compared as well.
        EXPECT_EQ(c->SaveFonts(), 1);
        EXPECT_EQ(Get(3), first) << "nothing changed: nothing written";
    }
    c->m_aFonts[2].lfHeight = -20;
    EXPECT_EQ(c->SaveFonts(), 1);
    ASSERT_EQ(c->LoadUserFonts(), 1);
    EXPECT_EQ(c->m_aFonts[2].lfHeight, -20);
    EXPECT_EQ(c->m_aFonts[9].lfHeight, -14);
}

TEST_F(SettingsBlobs, DamagedBlobsAreRefusedAndTheValuesStay) {
    CStockPublic* sp = CStockPublic::GetInstance();
    const ColumnList l2 = sp->m_listL2;
    struct Case {
        const char* what;
        int kind;
        std::vector<unsigned char> blob;
    };
    // A column list is made of pairs of column and width, 8 bytes each. In the last case the first
    // pair, 8 and 85, is valid, yet the list in use must stay as a whole.
    const Case cases[] = {
        {"column list of 4 bytes", 108, Ints({8})},
        {"column width below 0", 108, Ints({8, -5})},
        {"column width absurd", 108, Ints({8, 85, 3, 2000000000})},
    };
    for (const auto& k : cases) {
        Put(k.kind, k.blob);
        c->LoadColumnList(k.kind);
        EXPECT_EQ(sp->m_listL2, l2) << k.what;
    }
    // A short colour scheme is skipped, the good one is read.
    auto* db = CDorvane::GetInstance();
    // A scheme is 60 colours of 4 bytes. The one named short stores only the first 100 bytes of
    // the same buffer.
    std::vector<unsigned char> colours(240, 0x11);
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, u"short", 0, 0, colours.data(), 100));
    ASSERT_TRUE(db->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, u"whole", 0, 0, colours.data(), 240));
    const COLORREF before = c->m_aColours[0];
    EXPECT_EQ(c->LoadUserSchemes(), 1);
    ASSERT_EQ(c->m_listUserSchemes.size(), 1u);
    EXPECT_EQ(c->m_listUserSchemes.front().name, u"whole");
    EXPECT_NE(before, c->m_aColours[0]);
    // Fonts: no whole record keeps the built-in fonts.
    Put(3, std::vector<unsigned char>(91, 0x7F));
    // 91 bytes are one short of a 92-byte font record.
    EXPECT_EQ(c->LoadUserFonts(), 1 - 1);
    EXPECT_EQ(c->m_aFonts[0].lfHeight, -12);
    // A face name without its end is cut inside the record.
    Put(3, std::vector<unsigned char>(1000, 0x41));
    // 1000 bytes hold ten records of 92 and 80 bytes over. Each field reads as 0x41 bytes, yet
    // font 9 still ends at its fixed height and weight.
    EXPECT_EQ(c->LoadUserFonts(), 1);
    EXPECT_EQ(c->m_aFonts[9].lfHeight, -14);
    EXPECT_EQ(c->m_aFonts[9].lfWeight, 400);
    // The face name has 32 units; the last one is forced to 0 so that the text ends inside the
    // record.
    EXPECT_EQ(c->m_aFonts[3].lfFaceName[31], 0);
    // Option texts without a terminator end at their slot.
    Put(5, std::vector<unsigned char>(600, 'x'));
    EXPECT_EQ(c->LoadOptionTexts(), 1);
    // Each slot is 512 bytes: the first takes 512 of the 600, the second the remaining 88, and the
    // third gets nothing.
    EXPECT_EQ(c->m_aOptionTexts[0].GetLength(), 512);
    EXPECT_EQ(c->m_aOptionTexts[1], CString(u'x', 88));
    EXPECT_TRUE(c->m_aOptionTexts[2].IsEmpty());
}

// A watch-list blob of the wrong length is refused (the default lists stay) and kept aside beside
// the database before the exit's save writes the defaults over it; told once.
TEST_F(SettingsBlobs, ADamagedWatchListBlobIsKeptAsideBeforeTheDefaultsReplaceIt) {
    // The notes are shared by the process; without the reset, one left by an earlier test would
    // break the count below.
    platform::ResetDamagedNotes();
    std::vector<unsigned char> damaged = Ints({1, 0x41, 0x42});
    // Three numbers are 12 bytes; the 3 more make a length of 15, which is not a whole number of
    // 4-byte values.
    damaged.resize(damaged.size() + 3, 0x55);
    Put(DB_CONFIG_ZIXUAN, damaged);
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    zx.SetBlobReader(nullptr);
    zx.ClearAllBlocks();
    zx.Init();
    ASSERT_EQ(zx.LoadSaved(), CZiXuan::SavedCopy::Refused);
    const std::vector<platform::DamagedNote> notes = platform::TakeDamagedNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].path.str(), platform::Utf8ToUtf16(CDorvane::GetInstance()->UserDbPath()));
    EXPECT_FALSE(notes[0].record.IsEmpty());
    const std::filesystem::path kept = platform::Utf16ToUtf8(notes[0].kept.view());
    // A match at position 0 means the name starts with this text; what follows the dash is left
    // open.
    EXPECT_EQ(kept.filename().string().rfind("userconfig.db.watchlists.damaged-", 0), 0u) << kept;
    std::ifstream in(kept, std::ios::binary);
    // The copy must equal the refused blob byte for byte, odd tail included.
    EXPECT_EQ(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}), damaged);
    zx.ClearAllBlocks();
}

TEST_F(SettingsBlobs, OptionsKeepTheirForcedSwitches) {
    std::vector<int> stored(20, 0);
    stored[14] = 1;
    std::vector<unsigned char> b(80);
    for (int i = 0; i < 20; ++i) WriteLE32(b.data() + 4 * i, stored[static_cast<std::size_t>(i)]);
    // A mark in a slot behind the 20 stored ones: clearing the whole array before reading would
    // wipe it.
    c->m_aOptions[30] = 42;
    Put(4, b);
    EXPECT_EQ(c->LoadOptions(), 1);
    // Stored as 0, these four still read as 1, while 14 and 15 keep what was stored.
    for (int i : {1, 6, 8, 12}) EXPECT_EQ(c->m_aOptions[i], 1) << i;
    EXPECT_EQ(c->m_aOptions[14], 1);
    EXPECT_EQ(c->m_aOptions[15], 0);
    EXPECT_EQ(c->m_aOptions[30], 42) << "beyond the blob: as it was";
}

TEST_F(SettingsBlobs, SettingsVersion) {
    struct Case {
        const char* what;
        std::vector<unsigned char> blob;
        bool present;
        int result;
        int loaded;
    };
    // The result is 1 only for a stored version below 9: 8 gives 1, while 9 and 12 give 0. A blob
    // that is not exactly 4 bytes counts as version 0 loaded, but not as an older version, so it
    // also gives 0.
    const Case cases[] = {
        {"absent: kept, not deleted", {}, false, 0, 0},
        {"older", Ints({8}), true, 1, 8},
        {"current", Ints({9}), true, 0, 9},
        {"newer", Ints({12}), true, 0, 12},
        {"damaged length", {9, 0, 0}, true, 0, 0},
        {"too long", Ints({9, 9}), true, 0, 0},
    };
    for (const auto& k : cases) {
        // Clears what the previous case stored; otherwise the absent case could find a blob.
        CDorvane::GetInstance()->DelUserConfigParamBlobInfo(DB_CONFIG_VERSION);
        if (k.present) Put(105, k.blob);
        EXPECT_EQ(c->CheckSettingsVersion(), k.result) << k.what;
        EXPECT_EQ(c->m_nLoadedSettingsVersion, k.loaded) << k.what;
        EXPECT_GE(c->m_nSettingsVersion, 9) << k.what;
    }
    // The loop only promises a value of at least 9, so it is fixed here before the saved bytes are
    // compared.
    c->m_nSettingsVersion = 9;
    c->SaveSettingsVersion();
    EXPECT_EQ(Get(105), Ints({9}));
}

TEST_F(SettingsBlobs, DefaultSchemesAndFontsFromTheShippedDatabase) {
    // Build a default database the way an installation ships it.
    const auto other = dir / "build";
    CDorvane* db = CDorvane::GetInstance();
    // The default database is built in a folder of its own, apart from the user database under
    // dir, and base dir is set back before the loads.
    db->SetBaseDir(other.string());
    db->OpenDb(u"default");
    std::vector<unsigned char> colours(240, 0);
    WriteLE32(colours.data(), 1);
    WriteLE32(colours.data() + 4 * 12, 0x123456);
    db->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SCHEME, u"经典", 0, 0, colours.data(), 240);
    // 920 bytes are ten fonts of 92; the first four bytes are the height of font 0.
    std::vector<unsigned char> fonts(920, 0);
    WriteLE32(fonts.data(), -16);
    db->SavUserConfigParamBlobInfo(DB_CONFIG_FONTS, fonts.data(), 920);
    const std::string path = db->UserDbPath();
    // Closed before the copy, so the file is not copied while it is still in use; its path is
    // taken first, while the database is open.
    db->CloseDb();
    std::filesystem::create_directories(dir / "config");
    std::filesystem::copy_file(path, dir / "config" / "defaultconfig.db");
    db->SetBaseDir(dir.string());

    CColorManager* cm = CColorManager::GetInstance();
    EXPECT_EQ(c->LoadDefaultSchemes(), 1);
    ASSERT_EQ(c->m_listDefaultSchemes.size(), 1u);
    const ColourScheme& s = c->m_listDefaultSchemes.front();
    EXPECT_EQ(s.id, 1);
    // The 1 stored in slot 0 comes back as a colour of the colour manager, while 0x123456 in slot
    // 12 is kept. Slots 35 and 37 were stored as 0 and get fixed colours.
    EXPECT_EQ(s.colours[0], cm->GetColor(48));
    EXPECT_EQ(s.colours[12], 0x123456u);
    EXPECT_EQ(s.colours[35], 0x38BC6Cu);
    EXPECT_EQ(s.colours[37], 0x5543FFu);
    EXPECT_EQ(c->m_aColours[12], 0x123456u);
    EXPECT_EQ(c->LoadDefaultFonts(), 1);
    EXPECT_EQ(c->m_aFonts[0].lfHeight, -16);
    EXPECT_EQ(c->m_aFonts[9].lfHeight, -14);
}

TEST_F(SettingsBlobs, ValueColours) {
    // A change this small counts as none and takes slot 36; 0.01 up or down takes 35 or 37.
    EXPECT_EQ(c->GetChangeColor(0.5e-6f), c->m_aColours[36]);
    EXPECT_EQ(c->GetChangeColor(0.01f), c->m_aColours[35]);
    EXPECT_EQ(c->GetChangeColor(-0.01f), c->m_aColours[37]);
    CColorManager* cm = CColorManager::GetInstance();
    // At 2 decimals both prices are 1.23, so they count as equal and the result is 0.
    EXPECT_EQ(c->GetPriceColor(2, 1.2345f, 1.2340f), 0u);
    EXPECT_EQ(c->GetPriceColor(2, 1.25f, 1.2f), cm->GetColor(172));
    EXPECT_EQ(c->GetPriceColor(2, 1.15f, 1.2f), cm->GetColor(173));
    // A reference price of 0 means there is nothing to compare with, which gives grey.
    EXPECT_EQ(c->GetPriceColor(2, 1.25f, 0.0f), 0x7F7F7Fu);
    // Differs from GetPriceColor for equal prices: a colour of its own instead of 0.
    EXPECT_EQ(c->GetPriceColorEx(2, 1.2f, 1.2f), cm->GetColor(174));
    EXPECT_EQ(c->GetPriceColorEx(2, 1.2f, 0.0f), 0x7F7F7Fu);
    // The user's up/down convention swaps the two and is kept.
    CUserUsageHabit::GetInstance()->m_nUpDownColorMode = 1;
    EXPECT_EQ(c->GetPriceColor(2, 1.25f, 1.2f), cm->GetColor(173));
    EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nUpDownColorMode, 1);
}

}  // namespace

namespace {

TEST_F(SettingsBlobs, PageLayoutsByName) {
    // Starts at -1 so that the 0 below shows the loader sets the size even when it finds nothing.
    int size = -1;
    EXPECT_EQ(c->LoadUserLayoutBlob(u"最新页面", size), nullptr);
    EXPECT_EQ(size, 0);
    // The 0 in the middle would cut the page short if it were handled as text.
    const unsigned char page[] = {1, 2, 3, 0, 5};
    ASSERT_TRUE(CDorvane::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, u"最新页面", 2, 1, page, sizeof page));
    // The caller owns the returned array and frees it with delete[], as this pointer does.
    std::unique_ptr<unsigned char[]> got(c->LoadUserLayoutBlob(u"最新页面", size));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(got.get(), got.get() + size), std::vector<unsigned char>(page, page + sizeof page));
    EXPECT_EQ(LoadDefaultPageBlob(size), nullptr) << "no default database shipped";
}

}  // namespace
