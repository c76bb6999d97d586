// The formula manager: the formula tree under four layout tabs, favourites, deletion, import and
// export. Two reduced modes (chosen by the caption) only add or remove favourites.
#pragma once

#include <map>

#include "controls/PngButtonEx.h"
#include "controls/TabCtlBarEx.h"
#include "dlg/KlineTreeCtl.h"
#include "platform/Brush.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

class CFormularContent;

class CKlineIndicatorsManage : public CDialog {
public:
    enum { IDD = 146 };
    enum Mode { kNormal, kAddFavourite, kDeleteFavourite };
    static constexpr UINT kTreeId = 1001;
    static constexpr UINT kNoteId = 994;
    static constexpr UINT kTabId = 1226;
    static constexpr UINT kCloseId = 1, kQuitId = 2, kImportId = 3, kFavouriteId = 4, kExportId = 879, kNewId = 999,
                          kModifyId = 1126, kDeleteId = 1127;

    explicit CKlineIndicatorsManage(CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    // The caption names the mode: texts 13286 (normal), 16396 (add favourites), 16408 (delete).
    CString m_strCaption;
    CString m_strDescription;
    CString m_strNote;
    CFormularContent* m_pSelected = nullptr;
    bool m_bReady = true;

    CTabCtlBarEx m_tab;
    CKlineTreeCtl m_tree;
    // By id: the eight skin buttons.
    std::map<UINT, CPngButtonEx> m_buttons;

    Mode GetMode() const;
    CPngButtonEx& Button(UINT id) { return m_buttons[id]; }

    void OnTabChanged(int index);
    void OnTreeSelChanged();
    void OnSetFavourite();
    void OnDeleteFormular();
    void OnImportFormular();
    void OnExport();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void Act(UINT id);
    void EnableRecordButtons(bool del, bool modify, bool favourite);
    CFont m_font;
    CBrush m_brBack;
};
