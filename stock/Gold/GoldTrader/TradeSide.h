// The side a trading record names, one rule for every window. A position, its row and its
// profit-and-loss row name the position's side. A deal names the side it trades: an opening deal
// the position's side, a closing deal the other one. The gateway gives a closing deal the
// direction of the position it closes, so the close of a buy is shown as a sell.
#pragma once

#include "outside/zpconnect/ZpRecords.h"
#include "platform/WinTypes.h"

namespace tradeside {

constexpr int kBuy = 1;
constexpr int kSell = 2;

// Direction bytes: 1 buy, anything else sell.
inline int Of(int direction) { return direction == 1 ? kBuy : kSell; }
inline int Opposite(int direction) { return direction == 1 ? kSell : kBuy; }

// Market, limit and stop fills open a position; every other action closes one.
inline bool IsOpeningAction(int action) { return action == 1 || action == 2 || action == 4; }

// The side the close of a position of that direction trades.
inline int CloseSide(int positionDirection) { return Opposite(positionDirection); }

// The side a deal trades.
inline int DealSide(const KVZ3_DATA_DEAL& d) { return IsOpeningAction(d.Action) ? Of(d.Direction) : CloseSide(d.Direction); }

// "Buy" (9002) or "Sell" (8998).
inline UINT TextId(int side) { return side == kBuy ? 9002 : 8998; }

}  // namespace tradeside
