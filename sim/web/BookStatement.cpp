/*
 * Builds a function that looks a login up in the gateway's accounts and copies the account's deals
 * of a time range into a statement, oldest first. It reads the gateway at each call, so a later
 * call sees newer deals.
 */
#include "sim/web/BookStatement.h"

#include <algorithm>

#include "platform/Utf.h"

namespace sim {

StatementSource BookStatement(GatewayServer& gateway) {
    return [&gateway](const std::string& login, std::int64_t from, std::int64_t to) {
        Statement out;
        GatewayAccount account;
        if (!gateway.Accounts().Find(login, account)) return out;
        out.found = true;
        out.balance = account.balance;
        for (const KVZ3_DATA_DEAL& d : gateway.Book().DealsSince(account.accountId, from)) {
            // DealsSince is given only the start, so the end is kept here; a deal exactly at `to`
            // is included.
            if (d.Time > to) continue;
            StatementDeal s;
            s.time = d.Time;
            s.deal = d.id;
            s.position = d.PositionID;
            s.symbol = platform::Utf16ToUtf8(d.Symbol.view());
            s.direction = d.Direction;
            s.action = d.Action;
            s.lots = d.Lots;
            s.price = d.Price;
            s.profit = d.Profit;
            s.swap = d.Swap;
            s.balance = d.Balance;
            out.deals.push_back(std::move(s));
        }
        // Stable, so deals of the same time keep the book's order.
        std::stable_sort(out.deals.begin(), out.deals.end(), [](const StatementDeal& a, const StatementDeal& b) { return a.time < b.time; });
        return out;
    };
}

}  // namespace sim
