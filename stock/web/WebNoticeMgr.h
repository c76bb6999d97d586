// The notice manager: makes the hidden notice window and message centre and publishes them. One
// per program; the trading side reaches it through GetInstance (null until made).
#pragma once

#include <memory>

class CWebPageDlg;
class CWebPageDlg1;

class CWebNoticeMgr {
public:
    CWebNoticeMgr();
    ~CWebNoticeMgr();

    // The manager of the program, made on first use (Ensure) and kept until Release.
    static CWebNoticeMgr* GetInstance();
    static CWebNoticeMgr* Ensure();
    static void Release();

    // The published windows; null before the manager exists.
    static CWebPageDlg* NoticeWindow();
    static CWebPageDlg1* MessageCentre();

    void ChangeLanguage();
    // After login: the check box line again, the notice window hidden, the notice list asked for.
    void RefreshNotices();
    // The message centre shown at a message (0: none): the notice window hidden, the centre
    // logs in and loads its lists.
    void OpenMessageCenter(int id);
    bool IsNoticeWindowVisible() const;

private:
    std::unique_ptr<CWebPageDlg> m_notice;
    std::unique_ptr<CWebPageDlg1> m_centre;
};
