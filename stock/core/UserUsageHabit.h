// One user's interface habits, kept in the habit sections of UserData/<account>/setting.ini:
// display modes, notices not to show again, pane sizes, views per page, indicators per pane and
// per-chart settings. Setting a display mode posts WM_DATA_UPDATE kind 181.
#pragma once

#include <cstdint>

#include "data/DataBase.h"
#include "platform/CString.h"

class CUserUsageHabit : public CDataBase {
public:
    static CUserUsageHabit* GetInstance();
    static void ReleaseInstance();

    // The user folder (UserData/<account>/, or UserData/ before a login) and its setting.ini.
    static CString GetUserFolder();
    static CString GetSettingFile();
    static bool UserFolderExists();

    int ReadInt(const CString& section, const CString& key, int def) const;
    void WriteInt(const CString& section, const CString& key, int value);
    CString ReadString(const CString& section, const CString& key, const CString& def) const;
    void WriteString(const CString& section, const CString& key, const CString& text);

    void SetTheme(int theme);
    void SetChartMode(int mode);
    void SetUpDownColorMode(int mode);
    bool HasSavedChartMode() const;
    void ReadDefaultMode(int* theme, int* chartMode, int* colorMode) const;
    bool NeedsFirstSetup() const;
    void WriteMiniGridTitle(bool high, bool low, bool time, bool saleRate, bool buyRate, bool zhangdie);
    bool ReadMiniGridTitle(bool* high, bool* low, bool* time, bool* saleRate, bool* buyRate, bool* zhangdie) const;
    void SetMzsmNoShowAgain(bool flag);
    bool IsMzsmNoShowAgain() const;
    // Whether the disclaimer's state was ever written for the account.
    bool HasMzsmNoShowAgain() const;
    void UpdateMzsmLastTime();
    int GetGmtTimeZone() const;
    void SetGmtTimeZone(int hours);
    void LoadFxsmNoShowAgain();
    void SaveFxsmNoShowAgain();
    void SetMainGridShow(int view, bool show);
    void SetFloatSize(int width, int height);
    static CString GetChartSection(int chartKind);
    bool HasViewCount(int chartKind, int page) const;
    int GetKLineViewCount(int page);
    int GetFenShiViewCount(int page);
    int GetTickViewCount(int page);
    void SetKLineViewCount(int page, int count);
    void SetFenShiViewCount(int page, int count);
    void SetTickViewCount(int page, int count);
    bool HasMainIndicator(int page) const;
    CString GetMainIndicator(int page) const;
    void SetMainIndicator(int page, const CString& names);
    bool HasSubIndicator(int chartKind, int page, int pane) const;
    CString GetSubIndicator(int chartKind, int page, int pane) const;
    void SetSubIndicator(int chartKind, int page, int pane, const CString& name);
    // Whether the account's figures are hidden (the trade panel's and the mini window's eye): read
    // from the account's setting.ini once per account and kept, so the windows that follow the
    // choice on a timer never read the file again; a change is written at once.
    bool IsAccountHidden();
    void SetAccountHidden(bool hidden);
    int GetChartBool(int chart, const CString& key, int def) const;
    int GetChartInt(int chart, const CString& key, int def) const;
    void SetChartBool(int chart, const CString& key, int value);
    void SetChartInt(int chart, const CString& key, int value);

    int m_nTheme = 0;
    int m_nChartMode = 0;
    int m_nUpDownColorMode = 0;
    int m_bMzsmFirstShow = 1;
    int m_bFxsmNoShowAgain = 0;
    int m_nLeftFrameWidth = 300;
    int m_bClosePane = 0;
    int m_bFloatPane = 0;
    int m_nFloatWidth = 1130;
    int m_nFloatHeight = 320;
    int m_bAccountHide = 0;  // IsAccountHidden's value for m_accountHideFile

    virtual ~CUserUsageHabit() override = default;

private:
    CUserUsageHabit() = default;
    int GetViewCount(int kind, int page);
    void SetViewCount(int kind, int page, int count);
    void WriteModeKey(const char16_t* key, const CString& value);

    int m_nKLineViews[4] = {2, 2, 2, 2};
    int m_nFenShiViews[4] = {1, 1, 1, 1};
    int m_nTickViews[4] = {2, 2, 2, 2};
    CString m_accountHideFile;  // the setting.ini m_bAccountHide was read from
    bool m_accountHideRead = false;
};
