// Notices the message server pushes, and the speed test of the trading servers.
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "core/Config.h"
#include "core/TraceLog.h"
#include "data/State.h"
#include "lang/TextRes.h"
#include "outside/pingrove/Pingrove.h"
#include "platform/MessageQueue.h"

namespace {

// The notice language that the interface language shows: simplified and traditional Chinese
// their own, English every other; Vietnamese shows none.
bool NoticeMatchesLanguage(int noticeLanguage, int interfaceLanguage) {
    // The numbers must agree and lie within 0 to 2, so an interface language of 3 shows no notice,
    // not even one numbered 3.
    return interfaceLanguage >= 0 && interfaceLanguage <= 2 && noticeLanguage == interfaceLanguage;
}

}  // namespace

// Takes the notice text over from lParam first, so each early return below still frees it. Kinds
// other than 1 and 2, a visible message centre and a foreign language each end the handling
// quietly.
LRESULT CGoldTraderDlg::OnPushNotice(WPARAM wParam, LPARAM lParam) {
    // The text is ours whatever becomes of the notice.
    const std::unique_ptr<std::string> text = platform::TakePayload<std::string>(lParam);
    const int kind = static_cast<int>(wParam);
    if (!text || (kind != 1 && kind != 2)) return 0;
    if (m_hooks->IsMessageCentreVisible()) return 0;
    PushNotice notice;
    // A text that does not parse is logged but not dropped here; the language test still decides
    // on what the notice then holds.
    if (!ParsePushNotice(*text, notice)) WriteLog(LOG_LEVEL_DETAIL, u"push notice: no notice data (kind %d)", kind);
    if (!NoticeMatchesLanguage(notice.language, CTextRes::GetInstance()->GetLangType())) return 0;
    m_hooks->ShowPushNotice(notice, LANG_TEXT(13182));
    return 0;
}

// A tester set up earlier is released first, so the method can be called again. Results come back
// as a message to the window handle read here, which OnSpeedTestResult answers.
void CGoldTraderDlg::InitSpeedTest(IPingrove* tester) {
    ReleaseSpeedTest();
    m_pPingrove = tester ? tester : GetPingroveInterface();
    if (!m_pPingrove) return;
    m_pPingrove->Init();
    m_pPingrove->SetNotify(GetSafeHwnd(), WM_TRADE_SPEEDTEST_RESULT);
    m_pPingrove->SetEnvironment(CConfig::GetInstance()->m_bDemo ? 1 : 0);
}

// Clearing the pointer makes a second release do nothing and turns the other speed test methods
// into no-ops.
void CGoldTraderDlg::ReleaseSpeedTest() {
    if (!m_pPingrove) return;
    ReleasePingroveInterface(m_pPingrove);
    m_pPingrove = nullptr;
}

void CGoldTraderDlg::SetSpeedTestEnvironment(int demo) {
    if (m_pPingrove) m_pPingrove->SetEnvironment(demo ? 1 : 0);
}

void CGoldTraderDlg::StartSpeedTest() {
    CState* state = CState::GetInstance();
    if (!m_pPingrove || !CState::IsUp(state->m_nMarketState) || state->m_nTradeNetState == 0) return;
    m_pPingrove->Reset();
    m_pPingrove->SetParam(0);
    m_pPingrove->SetOption(1);
    m_pPingrove->SetUser(CConfig::GetInstance()->GetAccount());
    // Test uses one signature for both directions: 1 starts a run and needs no list, 0 in
    // OnSpeedTestResult fetches the results into it.
    std::list<TestServerResult> none;
    m_pPingrove->Test(1, PINGROVE_TRADE, none);
}

LRESULT CGoldTraderDlg::OnSpeedTestResult(WPARAM, LPARAM lParam) {
    if (!m_pPingrove) return 0;
    std::list<TestServerResult> results;
    m_pPingrove->Test(0, static_cast<int>(lParam), results);
    // Only a finished trading test with results replaces what the configuration holds.
    if (lParam != 0 || results.empty()) return 0;
    std::list<TestedServerInfo> tested;
    for (const TestServerResult& r : results)
        tested.push_back({r.host, static_cast<WORD>(r.port), r.latency, r.load, r.capacity});
    const TestedServerInfo& best = tested.front();
    // Logged before the move below, after which the size of the local list can no longer be relied
    // on.
    WriteLog(LOG_LEVEL_DETAIL, u"trade server test: %d servers, first %s:%d %d ms", static_cast<int>(tested.size()),
             best.host.GetString(), static_cast<int>(best.port), best.latency);
    CConfig::GetInstance()->m_listTestedTradeServers = std::move(tested);
    return 0;
}
