// "--mini-refusals FILE": the windows the Parts give a taskbar button and the trade window's refusal
// in mini mode, as the window system is told them.
//
// The disclaimer, as it shows at the login, is noted ("disclaimer.kind": normal, dialog or tool;
// ".above": the window it stands above, "none" or "main"; ".taskbar": 1 when a taskbar may list
// it). Once the account's products and quotes are in, the title bar's mini-mode box is clicked and
// the mini window noted the same way ("mini.*"). Then, for the sell and then the buy price of the
// mini window's first product ("sell.*", "buy.*"): the price is clicked, the order window's deviation
// emptied and its OK clicked; the refusal, once it shows, is noted: its text, the window that owns it
// and the one the window system keeps it above ("owner", "above": order, mini, main or other),
// whether the order window and the hidden main window take input under it ("orderheld",
// "mainheld"), whether the order window still shows after a click on its Cancel under the refusal
// ("orderstays"); then Return is typed as the keyboard types it ("returntyped": a window had the
// keyboard): "returnanswers" tells the refusal answered it, "orderkept" that the order window
// still shows with its deviation empty. A refusal Return left open is answered with its OK. Then
// "orderlive" tells the order window takes input again, and the order window is cancelled. The program then leaves through its Exit command.
// A stage that never comes ends the run after three minutes with "stuck=STAGE".
#pragma once

#include <string>

class CDlgLoginSM;

void StartMiniRefusalsProbe(const std::string& report);
// Called while the disclaimer shows, before it is answered.
void NoteDisclaimerShown(CDlgLoginSM& disclaimer);
