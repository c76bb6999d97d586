// The notice pop-up in the bottom-right corner of the screen: one notice pushed by the trading
// gateway, its category as the caption, the title and up to three lines of its text, and a
// "view detail" button that opens the notice's page in the desktop's browser or, without one,
// the message centre at the notice. Pop-ups are kept in a registry by window handle; the oldest
// is reused for the next notice.
#pragma once

#include <cstdint>

#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/Rgn.h"

struct PushNotice;

constexpr UINT WM_PUSH_CLOSE = WM_USER + 500;  // 1524, wParam the pop-up's window

struct PushNoticeRecord {
    int dataid = 0;
    int category = 0;
    int language = 0;  // 0 zh_CN, 1 zh_TW, 2 other
    CString title;
    CString description;  // HTML
    CString url;
};
PushNoticeRecord ToPushNoticeRecord(const PushNotice& notice);

class CNewPopDlg : public CDialog {
public:
    enum { IDD = 585 };
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 165;

    CNewPopDlg();
    ~CNewPopDlg() override;

    using CDialog::Create;
    BOOL Create(CWnd* parent = nullptr);
    void ShowNotice(const PushNoticeRecord& record);

    // The caption of a category ("Latest Notice" for unknown ones).
    static CString CategoryTitle(int category);
    // The description as plain text: line breaks, paragraphs, spaces, pictures and the first link.
    static CString ReduceHtml(const CString& html);
    // The third body line: its first 20 characters, cut at a space at index 11 to 19, and "...".
    static CString ThirdLine(const CString& text);
    static CRect ButtonRect() { return CRect(214, 110, 285, 132); }

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnClose() override;
    void OnCancel() override;
    void OnOK() override;
    // The button's action, as a click on it.
    void ClickButton();

    int m_nNoticeId = 0;
    CString m_strTitle;
    CString m_strBody;
    CString m_strLinkText;
    CString m_strUrl;
    int m_nRegisteredBefore = -1;
    DWORD m_dwShownTick = 0;

private:
    CFont m_fontTitle, m_fontBody, m_fontBody2;
    CRgn m_rgnButton;
};

CNewPopDlg* FindOldestNoticePopup();
void DestroyAllNoticePopups();
void CloseNoticePopup(HWND hwnd);
// The window told (WM_PUSH_CLOSE) when a pop-up made without a parent closes.
void SetNoticePopupOwner(HWND owner);
int NoticePopupCount();
// The trading window's part: an existing pop-up (the oldest) or a new one shows the notice on top.
void ShowPushNoticePopup(const PushNotice& notice);
