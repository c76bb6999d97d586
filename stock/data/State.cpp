/*
 * Turns server and login records into stored connection states and notifications. A record of
 * state 1 starts a login, and state 3 marks stock or derivative data as present. The next login
 * record whose state is not negative uses up that mark and clears the matching bourse data.
 */
#include "data/State.h"

#include "core/TraceLog.h"
#include "data/Data.h"
#include "data/DataInterface.h"
#include "data/DataServices.h"

CState* CState::GetInstance() {
    static CState* instance = new CState();
    return instance;
}

void CState::ClearData() {
    m_nMarketState = 2;
    m_nOtherState = 2;
    m_nHistoryState = 2;
    m_bLoginProgress = 0;
    m_nTradeNetState = 0;
}

void CState::OnNetStateChange(const ServerStateRecord* rec) {
    if (!rec) return;
    const int before = m_nMarketState.load();
    std::atomic<int>& slot = rec->kind != 0 ? m_nHistoryState : rec->serverType == 1 ? m_nMarketState : m_nOtherState;
    const int old = slot.exchange(rec->state);
    const int now = rec->state;
    WriteLog(4, u"Change net state, old state:%d, new state:%d, server type:%d. kind:%d", old, now, rec->serverType,
             rec->kind);
    if (now != old) {
        // For a market record arriving alone, before is the same as old, so the first test catches
        // the other two slots: their move to 4 is silent, without either notification, when the
        // market state is already 4.
        if ((before == 4 && now == 4) || (rec->kind == 1 && now == 4)) return;
        Notify(DU_NET_STATE, 0);
    }
    if (now == 1) {
        CString account = datasvc::Account();
        if (account.GetLength() > 80) account = account.Left(80);
        CDataInterface::GetInstance()->Login(account, rec->kind != 0);
    } else if (now == 3) {
        if (rec->serverType == 1) m_bStockData = 1;
        else if (rec->serverType == 2) m_bDerivData = 1;
    }
    Notify(DU_NET_STATE_DONE, 0);
}

void CState::OnLoginState(const LoginStateRecord* rec) {
    if (!rec) return;
    if (rec->state < 0) {
        Notify(DU_LOGIN_STATE, rec->state);
        return;
    }
    if (rec->serverKind == 1 || rec->serverKind == 4) {
        // exchange reads and resets the flag in one step, so two login records at once cannot both
        // clear the data.
        if (m_bStockData.exchange(0)) {
            WriteLog(4, u"Clear stock data.");
            CData::GetInstance()->ClearBourseData(4);
        }
    } else if (rec->serverKind == 2) {
        if (m_bDerivData.exchange(0)) {
            WriteLog(4, u"Clear deriv data.");
            CData::GetInstance()->ClearBourseData(2);
            CData::GetInstance()->ClearBourseData(3);
        }
    }
}

void CState::SetTradeNetState(int state) {
    m_nTradeNetState = state;
    Notify(DU_TRADE_NET_STATE, 0);
}
