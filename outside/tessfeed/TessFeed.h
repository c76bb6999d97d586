// The market-data client: the two interface getters, the request and callback interfaces and the
// records exchanged through them. Records are little-endian and packed; a payload handed to a
// callback is valid only during the call.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the records are little-endian");

#pragma pack(push, 1)

// ---- Server block of Init: header, then n entries ----
struct ServerBlockHeader {
    std::int32_t version;     // always 2
    std::int32_t clientType;  // the configured client type
    std::int32_t count;       // entries that follow
};
struct ServerBlockEntry {
    std::int32_t kind;        // 1 market, 2 history
    char16_t address[1024];   // zero-terminated
    std::int32_t port;
};
static_assert(sizeof(ServerBlockHeader) == 12 && sizeof(ServerBlockEntry) == 2056);

// ---- Requests ----
struct ReqMarketRecord {
    std::int32_t reqId;
    std::uint32_t marketKey;  // three key bytes
    std::uint16_t seq;
    std::uint16_t order;      // 2 = descending
    std::uint16_t pos;
    std::uint16_t num;
};
struct ZiXuanItem {
    std::int32_t productId;
    std::int32_t marketKey;
};
// Followed by num ZiXuanItem.
struct ReqZiXuanHeader {
    std::int32_t reqId;
    std::uint16_t num;
    std::uint16_t pad;
};
struct ReqUptrendRecord {
    std::int32_t reqId;
    std::int32_t marketKey;
    std::int32_t productId;
    std::uint32_t dayStart;
    std::int16_t num;  // days; the sign is the direction
    std::uint16_t pad;
};
struct ReqKLineRecord {
    std::int32_t reqId;
    std::int32_t marketKey;
    std::int32_t productId;
    std::uint32_t startTime;
    std::int16_t count;  // negative: backward from the start
    std::uint16_t pad;
    std::int32_t basePeriod;
    std::int32_t newestHeld;  // refresh of everything after this time, or 0
};
struct ReqTickRecord {
    std::int32_t reqId;
    std::int32_t marketKey;
    std::int32_t productId;
    std::int32_t pos;  // tick index, -1 the newest
    std::int32_t num;  // negative: backward
    std::int32_t lastIndex;
    std::int32_t firstIndex;
};
struct ReqCancelRecord {
    std::int32_t marketKey;
    std::int32_t productId;
    std::int32_t reqId;
};
struct ClearDataRecord {
    std::int32_t kind;    // 0 K-line, 1 intraday
    std::int32_t period;  // 0 for intraday
    std::int32_t productId;
};
constexpr int kSubscribeMax = 128;
// The whole subscription set when mode is 0; mode 1 continues the set of the record before it
// (a set of more than 128 products goes out as several records).
struct SubscribeRecord {
    std::int32_t mode;
    std::int32_t count;  // up to 128
    const std::int32_t* ids;
    std::int32_t idBuf[kSubscribeMax];
};

// ---- Callback payloads ----
// A quote as the client pushes it (slots 0 and 12, and the items of a market-list page).
struct PushedQuote {
    float prevClose;     // 0
    float open;          // 4
    float high;          // 8
    float low;           // 12
    float price;         // 16
    float curVolume;     // 20
    float volume;        // 24
    float amount;        // 28
    float change;        // 32
    float buy;           // 36 (ask)
    float sell;          // 40 (bid)
    float value44;       // 44
    float value48;       // 48
    std::uint32_t time;  // 52
    std::int32_t sortFlag;     // 56
    std::uint8_t raw60[4];     // 60
    std::uint8_t classArea[16];  // 64: status byte at 76 for class 1
    std::uint8_t class3[4];    // 80
    std::uint8_t raw84[4];     // 84
    std::uint8_t class2[4];    // 88
    std::uint8_t marketKey[4]; // 92: three key bytes and one more
    std::int32_t productId;    // 96
    std::int32_t value100;     // 100
};
static_assert(sizeof(PushedQuote) == 104);

// Followed by num PushedQuote.
struct MarketListPage {
    std::uint32_t bourse;
    std::uint16_t seq;  // 0xFF: reply to a single-product request
    std::uint16_t order;
    std::uint16_t pos;
    std::uint16_t num;
};
static_assert(sizeof(MarketListPage) == 12);

struct KLineWireBar {
    std::uint32_t time;
    float open, high, low, close, volume, amount;
};
static_assert(sizeof(KLineWireBar) == 28);
// Followed by count KLineWireBar.
struct PushedKLine {
    std::int32_t productId;
    std::int32_t period;
    std::int32_t order;  // 0: oldest bar first
    std::int32_t count;
};

struct TickRecord {
    std::uint32_t time;
    float price;
    float volume;
    std::uint8_t extra[4];  // status character first
    std::uint32_t index;
};
static_assert(sizeof(TickRecord) == 20);
// Followed by count TickRecord.
struct PushedTicks {
    std::int32_t productId;
    std::int32_t count;
    std::uint8_t pad[4];
};
static_assert(sizeof(PushedTicks) == 12);

struct UptrendWirePoint {
    std::uint32_t time;
    float price, average, volume;
};
// Followed by count UptrendWirePoint.
struct PushedUptrend {
    std::int32_t productId;
    std::uint32_t dayStart;
    float prevClose;
    std::uint8_t value12[4];
    std::uint8_t value16[4];
    std::uint8_t value20[4];
    std::uint32_t count;
};
static_assert(sizeof(PushedUptrend) == 28);

struct DictItem {
    std::int32_t productId;       // 0
    std::uint32_t marketKey;      // 4, low three bytes
    std::int32_t decimals;        // 8
    std::uint16_t pip;            // 12
    std::uint8_t byte14[2];       // 14
    std::uint8_t tax;             // 16
    std::uint8_t flag;            // 17
    char16_t code[25];            // 18
    char16_t nameZh[41];          // 68
    char16_t nameTw[61];          // 150
    char16_t nameEn[64];          // 272
    std::int64_t companyType;     // 400
};
static_assert(sizeof(DictItem) == 408);
// Followed by count DictItem.
struct DictPayload {
    std::uint32_t count;
};
struct PastDictPayload {
    std::int32_t count;
    const DictItem* items;
};

struct ServerStateRecord {
    std::int32_t state;
    std::int32_t serverType;  // 1 market
    std::int32_t kind;        // non-zero: history
};
struct LoginStateRecord {
    std::int32_t serverKind;
    std::int32_t state;
    std::int32_t userType;
};
struct MarketStateRecord {
    std::uint8_t type;
    std::uint8_t state;
};
struct NetFlowRecord {
    std::int32_t total;
    std::int32_t current;
};
struct ResultRecord {
    std::int32_t result;
};
struct SpecialPriceRecord {
    std::int32_t productId;
    float price;    // 4
    float price2;   // 8 (fair price only)
};
struct BuySellPayload {
    std::int32_t productId;
    std::uint8_t flags;  // 0x01 buy half, 0x10 sell half
    std::uint8_t pad[3];
    std::uint8_t buy[40];
    std::uint8_t sell[40];
};
static_assert(sizeof(BuySellPayload) == 88);
struct BourseTimeRecord {
    std::int32_t productId;     // 0
    std::uint8_t raw4[16];      // 4
    std::uint16_t summerStart;  // 20, minutes after midnight
    std::uint16_t summerEnd;    // 22
    std::uint16_t winterEnd;    // 24
    std::uint16_t winterStart;  // 26
    std::uint8_t raw28[12];     // 28
};
static_assert(sizeof(BourseTimeRecord) == 40);
struct BourseRecord {
    std::uint8_t data[20];
    std::int32_t key;
};
static_assert(sizeof(BourseRecord) == 24);
// Followed by count BourseRecord.
struct BourseInfoPayload {
    std::uint16_t count;
    std::uint16_t pad;
};
struct FinanceItem {
    std::uint8_t data[32];
    std::uint8_t more[8];
    std::uint8_t pad[4];
    std::int32_t productId;  // 44
};
static_assert(sizeof(FinanceItem) == 48);
// Followed by count FinanceItem.
struct FinancePayload {
    std::uint16_t count;
    std::uint8_t pad[6];
};
static_assert(sizeof(FinancePayload) == 8);
// Followed by count records of 12 bytes.
struct SpreadInfoPayload {
    std::uint16_t type;
    std::uint8_t pad[6];
    std::int32_t count;
    std::uint8_t pad2[4];
};
static_assert(sizeof(SpreadInfoPayload) == 16);

#pragma pack(pop)

// Callbacks of the client, called on the client's own threads. Each returns 0, or 1 when the data
// were ignored.
class IKDataCallBack {
public:
    virtual int OnNotifyMarket(const PushedQuote* q) = 0;
    virtual int OnMarket(const MarketListPage* page, int notify) = 0;
    virtual int OnKLine(const PushedKLine* rec) = 0;
    virtual int OnPriPriceFeed(const ResultRecord* rec) = 0;
    virtual int OnTick(const PushedTicks* rec) = 0;
    virtual int OnFinance(const FinancePayload* rec) = 0;
    virtual int OnDict(const DictPayload* rec) = 0;
    virtual int OnUptrend(const PushedUptrend* rec) = 0;
    virtual int OnServerTime(std::uint32_t seconds) = 0;
    virtual int OnServerState(const ServerStateRecord* rec) = 0;
    virtual int OnBourseInfo(const BourseInfoPayload* rec) = 0;
    virtual int OnBuySell(const BuySellPayload* rec) = 0;
    virtual int OnSnapShotMarket(const PushedQuote* q) = 0;
    virtual int OnLoginState(const LoginStateRecord* rec) = 0;
    virtual int OnSpreadInfo(const SpreadInfoPayload* rec) = 0;
    virtual int OnNotifyMarketState(const MarketStateRecord* rec) = 0;
    virtual int OnNotifySnapshotNum(int number) = 0;
    virtual int OnPastDictNotify(const PastDictPayload* rec) = 0;
    virtual int OnNominalPriceNotify(const SpecialPriceRecord* rec) = 0;
    virtual int OnFairPriceNotify(const SpecialPriceRecord* rec) = 0;
    virtual int OnJiesuanPriceNotify(const SpecialPriceRecord* rec) = 0;
    virtual int OnDataSrcState(int connected) = 0;
    virtual int OnNetFlow(const NetFlowRecord* rec) = 0;
    virtual int OnPackageNum(int number) = 0;
    virtual int OnBourseTime(const BourseTimeRecord* rec) = 0;
    virtual ~IKDataCallBack() = default;
};

// Requests to the client. Results are not read by the program.
class IKDataInterface {
public:
    virtual int Init(IKDataCallBack* callback, const void* serverBlock) = 0;
    virtual int ReqMarket(const ReqMarketRecord* rec) = 0;
    // The header is followed by num ZiXuanItem in the same buffer.
    virtual int ReqZiXuan(const ReqZiXuanHeader* rec) = 0;
    virtual int ReqUptrend(const ReqUptrendRecord* rec) = 0;
    virtual int ReqKLine(const ReqKLineRecord* rec) = 0;
    virtual int ReqTick(const ReqTickRecord* rec) = 0;
    virtual int ReqCancel(const ReqCancelRecord* rec) = 0;
    virtual int Login(const char16_t* userName) = 0;
    // After InformExit returns the client calls back no more.
    virtual int InformExit() = 0;
    virtual int ClearData(const ClearDataRecord* rec) = 0;
    virtual int Subscribe(const SubscribeRecord* rec) = 0;
    // Frees the client; InformExit first. Only after the last request has returned.
    virtual void Release() = 0;

protected:
    virtual ~IKDataInterface() = default;
};

// History and trade data; market feed. Each call makes a new client.
IKDataInterface* GetKDataInterface();
IKDataInterface* GetKDataInterface_Market();
