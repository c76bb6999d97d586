// The display defaults of an account with pictures: the skin (white or black), the charts of a
// page (one, two or four) and the rise/fall colours. Embedded as a page of the system settings;
// CDlgDefaultSettingFirst is the same body shown once as a popup after an account's first login.
#pragma once

#include "controls/PngButtonEx.h"
#include "controls/PngCheckBox.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

constexpr UINT WM_DEFAULTSETTING_OK = WM_USER + 400;

class CDlgDefaultSetting : public CDialog {
public:
    enum { IDD = 649 };
    static constexpr int kPicks = 7;  // 4001 to 4007
    static constexpr UINT kFirstPickId = 4001;
    static constexpr UINT kOkId = 4100;

    explicit CDlgDefaultSetting(CWnd* parent = nullptr, UINT templateId = IDD);
    ~CDlgDefaultSetting() override;

    // The OK step (also run by the system settings dialog for its page): the choices stored and
    // the skin applied.
    void ApplyChoices();
    // A pick chosen: it becomes selected and the others of its group clear.
    void Pick(int index);
    bool IsPicked(int index) const { return m_picks[index].m_bChecked != 0; }
    // Layout rectangle of a pick (0-6) or the OK button (7), in client coordinates.
    const CRect& GetLayoutRect(int i) const { return m_rects[i]; }
    // Width of a layout pick for the language.
    virtual int PickWidth(int lang) const;
    bool IsFirstStart() const { return m_bPopup != 0; }

    int m_bPopup = 0;  // 1 shown as a stand-alone popup
    CPngCheckBox m_picks[kPicks];
    CPngButtonEx m_btnOk;

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void Layout(int w, int h);
    void ApplySkin();
    CFont m_font;
    CRect m_rects[kPicks + 1];
};
