// The service-domain manager: every web address is configured with one source domain in it; the
// manager learns which domain is live from the domain-list service, probes the listed domains in
// order and hands each web client its addresses with the live domain put in. The same reply
// carries replacement pairs for the trading-gateway host and an update offer.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinUser.h"

class CDlgDomainUpdateMgr;

constexpr UINT WM_DOMAIN_RESULT = WM_USER + 1796;
constexpr UINT_PTR kDomainCycleTimer = 8577;
constexpr UINT kDomainCycleMs = 300000;

// What the domain-list service answered. A member of the wrong JSON type counts as absent.
struct DomainListReply {
    bool hasLoopCount = false;
    int loopCount = 0;  // -1 cycles without end, 0 no further cycle
    std::string marketPair, tradePair, updatePair;
    std::vector<std::string> domains;
    bool hasUpdate = false;
    std::string updateVersion, updateCpId, updateUrl, updateSha256;
};

// false (reply untouched) when the body is not JSON or its root is not an object. The update
// object is read only when readUpdate is set. Candidates that are not a bare host[:port] are
// dropped with a log line: they are put into https addresses.
bool ParseDomainListReply(const std::string& body, bool readUpdate, DomainListReply& reply);
// "old,new" split at the first comma; false (outputs untouched) when either side is empty.
bool SplitDomainPair(const std::string& text, CString& oldText, CString& newText);
// A bare host name or address with an optional port: letters, digits, '.', '-', ':' only.
bool IsBareDomain(const std::string& text);

class CDomainUpdateMgr {
public:
    // Created on first use (initialises the HTTP library, makes the hidden window, reads list-url).
    static CDomainUpdateMgr* GetInstance();
    // The application's exit; a running cycle is not waited for.
    static void ReleaseInstance();

    // [domain] domain-dec as the live domain until the first list arrives.
    void LoadDefaultDomain();
    // One cycle on a worker thread.
    void StartRequest();
    // The body of one cycle (the worker calls it; tests call it directly).
    void RunCycle();
    // Timer 8577 on the hidden window (armed by the login window): one cycle while cycles remain.
    void ArmDomainTimer();
    void OnCycleTimer();

    CString GetClientUrl(int kind) const;
    CString GetRedirectUrl() const;
    CString GetRedirectReportUrl() const;
    CString GetRedirectNewUrl() const;
    CString GetRedirectReportNewUrl() const;
    CString GetWebIndexUrl() const;
    CString ReplaceDomain(const CString& text) const;
    CString ReplaceTradeDomain(const CString& text) const;
    void OpenClientUrl(int kind) const;

    // The hidden window's delivery of WM_DOMAIN_RESULT (user-interface thread).
    void OnDomainResult(WPARAM kind, const std::string& text);

    CDlgDomainUpdateMgr* GetWnd() const { return m_pWnd.get(); }
    HWND GetHwnd() const;
    // Where the worker posts its results (the hidden window unless a test says otherwise).
    void SetTargetWnd(HWND wnd);

    CString GetLiveDomain() const;
    void SetLiveDomain(const CString& domain);
    int GetCyclesLeft() const;
    int GetLoopCount() const;
    bool IsFirstCycle() const;

    struct UpdateOffer {
        bool offered = false;
        std::string version, cpId, url, sha256;
    };
    UpdateOffer GetUpdateOffer() const;

    // Re-reads list-url (tests change the configuration after the manager exists).
    void ReloadListUrl();

    ~CDomainUpdateMgr();

private:
    CDomainUpdateMgr();
    void StartVersionQueryOnce();
    void Post(WPARAM kind, const std::string& text) const;

    mutable std::mutex m_mutex;
    CString m_strLiveDomain;
    std::unique_ptr<CDlgDomainUpdateMgr> m_pWnd;
    bool m_bFirstCycle = true;
    HWND m_hTarget = nullptr;
    std::string m_strListUrl;
    bool m_bVersionQueryStarted = false;
    int m_nCyclesLeft = 1;
    int m_nLoopCount = 0;
    UpdateOffer m_offer;
    CString m_tradeOld, m_tradeNew, m_marketOld, m_marketNew, m_updateOld, m_updateNew;
};
