// Commands survive the trip through their byte form; damaged bytes are refused; the two group
// lists collect their pages and read back a saved buffer.
#include <gtest/gtest.h>

#include <memory>

#include "outside/zpconnect/AckCmds.h"

using namespace kvz3;

namespace {

// Encodes the command and decodes the bytes again. The code and the sequence are handed to the
// decoder beside the bytes, so both come from the input command. A refusal is recorded with the
// decoder's reason but does not end the test: the result is then null, and callers assert on it
// before they dereference it.
std::unique_ptr<CAckCmd> RoundTrip(const CAckCmd& in) {
    const auto bytes = EncodeAckCmd(in);
    std::string why;
    std::unique_ptr<CAckCmd> out(DecodeAckCmd(in.GetCmdCode(), in.GetSeq(), bytes.data(), bytes.size(), why));
    EXPECT_TRUE(out) << why;
    return out;
}

// A symbol with values that a careless encoding would lose: a negative swap and start time for the
// sign, a list of three presets for a variable length, and text in three fields. The group is
// fixed at 7.
KVZ3_DATA_SYMBOL Symbol(std::uint32_t id, const char16_t* name) {
    KVZ3_DATA_SYMBOL s;
    s.id = id;
    s.Groupid = 7;
    s.Name = name;
    s.Source = u"101";
    s.DipName = name;
    s.Digits = 2;
    s.Spread[0] = 30;
    s.LotPresets = {0.1, 1.0, 5.0};
    s.SwapBuy = -1.25;
    s.StartTime = -5;
    s.StopLevel = 10;
    s.MaxStopL = 20000;
    return s;
}

// The collected lists are static members and outlive a test. The guard clears them on entry and
// again on exit, and its destructor also runs when a failed ASSERT returns early, so no later test
// starts from this one's pages.
struct ResetLists {
    ResetLists() { Reset(); }
    ~ResetLists() { Reset(); }
    static void Reset() {
        // Deleting null does nothing, so Reset may run on lists that were not filled. The pointer
        // is cleared right after, or the next Reset would free the same vector twice.
        delete CGroupSymbolListAckCmd::m_s_pList;
        CGroupSymbolListAckCmd::m_s_pList = nullptr;
        CGroupSymbolListAckCmd::m_s_uOffset = CGroupSymbolListAckCmd::m_s_uRevSize = CGroupSymbolListAckCmd::m_s_uAllSize = 0;
        delete CGroupTradeTimeListAckCmd::m_s_pList;
        CGroupTradeTimeListAckCmd::m_s_pList = nullptr;
        CGroupTradeTimeListAckCmd::m_s_uOffset = CGroupTradeTimeListAckCmd::m_s_uRevSize = CGroupTradeTimeListAckCmd::m_s_uAllSize = 0;
    }
};

}  // namespace

TEST(AckCmds, RecordsKeepEveryFieldThroughTheWire) {
    CSymbolAddAckCmd add(41);
    // The last character lies outside ASCII, so a name squeezed into single bytes would not
    // compare equal.
    add.m_Info = Symbol(9, u"XAUUSD\u91d1");
    auto back = RoundTrip(add);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCmdCode(), CMD_SYMBOL_ADD);
    EXPECT_EQ(back->GetSeq(), 41u);
    KVZ3_DATA_SYMBOL s;
    // The cast checks nothing at run time. It relies on the decoder building the class that
    // belongs to the code RoundTrip passed.
    ASSERT_TRUE(static_cast<CSymbolAddAckCmd&>(*back).GetSymbolInfo(s));
    EXPECT_EQ(s.Name, CString(u"XAUUSD\u91d1"));
    EXPECT_EQ(s.LotPresets, (std::vector<double>{0.1, 1.0, 5.0}));
    EXPECT_EQ(s.Spread[0], 30);
    EXPECT_DOUBLE_EQ(s.SwapBuy, -1.25);
    EXPECT_EQ(s.StartTime, -5);
    EXPECT_EQ(s.StopLevel, 10u);
    EXPECT_EQ(s.MaxStopL, 20000u) << "the largest stop distance";

    CUserLoginInfoAckCmd info;
    info.m_Info.Result = 0;
    // 31 characters and the terminator make strcpy write 32 bytes, which Token must have room for.
    std::strcpy(info.m_Info.Token, "0123456789abcdef0123456789abcde");
    info.m_Info.User.UserID = 5001;
    info.m_Info.Account.AccID = 70001;
    info.m_Info.Account.GroupID = 7;
    info.m_Info.Account.Balance = 10000.5;
    auto back2 = RoundTrip(info);
    ASSERT_TRUE(back2);
    KVZ3_USERLOGININFO li;
    static_cast<CUserLoginInfoAckCmd&>(*back2).GetInfo(li);
    EXPECT_STREQ(li.Token, "0123456789abcdef0123456789abcde");
    EXPECT_EQ(li.User.UserID, 5001u);
    EXPECT_EQ(li.Account.GroupID, 7u);
    EXPECT_DOUBLE_EQ(li.Account.Balance, 10000.5);

    CSimpleResponseAckCmd refusal(77);
    // The values are given in member order. The second one, 3, is not compared below.
    refusal.m_Response = {0x1701, 3, 134, CString(u"no money"), 77};
    auto back3 = RoundTrip(refusal);
    ASSERT_TRUE(back3);
    const auto& r = static_cast<CSimpleResponseAckCmd&>(*back3).GetResponse();
    EXPECT_EQ(r.Cmd, 0x1701);
    EXPECT_EQ(r.Result, 134u);
    EXPECT_EQ(r.Comment, CString(u"no money"));
    EXPECT_EQ(r.MsgID, 77u);
}

TEST(AckCmds, EveryCodeHasItsClass) {
    const std::uint16_t codes[] = {0x1009, 0x100C, 0x100D, 0x1101, 0x1102, 0x1103, 0x1201, 0x1202, 0x1204, 0x1208,
                                   0x120C, 0x1218, 0x1220, 0x1221, 0x1222, 0x1224, 0x3207, 0x1308, 0x1309, 0x130A,
                                   0x1315, 0x1316, 0x1402, 0x1404, 0x1701, 0x1702, 0x1703, 0x1705, 0x1709, 0x1801,
                                   0x1802, 0x1807, 0x1901, 0x1902, 0x1905, 0x1906, 0x1C01, 0x1C02, 0x1C04, 0x1C05,
                                   0x1E01, 0x1E02, 0x1E03, 0x1E04, 0x1E05, 0x2304, 0x4001};
    // Ties the number of listed codes to 47 at compile time, so a code dropped from the table by
    // accident stops the build instead of shrinking the test.
    static_assert(sizeof(codes) / sizeof(codes[0]) == 47);
    for (std::uint16_t c : codes) {
        std::unique_ptr<CAckCmd> cmd(CreateAckCmd(c, 3));
        ASSERT_TRUE(cmd) << std::hex << c;
        EXPECT_EQ(cmd->GetCmdCode(), c);
        // An empty command of every class reads back from its own bytes.
        auto back = RoundTrip(*cmd);
        EXPECT_TRUE(back) << std::hex << c;
    }
    // An unknown code yields null. The unique_ptr is there to free the object if one were made
    // after all.
    EXPECT_FALSE(std::unique_ptr<CAckCmd>(CreateAckCmd(0x7777, 0)));
}

TEST(AckCmds, DamagedBytesAreRefused) {
    CPosListAckCmd page(5);
    _st_Data2_Pos p;
    p.id = 3;
    p.Symbol = u"XAUUSD";
    // Two entries give a list count above zero and let some of the cuts below fall inside an
    // entry.
    page.m_List = {p, p};
    page.m_uFinish = 1;
    const auto good = EncodeAckCmd(page);
    std::string why;
    // Every cut of the bytes is refused, and so is one byte too many.
    for (std::size_t n = 0; n < good.size(); ++n) {
        // The lengths run from 0 to one byte short of the whole, which leaves out the one length
        // that is valid.
        std::unique_ptr<CAckCmd> c(DecodeAckCmd(CMD_POSITION_LIST, 0, good.data(), n, why));
        EXPECT_FALSE(c) << "cut at " << n;
    }
    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(std::unique_ptr<CAckCmd>(DecodeAckCmd(CMD_POSITION_LIST, 0, longer.data(), longer.size(), why)));
    // A list count far above the bytes that follow.
    auto lying = good;
    // Four fields of four bytes each come before the list count: 4 * 4 = 16.
    const std::size_t countAt = 16;  // start, finish, offset, total come first
    // The fourth byte of the count is its highest, so the count of 2 becomes 0x7F000002, or
    // 2130706434 entries.
    lying[countAt + 3] = 0x7F;
    EXPECT_FALSE(std::unique_ptr<CAckCmd>(DecodeAckCmd(CMD_POSITION_LIST, 0, lying.data(), lying.size(), why)));
    // A fixed text field whose length does not leave room for its terminator.
    CUserLoginInfoAckCmd info;
    auto bytes = EncodeAckCmd(info);
    // Four bytes of id and one of result put the length of the comment text at byte 5.
    const std::size_t commentLenAt = 5;  // id, result
    bytes[commentLenAt] = 64;
    // The 64 characters go in right behind the two-byte length, so the length matches the text and
    // the fields after it keep their places. What is left to refuse is the missing room for the
    // terminator, not a cut or a leftover byte.
    bytes.insert(bytes.begin() + commentLenAt + 2, 64, 'x');
    EXPECT_FALSE(std::unique_ptr<CAckCmd>(DecodeAckCmd(CMD_USER_LOGIN_INFO, 0, bytes.data(), bytes.size(), why)));
}

TEST(AckCmds, GroupListCollectsPagesAndReadsItsBufferBack) {
    ResetLists reset;
    CGroupSymbolListAckCmd first(0);
    // A page says where it starts and where the next one has to start: this one covers 0 up to 2
    // of 3 entries.
    first.m_uStart = 0;
    first.m_uOffset = 2;
    first.m_uAllSize = 3;
    first.m_List = {Symbol(1, u"A"), Symbol(2, u"B")};
    ASSERT_TRUE(first.Depack());
    // The same page again does not continue the list and is left out.
    EXPECT_FALSE(first.Depack());
    // The repeated page starts at 0 while the list already stands at 2. Had it been added, the
    // count would read 4.
    EXPECT_EQ(CGroupSymbolListAckCmd::m_s_uRevSize, 2u);

    CGroupSymbolListAckCmd last(0);
    // Starts at 2, the offset the first page left behind, and so continues the list.
    last.m_uStart = 2;
    last.m_uOffset = 3;
    last.m_uAllSize = 3;
    last.m_uFinish = 1;
    last.m_List = {Symbol(3, u"C")};
    ASSERT_TRUE(last.Depack());
    EXPECT_EQ(CGroupSymbolListAckCmd::m_s_uRevSize, 3u);
    EXPECT_EQ(CGroupSymbolListAckCmd::m_s_uAllSize, 3u);
    EXPECT_EQ(CGroupSymbolListAckCmd::m_s_uOffset, 3u);
    ASSERT_TRUE(CGroupSymbolListAckCmd::m_s_pList);
    // A copy, because Reset deletes the vector the static pointer owns.
    const std::vector<std::uint8_t> saved = *CGroupSymbolListAckCmd::m_s_pList;
    // The trade-time class keeps its own counters.
    EXPECT_EQ(CGroupTradeTimeListAckCmd::m_s_uRevSize, 0u);

    ResetLists::Reset();
    CGroupSymbolListAckCmd cached(0);
    // The statics are empty at this point, so the list and both counters checked below can come
    // from the saved bytes alone.
    ASSERT_TRUE(cached.DecodeEx(saved));
    std::list<KVZ3_DATA_SYMBOL> list;
    ASSERT_TRUE(cached.GetList(list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back().Name, CString(u"C"));
    EXPECT_EQ(CGroupSymbolListAckCmd::m_s_uRevSize, 3u);
    EXPECT_EQ(CGroupSymbolListAckCmd::m_s_uAllSize, 3u);

    // Reading the class's own buffer back is safe.
    CGroupSymbolListAckCmd again(0);
    // The argument is the very vector the class owns. Releasing or clearing it before it has been
    // read would destroy the input.
    ASSERT_TRUE(again.DecodeEx(*CGroupSymbolListAckCmd::m_s_pList));
    EXPECT_EQ(*CGroupSymbolListAckCmd::m_s_pList, saved);

    // A damaged buffer changes nothing.
    ResetLists::Reset();
    auto broken = saved;
    broken.resize(broken.size() - 1);
    CGroupSymbolListAckCmd bad(0);
    EXPECT_FALSE(bad.DecodeEx(broken));
    EXPECT_FALSE(CGroupSymbolListAckCmd::m_s_pList);
    EXPECT_EQ(CGroupSymbolListAckCmd::m_s_uRevSize, 0u);
}
