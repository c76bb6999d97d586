// Byte form of the gateway records on the wire. One field list per record serves both directions,
// so what the broker writes is exactly what the client reads. Numbers are little-endian, texts are
// a length and UTF-16 units, lists a count and their items. The reader checks every length against
// the bytes left and fails for good at the first field that does not fit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <type_traits>
#include <vector>

#include "outside/zpconnect/ZpRecords.h"

namespace zpconnect {

// No list on the wire holds more items than this.
constexpr std::uint32_t kMaxListItems = 1u << 20;

// Appends values to a byte buffer it owns and never reports failure. A field list calls the object
// once for each field, and the type of the field picks its byte form, so the order of the calls is
// the layout.
class CZpWriter {
public:
    // Lets a field list choose at compile time with if constexpr, so steps that store into the
    // record are left out when writing.
    static constexpr bool kReading = false;

    // The mutable form exists so that ZpEncode can move the buffer out instead of copying it.
    std::vector<std::uint8_t>& Bytes() { return m_buf; }
    const std::vector<std::uint8_t>& Bytes() const { return m_buf; }

    template <class T>
    void operator()(const T& v);

    void PutRaw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        m_buf.insert(m_buf.end(), b, b + n);
    }
    // Writes the value byte by byte, lowest first, so the result does not depend on the byte order
    // of the machine. A 16-bit 0x1234 becomes 34 12. Signed values go through the unsigned type of
    // the same width: -2 in 16 bits becomes FE FF.
    template <class T>
    void PutInt(T v) {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) m_buf.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }

private:
    std::vector<std::uint8_t> m_buf;
};

// Walks over bytes it does not own, so the caller must keep them alive while it is used. m_pos
// never passes m_n, and m_ok goes from true to false once and is never set back. Field lists
// therefore need no check after each field: one test of Done() at the end covers the whole record.
class CZpReader {
public:
    static constexpr bool kReading = true;

    CZpReader(const std::uint8_t* p, std::size_t n) : m_p(p), m_n(n) {}

    bool Ok() const { return m_ok; }
    // True when every byte was read and nothing failed.
    bool Done() const { return m_ok && m_pos == m_n; }
    // Gives 0 after a failure, so a length compared with it cannot pass any more.
    std::size_t Left() const { return m_ok ? m_n - m_pos : 0; }
    // For field lists that find a value unacceptable although its bytes were read correctly, as
    // the one for CItemUser does.
    void Fail() { m_ok = false; }

    template <class T>
    void operator()(T& v);

    // All fixed-size reads come through here. It copies either all n bytes or none, and a short
    // buffer fails the reader for good.
    bool GetRaw(void* out, std::size_t n) {
        // Subtracting is exact because m_pos is at most m_n; adding n to m_pos instead could
        // overflow for a huge n.
        if (!m_ok || n > m_n - m_pos) {
            m_ok = false;
            return false;
        }
        // With n of 0 the source pointer may be null, which memcpy does not allow.
        if (n) std::memcpy(out, m_p + m_pos, n);
        m_pos += n;
        return true;
    }
    // Reverses PutInt: bytes 34 12 give 0x1234. When the bytes run out, v keeps its old value and
    // the result is false.
    template <class T>
    bool GetInt(T& v) {
        std::uint8_t b[sizeof(T)];
        if (!GetRaw(b, sizeof(T))) return false;
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<U>(u | (static_cast<U>(b[i]) << (8 * i)));
        v = static_cast<T>(u);
        return true;
    }

private:
    const std::uint8_t* m_p;
    std::size_t m_n;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Field lists. Io is CZpWriter or CZpReader; writers are handed the record through a const_cast
// and only read it.
template <class Io> void ZpFields(Io& io, CItemBase& r);
template <class Io> void ZpFields(Io& io, CItemUser& r);
template <class Io> void ZpFields(Io& io, CItemAccout& r);
template <class Io> void ZpFields(Io& io, KVZ3_DATA_SYMBOL& r);
template <class Io> void ZpFields(Io& io, KVZ3_SYMBOL_MARGIN_LEVEL& r);
template <class Io> void ZpFields(Io& io, KVZ3_TRADETIME_INFO& r);
template <class Io> void ZpFields(Io& io, KVZ3_HOLIDAY_INFO& r);
template <class Io> void ZpFields(Io& io, KVZ3_ACCOUNT_INFO& r);
template <class Io> void ZpFields(Io& io, KVZ3_GROUP_INFO& r);
template <class Io> void ZpFields(Io& io, _st_Data2_Pos& r);
template <class Io> void ZpFields(Io& io, KVZ3_DATA_ORDER& r);
template <class Io> void ZpFields(Io& io, KVZ3_DATA_DEAL& r);
template <class Io> void ZpFields(Io& io, KVZ3_DATA_DEALTODAYLIST& r);
template <class Io> void ZpFields(Io& io, KVZ3_DATA_POSHISTORYLIST& r);
template <class Io> void ZpFields(Io& io, TradeUserInfo& r);
template <class Io> void ZpFields(Io& io, KVZ3_SIMRESPONSE& r);
template <class Io> void ZpFields(Io& io, KVZ3_USERLOGIN& r);
template <class Io> void ZpFields(Io& io, LoginUserRecord& r);
template <class Io> void ZpFields(Io& io, KVZ3_USERLOGININFO& r);
template <class Io> void ZpFields(Io& io, KVZ3_GROUP_LIST_VERSION_ITEM& r);

// Picks the byte form at compile time, and the order of the branches matters. bool is also an
// integral type but has no unsigned counterpart for PutInt, and std::string also has begin() and
// size(), so both must be caught before the general branches. A type that fits no branch must have
// a ZpFields overload.
template <class T>
void CZpWriter::operator()(const T& v) {
    if constexpr (std::is_enum_v<T>) {
        PutInt(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_same_v<T, bool>) {
        PutInt<std::uint8_t>(v ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        // A floating-point value takes 8 bytes as the bit pattern of a double, so a float is
        // widened first and nothing is lost to text conversion.
        PutInt(std::bit_cast<std::uint64_t>(static_cast<double>(v)));
    } else if constexpr (std::is_integral_v<T>) {
        PutInt(v);
    } else if constexpr (std::is_same_v<T, CString>) {
        const auto s = v.view();
        // The length field has 16 bits, so a longer text is cut to 65535 units. The text "101"
        // takes 8 bytes: 03 00, then 31 00 30 00 31 00.
        const std::size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
        PutInt(static_cast<std::uint16_t>(n));
        for (std::size_t i = 0; i < n; ++i) PutInt(static_cast<std::uint16_t>(s[i]));
    } else if constexpr (std::is_same_v<T, std::string>) {
        PutInt(static_cast<std::uint32_t>(v.size()));
        PutRaw(v.data(), v.size());
    } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) {
        // A zero-terminated text in a fixed field: its bytes up to the terminator.
        const std::size_t n = strnlen(v, std::extent_v<T> - 1);
        PutInt(static_cast<std::uint16_t>(n));
        PutRaw(v, n);
    } else if constexpr (std::is_array_v<T>) {
        // Arrays carry no count, since both sides know the extent from the type. Changing an
        // array's size in a record therefore changes the layout.
        for (const auto& e : v) (*this)(e);
    } else if constexpr (requires { v.begin(); v.size(); }) {
        PutInt(static_cast<std::uint32_t>(v.size()));
        for (const auto& e : v) (*this)(e);
    } else {
        ZpFields(*this, const_cast<T&>(v));
    }
}

// Mirrors the writer's operator() branch by branch; a new byte form has to be added to both. After
// a failure it returns at once, so the remaining fields of a record keep the values they had.
template <class T>
void CZpReader::operator()(T& v) {
    if (!m_ok) return;
    if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> u{};
        if (GetInt(u)) v = static_cast<T>(u);
    } else if constexpr (std::is_same_v<T, bool>) {
        std::uint8_t b = 0;
        // Only 0 and 1 are valid, the two values the writer produces; a byte of 2 or more fails
        // the whole decode.
        if (GetInt(b) && b > 1) m_ok = false;
        v = b != 0;
    } else if constexpr (std::is_floating_point_v<T>) {
        std::uint64_t u = 0;
        if (GetInt(u)) v = static_cast<T>(std::bit_cast<double>(u));
    } else if constexpr (std::is_integral_v<T>) {
        GetInt(v);
    } else if constexpr (std::is_same_v<T, CString>) {
        std::uint16_t n = 0;
        // Tested before the string is allocated. Each unit takes two bytes, so a length of 5 needs
        // 10 bytes left. The product is formed in size_t.
        if (!GetInt(n) || std::size_t(n) * 2 > Left()) {
            m_ok = false;
            return;
        }
        std::u16string s(n, u'\0');
        for (auto& c : s) {
            std::uint16_t u = 0;
            GetInt(u);
            c = static_cast<char16_t>(u);
        }
        v = CString(s);
    } else if constexpr (std::is_same_v<T, std::string>) {
        std::uint32_t n = 0;
        if (!GetInt(n) || n > Left()) {
            m_ok = false;
            return;
        }
        // Taken straight from the buffer, which the test above has shown to hold n more bytes;
        // m_pos must be moved by hand because GetRaw is not used.
        v.assign(reinterpret_cast<const char*>(m_p + m_pos), n);
        m_pos += n;
    } else if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) {
        std::uint16_t n = 0;
        // The length must leave room for the terminator: a char[64] accepts at most 63 bytes, the
        // same limit the writer's strnlen sets.
        if (!GetInt(n) || n >= std::extent_v<T>) {
            m_ok = false;
            return;
        }
        // Clearing the whole field first supplies the terminator, as only the n text bytes are
        // sent, and removes remains of an earlier value.
        std::memset(v, 0, std::extent_v<T>);
        // The terminator ends the text: a zero inside it is a damaged field.
        if (GetRaw(v, n) && std::memchr(v, 0, n)) m_ok = false;
    } else if constexpr (std::is_array_v<T>) {
        for (auto& e : v) (*this)(e);
    } else if constexpr (requires { v.clear(); v.emplace_back(); }) {
        std::uint32_t n = 0;
        // Every item takes at least one byte, so a count above the bytes left is a lie.
        if (!GetInt(n) || n > kMaxListItems || n > Left()) {
            m_ok = false;
            return;
        }
        v.clear();
        // Items are read in place and may be lists or records themselves. The loop stops at the
        // first item that fails, and the list is then emptied so that no half-read item stays in
        // it.
        for (std::uint32_t i = 0; i < n && m_ok; ++i) (*this)(v.emplace_back());
        if (!m_ok) v.clear();
    } else {
        ZpFields(*this, v);
    }
}

// The members are reached through getters and setters, so the values pass through locals. When
// writing, the setters are compiled out, which keeps the promise that a record handed over through
// const_cast is only read.
template <class Io>
void ZpFields(Io& io, CItemBase& r) {
    std::uint32_t id = r.GetID(), uuid = r.GetUUID();
    std::int64_t t = r.GetUUTime();
    io(id);
    io(uuid);
    io(t);
    if constexpr (Io::kReading) {
        r.SetID(id);
        r.SetUUID(uuid);
        r.SetUUTime(t);
    }
}

template <class Io>
void ZpFields(Io& io, CItemUser& r) {
    // The cast selects the CItemBase overload; without it the call would pick this function again
    // and never end. The base fields come first on the wire.
    ZpFields(io, static_cast<CItemBase&>(r));
    for (int i = 0; i < CItemUser::kTextCount; ++i) {
        // The writer starts from the stored text, the reader from an empty one that io fills.
        std::string t = Io::kReading ? std::string() : std::string(r.GetText(i));
        io(t);
        if constexpr (Io::kReading) {
            // A text must fit its slot together with a terminator and hold no zero byte. For a
            // slot of 16 the longest accepted text has 15 bytes.
            if (t.size() >= CItemUser::kTextSize[i] || t.find('\0') != std::string::npos) io.Fail();
            r.SetText(i, t);
        }
    }
    io(r.m_uValue40);
    io(r.m_uUserID);
    io(r.m_uValue964);
    io(r.m_uValue968);
    io(r.m_uValue975);
    io(r.m_uValue979);
    io(r.m_uByte44);
    io(r.m_uByte141);
    io(r.m_uByte174);
    io(r.m_uByte207);
    io(r.m_uFlags);
}

// As with CItemUser, the base fields go first through the cast.
template <class Io>
void ZpFields(Io& io, CItemAccout& r) {
    ZpFields(io, static_cast<CItemBase&>(r));
    io(r.m_uUserID);
    io(r.m_uGroupID);
    io(r.m_uEnable);
    io(r.m_bCloseOnly);
    io(r.m_dBalance);
    io(r.m_dCredit);
    io(r.m_dBonus);
    io(r.m_dEquity);
    io(r.m_dMargin);
    io(r.m_dFreeMargin);
    io(r.m_dMarginLevel);
    io(r.m_uStatus);
    io(r.m_uLastDealID);
}

// The comma operator runs the calls strictly from left to right, so the written order is the wire
// order here and in the lists below. Nothing on the wire names a field: adding, removing, moving
// or retyping one shifts all that follow, and both ends must be rebuilt together. Spread is sent
// as two values without a count, LotPresets with one.
template <class Io>
void ZpFields(Io& io, KVZ3_DATA_SYMBOL& r) {
    io(r.id), io(r.Groupid), io(r.Name), io(r.Source), io(r.UpdatedCode), io(r.Enable), io(r.Digits);
    io(r.ContractSize), io(r.Spread), io(r.InterestType);
    io(r.MarginInitial), io(r.MarginMaintenance), io(r.MarginStopout), io(r.MarginHedged);
    io(r.SpecialMarginInitial), io(r.SpecialMarginMaintenance), io(r.SpecialMarginStopout), io(r.SpecialMarginHedged);
    io(r.HolidayMarginInitial), io(r.HolidayMarginMaintenance), io(r.HolidayMarginStopout), io(r.HolidayMarginHedged);
    io(r.MinVolume), io(r.VolumeStep), io(r.MaxVolume), io(r.LotPresets), io(r.MlVolume), io(r.StopLevel);
    io(r.MaxStopL), io(r.PipsRatio), io(r.SwapBuy), io(r.SwapSell), io(r.LargePipsRatio), io(r.TripleSwapDay);
    io(r.BaseCurrency), io(r.ProfitCurrency), io(r.MarginCurrency), io(r.TradeStatus);
    io(r.StartTime), io(r.EndTime), io(r.uRange_), io(r.SymbolType), io(r.DipName);
}

template <class Io>
void ZpFields(Io& io, KVZ3_SYMBOL_MARGIN_LEVEL& r) {
    io(r.uID), io(r.SymbolID), io(r.RangeMin), io(r.RangeMax), io(r.MarginInit), io(r.MarginMaint);
    io(r.MarginStopout), io(r.ModiTime), io(r.Status), io(r.Comment);
}

template <class Io>
void ZpFields(Io& io, KVZ3_TRADETIME_INFO& r) {
    io(r.id), io(r.SymbolID), io(r.DayOfWeek), io(r.StartTime), io(r.EndTime), io(r.Holiday), io(r.Enable);
    io(r.Flag), io(r.Comment), io(r.Deleted), io(r.Comment2);
}

template <class Io>
void ZpFields(Io& io, KVZ3_HOLIDAY_INFO& r) {
    io(r.ID), io(r.FromTime), io(r.ToTime), io(r.Description), io(r.Enable), io(r.Symbols), io(r.Deleted);
}

// Numbers only, so this record always takes 91 bytes.
template <class Io>
void ZpFields(Io& io, KVZ3_ACCOUNT_INFO& r) {
    io(r.AccID), io(r.UserID), io(r.GroupID), io(r.Enable), io(r.CloseOnly), io(r.Balance), io(r.Credit);
    io(r.Bonus), io(r.Equity), io(r.Margin), io(r.FreeMargin), io(r.MarginLevel), io(r.Status), io(r.LastDealID);
    io(r.MarginWarn), io(r.StopOut);
}

template <class Io>
void ZpFields(Io& io, KVZ3_GROUP_INFO& r) {
    io(r.id), io(r.Name), io(r.Currency), io(r.LevelMargin), io(r.Company), io(r.CreateUserID);
}

template <class Io>
void ZpFields(Io& io, _st_Data2_Pos& r) {
    io(r.id), io(r.AccountID), io(r.Direction), io(r.Status), io(r.Lots), io(r.Symbol), io(r.OpenPrice);
    io(r.StopLoss), io(r.TakeProfit), io(r.Margin), io(r.Swap), io(r.Commission), io(r.Profit);
    io(r.OpenTime), io(r.OrderID), io(r.Comment);
}

template <class Io>
void ZpFields(Io& io, KVZ3_DATA_ORDER& r) {
    io(r.id), io(r.SecondID), io(r.Comment), io(r.UserID), io(r.AccountID), io(r.Direction), io(r.Type);
    io(r.Status), io(r.Symbol), io(r.Lots), io(r.Price), io(r.PointsFlag), io(r.StopLoss), io(r.TakeProfit);
    io(r.StopLossPoints), io(r.TakeProfitPoints), io(r.OrderTime), io(r.CancelTime), io(r.PositionID);
    io(r.Deviation), io(r.Flag), io(r.Text1), io(r.Text2), io(r.Text3), io(r.Seq);
}

template <class Io>
void ZpFields(Io& io, KVZ3_DATA_DEAL& r) {
    io(r.id), io(r.PositionID), io(r.OrderID), io(r.Direction), io(r.Action), io(r.Symbol), io(r.Lots);
    io(r.Price), io(r.Time), io(r.Profit), io(r.Swap), io(r.Commission), io(r.Balance), io(r.Status);
    io(r.Reason), io(r.Comment), io(r.ASrc), io(r.ADst), io(r.Text1);
}

// Each deal goes through its own field list. A page without deals is 12 bytes: the 8-byte time and
// a count of 0.
template <class Io>
void ZpFields(Io& io, KVZ3_DATA_DEALTODAYLIST& r) {
    io(r.Time), io(r.Deals);
}

// An account without closed positions still sends the 4-byte count of 0.
template <class Io>
void ZpFields(Io& io, KVZ3_DATA_POSHISTORYLIST& r) {
    io(r.Positions);
}

// Text is an array of thirteen strings, sent one after another without a count. Text13 is a
// separate member and follows two numbers, so it cannot be merged into the array without changing
// the layout.
template <class Io>
void ZpFields(Io& io, TradeUserInfo& r) {
    io(r.id), io(r.UUID), io(r.UUTime), io(r.Value16), io(r.Text), io(r.Value40), io(r.UserID), io(r.Text13);
    io(r.Value84), io(r.Value88), io(r.Bytes), io(r.Text96), io(r.Text100);
}

template <class Io>
void ZpFields(Io& io, KVZ3_SIMRESPONSE& r) {
    io(r.Cmd), io(r.ID), io(r.Result), io(r.Comment), io(r.MsgID);
}

template <class Io>
void ZpFields(Io& io, KVZ3_USERLOGIN& r) {
    io(r.LoginType), io(r.Reserved1), io(r.UserName), io(r.MobileName), io(r.Password), io(r.Flag);
    io(r.Text18), io(r.MacAddress), io(r.CompanyID), io(r.Reserved30), io(r.Reserved34), io(r.Time);
}

// Name and Text are char arrays and travel as a length and bytes, not at full size. User and
// Account are expanded in place by their own lists.
template <class Io>
void ZpFields(Io& io, LoginUserRecord& r) {
    io(r.UserID), io(r.Result), io(r.Name), io(r.Text), io(r.User), io(r.Account);
}

template <class Io>
void ZpFields(Io& io, KVZ3_USERLOGININFO& r) {
    io(r.id), io(r.Result), io(r.Comment), io(r.Token), io(r.User), io(r.Account), io(r.CompanyID), io(r.Number);
}

// Header is an array of numbers, not of char, so all 12 bytes are sent as they are, zeros
// included. The record is always 36 bytes, free of the padding the struct has in memory.
template <class Io>
void ZpFields(Io& io, KVZ3_GROUP_LIST_VERSION_ITEM& r) {
    io(r.id), io(r.Header), io(r.SymbolListID), io(r.SymbolListVersion), io(r.TradeTimeListID);
    io(r.TradeTimeListVersion);
}

// Encodes one record.
template <class T>
std::vector<std::uint8_t> ZpEncode(const T& v) {
    CZpWriter w;
    w(v);
    // Bytes() returns a reference, so without std::move the buffer would be copied. The writer
    // ends here and does not need it again.
    return std::move(w.Bytes());
}

// Decodes one record that must fill the bytes exactly.
template <class T>
bool ZpDecode(const std::uint8_t* p, std::size_t n, T& v) {
    CZpReader r(p, n);
    r(v);
    // Left-over bytes count as failure too. On false, v may be partly filled and should not be
    // used.
    return r.Done();
}

}  // namespace zpconnect
