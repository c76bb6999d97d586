// The live-room pop-up in the bottom-left corner of the screen: folded, a card with the next
// teaching session's start and subject; unfolded, a larger window with a browser area and, once
// a session has begun, a banner with "watch now" and "later". It loads the broker's schedule
// ("livelist") and unfolds itself when a scheduled session starts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/SkinButton.h"
#include "core/HttpAsyncRequest.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/Static.h"
#include "platform/ToolTipCtrl.h"
#include "web/ZPHtmlView.h"

struct LIVEROOM_INFO {
    std::string startTime;  // "HH:MM"
    std::string endTime;
    std::string lecturer;
    std::string title;
    int startMinutes = 0;
    int endMinutes = 0;
};

class CDlgLiveRoom : public CDialog {
public:
    enum { IDD = 770 };
    static constexpr UINT kFoldMsg = 0x101D;
    static constexpr UINT kCloseMsg = 0x101E;
    static constexpr UINT kScheduleTimer = 300;
    static constexpr LPARAM kScheduleCookie = 201;

    CDlgLiveRoom();
    ~CDlgLiveRoom() override;

    using CDialog::Create;
    BOOL Create(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void SetLiveInfo(BOOL liveNow, BOOL showStarted, const LIVEROOM_INFO& info);
    void ApplyFoldState();
    void GetPlacement(CRect& out) const;

    // ---- The schedule ----
    // Asks the schedule service (config/zpclt.ini [live] list-url) for the day's sessions.
    void RequestSchedule();
    // Reads a "livelist" reply; entries without a lecturer are skipped.
    static std::vector<LIVEROOM_INFO> ParseSchedule(const std::string& json);
    // "HH:MM" as minutes of the day; 0 for a text of four characters or fewer.
    static int Minutes(const std::string& text);
    // The running session (true) or the next one of the schedule at nowMinutes; false when none.
    static bool FindSession(const std::vector<LIVEROOM_INFO>& list, int nowMinutes, LIVEROOM_INFO& found, bool& running);
    // The schedule at nowMinutes: the next session's start is waited for (the pop-up stays
    // hidden); with neither a running nor a next session the pop-up shows unfolded.
    void ApplySchedule(int nowMinutes);
    // The schedule's timer: the waited-for session begins and shows its started banner.
    void OnScheduleTimer(int nowMinutes);
    bool IsNextArmed() const { return m_bNextArmed; }
    const LIVEROOM_INFO& NextSession() const { return m_next; }

    // Hover area under a client point in the current state (0 none).
    int HitArea(CPoint pt) const;

    BOOL m_bFolded = TRUE;
    int m_nHover = 0;
    BOOL m_bLiveNow = FALSE;
    BOOL m_bShowStarted = FALSE;
    LIVEROOM_INFO m_info;
    CString m_strStartTime, m_strLecturer, m_strSubject;
    CSkinButton m_btnFold, m_btnClose;
    CZPHtmlView m_view;
    std::vector<LIVEROOM_INFO> m_schedule;
    LIVEROOM_INFO m_next;
    bool m_bNextArmed = false;

    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;

    struct Layout {
        CRect title, fold, close, startLabel, startTime, watchLine, subjectLabel, subject, browser, band, banner,
            bannerTitle, liveLabel, liveSubject, watchNow, later;
    };
    const Layout& GetLayout() const { return m_layout; }
    // A text too long for its place even at the smallest size is cut; its tip then holds it,
    // under the id of the text (the broker's subject: the hover area 1).
    CToolTipCtrl& Tips() { return m_tips; }
    const CFont& TitleFont() const { return m_fontTitle; }
    const CFont& TextFont() const { return m_fontText; }

private:
    void Relayout(int w, int h);
    CString BlankPage() const;
    struct CutText {
        UINT_PTR id;
        CRect rect;
        CString text;
        bool operator==(const CutText& o) const { return id == o.id && EqualRect(&rect, &o.rect) && text == o.text; }
    };
    void DrawFitted(CDC& dc, const CString& text, const CRect& r, UINT align, UINT_PTR id);
    void SyncTips();
    std::vector<CutText> m_cut, m_tipped;
    CToolTipCtrl m_tips;
    Layout m_layout;
    CFont m_fontTitle, m_fontText;
    CBitmap m_bmpFold, m_bmpUnfold, m_bmpClose;
    CStatic m_static790, m_static792;
    CBrush m_brushWhite;
    std::unique_ptr<CHttpAsyncRequest> m_request;
};
