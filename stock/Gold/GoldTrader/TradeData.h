// The trade state store: everything the trading side knows, the queue of acknowledgement
// commands handed over by the gateway session client, and the register of pending requests.
// One process-wide instance (GetInstance); tests may build their own.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include "Gold/GoldTrader/InterfaceSymbol.h"
#include "core/MyCriticalSection.h"
#include "data/DataBase.h"
#include "core/MySemaphore.h"
#include "Gold/GoldTrader/TradeProduct.h"
#include "Gold/GoldTrader/TradeServices.h"
#include "outside/zpconnect/ItemAccout.h"
#include "outside/zpconnect/ItemUser.h"
#include "outside/zpconnect/TradeDataBase.h"
#include "outside/zpconnect/ZpRecords.h"


// Trade kinds of the data-update message posted through the store's window list.
enum TradeDataUpdateKind : int {
    DU_TRADE_CHANGED = 36,         // posted through the depth settings' list
    DU_TRADE_PRODUCT = 37,
    DU_TRADE_SYMBOL_UPDATE = 0x98,
    DU_TRADE_SYMBOL_ADD = 0x99,
    DU_TRADE_SYMBOL_DELETE = 0x9A,
    DU_TRADE_TIME_UPDATE = 0x9B,
    DU_TRADE_TIME_ADD = 0x9C,
    DU_TRADE_TIME_DELETE = 0x9D,
    DU_HOLIDAY_UPDATE = 0x9E,
    DU_HOLIDAY_ADD = 0x9F,
    DU_TRADE_ACCOUNT = 0xAE,
};

enum TradeRequestKind : std::int32_t {
    TRADE_REQ_MARKET = 1,
    TRADE_REQ_FLASH = 2,
    TRADE_REQ_PEND = 3,
    TRADE_REQ_MODIFY = 4,
    TRADE_REQ_CLOSE = 5,
    TRADE_REQ_FLASH_CLOSE = 6,
    TRADE_REQ_SLTP = 7,
    TRADE_REQ_CANCEL = 8,
    TRADE_REQ_PART_CLOSE = 9,
};

struct TradeRequest {
    std::uint32_t seq = 0;
    std::int32_t kind = 0;
};

// The user's trade settings (TradeSetting.ini).
struct TradeSettingBlock {
    std::int32_t TradeMode = 0;
    std::int32_t CloseMode = 0;
    bool IsConstVol = false;
    double ConstVol = 0;
    double LastVol = 0;
    double Stored = 0;             // 1.0 once the settings dialog stored the block; not in the file
};

// Per-product profit totals: one triple per side.
struct ProductProfitSide {
    double lots = 0;
    double weighted = 0;           // sum of price x lots
    double amount = 0;
};
struct ProductProfitRecord {
    std::string code;
    ProductProfitSide buy;
    ProductProfitSide sell;
};
struct ProductProfitInput {
    std::string code;
    std::uint8_t side = 1;         // 2 = sell, anything else buy
    double lots = 0;
    double weighted = 0;
    double amount = 0;
};

class CTradeData : public CTradeDataBase {
public:
    static CTradeData* GetInstance();

    // A store of its own over the given symbol map (the process-wide one when null).
    explicit CTradeData(CInterfaceSymbol* symbols = nullptr);
    CTradeData(const CTradeData&) = delete;
    CTradeData& operator=(const CTradeData&) = delete;
    ~CTradeData() override;

    // ---- Slots the session client calls ----
    void PushCmd(kvz3::CAckCmd* cmd) override;
    kvz3::CAckCmd* PopCmd() override;
    void SetInfo1(const CString& s) override;
    void SetPassword(const CString& s) override;
    void SetInfo4(const CString& s) override;
    void SetInfo5(const CString& s) override;
    void Reserved6() override {}
    void SetInfoValue(std::int32_t v) override;
    void SetServerTime(std::int64_t seconds) override;
    bool ResetCounters() override;
    void ClearAll() override;
    void SetInfo6(const CString& s) override;
    void SetFlag1(std::uint8_t v) override;
    void SetFlag2(std::uint8_t v) override;

    std::size_t QueuedCommandCount() const;
    CString GetSessionString(int n) const;    // 1..6
    std::int64_t GetSessionServerTime() const;

    // ---- Windows and notification ----
    void AddWnd(TradeWnd wnd);
    void Notify(int kind, LPARAM value);
    std::size_t GetWndCount() const;

    // ---- Account, login information, group ----
    CString GetLoginAccount() const { return m_strLoginAccount; }
    CString GetLoginPassword() const;
    bool UpdateAccount(const KVZ3_ACCOUNT_INFO& acc);
    void SetAccountFromItem(const CItemAccout& item);
    void SetLoginUser(const CItemUser& item);
    std::uint32_t GetOrderOwner() const;
    void ClearTradeLists();
    void SetBlockMap(const std::map<CString, std::vector<std::int32_t>>& blocks) { m_blockMap = blocks; }
    static bool IsDictionaryReceived();

    // ---- Pending requests ----
    void AddRequest(std::uint32_t seq, std::int32_t kind);
    const TradeRequest* FindRequest(std::uint32_t seq) const;
    void RemoveRequest(std::uint32_t seq);
    std::size_t GetRequestCount() const { return m_requests.size(); }

    // ---- Products and symbol resolution ----
    void AddProduct(TradeProductEntry* entry);
    void AddOrUpdateProduct(const KVZ3_DATA_SYMBOL& sym);
    bool DeleteProduct(std::uint32_t symbolId);
    void ClearProducts();
    TradeProductEntry* FindProduct(const std::string& sourceCode) const;
    TradeProductEntry* FindProductW(const CString& sourceCode) const;
    TradeProductEntry* FindSymbolEntryW(const CString& code) const;
    TradeProductEntry* FindSymbolEntry(const std::string& code) const;
    TradeProductEntry* GetFirstTradableSymbol() const;
    int SymbolEnableState(const std::string& code) const;
    void AddCodeAlias(const std::string& nameCode, const std::string& tradeCode);
    std::string GetTradeCode(const std::string& code) const;
    std::string GetQuoteCode(const std::string& code) const;
    std::size_t GetProductCount() const { return m_productsBySource.size(); }
    // The product entries, in the order of their source codes.
    void CopyProducts(std::vector<TradeProductEntry*>& out) const;
    // The product by its quote-side id, or null.
    TradeProductEntry* FindProductById(std::int32_t productId) const { return FindByKey(productId); }
    // Removes what the store keeps of a deleted symbol: its product entry, its mark in the
    // symbol map, its trade-time records and its copy in the locked map. Returns the product id
    // of the symbol, 0 when the symbol is unknown.
    std::int32_t RemoveTradingSymbol(std::uint32_t symbolId);

    bool CheckTradeSymbol(ProductTradeInfo& info, const TradeDictEntry* dict, const std::string& code) const;
    bool CheckTradeSymbolW(const CString& code, ProductTradeInfo& info, const TradeDictEntry* dict) const;
    bool GetProductTradeInfo(std::int32_t productId, ProductTradeInfo& info) const;
    bool ResolveProductCode(std::int32_t productId, std::string& code) const;
    bool MapQuoteSymbol(const std::string& code, std::int32_t& productId) const;
    bool GetTradeSymbolQuote(const std::string& code, TradeQuote& quote) const;
    bool DeterminePlatformType();
    int GetPlatformType() const { return m_nPlatformType; }
    void SetSymbolMapping(bool on) { m_bSymbolMapping = on; }
    bool GetSymbolMapping() const { return m_bSymbolMapping; }
    static bool IsReferProduct(std::int32_t productId);
    static int ClassifySymbolRecord(const KVZ3_DATA_SYMBOL& sym);
    static bool PassesCompanyTest(const TradeDictEntry& dict);

    int GetDigits(const std::string& code) const;
    int GetDigitsById(std::int32_t productId) const;
    int GetQuoteDecimals(std::int32_t productId) const;
    int GetContractSize(const std::string& code) const;
    void GetVolumeInfo(std::int32_t productId, double& minVol, double& maxVol, std::vector<double>& presets) const;

    // ---- Trading permissions (result codes: the trade status, or 404..407) ----
    bool CanOpenPosition(int& result, const std::string& code) const;
    bool CanTradeSymbol(std::int32_t productId, int& result) const;
    bool CanClosePosition(const std::string& code) const;
    // 1 when the product's own record lets it be traded (a trading symbol its group allows, trade
    // status 1 or 3), whatever the hour: the hours, holidays and the contract's period are the
    // open and close checks' to refuse.
    int IsSymbolTradable(const std::string& code) const;
    void QuerySymbolStatus(const std::string& code, int& enable, int& status) const;
    int CountTradableNow() const;
    // Trade-time records are break spans: true while the trade-server time lies in one.
    bool IsInTradeBreak(std::uint32_t symbolId) const;
    // Whether a trade-time record is a break of the symbol that the rule above honours.
    static bool CountsAsTradeBreak(const KVZ3_TRADETIME_INFO& t, std::uint32_t symbolId) {
        return t.Deleted != 1 && t.SymbolID == symbolId && t.Enable != 0;
    }
    // True while an enabled holiday whose symbol text contains `text` covers the server time.
    bool IsHolidayNow(const CString& text) const;

    // ---- Collections ----
    bool AddPosition(const _st_Data2_Pos& pos);
    // Adds the position or replaces the one of its id.
    void PutPosition(const _st_Data2_Pos& pos);
    bool CopyPositions(std::map<std::uint32_t, _st_Data2_Pos>& out) const;
    bool GetPosition(const CString& idText, _st_Data2_Pos& out) const;
    bool GetPositionById(std::uint32_t id, _st_Data2_Pos& out) const;
    bool RemovePosition(std::uint32_t id);
    std::size_t GetPositionCount() const { return m_positions.size(); }

    void AddPositionRow(KVZ3_CHICANG_INDENT* row);
    void UpdatePositionRow(const KVZ3_CHICANG_INDENT& row);
    KVZ3_CHICANG_INDENT* FindPositionRow(const CString& key) const;
    void DeletePositionRow(const CString& key);
    void LinkRowsToProducts();
    void ClearPositionRows();
    std::size_t GetPositionRowCount() const { return m_positionRows.size(); }

    bool AddOrUpdateOrder(const KVZ3_DATA_ORDER* order);
    void DeleteOrder(std::uint32_t id);
    KVZ3_DATA_ORDER* GetOrder(std::uint32_t id) const;
    void ClearOrders();
    std::size_t GetOrderCount() const { return m_orders.size(); }

    bool AddOrUpdateDeal(const KVZ3_DATA_DEAL* deal);
    void ClearDeals();

    void UpdateListedAccount(const KVZ3_ACCOUNT_INFO& acc);
    std::uint32_t FindListedAccount(std::uint32_t accId) const;

    void AddOrUpdateHoliday(const KVZ3_HOLIDAY_INFO* h);
    void ClearHolidays();

    void AddOrUpdateTradeTime(const KVZ3_TRADETIME_INFO* t);
    void DeleteTradeTime(std::uint32_t id);
    // Removes every trade-time record of a symbol (by the records' symbol id).
    void DeleteSymbolTradeTimes(std::uint32_t symbolId);

    void AddProductInfo(const ProductProfitInput& in);
    void DeleteProductInfo(const ProductProfitInput& in);
    void ClearOneProductInfo(const std::string& code);
    ProductProfitRecord* GetProductInfo(const std::string& code) const;
    // The product's summary record, made empty when it is not there yet (the repricing of a
    // product's rows rewrites it whole with one look-up).
    ProductProfitRecord& ProductInfoFor(const std::string& code);
    // Moves whenever a per-product record is removed: a record's address kept since stays good
    // while it does not move.
    std::uint64_t ProductInfoEpoch() const { return m_productInfoEpoch; }
    // The lots held over every product (buy plus sell), not money.
    double GetTotalProfit() const;
    // The net floating profit of the open positions and the margin they use, as the positions
    // list keeps them with every quote: what the account figures show.
    double FloatingProfit() const { return m_dTotals[0]; }
    // The account's margin, or the positions' own total while the broker has sent none.
    double UsedMargin() const { return m_Account.Margin != 0 ? m_Account.Margin : m_dTotals[1]; }

    void StoreMarginLevelPage(bool finished, const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& levels);
    void BatchUpdateMarginLevels(std::uint32_t symbolId, bool keep, const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& levels);
    void AddMarginLevel(const KVZ3_SYMBOL_MARGIN_LEVEL& level);
    bool UpdateMarginLevel(std::uint32_t id, const KVZ3_SYMBOL_MARGIN_LEVEL& level);
    void DeleteMarginLevel(std::uint32_t id);
    void DeleteSymbolMarginLevels(std::uint32_t symbolId);
    void CopySymbolMarginLevels(std::uint32_t symbolId, std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& out) const;
    void ClearMarginLevels();
    std::size_t GetMarginLevelCount() const;

    // ---- Computations ----
    // The additional margin, in the account currency, that an order of the volume needs.
    double CalcMargin(std::int32_t productId, bool buy, double volume) const;
    // The margin in USD that the volume of the entry's product holds: the symbol's margin per lot
    // (its holiday margin while a holiday of the product lasts) times the volume, in cents. An
    // order's estimate and a position's used margin both come from here.
    double PositionMargin(const TradeProductEntry* entry, double volume) const;
    double GetPointSize(const std::string& code) const;
    double GetPointsPerUnit(const std::string& code) const;
    static CString FormatPrice(int digits, bool roundUp, double price);
    void ToUsdAmount(double& amount, bool buy, double price, const std::string& code, double price2) const;
    // The product's name as the name display says (the form the board shows).
    CString DisplayName(const std::string& code) const;
    // Which name the form gives under an interface language: 0 simplified, 1 traditional, 2 English.
    static int NameScript(int displayMode, int lang);
    CString DisplayNameW(const CString& code) const;
    CString DisplayNameByLang(int lang, const std::string& code) const;
    CString DisplayNames(const std::string& code, CString& chs, CString& cht) const;
    // The amount in USD (side 1 buy, 2 sell), by the symbol's currencies.
    double CalcUsdValue(double buyPrice, int side, const TradeProductEntry* entry, double amount, double sellPrice) const;
    // Floating profit in USD of `volume` lots opened at `price`, at the entry's last Buy and Sell.
    double CalcFloatingProfit(int direction, const TradeProductEntry* entry, double price, double volume) const;
    // The same at the given Buy and Sell (a window's shown quote, which may be newer than the entry's).
    double CalcFloatingProfitAt(int direction, const TradeProductEntry* entry, double price, double volume, double buy,
                                double sell) const;
    // The product whose quote converts the entry's profit to USD: itself when one of its
    // currencies is USD, else the pair of its profit currency with USD; 0 when none is traded.
    std::int32_t GetUsdConversionProductId(const TradeProductEntry* entry) const;
    // A USD amount in the account currency.
    double ToAccountCurrency(double usd) const;
    // What the lots opened at `open` (buy or sell) earn when closed at `level`, in the account's
    // currency to the cent: the expected profit or loss every window shows for a stop.
    double StopProfit(const TradeProductEntry* entry, bool buy, double open, double level, double lots) const;
    // Last Sell (side 2: Buy) kept for a code, else the quote store's; digits raised to the symbol's.
    double GetConversionPrice(const std::string& code, int side, int& digits) const;

    // ---- Trade settings files ----
    bool LoadTradeSetting();
    void SaveTradeSetting() const;

    // ---- Product sheet (contract terms) ----
    // Hands out a new UTF-8 buffer (no terminator) the caller frees with delete[].
    void BuildProductSheet(std::int32_t productId, char*& buffer, int& length) const;

    // ---- Members other parts read and write directly ----
    KVZ3_ACCOUNT_INFO m_Account;
    TradeUserInfo m_LoginInfo;
    KVZ3_GROUP_INFO m_Group;
    std::list<KVZ3_ACCOUNT_INFO> m_accounts;
    std::map<std::uint32_t, KVZ3_DATA_ORDER*> m_orders;
    std::list<KVZ3_DATA_DEAL*> m_dealList;
    std::list<KVZ3_HOLIDAY_INFO*> m_holidayList;
    std::list<KVZ3_TRADETIME_INFO*> m_tradeTimeList;
    std::map<CString, KVZ3_CHICANG_INDENT*> m_positionRows;
    double m_dTotals[3] = {0, 0, 0};
    std::int64_t m_nLastServerTime = 0;
    std::int64_t m_nFirstServerTime = 0;
    TradeSettingBlock m_TradeSetting;
    CString m_strLoginAccount;
    std::uint8_t m_bConnected = 0;
    std::uint32_t m_nSessionUserId = 1;
    std::int64_t m_nMarginLevelTime = 0;
    std::uint8_t m_byLoginFlags[2] = {0, 0};  // the login flow's two flags

private:
    TradeProductEntry* FindByKey(std::int32_t productId) const;
    bool CheckPermission(const TradeProductEntry* e, bool close, int& result) const;
    double LevelMargin(const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL>& levels, double volume) const;
    void RetireProduct(TradeProductEntry* e);
    void InsertMarginLevelLocked(const KVZ3_SYMBOL_MARGIN_LEVEL& level);

    CInterfaceSymbol* m_symbols;

    // Command queue: the store lock is always taken before the queue lock.
    mutable CMyCriticalSection m_queueLock;
    CMySemaphore m_queueCount{0, CMySemaphore::kMaxCount};
    std::deque<kvz3::CAckCmd*> m_queue;

    CString m_strInfo[6];
    std::int32_t m_nInfoValue = 0;
    std::int64_t m_nServerTime = 0;
    std::uint32_t m_dwServerTick = 0;
    std::int32_t m_nServerCounter = 0;
    std::uint8_t m_byFlags[2] = {0, 0};
    mutable CMyCriticalSection m_storeLock;
    std::uint8_t m_byFlag2 = 0;
    const std::int32_t m_nBase15 = 15;
    const CString m_strBaseZP = u"ZP";
    const std::int32_t m_nBase1 = 1;

    std::list<TradeWnd> m_wndList;
    std::map<std::string, std::unique_ptr<ProductProfitRecord>> m_productInfo;
    std::uint64_t m_productInfoEpoch = 0;
    std::map<std::uint32_t, std::unique_ptr<_st_Data2_Pos>> m_positions;
    std::map<std::string, TradeProductEntry*> m_productsBySource;
    // The same entries by product id, for the quote path (a source code the id packs whole).
    std::unordered_map<std::int32_t, TradeProductEntry*> m_productsById;
    std::map<CString, TradeProductEntry*> m_productsByTrade;
    std::map<std::string, std::string> m_tradeAlias;
    std::map<std::string, std::string> m_quoteAlias;
    std::map<std::uint32_t, KVZ3_DATA_DEAL*> m_deals;
    std::map<std::uint32_t, TradeRequest> m_requests;
    std::map<std::uint32_t, KVZ3_HOLIDAY_INFO*> m_holidays;
    std::map<std::uint32_t, KVZ3_TRADETIME_INFO*> m_tradeTimes;
    std::map<CString, std::vector<std::int32_t>> m_blockMap;
    std::map<std::uint32_t, KVZ3_SYMBOL_MARGIN_LEVEL> m_marginLevels;
    mutable CMyCriticalSection m_marginLock;
    int m_nPlatformType = 0;
    bool m_bSymbolMapping = false;
};

// Per-user order information (OrderInfo.ini).
void SaveSymbolOrderInfo(const KVZ3_DATA_SYMBOL& sym);
bool LoadSymbolOrderInfo(const CString& section, int& digit, int& pips);
void SaveOrderLots(double lots, const CString& section);
// Path of a per-user file, or empty when the account name could leave the user folder.
CString TradeUserFilePath(const CString& fileName);
// The deviation in points a market order of the product goes with, as the order window fills it:
// the one remembered for the product ("Band") when within the product's largest, else the
// largest (1 when the broker serves none). 0 without the product's symbol.
int MarketOrderDeviation(const TradeProductEntry* entry);

// Display helpers of product codes.
bool FormatContractName(const CString& code, CString& result);
CString CodeAfterSlash(const CString& code);

// Product sheet (contract terms) helpers.
CString FormatMinuteOfDay(int minutes);
void FormatTradeTimes(const std::list<KVZ3_TRADETIME_INFO*>& times, CString (&days)[7], std::uint32_t symbolId, int zoneHours);
