// The main toolbar: buttons configured in [COMMONTOOLBAR] of the environment's server file, each
// with a command, a caption per language and a picture per skin. Buttons that do not fit move
// into a "More" menu (command 33430), listed in ascending command id. A click sends the button's
// command to the main frame.
#pragma once

#include <map>
#include <vector>

#include "platform/CString.h"
#include "platform/Font.h"
#include "platform/GdiPlus.h"
#include "platform/Wnd.h"
#include "controls/SkinButton.h"
#include "NewTooltip/XSuperTooltip.h"
#include "platform/Bitmap.h"

class CZPToolBar;
// Set by the constructor; the frame, the main view and the trading side reach the bar by it.
extern CZPToolBar* g_pZPToolBar;

constexpr UINT ID_TOOLBAR_MORE = 33430;
constexpr UINT ID_TOOLBAR_HIDDEN = 33428;
constexpr UINT ID_TOOLBAR_PICTURE = 51052;
constexpr UINT ID_NEXT_PERIOD = 33479;

class CZPToolBar : public CWnd {
public:
    static constexpr int kHeight = 30;
    static constexpr UINT kPictureButtonId = 10009;
    static constexpr UINT kPictureButtonMsg = WM_USER + 109;
    static constexpr UINT kPictureToolId = 59999;

    CZPToolBar();
    ~CZPToolBar() override;

    // 1 created, 0 failed.
    using CWnd::Create;
    int Create(CWnd* parent);
    // Reads the buttons of the server file in force.
    void LoadButtons();
    // LoadButtons, then hides what does not fit and restores what fits.
    void ReloadButtons();
    void ReloadAll();
    void ApplySkin(bool white);
    void ReloadTexts();
    // The "More" menu at the button; returns the command chosen (also sent to the owner).
    UINT ShowMoreMenu(CWnd* owner);
    void SetCheckedButton(UINT command);
    void RestoreSelectedButton();
    // Hides buttons from the right until the rest fits, then brings back, in ascending command
    // id, what fits again.
    void FitButtons();

    // Read access for the frame and tests.
    int GetButtonCount() const { return static_cast<int>(m_ids.size()); }
    UINT GetButtonId(int index) const;
    CString GetCaption(int index) const;
    bool IsButtonVisible(int index) const;
    CRect GetButtonRect(int index) const;
    int FindButton(UINT command) const;
    std::vector<UINT> GetOverflowIds() const;
    bool HasOverflow() const { return m_bOverflow != 0; }
    int GetSelectedIndex() const { return m_nSelected; }
    int HitButton(CPoint client) const;
    // The picture button laid over button 51052, and its HTML tooltip.
    CSkinButton m_btnPicture;
    CXSuperTooltip m_htmlTip;
    CBitmap m_bmpPicture[2];  // 126 black skin, 127 white skin
    void PlacePictureButton();
    // Lays the picture button over button 51052, or hides it with that button; false when hidden.
    bool MovePictureButton();
    // Rebuilds the picture button's tooltip: the [wx] text of the client configuration beside
    // the scan-to-bind picture.
    void Generate();
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

private:
    struct Button {
        UINT id = 0;
        CString caption[4];
        CString imageWhite, imageBlack;
        Gdiplus::Image* image = nullptr;
        bool hidden = false;
        CRect rect;
    };
    void ReleaseImages();
    void LoadImages(bool white);
    void Layout();
    int TextWidth(const CString& text) const;
    int Lang() const;

    std::vector<Button> m_buttons;
    std::vector<UINT> m_ids;
    std::map<UINT, CString> m_overflow;
    int m_bOverflow = 0;
    CRect m_rcMore;
    int m_nSelected = 15;
    int m_nRemembered = 15;
    int m_nHover = -1;
    int m_bPressed = 0;
    bool m_bTracking = false;
    bool m_bWhite = false;
    CFont m_font;
};
