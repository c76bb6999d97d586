// "--switch-status FILE": what the trade panel tells through account switches. Once the demo
// account's lists show, the person switches to the real account through the title bar's account
// menu, and once those show, back to the demo account. With "--switch-while-lost" each switch waits
// first until the trading link has been lost and the session counts down to its reconnection
// (the broker drops the link: --gateway-drop-after-ms); with "--switch-while-connecting" until the
// countdown is over and the session connects again. For each switch N (1, 2): "swN.notices" (the
// distinct texts the trade panel's title would tell, looked at after every message handled from the
// switch's start, once the account centre has answered the menu choice, until the new account's
// lists show, "|" between them), "swN.after" (what it tells once they show), "swN.lamp" (the status bar's
// connection lamp, 1 lit, once the lists show and the lamp had a few seconds to light) and
// "swN.account"; "lang" is the text language, and a switch made while the link was down notes
// "swN.before" (the title's text then) and "swN.state" (the trading channel's state). FILE is written and the program leaves through its Exit command. A stage that
// never comes ends the run after three minutes with "stuck=STAGE".
#pragma once

#include <string>

void StartSwitchStatusProbe(const std::string& report, int when);
