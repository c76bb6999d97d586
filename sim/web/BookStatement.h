// The report pages' account statement taken from the trading gateway's book.
#pragma once

#include "sim/gateway/GatewayServer.h"
#include "sim/web/WebServer.h"

namespace sim {

// A statement source over the gateway's accounts and deals; the gateway outlives its use.
StatementSource BookStatement(GatewayServer& gateway);

}  // namespace sim
