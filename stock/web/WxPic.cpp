/*
 * Fetches a picture for the logged-in account and stores it as a small bitmap in the program's
 * folder. StartForLogin removes the earlier pictures and starts a worker thread with an object of
 * its own. There, Thread posts the account to the configured address, finds the picture's address
 * in the reply, downloads it, and converts it to wx.bmp and then to wx2.bmp. Each step needs the
 * one before, and a failure ends the job with a log entry.
 */
#include "web/WxPic.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Gold/GoldTrader/TradeData.h"
#include "core/ClientConfig.h"
#include "core/GeneralLog.h"
#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "platform/AppDir.h"
#include "platform/ImageFile.h"
#include "platform/WorkerThread.h"

namespace {

// 4194304 bytes, compared after the download has ended; a picture of exactly this size still
// passes.
constexpr std::size_t kMaxPicture = 4u << 20;

// Percent-encodes byte by byte, so "a+b" becomes "a%2Bb". The bytes must be unsigned: isalnum
// takes no negative values, and c >> 4 has to stay within the 16 digits.
std::string FormEncode(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void Log(const std::string& text) { GeneralLogWrite("WxPic", 0, "CWxPic::Thread", text); }

CString AppFile(const char16_t* name) { return platform::PathJoin(GetAppDir(), name); }

}  // namespace

CWxPic* CWxPic::GetInstance() {
    static CWxPic instance;
    return &instance;
}

// To be called before the worker starts, as Thread reads both members without a lock.
void CWxPic::SetAccount(const CString& account, const CString& password) {
    m_strAccount = account;
    m_strPassword = password;
}

// Both values are encoded, so an "&" or "=" in a password cannot begin another field.
std::string CWxPic::RequestBody() const {
    return "account=" + FormEncode(CStringToString(m_strAccount)) + "&password=" + FormEncode(CStringToString(m_strPassword)) +
           "&type=3&platform=KVZ3&accountType=real";
}

// A plain text search, not a JSON parser: the marker must appear exactly as written, and escapes
// in the value are not undone. A missing marker or closing quote gives an empty string.
std::string CWxPic::PictureUrl(const std::string& reply) {
    static const char kMarker[] = "\"url\":\"";
    const std::size_t k = reply.find(kMarker);
    if (k == std::string::npos) return std::string();
    // sizeof counts the terminating zero, hence 8 - 1 = 7 characters to step over.
    const std::size_t start = k + sizeof kMarker - 1;
    const std::size_t end = reply.find('"', start);
    if (end == std::string::npos) return std::string();
    std::string url = reply.substr(start, end - start);
    // Only a web address is fetched: the reply cannot point the program at a local file.
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) return std::string();
    return url;
}

int CWxPic::Thread() {
    const std::string address = CStringToString(CClientConfig::GetString(u"wx", u"WebUrl", u"").Left(260));
    std::string body = RequestBody();
    std::string reply;
    int length = 0;
    int rc = HttpRequest(address.c_str(), address.c_str(), body.c_str(), &reply, &length, TRUE, TRUE);
    // Overwritten before the result is looked at, so the failing way out passes here too.
    std::fill(body.begin(), body.end(), '\0');
    if (rc != 0) {
        // The body holds the password: only the account goes to the log.
        Log("[wxpic] posturl ret=" + std::to_string(rc) + ",url=" + address + ",param=account=" +
            CStringToString(m_strAccount) + "&password=***");
        return rc;
    }
    Log("[wxpic] posturl ret=0, len=" + std::to_string(length));
    const std::string url = PictureUrl(reply);
    if (url.empty()) {
        // At most 512 bytes of the reply are logged.
        Log("[wxpic] ParseJson ERROR. " + reply.substr(0, 512));
        return -10;
    }
    Log("[wxpic] ParseJson OK, url=" + url);
    std::string picture;
    rc = HttpRequest(url.c_str(), url.c_str(), nullptr, &picture, &length, FALSE, TRUE);
    if (rc != 0 || picture.size() > kMaxPicture) {
        Log("[wxpic] posturl ERROR. ret=" + std::to_string(rc));
        return -20;
    }
    const CString raw = AppFile(u"bdwc.bmp");
    std::FILE* f = std::fopen(CStringToUtf8(platform::NativePath(raw)).c_str(), "wb");
    if (!f) {
        Log("[wxpic] create file ERROR. err=" + std::to_string(errno));
        return -30;
    }
    std::fwrite(picture.data(), 1, picture.size(), f);
    std::fclose(f);
    Log("[wxpic] write file ok.bdwc.bmp");
    const CString bmp = AppFile(u"wx.bmp");
    // Returns 0 although no bitmap was made; the downloaded file stays.
    if (!platform::ReencodeAsBmp(raw, bmp)) {
        Log("save bmp ERROR!" + CStringToUtf8(bmp));
        return 0;
    }
    const CString small = AppFile(u"wx2.bmp");
    if (platform::ScaleToBmp(bmp, small, 100, 100)) {
        Log("[wxpic] compress image wx2.bmp ok");
        // wx.bmp is only the step between and goes once wx2.bmp exists; if the scaling fails it is
        // kept.
        std::remove(CStringToUtf8(platform::NativePath(bmp)).c_str());
    } else {
        Log("[wxpic] compress image wx2.bmp error,src=" + CStringToUtf8(bmp) + ",dest=" + CStringToUtf8(small));
    }
    return 0;
}

int CWxPic::ThreadProc(CWxPic* self) {
    if (!self) return 1;
    self->Thread();
    return 0;
}

void CWxPic::StartForLogin(bool fetch) {
    // Done even when nothing is to be fetched, so an earlier login's picture does not stay on
    // show. A file that is not there is simply passed over.
    for (const char16_t* name : {u"bdwc.bmp", u"wx.bmp", u"wx2.bmp"})
        std::remove(CStringToUtf8(platform::NativePath(AppFile(name))).c_str());
    CTradeData* trade = CTradeData::GetInstance();
    if (!fetch || !trade) return;
    // Each login's job holds its own account: one of a login before may still be running.
    auto pic = std::make_shared<CWxPic>();
    pic->SetAccount(trade->GetLoginAccount(), trade->GetLoginPassword());
    // The lambda holds the shared pointer, which keeps the object alive until the job ends.
    platform::StartWorkerThread([pic] { ThreadProc(pic.get()); });
}
