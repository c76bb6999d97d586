// Base of the trade module's dialogs: a borderless dialog painted by itself (a body in a thin
// frame, a blue caption band with the window text and a close button), dragged by its caption
// band. OK and Cancel hide it; it is created once and shown again when needed. The shared
// resources of these dialogs and their text, spin-frame and grid helpers live here too.
#pragma once

#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/Bitmap.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/ImageList.h"

class CDC;
namespace CtrlDll {
class CGridCtrl2;
}

// One line of text in the dialogs' style. Font kind 1 caption font, 2 second text font, any
// other value the text font.
struct SkinTextItem {
    CString text;
    CRect rect;
    COLORREF colour = 0;
    CDC* dc = nullptr;  // null: a client DC of the window
    int fontKind = 0;
    BOOL leftAlign = FALSE;
};

class IBaseSkinDialog : public CDialog {
public:
    // The parent is not passed on: these dialogs float on their own.
    IBaseSkinDialog(UINT templateId, CWnd* parent = nullptr);
    ~IBaseSkinDialog() override;

    void DrawFrame(CDC* dc, COLORREF fill, BOOL innerPanel);
    void DrawCaption(CDC* dc);
    void DrawSpinFrame(CWnd* dialog, CWnd* edit, CDC* dc, int index);
    static void DrawText(CWnd* window, const SkinTextItem& item);
    // Steps the number in an edit as a spin button does (see the .cpp).
    static void StepNumberText(CWnd* edit, BOOL up, int decimals, double step);

    static void LoadSharedResources();
    static void ReleaseSharedResources();
    struct Shared {
        CImageList closeImages;
        CImageList upArrows;
        CImageList downArrows;
        CImageList spare[2];
        CFont captionFont;
        CFont textFont;
        CFont textFont2;
        LOGFONTW textFont2Log{};
        CFont gridCellFont;
        LOGFONTW gridCellLog{};
        CBitmap bitmaps[7];
    };
    static Shared& Resources();

    int m_nHover = -1;
    int m_bTracking = 0;
    CRect m_rcClose;
    int m_bPressed = 0;
    CFont m_font;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

protected:
    void PlaceCloseButton();
};

// ---- Trade-list grids of the control library in the skin colours ---------------------------------

// A grid with a header row of the texts first, first + 4, first + 8 ... and rows 30 pixels high;
// stops when sizing the grid runs out of memory.
void InitSkinGrid(CtrlDll::CGridCtrl2* grid, int rows, int columns, UINT firstTextId);
// Only the fixed header row, one text id per column.
void InitSkinGridTitles(CtrlDll::CGridCtrl2* grid, int columns, const UINT* textIds);
// Re-colours a grid after a skin change (keeping column 4's text colour when asked).
void ApplySkinGridColors(CtrlDll::CGridCtrl2* grid, BOOL keepColumn4);
void ApplySkinGridColorsExcept(CtrlDll::CGridCtrl2* grid, int column);
