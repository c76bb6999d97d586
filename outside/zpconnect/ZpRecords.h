// Records the trading gateway session client hands to the program and takes back. They are
// plain typed records: the client and the program are built together, so only the fields both
// sides use are carried, under the names the gateway's trace lines give them.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "outside/zpconnect/ItemAccout.h"
#include "outside/zpconnect/ItemUser.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

// Trading symbol.
struct KVZ3_DATA_SYMBOL {
    std::uint32_t id = 0;          // symbol id
    std::uint32_t Groupid = 0;
    CString Name;                  // name code
    CString Source;                // the quote side's product key ("101")
    CString UpdatedCode;           // trade code of the symbol's latest arrival
    std::uint8_t Enable = 0;       // 1 enabled; 0 or 2 disabled
    std::uint8_t Digits = 0;       // price decimals
    std::uint32_t ContractSize = 0;
    std::int16_t Spread[2] = {0, 0};  // a non-zero first value is a fixed spread
    std::uint8_t InterestType = 0;
    std::uint32_t MarginInitial = 0;
    std::uint32_t MarginMaintenance = 0;
    std::uint32_t MarginStopout = 0;
    std::uint16_t MarginHedged = 0;
    std::uint32_t SpecialMarginInitial = 0;
    std::uint32_t SpecialMarginMaintenance = 0;
    std::uint32_t SpecialMarginStopout = 0;
    std::uint16_t SpecialMarginHedged = 0;
    std::uint32_t HolidayMarginInitial = 0;
    std::uint32_t HolidayMarginMaintenance = 0;
    std::uint32_t HolidayMarginStopout = 0;
    std::uint16_t HolidayMarginHedged = 0;
    double MinVolume = 0;
    double VolumeStep = 0;
    double MaxVolume = 0;
    std::vector<double> LotPresets;
    double MlVolume = 0;
    std::uint32_t StopLevel = 0;   // minimum stop distance in points
    std::uint32_t MaxStopL = 0;    // maximum stop distance in points; 0: the broker sets none
    std::uint8_t PipsRatio = 0;    // small form of the pips ratio
    double SwapBuy = 0;            // percent
    double SwapSell = 0;
    std::uint32_t LargePipsRatio = 0;  // the pips ratio when not 0
    std::uint8_t TripleSwapDay = 0;    // 0 Sunday .. 6 Saturday
    CString BaseCurrency;
    CString ProfitCurrency;
    CString MarginCurrency;
    std::uint8_t TradeStatus = 0;  // 0 not tradable, 1 tradable, 2 reference quote, 3 close only
    std::int64_t StartTime = 0;    // valid period of a contract, trade-server seconds; 0 = none
    std::int64_t EndTime = 0;
    std::uint16_t uRange_ = 0;
    std::uint8_t SymbolType = 0;   // 2 = futures contract with a valid period
    CString DipName;               // trade code
};

// One margin tier of a symbol.
struct KVZ3_SYMBOL_MARGIN_LEVEL {
    std::uint32_t uID = 0;
    std::uint32_t SymbolID = 0;
    double RangeMin = 0;
    double RangeMax = 0;
    double MarginInit = 0;
    double MarginMaint = 0;
    double MarginStopout = 0;
    std::int64_t ModiTime = 0;
    std::uint8_t Status = 0;
    CString Comment;
};

// One weekday span of a symbol (minutes of the day, trade-server time).
struct KVZ3_TRADETIME_INFO {
    std::uint32_t id = 0;
    std::uint32_t SymbolID = 0;
    std::uint8_t DayOfWeek = 0;    // 0 Sunday .. 6 Saturday, 7 also Sunday
    std::uint16_t StartTime = 0;
    std::uint16_t EndTime = 0;
    std::uint8_t Holiday = 0;
    std::uint8_t Enable = 0;
    std::uint8_t Flag = 0;         // set: not a span of its own
    CString Comment;
    std::uint8_t Deleted = 0;      // 1 = marked deleted
    CString Comment2;
};

struct KVZ3_HOLIDAY_INFO {
    std::uint32_t ID = 0;
    std::int64_t FromTime = 0;
    std::int64_t ToTime = 0;
    CString Description;
    std::uint8_t Enable = 0;
    CString Symbols;               // the symbol texts the holiday applies to
    std::uint8_t Deleted = 0;      // 1 = marked deleted
};

struct KVZ3_ACCOUNT_INFO {
    std::uint32_t AccID = 0;
    std::uint32_t UserID = 0;
    std::uint32_t GroupID = 0;
    std::uint8_t Enable = 0;
    std::uint8_t CloseOnly = 0;
    double Balance = 0;
    double Credit = 0;
    double Bonus = 0;
    double Equity = 0;
    double Margin = 0;
    double FreeMargin = 0;
    double MarginLevel = 0;
    std::uint8_t Status = 0;
    std::uint32_t LastDealID = 0;
    double MarginWarn = 0;         // the equity at which the account is warned (the group's level)
    double StopOut = 0;            // the equity at which the broker closes positions
};

struct KVZ3_GROUP_INFO {
    std::uint32_t id = 0;
    CString Name;
    CString Currency;
    std::uint8_t LevelMargin = 0;  // 1 = margins by the symbols' margin levels
    CString Company;
    std::uint32_t CreateUserID = 0;
};

// An open position as the gateway keeps it.
struct _st_Data2_Pos {
    std::uint32_t id = 0;
    std::uint32_t AccountID = 0;
    std::uint8_t Direction = 0;    // 1 buy, 2 sell
    std::uint8_t Status = 0;       // 1 changed, 2 closed, 5, 6/8 stops removed by the system
    double Lots = 0;
    CString Symbol;                // product code (trading name)
    double OpenPrice = 0;
    double StopLoss = 0;
    double TakeProfit = 0;
    double Margin = 0;
    double Swap = 0;
    double Commission = 0;
    double Profit = 0;
    std::int64_t OpenTime = 0;
    std::uint32_t OrderID = 0;
    CString Comment;
};

struct TradeProductEntry;

// A position row as the trade pane and the dialogs show it.
struct KVZ3_CHICANG_INDENT {
    CString Key;                   // position id written with "%d"
    char Code[24] = {};            // product code before alias resolution
    double Volume = 0;
    double Margin = 0;             // used margin
    double Amount1 = 0;            // first further amount (swap)
    double Amount1b = 0;
    std::uint32_t Value1 = 0;
    std::uint32_t Value2 = 0;
    double OpenPrice = 0;
    double Amount2 = 0;            // second further amount (commission)
    std::uint8_t Direction = 0;    // 1 buy, 2 sell
    double Profit = 0;             // floating profit, 2 decimals
    double Total = 0;              // profit plus the two further amounts
    double Value3 = 0;
    std::uint32_t Value4 = 0;
    double Value5 = 0;
    double Value6 = 0;
    std::uint8_t Value7 = 0;
    double StopLoss = 0;
    double TakeProfit = 0;
    std::uint32_t UsdConversion = 0;  // product id whose quote converts the profit to USD
    std::int64_t OpenTime = 0;
    double Rate = 0;               // account-currency rate
    TradeProductEntry* Product = nullptr;  // link to the store's product entry
};

struct KVZ3_DATA_ORDER {
    std::uint32_t id = 0;
    std::uint32_t SecondID = 0;
    CString Comment;
    std::uint32_t UserID = 0;
    std::uint32_t AccountID = 0;
    std::uint8_t Direction = 0;    // 1 buy, 2 sell
    std::uint8_t Type = 0;         // 1 market, 2/4 pending, 8 close
    std::uint8_t Status = 0;       // 1/3 standing
    CString Symbol;
    double Lots = 0;
    double Price = 0;
    std::uint8_t PointsFlag = 0;
    double StopLoss = 0;
    double TakeProfit = 0;
    std::uint16_t StopLossPoints = 0;
    std::uint16_t TakeProfitPoints = 0;
    std::int64_t OrderTime = 0;
    std::int64_t CancelTime = 0;
    std::uint32_t PositionID = 0;
    std::uint16_t Deviation = 0;
    std::uint8_t Flag = 0;
    CString Text1;
    CString Text2;
    CString Text3;
    std::uint32_t Seq = 0;         // client sequence number
};

struct KVZ3_DATA_DEAL {
    std::uint32_t id = 0;
    std::uint32_t PositionID = 0;
    std::uint32_t OrderID = 0;
    std::uint8_t Direction = 0;
    std::uint16_t Action = 0;      // 1 open, 2/4 pending filled, 8 close, 16 SL, 32 TP, ...
    CString Symbol;
    double Lots = 0;
    double Price = 0;
    std::int64_t Time = 0;
    double Profit = 0;
    double Swap = 0;
    double Commission = 0;
    double Balance = 0;            // balance after the deal
    std::uint8_t Status = 0;
    std::uint8_t Reason = 0;
    CString Comment;
    CString ASrc;
    CString ADst;
    CString Text1;
};

// The user record that the login-information answer carries.
struct TradeUserInfo {
    std::uint32_t id = 0;
    std::uint32_t UUID = 0;
    std::int64_t UUTime = 0;
    std::uint32_t Value16 = 0;
    CString Text[13];              // the item's thirteen texts, in item order
    std::uint32_t Value40 = 0;
    std::uint32_t UserID = 0;      // the user id orders and the keep-alive carry
    CString Text13;                // the item's fourteenth text
    std::uint32_t Value84 = 0;
    std::uint32_t Value88 = 0;
    std::uint8_t Bytes[4] = {};
    CString Text96;
    CString Text100;
};

// Answer of the gateway to a request it refused or to a few others.
struct KVZ3_SIMRESPONSE {
    std::uint16_t Cmd = 0;
    std::uint32_t ID = 0;
    std::uint32_t Result = 0;
    CString Comment;
    std::uint32_t MsgID = 0;       // the request's sequence number
};

// One page of today's deals.
struct KVZ3_DATA_DEALTODAYLIST {
    std::int64_t Time = 0;         // the trading day's settlement time, seconds (UTC)
    std::list<KVZ3_DATA_DEAL> Deals;
};

// Closed positions of the account, sent whole.
struct KVZ3_DATA_POSHISTORYLIST {
    std::list<_st_Data2_Pos> Positions;
};

// The trading login the program hands to the session.
struct KVZ3_USERLOGIN {
    std::uint8_t LoginType = 0;    // 3 mobile number, else 0
    std::uint32_t Reserved1 = 0;
    CString UserName;              // trading account, or phone prefix and mobile number
    CString MobileName;            // the same name for a mobile login, else empty
    CString Password;
    std::uint8_t Flag = 1;
    CString Text18;
    CString MacAddress;            // "%02X-%02X-%02X-%02X-%02X-%02X" or empty
    std::uint32_t CompanyID = 0;
    std::uint32_t Reserved30 = 0;
    std::uint8_t Reserved34 = 0;
    std::int64_t Time = 0;         // seconds since 1970
};

// Answer to the trading login, handed to OnLoginUser; valid during the call only.
struct LoginUserRecord {
    std::uint32_t UserID = 0;
    std::uint8_t Result = 0;       // 0 success
    char Name[64] = {};            // zero-terminated
    char Text[32] = {};            // zero-terminated
    CItemUser User;
    CItemAccout Account;
};

// The login information that completes a trading login.
struct KVZ3_USERLOGININFO {
    std::uint32_t id = 0;
    std::uint8_t Result = 0;       // 0 success
    char Comment[64] = {};         // zero-terminated
    char Token[32] = {};           // zero-terminated, used up to 32 characters
    TradeUserInfo User;            // its UserID is the id orders and the keep-alive carry
    KVZ3_ACCOUNT_INFO Account;     // Account.GroupID is the user's group
    std::uint32_t CompanyID = 0;
    CString Number;                // the user's number text
};

// Versions of the group's symbol list and trade-time list.
struct KVZ3_GROUP_LIST_VERSION_ITEM {
    std::uint32_t id = 0;
    std::uint8_t Header[12] = {};
    std::uint16_t SymbolListID = 0;
    std::uint64_t SymbolListVersion = 0;
    std::uint16_t TradeTimeListID = 0;
    std::uint64_t TradeTimeListVersion = 0;
};

// The point ratio of a symbol: the large form when set, else the small one.
inline int GetPointRatio(const KVZ3_DATA_SYMBOL& s) {
    return s.LargePipsRatio != 0 ? static_cast<int>(s.LargePipsRatio) : static_cast<int>(s.PipsRatio);
}
