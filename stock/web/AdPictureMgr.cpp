/*
 * Downloads an advertisement manifest, keeps its entries in m_tables and writes the pictures to
 * the "ad" folder. StartDownload runs Download on a worker thread, which parses the manifest,
 * publishes the tables under m_mutex, fetches the pictures and then posts messages to the window.
 * GetPicture serves callers from the same tables and rebuilds the path instead of storing it, so
 * both sides must name files through PictureFileName.
 */
#include "web/AdPictureMgr.h"

#include <cctype>
#include <fstream>

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/MessageQueue.h"
#include "platform/WorkerThread.h"
#include "platform/Wnd.h"
#include "core/WebJson.h"

namespace {

int SourceInt(const char16_t* key, int def) { return CClientConfig::GetInt(u"source", key, def); }

}  // namespace

// The configured keys are only the names looked up in the manifest; tables, file names and
// messages use the fixed positions 100 and 101.
CAdPictureMgr::CAdPictureMgr() {
    m_nLoginKey = SourceInt(u"poslogin", 100);
    m_nToolbarKey = SourceInt(u"postoolbar", 101);
}

// The instance is created on first use and never deleted, so the pointer captured by a download
// thread stays valid.
CAdPictureMgr* CAdPictureMgr::GetInstance() {
    static CAdPictureMgr* mgr = new CAdPictureMgr;
    return mgr;
}

bool CAdPictureMgr::IsLoginAdEnabled() { return SourceInt(u"LoginEnable", 0) != 0; }

bool IsLoginAdEnabled() { return CAdPictureMgr::IsLoginAdEnabled(); }

// A configured companyid wins over the one from CConfig, and a blank channel counts as "main".
// With company 1 and no channel, the path after adurl is
// /1/main/wmrv/main/ad/latest/manifest.json.
CString CAdPictureMgr::GetManifestUrl() const {
    int company = 1;
    const CString configured = CClientConfig::GetString(u"source", u"companyid", u"");
    if (!configured.IsEmpty()) company = SourceInt(u"companyid", 1);
    else company = std::atoi(CStringToString(CConfig::GetInstance()->GetCompanyId()).c_str());
    CString channel = CClientConfig::GetString(u"source", u"ad", u"main");
    if (channel.IsEmpty()) channel = u"main";
    CString url;
    url.Format(u"%s/%d/main/wmrv/%s/ad/latest/manifest.json", CClientConfig::GetString(u"source", u"adurl", u""), company, channel);
    if (url.GetLength() > 259) url = url.Left(259);
    return url;
}

CString CAdPictureMgr::AdFolder() {
    const CString dir = platform::PathJoin(GetAppDir(), u"ad");
    CreateDirectoryW(dir.GetString());
    return dir;
}

// An empty result means the name was refused. An address ending in "pic.jpg" at position 100 gives
// "100.jpg"; one ending in "pic.png?v=1" is refused, because '?' and '=' are not alphanumeric.
// Without any dot the extension is "png".
CString CAdPictureMgr::PictureFileName(int position, int userKind, const std::string& url) {
    const std::size_t dot = url.rfind('.');
    std::string ext = dot == std::string::npos ? "png" : url.substr(dot + 1);
    // The extension comes from the manifest: it names a file in "ad" and nothing else.
    if (ext.empty() || ext.size() > 8) return CString();
    for (unsigned char c : ext)
        if (!std::isalnum(c)) return CString();
    CString name;
    // Position 101 has a separate file for user kind 1, so its two pictures can lie side by side
    // in the folder.
    if (position == 101 && userKind == 1) name.Format(u"%d(demo).%s", position, Utf8StringToCString(ext));
    else name.Format(u"%d.%s", position, Utf8StringToCString(ext));
    return name;
}

bool CAdPictureMgr::ParseManifest(const std::string& body, AdTables& tables) const {
    Json::Value root;
    if (!webjson::Parse(body, root)) return false;
    const Json::Value& data = webjson::Member(root, "data");
    if (!data.isObject()) return false;
    // Filled locally and moved out at the end, so a refused body leaves the caller's tables
    // untouched.
    AdTables t;
    static const char* const kKinds[] = {"real", "simulation", "guest"};
    for (int k = 0; k < 3; ++k) {
        const Json::Value& kind = webjson::Member(data, kKinds[k]);
        // Maps each configured manifest key to its fixed position. The index k follows kKinds: 0
        // real, 1 simulation, 2 guest.
        const std::pair<int, int> positions[] = {{m_nLoginKey, 100}, {m_nToolbarKey, 101}};
        for (const auto& [key, position] : positions) {
            const std::string name = std::to_string(key);
            const Json::Value& pics = webjson::Member(webjson::Member(kind, name.c_str()), "adPics");
            if (!pics.isArray()) continue;
            for (const Json::Value& p : pics) {
                if (!p.isObject()) continue;
                t[static_cast<std::size_t>(k)][position].push_back(
                    {webjson::String(p, "link"), webjson::String(p, "title"), webjson::String(p, "url")});
            }
        }
    }
    tables = std::move(t);
    return true;
}

void CAdPictureMgr::StartDownload(HWND window) {
    platform::StartWorkerThread([this, window] { Download(window); });
}

void CAdPictureMgr::Download(HWND window) {
    const std::string manifest = CStringToString(GetManifestUrl());
    std::string body;
    int length = 0;
    if (HttpRequest(nullptr, manifest.c_str(), nullptr, &body, &length, FALSE, TRUE) != 0 || body.empty()) return;
    AdTables tables;
    if (!ParseManifest(body, tables)) {
        WriteLogLimitedF(LOG_LEVEL_WARNING, "web: advertisement manifest", u"advertisement manifest refused (%d bytes)", static_cast<int>(body.size()));
        return;
    }
    {
        // The lock covers only the copy; the slow downloads below walk the local tables, so
        // GetPicture never waits for the network.
        std::lock_guard lock(m_mutex);
        m_tables = tables;
    }
    const CString folder = AdFolder();
    // Only real and simulation pictures are fetched, the two kinds GetPicture can select.
    for (int kind = 0; kind < 2; ++kind) {
        for (const auto& [position, pics] : tables[static_cast<std::size_t>(kind)]) {
            if (pics.empty()) continue;
            // Only the first entry of a position is used, matching the front() in GetPicture.
            const std::string& url = pics.front().url;
            if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
                WriteLogLimitedF(LOG_LEVEL_WARNING, "web: advertisement address", u"advertisement %d: picture address refused (not http or https)", position);
                continue;
            }
            const CString name = PictureFileName(position, kind, url);
            if (name.IsEmpty()) continue;
            std::string picture;
            int size = 0;
            if (HttpRequest(nullptr, url.c_str(), nullptr, &picture, &size, FALSE, TRUE) != 0 || picture.empty()) continue;
            if (!IsAcceptablePicture(picture)) {
                WriteLogLimitedF(LOG_LEVEL_WARNING, "web: advertisement picture", u"advertisement %d: reply refused (%d bytes, not a picture or too large)", position,
                         static_cast<int>(picture.size()));
                continue;
            }
            std::ofstream out(CStringToUtf8(platform::PathJoin(folder, name)), std::ios::binary | std::ios::trunc);
            out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
        }
    }
    // The window may have gone during the downloads. Both messages are posted even if a picture
    // was skipped, but not when the manifest failed.
    if (IsWindow(window)) {
        PostMessage(window, WM_AD_PICTURE_READY, 100, 0);
        PostMessage(window, WM_AD_PICTURE_READY, 101, 0);
    }
}

// Judges by size and leading bytes (PNG, GIF, JPEG, BMP), not by the extension; the rest of the
// data is not decoded.
bool CAdPictureMgr::IsAcceptablePicture(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > kMaxPictureBytes) return false;
    const auto starts = [&](const char* magic, std::size_t n) { return bytes.size() >= n && bytes.compare(0, n, magic, n) == 0; };
    return starts("\x89PNG\r\n\x1a\n", 8) || starts("GIF87a", 6) || starts("GIF89a", 6) || starts("\xFF\xD8\xFF", 3) ||
           starts("BM", 2);
}

// On false the three outputs are left unchanged.
bool CAdPictureMgr::GetPicture(int position, int userKind, CString& title, CString& link, CString& path) {
    std::lock_guard lock(m_mutex);
    // Position 100 reads the real table whatever the user kind; position 101 with user kind 1
    // reads the simulation table.
    const int kind = position == 100 ? 0 : (userKind == 1 ? 1 : 0);
    const AdTable& table = m_tables[static_cast<std::size_t>(kind)];
    const auto it = table.find(position);
    if (it == table.end() || it->second.empty()) return false;
    const AdPicture& p = it->second.front();
    const CString name = PictureFileName(position, kind, p.url);
    if (name.IsEmpty()) return false;
    title = Utf8StringToCString(p.title);
    // Only web links are ever opened from a click.
    const bool web = p.link.rfind("http://", 0) == 0 || p.link.rfind("https://", 0) == 0;
    if (!web && !p.link.empty()) WriteLogLimitedF(LOG_LEVEL_WARNING, "web: advertisement link", u"advertisement %d: link refused (not http or https)", position);
    // A refused link comes back empty while the picture is still returned.
    link = web ? Utf8StringToCString(p.link) : CString();
    path = platform::PathJoin(AdFolder(), name);
    return true;
}
