// Advertisement pictures of the login window (position 100) and the banner beside the toolbar
// (position 101): a manifest on the broker's picture service lists per user kind and position the
// pictures with their links; the first picture of each position is stored in the folder "ad" of
// the program folder once per start.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/WinUser.h"

constexpr UINT WM_AD_PICTURE_READY = WM_USER + 9400;

struct AdPicture {
    std::string link, title, url;
};
using AdTable = std::map<int, std::vector<AdPicture>>;  // position -> pictures
using AdTables = std::array<AdTable, 3>;                 // real, simulation, guest

// [source] LoginEnable of the client file: the login window shows its advertisement.
bool IsLoginAdEnabled();

class CAdPictureMgr {
public:
    static CAdPictureMgr* GetInstance();

    static bool IsLoginAdEnabled();
    CString GetManifestUrl() const;
    void StartDownload(HWND window);
    // The worker's body (tests call it directly).
    void Download(HWND window);
    bool GetPicture(int position, int userKind, CString& title, CString& link, CString& path);
    // A downloaded picture is kept only when it is a PNG, GIF, JPEG or BMP of at most 2 MiB.
    static constexpr std::size_t kMaxPictureBytes = 2u << 20;
    static bool IsAcceptablePicture(const std::string& bytes);

    // false (tables untouched) when the body is not JSON or "data" is no object.
    bool ParseManifest(const std::string& body, AdTables& tables) const;
    // "<position>.<ext>" or "<position>(demo).<ext>"; the extension is the text after the url's last
    // "." ("png" without one). Empty when the extension is not a plain file extension.
    static CString PictureFileName(int position, int userKind, const std::string& url);
    static CString AdFolder();

    int LoginKey() const { return m_nLoginKey; }
    int ToolbarKey() const { return m_nToolbarKey; }

private:
    CAdPictureMgr();

    int m_nLoginKey = 100;
    int m_nToolbarKey = 101;
    std::mutex m_mutex;  // the worker replaces the tables while the UI may read them
    AdTables m_tables;
};
