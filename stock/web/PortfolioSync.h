// The watch-list follows the client from machine to machine through the broker's collection
// service: at login the company's default portfolio and the user's saved one are fetched, and
// after each change of the watch-list the block is uploaded again. Workers hand their results to
// the hidden window of the domain manager by posted message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinUser.h"

constexpr UINT WM_PORTFOLIO_USER_REPLY = WM_USER + 6824;     // lParam heap PortfolioList or 0
constexpr UINT WM_PORTFOLIO_UPLOAD_REPLY = WM_USER + 6825;   // lParam 1 accepted, 0 failed
constexpr UINT WM_PORTFOLIO_DEFAULT_REPLY = WM_USER + 6826;  // lParam heap PortfolioList or 0
constexpr UINT kUploadSoonMs = 2000;
constexpr UINT kUploadRetryMs = 60000;

struct PortfolioItem {
    int proId = 0, companyId = 0, zoneId = 0, precise = 0, ushPips = 0;
};
using PortfolioList = std::vector<PortfolioItem>;

// What the upload document says of one product beyond its id.
struct PortfolioProductFacts {
    bool tradeKnown = false;  // the trading side knows it: precise and ushPips are set
    bool inDictionary = false;
    std::string bigName, enName, gbName;  // UTF-8
    int zoneId = 0;
    int precise = 0, ushPips = 0;
};

class CPortfolioSync {
public:
    static CPortfolioSync* GetInstance();

    void SetNotifyWnd(HWND wnd) { m_hNotify = wnd; }
    void SetBaseUrl(const std::string& base) { m_strBase = base; }
    void SetCompanyId(int id) { m_nCompanyId = id; }
    int GetCompanyId() const { return m_nCompanyId; }

    // The login's step: lists emptied, company and base address set, the default portfolio
    // fetched. The login asks the login API for the token (cookie 1) that fetches the user's list.
    void StartLogin();
    // The login has completed: the default watch-list block is built once the user's portfolio
    // is there too.
    void OnLoginComplete();
    // A part that changed the watch-list asks for an upload (token cookie 2).
    void RequestUpload();

    void StartDefaultDownload();
    void StartUserDownload();
    void StartUpload(std::string document);

    // The hidden window's handlers.
    void OnGetTokenDo(WPARAM cookie, LPARAM available);
    void OnUploadTimer();
    // The lists are about to be cleared (logout, exit): an upload still waiting for its timer
    // starts now, so a change made just before reaches the service too.
    void UploadIfDue();
    void OnReply(UINT message, LPARAM lParam);

    // Reply readers: false (list untouched) when the reply is not JSON, its code is not
    // "success" or the array is missing; an empty array is a list. Items whose companyId shares
    // no bit with the own company are left out.
    static bool ParseDefaultReply(const std::string& body, int companyId, PortfolioList& out);
    static bool ParseUserReply(const std::string& body, int companyId, PortfolioList& out);
    static bool ParseUploadReply(const std::string& body);
    // Whether a download reply could not be read at all (not JSON, or a success whose list is not
    // an array): only that is told to the user; a refusal or an empty list changes nothing quietly.
    static bool IsUnreadableReply(const std::string& body, bool userList);
    static std::string BuildUploadDocument(const std::vector<std::int32_t>& ids, int companyId,
                                           const std::function<PortfolioProductFacts(std::int32_t)>& lookup);
    // The facts the program knows of a product (trade store and dictionary).
    static PortfolioProductFacts LookupProduct(std::int32_t id);

    const PortfolioList& GetDefaultList() const { return m_default; }
    // The login's default block has been built from the lists (since the last login step).
    bool IsDefaultBlockBuilt() const { return m_bBuilt; }
    const PortfolioList& GetUserList() const { return m_user; }

    // Address builders (the sid form-encoded).
    std::string DefaultUrl() const;
    std::string UserUrl(const std::string& sid) const;
    std::string UploadUrl(const std::string& sid) const;

private:
    CPortfolioSync() = default;
    void BuildDefaultBlock();

    HWND m_hNotify = nullptr;
    std::string m_strBase;
    std::string m_strUploadSid, m_strDownloadSid;
    int m_nCompanyId = 1;
    PortfolioList m_default, m_user;
    bool m_bLoginComplete = false;
    bool m_bUserArrived = false;
    bool m_bBuiltWithoutDefaults = false;
    bool m_bUploadDue = false;
    bool m_bBuilt = false;
};
