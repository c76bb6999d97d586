// Watch-lists: limits, protected blocks, the blob and its one-time write.
#include "data/ZiXuan.h"

#include "DataTestUtil.h"

namespace {

// Exercises the watch-list store held by CData: its block limits and return codes, the order of
// ids, and the rule that nothing is written until the saved copy has been asked for. The fixture
// empties the singleton, installs a writer that records each blob in memory and lets Init create
// the default block. Tests then change blocks through zx() and look at the return codes, the
// posted messages and the recorded blobs. A test that needs a saved copy supplies a reader of its
// own.
class ZiXuanTest : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        zx().ClearAllBlocks();
        zx().SetBlobWriter([this](const std::vector<std::uint8_t>& b) {
            blobs.push_back(b);
            return true;
        });
        zx().Init();
    }
    void TearDown() override {
        zx().ClearAllBlocks();
        DataFixture::TearDown();
    }
    CZiXuan& zx() { return CData::GetInstance()->GetZiXuan(); }
    std::vector<std::vector<std::uint8_t>> blobs;
};

TEST_F(ZiXuanTest, LimitsAndProtectedBlocks) {
    const CString def = CZiXuan::DefaultBlockName();
    ASSERT_TRUE(zx().BlockExists(def));
    ASSERT_EQ(zx().AddBlock(CZiXuan::kHeldBlockName), 0);
    // Ten ids more than an ordinary block holds: the default block keeps 50 and answers -1, while
    // the held-products block takes all 60 and then a 61st.
    std::vector<std::int32_t> sixty;
    for (int i = 1; i <= 60; ++i) sixty.push_back(i);
    PostLog::Get().Clear();
    zx().AddWnd(FakeWnd(4));
    EXPECT_EQ(zx().SetBlockItems(def, sixty), -1);
    EXPECT_EQ(zx().GetBlockCount(def), 50);
    EXPECT_EQ(PostLog::Get().Count(DU_ZIXUAN_ITEMS), 1) << "posted even when cut";
    EXPECT_EQ(zx().AddToBlock(def, 99), -1) << "a 51st id";
    EXPECT_FALSE(zx().IsInBlock(def, 99));
    EXPECT_EQ(zx().SetBlockItems(CZiXuan::kHeldBlockName, sixty), 0);
    EXPECT_EQ(zx().AddToBlock(CZiXuan::kHeldBlockName, 99), 0);
    EXPECT_EQ(zx().GetBlockCount(CZiXuan::kHeldBlockName), 61);
    EXPECT_EQ(zx().RemoveFromBlock(CZiXuan::kHeldBlockName, 1), -6);
    EXPECT_EQ(zx().DeleteBlock(def), -5);
    EXPECT_EQ(zx().RenameBlock(def, u"x"), -5);
    EXPECT_EQ(zx().DeleteBlock(u"My Board"), -5) << "the default block by its English name";
    EXPECT_EQ(zx().DeleteBlock(CZiXuan::kHeldBlockName), -5);
    EXPECT_EQ(zx().DeleteBlock(u"none"), -2);
    // The default block, the held-products block and b0 to b3 make six, which fills the store.
    // From here AddBlock answers -4 for a new name and for the existing b0 alike, while renaming
    // onto a name in use gives -3.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zx().AddBlock(CString(u"b") + CString(static_cast<char16_t>(u'0' + i))), 0);
    EXPECT_EQ(zx().GetBlockTotal(), 6);
    EXPECT_EQ(zx().AddBlock(u"seventh"), -4);
    EXPECT_EQ(zx().AddBlock(u"b0"), -4);
    EXPECT_EQ(zx().RenameBlock(u"b0", u"b1"), -3);
    EXPECT_EQ(zx().RenameBlock(u"b0", u"c0"), 0);
    zx().RemoveWnd(FakeWnd(4));
}

TEST_F(ZiXuanTest, MoveStepAndBlob) {
    const CString def = CZiXuan::DefaultBlockName();
    zx().SetBlockItems(def, {10, 20, 30, 40});
    zx().MoveItem(def, 40, 1);
    std::list<std::int32_t> ids;
    zx().GetBlockItems(def, ids);
    EXPECT_EQ(std::vector<std::int32_t>(ids.begin(), ids.end()), (std::vector<std::int32_t>{10, 40, 20, 30}));
    // The order becomes 40, 20, 30, 10, so 10 is last and 40 first; the wrap-around checks below
    // rely on that.
    zx().MoveItem(def, 10, 99);
    EXPECT_EQ(zx().GetItemAt(def, 3), 10) << "past the end: to the end";
    EXPECT_EQ(zx().GetNextItem(def, 10), 40) << "wraps";
    EXPECT_EQ(zx().GetPrevItem(def, 40), 10);
    EXPECT_EQ(zx().GetNextItem(def, 555), 40) << "absent: the first id";
    zx().AddBlock(CZiXuan::kHeldBlockName);
    zx().AddToBlock(CZiXuan::kHeldBlockName, 7);

    const auto blob = zx().BuildBlob();
    // A 4-byte block count, 54 bytes for the one saved block and four 4-byte ids: 74 bytes. The
    // held-products block with its id 7 adds nothing.
    ASSERT_EQ(blob.size(), 4u + 54u + 4u * 4u) << "the held-products block is never saved";
    std::int32_t count;
    std::memcpy(&count, blob.data(), 4);
    EXPECT_EQ(count, 1);
    char16_t name[2];
    std::memcpy(name, blob.data() + 4, 4);
    EXPECT_EQ(name[0], def[0]);

    CZiXuan other;
    EXPECT_TRUE(other.LoadBlob(blob.data(), blob.size()));
    EXPECT_EQ(other.GetBlockCount(def), 4);
    std::vector<std::uint8_t> bad = blob;
    bad.pop_back();
    EXPECT_FALSE(other.LoadBlob(bad.data(), bad.size())) << "a cut blob is refused";
    EXPECT_EQ(other.GetBlockCount(def), 4) << "and the blocks stay";

    // Nothing is written before the account's saved copy has been read (here: there is none).
    EXPECT_FALSE(zx().SaveBlocks());
    // A reader that finds nothing still settles the question, so LoadSaved answers None and
    // writing is allowed from then on. The first ClearData writes the blocks and empties the
    // store, and the second has nothing left to write.
    zx().SetBlobReader([](std::vector<std::uint8_t>&) { return false; });
    EXPECT_EQ(zx().LoadSaved(), CZiXuan::SavedCopy::None);
    zx().ClearData();
    zx().ClearData();
    EXPECT_EQ(blobs.size(), 1u) << "written once";
    EXPECT_EQ(zx().GetBlockTotal(), 0);
    zx().SetBlobReader(nullptr);
}

// The account's saved copy comes back once per login, before anything may overwrite it: a damaged
// copy is refused and the defaults stay, and blocks made afresh are never written over a copy
// that has not been read.
TEST_F(ZiXuanTest, TheSavedCopyIsReadOnceAndNeverOverwrittenByDefaults) {
    const CString def = CZiXuan::DefaultBlockName();
    // What a previous run saved: the default block and "Keep1".
    CZiXuan before;
    // A separate store builds the blob, so the singleton under test knows Keep1 only if LoadSaved
    // brings it in.
    before.AddBlock(def);
    before.SetBlockItems(def, {0x313031, 0x333031});
    before.AddBlock(u"Keep1");
    before.SetBlockItems(u"Keep1", {0x323031});
    const std::vector<std::uint8_t> good = before.BuildBlob();
    std::vector<std::uint8_t> damaged = good;
    damaged.resize(damaged.size() - 2);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> saved;
        CZiXuan::SavedCopy result;
        std::vector<CString> blocks;
    } cases[] = {
        {"good copy", good, CZiXuan::SavedCopy::Loaded, {def, CZiXuan::kHeldBlockName, u"Keep1"}},
        {"damaged copy", damaged, CZiXuan::SavedCopy::Refused, {def, CZiXuan::kHeldBlockName}},
        {"no copy", {}, CZiXuan::SavedCopy::None, {def, CZiXuan::kHeldBlockName}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zx().ClearAllBlocks();
        blobs.clear();
        // A fresh login: the store made anew, the held products filled in before the settings load.
        zx().Init();
        zx().AddBlock(CZiXuan::kHeldBlockName);
        zx().AddToBlock(CZiXuan::kHeldBlockName, 0x313031);
        // From the second case on, an earlier LoadSaved has already run, so this also shows that
        // clearing and Init make the copy pending again.
        EXPECT_TRUE(zx().IsSavedCopyPending());
        zx().ClearData();  // a login that broke off before the settings were read
        EXPECT_TRUE(blobs.empty()) << "defaults written over the saved copy";
        zx().Init();
        zx().AddBlock(CZiXuan::kHeldBlockName);
        int reads = 0;
        // Only the empty case reports that there is no copy. The damaged bytes are handed over as
        // a successful read, so refusing them is the store's own decision. The lambda refers to
        // locals of this pass and is therefore removed at its end.
        zx().SetBlobReader([&](std::vector<std::uint8_t>& out) {
            ++reads;
            out = c.saved;
            return !c.saved.empty();
        });
        EXPECT_EQ(zx().LoadSaved(), c.result);
        EXPECT_EQ(zx().LoadSaved(), CZiXuan::SavedCopy::AlreadyRead);
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(zx().GetBlockNames(), c.blocks);
        if (c.result == CZiXuan::SavedCopy::Loaded) {
            std::list<std::int32_t> ids;
            zx().GetBlockItems(u"Keep1", ids);
            EXPECT_EQ(ids, (std::list<std::int32_t>{0x323031}));
        }
        // Now the user's OK writes what the store holds.
        EXPECT_TRUE(zx().SaveBlocks());
        ASSERT_EQ(blobs.size(), 1u);
        if (c.result == CZiXuan::SavedCopy::Loaded) {
            EXPECT_EQ(blobs[0], good);
        }
        zx().SetBlobReader(nullptr);
    }
}

}  // namespace
