// Recognises each acknowledgement command by its code and hands what it carries to the
// session window's handlers.
#include <cstring>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "outside/zpconnect/AckCmds.h"

namespace {

// strnlen stops at the first zero byte or at size, whichever comes first, so a fixed array filled
// to its last byte without a terminator is not read past its end. An 8-byte array holding 8
// letters and no zero yields all 8 letters; one holding "ab" and a zero yields "ab".
CString Bounded(const char* text, std::size_t size) { return CString(std::string(text, strnlen(text, size))); }

// The command code only claims what the object is; the dynamic_cast checks it. The result is null
// when cmd is not a T, so each caller tests it before reading a field, and a code arriving with
// another type ends its case without any effect. The pointer is to const, which is why the cases
// that call Depack cast for themselves.
template <class T>
const T* As(const kvz3::CAckCmd* cmd) {
    return dynamic_cast<const T*>(cmd);
}

}  // namespace

// Selects by code first and confirms the concrete class second. The method does not delete cmd,
// and several cases hand on references or pointers into it, so the command has to stay alive until
// the handler returns. Each case ends in a break, and a null command is ignored.
void CGoldTraderDlg::DispatchCmd(kvz3::CAckCmd* cmd) {
    using namespace kvz3;
    if (!cmd) return;
    // Sequence number of the command envelope, read once here because the order, deal and position
    // cases all need it beside the data they carry.
    const std::uint32_t seq = cmd->GetSeq();
    switch (cmd->GetCmdCode()) {
    case CMD_KEEPALIVE_ACK:
        // Nothing is read from this command, so there is no cast and both arguments are plain
        // zeros.
        OnKeepAliveAnswer(0, 0);
        break;
    case CMD_SERVER_NOTIFY_SETTLEMENT:
        if (auto* c = As<CServerNotifySettlementAckCmd>(cmd)) {
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_SERVER_NOTIFY_SETTLEMENT id(0x%x),weekend=%d,time=%lld.", c->m_uID,
                     c->m_uWeekend ? 1 : 0, static_cast<long long>(c->m_nTime));
            m_hooks->OnSettlement();
        }
        break;
    case CMD_SERVER_GET_TIME:
        if (auto* c = As<CServerGetTimeAckCmd>(cmd)) OnServerTimeCmd(c->m_nTime);
        break;
    case CMD_SYMBOL_ADD:
        // Add and update share one handler; the flag is false for an added symbol and true for an
        // updated one.
        if (auto* c = As<CSymbolAddAckCmd>(cmd)) OnSymbolCmd(c->m_Info, false);
        break;
    case CMD_SYMBOL_UPDATE:
        if (auto* c = As<CSymbolUpdateAckCmd>(cmd)) OnSymbolCmd(c->m_Info, true);
        break;
    case CMD_SYMBOL_DELETE:
        if (auto* c = As<CSymbolDeleteAckCmd>(cmd)) OnSymbolDeleteCmd(c->m_uSymbolID);
        break;
    case CMD_GROUP_ADD:
        if (auto* c = As<CGroupAddAckCmd>(cmd))
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_GROUP_ADD(0x%x) , id = %u , Name = %s, Currency = %s, Company = %s, CreateUserID = %d.",
                     static_cast<unsigned>(CMD_GROUP_ADD), c->m_Info.id, c->m_Info.Name.GetString(),
                     c->m_Info.Currency.GetString(), c->m_Info.Company.GetString(), static_cast<int>(c->m_Info.CreateUserID));
        break;
    case CMD_GROUP_UPDATE:
        if (auto* c = As<CGroupUpdateAckCmd>(cmd)) OnGroupUpdate(c->m_Info);
        break;
    case CMD_GROUP_GET:
        if (auto* c = As<CGroupGetAckCmd>(cmd)) OnGroupGet(c->m_Info);
        break;
    case CMD_GROUP_SYMBOL_LIST: {
        // Depack is called on the command itself, so this cast keeps it mutable where As would
        // return a pointer to const. Depack has to succeed before m_List is read.
        auto* c = dynamic_cast<CGroupSymbolListAckCmd*>(cmd);
        if (!c || !c->Depack()) break;  // a stray page is dropped unread
        // The finish flag, offset and total size come from this page, while m_s_uRevSize is a
        // static of the command class and so is shared by all pages of this type instead of
        // belonging to this one.
        OnSymbolListPage(c->m_List, c->IsFinish() != 0, c->GetOffset(), c->m_uAllSize, CGroupSymbolListAckCmd::m_s_uRevSize);
        break;
    }
    case CMD_GROUP_TRADETIME_LIST: {
        auto* c = dynamic_cast<CGroupTradeTimeListAckCmd*>(cmd);
        // Same order as for the symbol list: unpack first, and leave without calling the handler
        // if that fails.
        if (!c || !c->Depack()) break;
        OnTradeTimeListPage(c->m_List, c->IsFinish() != 0, c->GetOffset(), c->m_uAllSize,
                            CGroupTradeTimeListAckCmd::m_s_uRevSize);
        break;
    }
    case CMD_GROUP_LIST_VERSION:
        if (auto* c = As<CGroupListVersionAckCmd>(cmd)) {
            // Two independent id and version pairs, one for the symbol list and one for the trade
            // time list, are copied into a single value so that the handler gets both together.
            TradeListVersion v;
            v.symbolListId = c->m_Info.SymbolListID;
            v.symbolListVersion = c->m_Info.SymbolListVersion;
            v.tradeTimeListId = c->m_Info.TradeTimeListID;
            v.tradeTimeListVersion = c->m_Info.TradeTimeListVersion;
            OnListVersion(v);
        }
        break;
    case CMD_SYMBOL_MARGIN_LEVEL_ADD:
        if (auto* c = As<CSymbolMarginLevelAddAckCmd>(cmd)) {
            GENERAL_LOG("[main] CMD_SYMBOL_MARGIN_LEVEL_ADD");
            // Margin levels go straight to the store; unlike symbols and groups, no handler of
            // this window is called for them.
            m_store->AddMarginLevel(c->m_Info);
        }
        break;
    case CMD_SYMBOL_MARGIN_LEVEL_UPDATE:
        if (auto* c = As<CSymbolMarginLevelUpdateAckCmd>(cmd)) {
            GENERAL_LOG("[main] CMD_SYMBOL_MARGIN_LEVEL_UPDATE id=" + std::to_string(c->m_uID));
            m_store->UpdateMarginLevel(c->m_uID, c->m_Info);
        }
        break;
    case CMD_SYMBOL_MARGIN_LEVEL_DELETE:
        if (auto* c = As<CSymbolMarginLevelDeleteAckCmd>(cmd)) {
            GENERAL_LOG("[main] CMD_SYMBOL_MARGIN_LEVEL_DELETE id=" + std::to_string(c->GetDeleteID()));
            m_store->DeleteMarginLevel(c->GetDeleteID());
        }
        break;
    case CMD_SYMBOL_MARGIN_LEVEL_LIST:
        if (auto* c = As<CSymbolListMarginLevelAckCmd>(cmd)) {
            GENERAL_LOG("CMD_SYMBOL_MARGIN_LEVEL_LIST: offset=" + std::to_string(c->GetOffset()) + ",finished=" +
                        std::to_string(c->IsFinish() ? 1 : 0));
            // The store takes a vector, so the page is copied out of the command's own list first.
            const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL> levels(c->m_List.begin(), c->m_List.end());
            m_store->StoreMarginLevelPage(c->IsFinish() != 0, levels);
            // Paging is driven by the replies: each unfinished page is stored and then triggers
            // one further request, starting at the offset the page reported. A page with offset
            // 200 and no finish flag asks again from 200; the finish flag ends the chain. Without
            // a session the chain stops too, and the pages stored so far remain.
            if (!c->IsFinish() && m_session) m_session->GetMarginLevelList(0, m_store->m_Account.GroupID, c->GetOffset());
        }
        break;
    case CMD_SYMBOL_MARGIN_LEVEL_BATCH_UPDATE:
        if (auto* c = As<CSymbolMarginLevelBatchUpdateAckCmd>(cmd)) {
            GENERAL_LOG("[main] CMD_SYMBOL_MARGIN_LEVEL_BATCH_UPDATE: offset=" + std::to_string(c->GetOffset()) +
                        "finished=" + std::to_string(c->IsFinish() ? 1 : 0) +
                        ",updatesymbolid=" + std::to_string(c->GetUpdateSymbolId()));
            const std::vector<KVZ3_SYMBOL_MARGIN_LEVEL> levels(c->m_List.begin(), c->m_List.end());
            // The second argument is only whether the offset is non-zero: offset 0 passes false,
            // offset 50 passes true.
            m_store->BatchUpdateMarginLevels(c->GetUpdateSymbolId(), c->GetOffset() != 0, levels);
            // Continues the same batch: the symbol id from this page goes back with the next
            // request, together with the offset to resume from. It is sent after the page has been
            // handed to the store.
            if (!c->IsFinish() && m_session)
                m_session->GetMarginLevelBatchUpdateList(0, c->GetUpdateSymbolId(), c->GetOffset());
        }
        break;
    case CMD_USER_LOGOUT:
    case CMD_USER_LOGOUT2:
        // Both logout codes share this case, but each code is its own instance of the template and
        // therefore an unrelated type, so the two casts are tried in turn. The outcome is only
        // logged here.
        if (auto* c = dynamic_cast<const CLogoutAckCmdT<CMD_USER_LOGOUT>*>(cmd))
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_USER_LOGOUT(0x%x) , ret = %u, comment = %s.",
                     static_cast<unsigned>(CMD_USER_LOGOUT), static_cast<unsigned>(c->m_uRet), c->m_strComment.GetString());
        else if (auto* c2 = dynamic_cast<const CLogoutAckCmdT<CMD_USER_LOGOUT2>*>(cmd))
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_USER_LOGOUT2(0x%x) , ret = %u, comment = %s.",
                     static_cast<unsigned>(CMD_USER_LOGOUT2), static_cast<unsigned>(c2->m_uRet), c2->m_strComment.GetString());
        break;
    case CMD_USER_LOGIN_INFO:
        if (auto* c = As<CUserLoginInfoAckCmd>(cmd)) {
            const KVZ3_USERLOGININFO& r = c->m_Info;
            TradeLoginInfo info;
            info.id = r.id;
            info.result = r.Result;
            // sizeof gives the full capacity only while Comment and Token are arrays inside the
            // struct. Were either changed to a pointer, the text would be cut to the size of a
            // pointer, 8 characters on a 64-bit build.
            info.comment = Bounded(r.Comment, sizeof r.Comment);
            info.token = Bounded(r.Token, sizeof r.Token);
            info.user = r.User;
            info.account = r.Account;
            // The group id is taken from the nested account, so it always agrees with the account
            // copied on the line before.
            info.groupId = r.Account.GroupID;
            info.companyId = r.CompanyID;
            info.number = r.Number;
            OnLoginInfoCmd(info);
        }
        break;
    case CMD_USER_ACCOUNT_LIST:
        if (auto* c = As<CUserAccountListAckCmd>(cmd)) {
            std::list<KVZ3_ACCOUNT_INFO> list;
            // The handler runs only if the list could be unpacked; a failure here is dropped,
            // unlike the order and position lists, which report it with a null pointer.
            if (c->GetList(list)) OnAccountList(list);
        }
        break;
    case CMD_USER_FORCE_LOGOUT:
        if (auto* c = As<CUserForceLogoutAckCmd>(cmd)) OnForceLogout(c->m_uUserID, c->m_uReason);
        break;
    case CMD_ACCOUNT_UPDATE:
        // The flag tells the handler where the account came from: false for an update, true for
        // the answer to a get.
        if (auto* c = As<CAccountUpdateAckCmd>(cmd)) OnAccountCmd(c->m_Info, false);
        break;
    case CMD_ACCOUNT_GET:
        if (auto* c = As<CAccountGetAckCmd>(cmd)) OnAccountCmd(c->m_Info, true);
        break;
    case CMD_ORDER_ADD:
        if (auto* c = As<CPendOrderAckCmd>(cmd)) {
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_ORDER_ADD(0x%x) , id = %u , dr = %d,Status = %d ,Symbol = %s ,price = %.5f,Comment = %s, Type = %u, seq = %d, pos = %d.",
                     static_cast<unsigned>(CMD_ORDER_ADD), c->m_Info.id, static_cast<int>(c->m_Info.Direction),
                     static_cast<int>(c->m_Info.Status), c->m_Info.Symbol.GetString(), c->m_Info.Price,
                     c->m_Info.Comment.GetString(), static_cast<unsigned>(c->m_Info.Type), static_cast<int>(seq),
                     static_cast<int>(c->m_Info.PositionID));
            // The command is const, so the order is copied before its Seq is filled in. An order
            // that has its own number keeps it: Seq 12 stays 12 whatever the envelope says, while
            // Seq 0 under envelope number 57 becomes 57.
            KVZ3_DATA_ORDER order = c->m_Info;
            if (order.Seq == 0) order.Seq = seq;
            OnOrderAdded(order);
        }
        break;
    case CMD_ORDER_UPDATE:
        if (auto* c = As<COrdersUpdateAckCmd>(cmd)) {
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_ORDER_UPDATE(0x%x) , id = %u , dr = %d,Status = %d ,Symbol = %s ,price = %.5f,Comment = %s, Type = %u, seq = %d, pos = %d.",
                     static_cast<unsigned>(CMD_ORDER_UPDATE), c->m_Info.id, static_cast<int>(c->m_Info.Direction),
                     static_cast<int>(c->m_Info.Status), c->m_Info.Symbol.GetString(), c->m_Info.Price,
                     c->m_Info.Comment.GetString(), static_cast<unsigned>(c->m_Info.Type), static_cast<int>(seq),
                     static_cast<int>(c->m_Info.PositionID));
            KVZ3_DATA_ORDER order = c->m_Info;
            // Same rule as for an added order, so the handler sees a zero Seq only when the
            // envelope number is zero as well.
            if (order.Seq == 0) order.Seq = seq;
            OnOrderUpdated(order);
        }
        break;
    case CMD_ORDER_DELETE:
        if (auto* c = As<COrderDeleteAckCmd>(cmd))
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_ORDER_DELETE(0x%x) , id = %u , AccountID = %d.",
                     static_cast<unsigned>(CMD_ORDER_DELETE), c->GetID(), static_cast<int>(c->GetAccountID()));
        break;
    case CMD_ORDER_LIST:
        if (auto* c = As<COrderListAckCmd>(cmd)) {
            std::list<KVZ3_DATA_ORDER> list;
            const bool got = c->GetList(list);
            // A null list tells the handler that unpacking failed, while the finish flag and
            // offset still reach it. The list is a local, so the pointer is valid only during the
            // call.
            OnOrderListPage(got ? &list : nullptr, c->IsFinish() != 0, c->GetOffset());
        }
        break;
    case CMD_ORDER_CANCEL:
        if (auto* c = As<COrderCancelAckCmd>(cmd)) {
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_ORDER_CANCEL(0x%x) , id = %u , AccountID = %d, Ret = %d, seq = %d.",
                     static_cast<unsigned>(CMD_ORDER_CANCEL), c->GetID(), static_cast<int>(c->GetAccountID()),
                     static_cast<int>(c->GetRet()), static_cast<int>(c->GetMsgID()));
            // The last argument is 1 when the command carries no message id and 0 when it does: id
            // 0 gives 1, id 31 gives 0. The handler is called before the register is touched.
            // Afterwards the lookup is skipped for id 0, and the kind is compared so that an entry
            // of another kind under the same id is left in place.
            OnOrderCancelled(c->GetID(), c->GetOrder(), c->GetMsgID() == 0 ? 1 : 0);
            // The cancel request is answered: its entry leaves the register.
            if (const TradeRequest* req = c->GetMsgID() ? m_store->FindRequest(c->GetMsgID()) : nullptr;
                req && req->kind == TRADE_REQ_CANCEL)
                m_store->RemoveRequest(c->GetMsgID());
            SetTradeSummary(u"撤单成功");
            WriteTradeSummary();
        }
        break;
    case CMD_DEAL_ADD:
        if (auto* c = As<CDealAddAckCmd>(cmd)) {
            // The flag separates a new deal from a changed one. Only the new deal is followed by
            // writing the trade summary; an update leaves it alone.
            OnDealCmd(c->m_Info, seq, true);
            WriteTradeSummary();
        }
        break;
    case CMD_DEAL_UPDATE:
        if (auto* c = As<CDealUpdateAckCmd>(cmd)) OnDealCmd(c->m_Info, seq, false);
        break;
    case CMD_DEAL_TODAY_LIST:
        // The deals are passed as a pointer into the command's own page and not as a copy, so they
        // last no longer than the command.
        if (auto* c = As<CDealTodayListAckCmd>(cmd))
            OnDealTodayPage(&c->m_Page.Deals, c->m_Page.Time, c->IsFinish() != 0, c->GetOffset(), c->m_uAllSize);
        break;
    case CMD_POSITION_ADD:
        if (auto* c = As<CPosAddAckCmd>(cmd)) OnPositionCmd(c->m_Info, seq, true);
        break;
    case CMD_POSITION_UPDATE:
        if (auto* c = As<CPosUpdateAckCmd>(cmd)) OnPositionCmd(c->m_Info, seq, false);
        break;
    case CMD_POSITION_LIST:
        if (auto* c = As<CPosListAckCmd>(cmd)) {
            std::list<_st_Data2_Pos> list;
            const bool got = c->GetPosList(list);
            // Follows the same convention as the order list: null for a page that could not be
            // unpacked, with its finish flag and offset still passed on.
            OnPositionListPage(got ? &list : nullptr, c->IsFinish() != 0, c->GetOffset());
        }
        break;
    case CMD_POSITION_HISTORY_LIST:
        // History positions are added to the store one by one and bypass OnPositionCmd, so
        // whatever that handler does for a live position does not happen for these.
        if (auto* c = As<CPosHistoryListAckCmd>(cmd))
            for (const _st_Data2_Pos& p : c->m_Info.Positions) m_store->AddPosition(p);
        break;
    case CMD_HOLIDAY_ADD:
        // One handler serves the four holiday commands, and the code passed as second argument is
        // how it tells them apart.
        if (auto* c = As<CHolidayAddAckCmd>(cmd)) OnHolidayCmd(c->m_Info, CMD_HOLIDAY_ADD);
        break;
    case CMD_HOLIDAY_UPDATE:
        if (auto* c = As<CHolidayUpdateAckCmd>(cmd)) OnHolidayCmd(c->m_Info, CMD_HOLIDAY_UPDATE);
        break;
    case CMD_HOLIDAY_GET:
        if (auto* c = As<CHolidayGetAckCmd>(cmd)) OnHolidayCmd(c->m_Info, CMD_HOLIDAY_GET);
        break;
    case CMD_HOLIDAY_LIST:
        // The handler is called once per holiday, so an empty list calls it not at all and gives
        // no sign that the list arrived.
        if (auto* c = As<CHolidayListAckCmd>(cmd))
            for (const KVZ3_HOLIDAY_INFO& h : c->m_List) OnHolidayCmd(h, CMD_HOLIDAY_LIST);
        break;
    case CMD_TRADETIME_ADD:
        if (auto* c = As<CTradeTimeAddAckCmd>(cmd)) OnTradeTimeCmd(c->m_Info, CMD_TRADETIME_ADD);
        break;
    case CMD_TRADETIME_UPDATE:
        if (auto* c = As<CTradeTimeUpdateAckCmd>(cmd)) OnTradeTimeCmd(c->m_Info, CMD_TRADETIME_UPDATE);
        break;
    case CMD_TRADETIME_DELETE:
        if (auto* c = As<CTradeTimeDeleteAckCmd>(cmd)) OnTradeTimeDelete(c->m_uID);
        break;
    case CMD_TRADETIME_GET:
        if (auto* c = As<CTradeTimeGetAckCmd>(cmd)) OnTradeTimeCmd(c->m_Info, CMD_TRADETIME_GET);
        break;
    case CMD_TRADETIME_LIST:
        if (auto* c = As<CTradeTimeListAckCmd>(cmd)) {
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_TRADETIME_LIST(0x%x).", static_cast<unsigned>(CMD_TRADETIME_LIST));
            // Entries of the full list go directly into the store, whereas single adds, updates
            // and gets pass through OnTradeTimeCmd. The pointer refers to an element of the
            // command's list.
            for (const KVZ3_TRADETIME_INFO& t : c->m_List) m_store->AddOrUpdateTradeTime(&t);
        }
        break;
    case CMD_COMPANY_GET:
        if (auto* c = As<CCompanyGetAckCmd>(cmd))
            WriteLog(LOG_LEVEL_REQUEST, u"CMD_COMPANY_GET id(0x%x), ID=%d .", static_cast<unsigned>(CMD_COMPANY_GET),
                     static_cast<int>(c->m_uCompanyID));
        break;
    case CMD_SIMPLE_RESPONSE:
        if (auto* c = As<CSimpleResponseAckCmd>(cmd)) {
            // A reference into the command, not a copy, used for both the log line and the
            // handler. The line is written at warning level whatever the result is.
            const KVZ3_SIMRESPONSE& r = c->GetResponse();
            WriteLog(LOG_LEVEL_WARNING, u"【SimpleResponse】cmd=0x%X,id=%u,ret=%d,Msgid=%u,comment=\"%s\"",
                     static_cast<unsigned>(r.Cmd), r.ID, static_cast<int>(r.Result), r.MsgID, r.Comment.GetString());
            OnSimpleResponse(r);
        }
        break;
    default:
        break;  // codes without a handling are only destroyed
    }
}
