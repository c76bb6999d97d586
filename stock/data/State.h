// Connection states of the market-data servers and of the trade server, and the running flag
// that lets market data into the stores.
#pragma once

#include <atomic>
#include <cstdint>

#include "data/DataBase.h"
#include "outside/tessfeed/TessFeed.h"

class CState : public CDataBase {
public:
    static CState* GetInstance();

    CState() = default;
    ~CState() override = default;

    void ClearData() override;
    void OnNetStateChange(const ServerStateRecord* rec);
    void OnLoginState(const LoginStateRecord* rec);
    void SetTradeNetState(int state);
    // Up means connected (1) or logged in (3).
    static bool IsUp(int state) { return state == 1 || state == 3; }
    // The trading link is up once logged in (2): 1 is a connect under way, or the wait before the
    // next one after a lost link.
    static bool IsTradeUp(int state) { return state != 0 && state != 1; }

    // Plain words written by the client's threads and the user-interface thread.
    std::atomic<std::uint8_t> m_bRunning{0};
    std::atomic<int> m_nMarketState{0};
    std::atomic<int> m_nOtherState{0};
    std::atomic<int> m_nHistoryState{0};
    std::atomic<int> m_bLoginProgress{0};
    // Whether the main frame is on screen: set and cleared by the frame as it shows and hides.
    std::atomic<int> m_bMainWndShown{0};
    std::atomic<int> m_bStockData{0};
    std::atomic<int> m_bDerivData{0};
    std::atomic<int> m_bDataSrcConnected{0};
    std::atomic<int> m_nTradeNetState{0};
};
