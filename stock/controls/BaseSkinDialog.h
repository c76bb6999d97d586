// Base of the trade module's dialogs: a borderless dialog painted by itself (a body in a thin
// frame, a blue caption band with the window text and a close button), dragged by its caption
// band. OK and Cancel hide it; it is created once and shown again when needed. The shared
// resources of these dialogs and their text, spin-frame and grid helpers live here too.
#pragma once

#include <exception>
#include <new>

#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "lang/TextRes.h"
#include "platform/Bitmap.h"
#include "platform/Dialog.h"
#include "platform/Font.h"
#include "platform/ImageList.h"

class CDC;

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

// ---- Trade-list grids in the skin colours (any grid with these calls will do) -------------------

template <class Grid>
void ApplySkinGridColorsExcept(Grid* grid, int keepColumn);

// A grid with a header row of texts first, first + 4, first + 8 ... and rows 30 pixels high.
template <class Grid>
void InitSkinGrid(Grid* grid, int rows, int columns, UINT firstTextId) {
    if (!grid) return;
    auto* cm = CColorManager::GetInstance();
    grid->m_bFlag1 = grid->m_bFlag2 = grid->m_bFlag3 = FALSE;
    grid->SetBkColor(cm->GetColor(94));
    try {
        grid->SetRowCount(rows);
        grid->SetColumnCount(columns);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(0);
    } catch (const std::bad_alloc&) {
        return;  // the framework has reported it; the grid stays as it was
    }
    for (int c = 0; c < columns; ++c)
        grid->SetItemText(0, c, CTextRes::GetInstance()->LoadStringW(firstTextId + 4 * static_cast<UINT>(c)));
    LOGFONTW* cellFont = &IBaseSkinDialog::Resources().gridCellLog;
    for (int r = 0; r < grid->GetRowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            grid->SetItemBkColour(r, c, cm->GetColor(r == 0 ? 95 : 97));
            grid->SetItemFgColour(r, c, cm->GetColor(r == 0 ? 96 : 101));
            grid->SetItemFont(r, c, cellFont);
        }
        grid->SetRowHeight(r, 30);
    }
    grid->SetGridLineColor(cm->GetColor(99));
    grid->AutoSizeColumns(0, 20);
}

template <class Grid>
void ApplySkinGridColors(Grid* grid, BOOL keepColumn4) {
    ApplySkinGridColorsExcept(grid, keepColumn4 ? 4 : -1);
}

template <class Grid>
void ApplySkinGridColorsExcept(Grid* grid, int keepColumn) {
    if (!grid) return;
    auto* cm = CColorManager::GetInstance();
    grid->SetBkColor(cm->GetColor(94));
    LOGFONTW* cellFont = &IBaseSkinDialog::Resources().gridCellLog;
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c) {
            if (r == 0) {
                grid->SetItemBkColour(r, c, cm->GetColor(95));
                grid->SetItemFgColour(r, c, cm->GetColor(96));
                continue;
            }
            grid->SetItemBkColour(r, c, cm->GetColor(r % 2 == 0 ? 95 : 97));
            grid->SetItemFont(r, c, cellFont);
            grid->SetItemSelectedBkColour(r, c, cm->GetColor(100));
            if (c != keepColumn) grid->SetItemSelectedFgColour(r, c, cm->GetColor(98));
        }
    grid->SetGridLineColor(cm->GetColor(99));
    grid->AutoSizeColumns(0, 20);
    grid->Invalidate(FALSE);
}

// Only the fixed header row, with one text id per column.
template <class Grid>
void InitSkinGridTitles(Grid* grid, int columns, const UINT* textIds) {
    if (!grid || !textIds) return;
    auto* cm = CColorManager::GetInstance();
    grid->m_bFlag1 = grid->m_bFlag2 = grid->m_bFlag3 = FALSE;
    grid->SetBkColor(cm->GetColor(94));
    try {
        grid->SetRowCount(0);
        grid->SetColumnCount(columns);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(0);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int c = 0; c < columns; ++c) grid->SetItemText(0, c, CTextRes::GetInstance()->LoadStringW(textIds[c]));
    ApplySkinGridColorsExcept(grid, -1);
    grid->Invalidate(TRUE);
}
