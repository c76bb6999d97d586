// The client branding and feature file config/zpclt.ini (read only), the web addresses and toolbar
// values of the current environment's server file, and the per-login default watch-list mark.
#pragma once

#include "platform/CString.h"

enum ClientUrlKind : int {
    URL_REG_REAL = 1, URL_REG_DEMO, URL_FORGET_PWD, URL_LOGIN_LEFT_PIC, URL_NEWS_INSTANT, URL_NEWS_SSJP,
    URL_NEWS_CJRL, URL_NEWS_COMMENT, URL_NEWS_VIDEO, URL_COMMON_QUESTION, URL_LIVE_ROOM, URL_ONLINE_SERVICE,
    URL_QQ_SERVICE, URL_FRONT_INDEX, URL_FRONT_CUNKUAN, URL_FRONT_QUKUAN, URL_FRONT_MODIFY_PWD,
    URL_FRONT_MODIFY_INFO, URL_REPORT, URL_DATA_COLLECT,
};

enum ClientPicKind : int {
    PIC_LOGIN_BK = 1, PIC_MZSM_BK, PIC_MZSM_BK_WHITE, PIC_MAIN_LOGO, PIC_MAIN_LOGO_WHITE, PIC_MINI_LOGO,
    PIC_MINI_LOGO_WHITE, PIC_F11_LOGO, PIC_MAIN_ICO, PIC_LOGIN_MIN, PIC_LOGIN_CLOSE, PIC_LOGIN_BTN,
    PIC_HTML_LOGO, PIC_HTML_NEWS_LOGO, PIC_HTML_CALENDAR_LOGO,
};

enum ClientTextKind : int {
    TEXT_ABOUT_TIP = 1, TEXT_STATUSBAR_TIP, TEXT_MAIN_TITLE, TEXT_WNDCLASS_NAME, TEXT_REALTIME_TITLE,
    TEXT_COMMISSION_NAME, TEXT_FACE_STYLENAME, TEXT_FACE_NAME, TEXT_MINIDLG_TITLE, TEXT_FENBILIST_TITLE,
};

enum FuncCtlKind : int {
    FUNC_CJVIDEO_ENABLE = 1, FUNC_REALTIMEURL_BUSY, FUNC_MINILOGO_SHOW, FUNC_USPREAD_FLOAT, FUNC_ENDTIME_SHOW,
    FUNC_ORDERLIST_SEQUENCE, FUNC_KLINE_8HOUR, FUNC_UPTREND_1DAY, FUNC_REPORTVIEWSORT, FUNC_ONLYCHSIMPLE,
    FUNC_AUDIOMENU_SHOW, FUNC_GRID_SORT, FUNC_DEEPREPORT_SORT, FUNC_HOLIDAY_GMT, FUNC_ADD_ZIXUAN,
    FUNC_EDITCOLUMNOIL_SHOW, FUNC_MN_LIVING, FUNC_MN_FINANCEVIDEO, FUNC_MN_RM0ITEM, FUNC_DOMAIN_UPDATE,
};

enum ConfigValueKind : int {
    CV_COMPANY_MODE = 1, CV_CODE_XAUUSD, CV_CODE_XAGUSD, CV_SYMBOLPARAM_NDIGITS, CV_LOGIN_COMPANYID,
    CV_TIMESPAN_FOREIGN, CV_FIRSTQUERYID, CV_CALENDAR_SHELLOPEN, CV_VIDEOLIVE_SHELLOPEN, CV_HELP_PDF,
    CV_GMT_TIMEZONE, CV_LIST_VER, CV_WS_PLATFORM,
};

// The program folder with a trailing '/'.
CString GetModuleDir();

class CClientConfig {
public:
    static CClientConfig* GetInstance();
    // Deletes the instance (the application's exit); the next GetInstance starts afresh.
    static void ReleaseInstance();

    static CString GetIniPath();  // <program>/config/zpclt.ini
    static CString GetString(const CString& section, const CString& key, const CString& def);
    static int GetInt(const CString& section, const CString& key, int def);
    static CString GetServerString(const CString& section, const CString& key);
    static int GetServerInt(const CString& section, const CString& key);

    void SetUrlMode(int mode) { m_nUrlMode = mode; }
    int GetUrlMode() const { return m_nUrlMode; }
    // Sets the URL mode from the trading module's interface language: 0 → 2, 1 → 3, 2 → 1.
    void ApplyLanguageUrlMode(int lang);
    CString ReadUrl(const CString& key) const;
    CString GetUrl(int kind, int lang) const;
    static CString GetPicPath(int kind);
    static CString GetText(int kind);
    static CString GetBlockNameById(int id);
    static CString GetBlockName(int n);
    static CString GetSelectBlockName(int n);
    static bool IsFuncEnabled(int kind);
    CString GetConfigString(int kind, int lang);
    int GetConfigInt(int kind);

    static int FindToolbarButton();
    static CString GetToolbarButtonName(int n, int lang);
    static CString GetToolbarImageBlack(int n);
    static CString GetToolbarImageWhite(int n);
    static CString GetIndentGoFrontImage();
    static CString GetIndentFrontImage();
    static CString GetSkinDir();
    static int GetSkinInfo(int index, CString& displayName, CString& fileName, CString& iniName);
    static int GetPhoneEnvType();
    static CString GetPhoneAddInfoUrl();
    static bool IsReferSwitch();
    static bool IsNewLoginBk();
    static void GetRegDemoText(CString& text1, CString& text2);
    static void GetRegRealText(CString& text1, CString& text2);
    static void GetRegPwdText(CString& text1, CString& text2);
    // The mark lives in UserData/<login name>/setting.ini; an unsafe name reads 0 and writes nothing.
    static int IsDefZiXuanDone(const CString& loginName);
    static void SetDefZiXuanDone(const CString& loginName);
    // Certificate file of the gateway connection under the program folder ("TPC_D" when unset).
    static CString GetGatewayCertFile();

    virtual ~CClientConfig() = default;

private:
    CClientConfig() = default;
    static CString PicPath(const CString& name);

    int m_nUrlMode = 2;
    int m_nCompanyMode = 0;
    CString m_strGoldCode;
    CString m_strSilverCode;
};
