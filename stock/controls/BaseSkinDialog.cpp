/*
 * Gives dialogs a self-drawn caption, frame and close button, and supplies shared drawing help and
 * grid set-up for them. Fonts and images sit in one Shared object that LoadSharedResources fills
 * and ReleaseSharedResources empties; the painting methods take them from Resources, so loading
 * has to come first. The mouse handlers keep m_nHover and m_bPressed and ask for a repaint, and
 * OnPaint picks the button image from these two. The grid functions at the end colour cells from
 * the colour manager and can be called again after a skin change.
 */
#include "controls/BaseSkinDialog.h"

#include <cstdlib>
#include <initializer_list>
#include <new>
#include <memory>
#include <string>

#include "platform/DecimalText.h"
#include "controls/MemDCLy.h"
#include "outside/control/GridCtrl2.h"
#include "grid/GridScrollBar.h"
#include "platform/Brush.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"

namespace {
// Created by the first call of Resources and kept from then on; releasing empties its members but
// does not delete the object.
IBaseSkinDialog::Shared* g_shared = nullptr;
// The position in this table is the index in Shared::bitmaps, so reordering it changes which
// picture a user of an index gets.
constexpr UINT kBaseSkinDialogBitmapIds[7] = {33523, 33527, 1660, 1661, 1659, 33528, 497};

// keep, when given, receives the description of the finished font, for users that need a LOGFONTW
// and not a font object.
void MakeFont(CFont& f, const char16_t* face, int height, int weight, BYTE charset, LOGFONTW* keep = nullptr) {
    f.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, charset, 0, 0, 2, 32, face);
    if (keep) f.GetLogFont(keep);
}
}  // namespace

IBaseSkinDialog::Shared& IBaseSkinDialog::Resources() {
    if (!g_shared) g_shared = new Shared;
    return *g_shared;
}

void IBaseSkinDialog::LoadSharedResources() {
    RegisterSkinImages();
    Shared& s = Resources();
    // The close image list serves as the mark for everything loaded here. It is emptied on release
    // as well, so a later call loads the whole set again.
    if (s.closeImages.GetSafeHandle()) return;  // loaded already
    CBitmap bmp;
    // One bitmap holds the images side by side and is cut every 16 pixels. DrawFrame uses images 0
    // to 2; white is the transparent colour here, black for the arrows.
    s.closeImages.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 3);
    if (bmp.LoadBitmap(33522)) s.closeImages.Add(&bmp, static_cast<COLORREF>(0xFFFFFF));
    // The image list has its own copy of the picture, so the bitmap can go, and it must be empty
    // before it loads the next one.
    bmp.DeleteObject();
    s.upArrows.Create(12, 10, ILC_COLOR24 | ILC_MASK, 0, 2);
    if (bmp.LoadBitmap(643)) s.upArrows.Add(&bmp, static_cast<COLORREF>(0));
    bmp.DeleteObject();
    s.downArrows.Create(12, 10, ILC_COLOR24 | ILC_MASK, 0, 2);
    if (bmp.LoadBitmap(642)) s.downArrows.Add(&bmp, static_cast<COLORREF>(0));
    MakeFont(s.captionFont, u"宋体", 13, 700, 136);
    MakeFont(s.textFont, u"宋体", 14, 400, 136);
    MakeFont(s.textFont2, u"宋体", 14, 400, 136, &s.textFont2Log);
    MakeFont(s.gridCellFont, u"Arial", 16, 400, 1, &s.gridCellLog);
    for (int i = 0; i < 7; ++i) s.bitmaps[i].LoadBitmap(kBaseSkinDialogBitmapIds[i]);
}

// Safe to call twice (the trade module and the application's exit both do): the second call
// finds everything empty.
void IBaseSkinDialog::ReleaseSharedResources() {
    if (!g_shared) return;
    Shared& s = *g_shared;
    // The handles are freed but the object stays, so references from Resources and pointers to
    // gridCellLog that grids were given remain valid.
    s.closeImages.DeleteImageList();
    s.upArrows.DeleteImageList();
    s.downArrows.DeleteImageList();
    for (auto& l : s.spare) l.DeleteImageList();
    for (auto& b : s.bitmaps) b.DeleteObject();
    s.captionFont.DeleteObject();
    s.textFont.DeleteObject();
    s.textFont2.DeleteObject();
    s.gridCellFont.DeleteObject();
}

// The parent argument is not used; the base class is given a null parent.
IBaseSkinDialog::IBaseSkinDialog(UINT templateId, CWnd*) : CDialog(templateId, nullptr) {
    m_font.CreateFont(8, 0, 0, 0, 700, 0, 0, 0, 136, 0, 0, 2, 32, u"宋体");
}

IBaseSkinDialog::~IBaseSkinDialog() { m_font.DeleteObject(); }

BOOL IBaseSkinDialog::OnInitDialog() {
    // Hover, press and tracking start afresh each time the window is created, not with values left
    // from an earlier one.
    m_bPressed = 0;
    m_bTracking = 0;
    m_nHover = -1;
    m_rcClose.SetRectEmpty();
    // These dialogs draw their own caption and frame.
    ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
    const BOOL result = CDialog::OnInitDialog();
    // The close button belongs in its place from the first paint, not only after a resize.
    PlaceCloseButton();
    return result;
}

// Measured from the right edge, so it must run again after each change of size. In a client area
// 300 pixels wide the button covers x 280 to 295 and y 3 to 18.
void IBaseSkinDialog::PlaceCloseButton() {
    CRect rc;
    GetClientRect(&rc);
    m_rcClose = CRect(rc.right - 20, 3, rc.right - 5, 18);
}

// The base class is not called, so OK and Cancel hide the window without ending it, and its
// contents are still there when it is shown again. A dialog that has to check or store input needs
// its own override.
void IBaseSkinDialog::OnOK() { ShowWindow(SW_HIDE); }
void IBaseSkinDialog::OnCancel() { ShowWindow(SW_HIDE); }

// Reports the background as done, because OnPaint fills the whole client area; erasing first would
// flicker.
BOOL IBaseSkinDialog::OnEraseBkgnd(CDC*) { return TRUE; }

void IBaseSkinDialog::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    // Declared after paintDc and so destroyed before it, while the paint DC still exists.
    CMemDCLy dc(&paintDc, rc);
    DrawFrame(&dc, 0xC7D0D4, TRUE);
}

void IBaseSkinDialog::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    PlaceCloseButton();
}

// With the caption style removed, Windows has no title bar to drag. Answering HTCAPTION for the
// top 19 pixels lets it move the dialog. The close button is left out, since over a caption the
// client mouse messages that drive it would not arrive.
LRESULT IBaseSkinDialog::OnNcHitTest(CPoint screenPoint) {
    CPoint pt = screenPoint;
    ScreenToClient(&pt);
    CRect band;
    GetClientRect(&band);
    band.bottom = band.top + 19;
    if (band.PtInRect(pt) && !m_rcClose.PtInRect(pt)) return HTCAPTION;
    return CDialog::OnNcHitTest(screenPoint);
}

void IBaseSkinDialog::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bTracking) {
        // Windows reports a leave once per request, so the request is made again on the first move
        // after each leave; m_bTracking remembers that one is pending.
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
        Invalidate(FALSE);
    }
    // 0 stands for the close button and -1 for nothing. A repaint is asked for when the value
    // changes, not on each move.
    const int hover = m_rcClose.PtInRect(point) ? 0 : -1;
    if (hover != m_nHover) {
        m_nHover = hover;
        Invalidate(FALSE);
    }
    CDialog::OnMouseMove(flags, point);
}

// The press is dropped too: the mouse is not captured, so a release outside the window would not
// be reported here and the button would stay pressed.
void IBaseSkinDialog::OnMouseLeave() {
    m_bTracking = 0;
    m_nHover = -1;
    m_bPressed = 0;
    Invalidate(FALSE);
    CDialog::OnMouseLeave();
}

void IBaseSkinDialog::OnLButtonDown(UINT flags, CPoint point) {
    // Relies on the hover value of the last mouse move, not on the point of the click.
    if (m_nHover == 0) {
        m_bPressed = 1;
        Invalidate(FALSE);
    }
    CDialog::OnLButtonDown(flags, point);
}

void IBaseSkinDialog::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bPressed) {
        m_bPressed = 0;
        Invalidate(FALSE);
        // Closing needs the press and the release on the button; moving off it before letting go
        // cancels.
        if (m_nHover == 0) ShowWindow(SW_HIDE);
    }
    CDialog::OnLButtonUp(flags, point);
}

// Paints from back to front: body, caption, close button, inner panel. The body covers the whole
// client area, so drawing by a derived dialog has to come after this call.
void IBaseSkinDialog::DrawFrame(CDC* dc, COLORREF fill, BOOL innerPanel) {
    if (!dc) return;
    CRect rc;
    GetClientRect(&rc);
    CPen black(PS_SOLID, 1, static_cast<COLORREF>(0));
    CBrush body(fill);
    CPen* op = dc->SelectObject(&black);
    CBrush* ob = dc->SelectObject(&body);
    dc->Rectangle(&rc);
    dc->SelectObject(ob);
    DrawCaption(dc);
    // Image 0 is the button at rest, 1 under the mouse, 2 pressed under the mouse.
    const int image = m_nHover != 0 ? 0 : (m_bPressed ? 2 : 1);
    Resources().closeImages.Draw(dc, image, m_rcClose.TopLeft(), ILD_TRANSPARENT);
    if (innerPanel) {
        CBrush panel(0x000000);
        ob = dc->SelectObject(&panel);
        // Leaves 7 pixels of body at the sides and bottom and 45 at the top, where the caption
        // takes the first 20. The black pen is still selected and draws its edge.
        dc->Rectangle(rc.left + 7, rc.top + 45, rc.right - 7, rc.bottom - 7);
        dc->SelectObject(ob);
    }
    // The old pen returns before the local one is destroyed at the end of the method.
    dc->SelectObject(op);
}

void IBaseSkinDialog::DrawCaption(CDC* dc) {
    if (!dc) return;
    CRect rc;
    GetClientRect(&rc);
    // One pixel inside the client area, so the black frame line stays visible around it.
    CRect band(rc.left + 1, rc.top + 1, rc.right - 1, rc.top + 20);
    CPen edge(PS_SOLID, 1, 0xC7D0D4);
    // A COLORREF has blue in its high byte: 0xA54932 is red 50, green 73, blue 165.
    CBrush blue(0xA54932);
    CPen* op = dc->SelectObject(&edge);
    CBrush* ob = dc->SelectObject(&blue);
    dc->Rectangle(&band);
    dc->SelectObject(op);
    dc->SelectObject(ob);
    CString text;
    GetWindowText(text);
    // The background mode and text colour are not put back, unlike pen, brush and font; later text
    // on this DC must set its own.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0xFFFFFF);
    CFont* of = dc->SelectObject(&Resources().captionFont);
    CRect tr = band;
    tr.left += 10;
    dc->DrawText(text, &tr, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    dc->SelectObject(of);
}

// Draws the box around an edit and its two arrows, with index for the up arrow and index + 1 for
// the down arrow. OnMouseMove here reports just 0 and -1, and 0 is the close button, so a dialog
// using this has to put its arrow indexes into m_nHover itself.
void IBaseSkinDialog::DrawSpinFrame(CWnd* dialog, CWnd* edit, CDC* dc, int index) {
    if (!dialog || !edit || !dc || !edit->IsWindowVisible()) return;
    CRect rc;
    edit->GetWindowRect(&rc);
    dialog->ScreenToClient(&rc);
    const bool enabled = edit->IsWindowEnabled() != FALSE;
    // The 13 pixels at the right hold the arrows of 12 by 10. For an edit at x 100 to 150, y 40 to
    // 60, the frame is 99 to 163 by 39 to 61, with the arrows at (150, 40) and (150, 50).
    CRect frame(rc.left - 1, rc.top - 1, rc.right + 13, rc.bottom + 1);
    CPen pen(PS_SOLID, 1, 0x994101);
    CBrush fill(enabled ? 0xFFFFFF : 0xC8D0D4);
    CPen* op = dc->SelectObject(&pen);
    CBrush* ob = dc->SelectObject(&fill);
    dc->Rectangle(&frame);
    dc->SelectObject(op);
    dc->SelectObject(ob);
    // Image 0 serves for both a disabled edit and a pressed arrow, image 1 for the rest.
    const int up = (!enabled || (m_nHover == index && m_bPressed)) ? 0 : 1;
    const int down = (!enabled || (m_nHover == index + 1 && m_bPressed)) ? 0 : 1;
    Resources().upArrows.Draw(dc, up, CPoint(rc.right, rc.top), ILD_TRANSPARENT);
    Resources().downArrows.Draw(dc, down, CPoint(rc.right, rc.top + 10), ILD_TRANSPARENT);
}

void IBaseSkinDialog::DrawText(CWnd* window, const SkinTextItem& item) {
    CDC* dc = item.dc;
    // Holds the DC made when the item brings none, and releases it on return, after the old font
    // is back in place. Without a DC and without a window nothing is drawn.
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        if (!window) return;
        own = std::make_unique<CClientDC>(window);
        dc = own.get();
    }
    Shared& s = Resources();
    // Kinds other than 1 and 2 fall back to textFont.
    CFont* font = item.fontKind == 1 ? &s.captionFont : item.fontKind == 2 ? &s.textFont2 : &s.textFont;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(item.colour);
    CFont* old = dc->SelectObject(font);
    CRect rc = item.rect;
    UINT format = DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
    if (!item.leftAlign) format |= DT_CENTER;
    dc->DrawText(item.text, &rc, format);
    dc->SelectObject(old);
}

// Empty text: up writes 0; zero: down empties, up writes the step; anything else moves by the
// step (the result may be negative). Written with the given number of decimals.
void IBaseSkinDialog::StepNumberText(CWnd* edit, BOOL up, int decimals, double step) {
    if (!edit) return;
    CString text;
    edit->GetWindowText(text);
    // As _wtof: the leading number of the text, 0 when there is none (a comma for the point).
    const double value = platform::LeadingDecimal(text.view());
    double result;
    // Tested before the value, because an empty text also reads as 0. Text without a leading
    // number, such as "abc", goes the way of zero below.
    if (text.IsEmpty()) {
        if (!up) return;
        result = 0;
    } else if (value == 0) {
        if (!up) {
            edit->SetWindowText(u"");
            return;
        }
        result = step;
    } else {
        // With step 0.01 and two decimals, "0.02" goes up to "0.03". Going down from "0.01" writes
        // "0.00", and the next step down empties the edit.
        result = up ? value + step : value - step;
    }
    CString format;
    // Builds the format first: with 2 decimals the doubled percent sign yields "%.2f", which then
    // formats the result.
    format.Format(u"%%.%df", decimals);
    CString out;
    out.Format(format.GetString(), result);
    edit->SetWindowText(out);
}

// ---- Trade-list grids ------------------------------------------------------------------------

namespace {
// The grid set-up clears these three behaviours of the library grid: editing, sorting by a header
// click and title tips.
void ClearGridFlags(CtrlDll::CGridCtrl2* grid) {
    grid->m_bEditable = FALSE;
    grid->m_bSortOnClick = FALSE;
    grid->m_bTitleTips = FALSE;
}

// Row 0 becomes the fixed title row. False means that memory ran out; the callers then stop before
// they touch cells that may not exist.
bool SizeGrid(CtrlDll::CGridCtrl2* grid, int rows, int columns) {
    try {
        grid->SetRowCount(rows);
        grid->SetColumnCount(columns);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
}  // namespace

// rows counts the title row too, so 11 gives ten lines of data. The rows below the title all get
// one colour here; the stripes come from ApplySkinGridColorsExcept.
void InitSkinGrid(CtrlDll::CGridCtrl2* grid, int rows, int columns, UINT firstTextId) {
    if (!grid) return;
    auto* cm = CColorManager::GetInstance();
    ClearGridFlags(grid);
    grid->m_crGridBkColour = cm->GetColor(94);
    if (!SizeGrid(grid, rows, columns)) return;
    // The title texts lie four ids apart: with a first id of 1000, columns 0, 1 and 2 load 1000,
    // 1004 and 1008.
    for (int c = 0; c < columns; ++c)
        grid->SetItemText(0, c, CTextRes::GetInstance()->LoadStringW(firstTextId + 4 * static_cast<UINT>(c)).GetString());
    // Filled by LoadSharedResources, which therefore has to run before the grid is set up.
    const LOGFONTW* cellFont = &IBaseSkinDialog::Resources().gridCellLog;
    for (int r = 0; r < grid->GetRowCount(); ++r) {
        for (int c = 0; c < grid->GetColumnCount(); ++c) {
            grid->SetItemBkColour(r, c, cm->GetColor(r == 0 ? 95 : 97));
            grid->SetItemFgColour(r, c, cm->GetColor(r == 0 ? 96 : 101));
            grid->SetItemFont(r, c, cellFont);
        }
        grid->SetRowHeight(r, 30);
    }
    grid->m_crGridLineColour = cm->GetColor(99);
    // Comes last, since the column widths depend on the texts and fonts set above.
    grid->AutoSizeColumns(0, 20);
}

void ApplySkinGridColors(CtrlDll::CGridCtrl2* grid, BOOL keepColumn4) {
    // -1 matches no column, so without the flag all columns are recoloured.
    ApplySkinGridColorsExcept(grid, keepColumn4 ? 4 : -1);
}

// The column given keeps its own text colour for selected cells; its other colours change like the
// rest. The normal text colour of data cells is not set here, so colours given to single cells
// survive a skin change.
void ApplySkinGridColorsExcept(CtrlDll::CGridCtrl2* grid, int column) {
    if (!grid) return;
    auto* cm = CColorManager::GetInstance();
    grid->m_crGridBkColour = cm->GetColor(94);
    // The list's scroll bars paint in the skin of the moment: they are painted again with it.
    for (CGridScrollBar* bar : {grid->GetVScrollBar(), grid->GetHScrollBar()})
        if (bar && bar->GetSafeHwnd()) bar->Invalidate(FALSE);
    const LOGFONTW* cellFont = &IBaseSkinDialog::Resources().gridCellLog;
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c) {
            if (r == 0) {
                grid->SetItemBkColour(r, c, cm->GetColor(95));
                grid->SetItemFgColour(r, c, cm->GetColor(96));
                continue;
            }
            // Stripes by row number: row 1 takes colour 97, row 2 colour 95, row 3 colour 97
            // again.
            grid->SetItemBkColour(r, c, cm->GetColor(r % 2 == 0 ? 95 : 97));
            grid->SetItemFont(r, c, cellFont);
            grid->SetItemSelectedBkColour(r, c, cm->GetColor(100));
            if (c != column) grid->SetItemSelectedFgColour(r, c, cm->GetColor(98));
        }
    grid->m_crGridLineColour = cm->GetColor(99);
    grid->AutoSizeColumns(0, 20);
    // Colours can be set before the grid has a window; there is nothing to repaint until then.
    if (grid->GetSafeHwnd()) grid->Invalidate(FALSE);
}

// Takes one text id per column, so the ids need not be evenly spaced, and textIds must hold at
// least columns entries. The grid is sized with no data rows.
void InitSkinGridTitles(CtrlDll::CGridCtrl2* grid, int columns, const UINT* textIds) {
    if (!grid || !textIds) return;
    ClearGridFlags(grid);
    grid->m_crGridBkColour = CColorManager::GetInstance()->GetColor(94);
    if (!SizeGrid(grid, 0, columns)) return;
    for (int c = 0; c < columns; ++c)
        grid->SetItemText(0, c, CTextRes::GetInstance()->LoadStringW(textIds[c]).GetString());
    // Does the colouring and column sizing after the titles are in, so that the widths take them
    // into account.
    ApplySkinGridColorsExcept(grid, -1);
    if (grid->GetSafeHwnd()) grid->Invalidate(TRUE);
}
