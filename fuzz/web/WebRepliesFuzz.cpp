// Feeds arbitrary bytes to every reader of the web services' replies: the domain list, the
// version reply, the login-API token, the portfolio collections, the account centre's customer
// query, binding and demo-account replies, the advertisement manifest and its file names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "web/AdPictureMgr.h"
#include "web/DomainUpdateMgr.h"
#include "web/LoginApi.h"
#include "web/PortfolioSync.h"
#include "web/RealDemoLogic.h"
#include "web/VersionReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);

    DomainListReply domains;
    if (ParseDomainListReply(body, true, domains))
        for (const std::string& d : domains.domains)
            if (!d.empty() && !IsBareDomain(d)) std::abort();  // only bare hosts reach a probe address
    CString o, n;
    SplitDomainPair(body, o, n);

    CVersionReply version;
    version.Parse(body);
    CVersionReply::VersionToNumber(body);

    CLoginApi::GetInstance()->ParseReply(body);

    PortfolioList list;
    CPortfolioSync::ParseDefaultReply(body, 3, list);
    CPortfolioSync::ParseUserReply(body, 1, list);
    CPortfolioSync::ParseUploadReply(body);

    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    const int ret = logic->ParsePhoneAccountJson(body);
    logic->GetAccountsCode();
    (void)ret;
    logic->ParseBindReply(body);
    for (int company : {1, 2, 8, 16}) logic->ParseNewDemoReply(company, body);
    logic->primaryReal.clear();
    logic->primaryDemo.clear();
    logic->realList.clear();
    logic->demoList.clear();

    AdTables tables;
    if (CAdPictureMgr::GetInstance()->ParseManifest(body, tables))
        for (const auto& table : tables)
            for (const auto& [position, pics] : table)
                for (const AdPicture& p : pics) {
                    const CString name = CAdPictureMgr::PictureFileName(position, 1, p.url);
                    if (name.Find(u'/') >= 0 || name.Find(u"..") >= 0) std::abort();
                }
    return 0;
}
