/*
 * Draws, prints and measures a grid cell and reacts to the mouse over it. The values come through
 * virtual getters, so a derived class decides how they are stored, and the default cell for the
 * cell's fixed or ordinary area supplies what is left unset. Mouse handlers change the hover and
 * on/off state, which Draw later turns into a picture frame. Draw and PrintCell need a grid with a
 * default cell and return FALSE without them; both save the DC first and restore it at the end, so
 * fonts and colours chosen on the way do not leak to the next cell.
 */
#include "grid/GridCellBase.h"

#include <algorithm>

#include "grid/GridCtrl.h"
#include "grid/GridDefaultCell.h"
#include "platform/Cursor.h"
#include "platform/ImageList.h"
#include "platform/Pen.h"
#include "platform/SysColor.h"
#include "platform/PaintDc.h"

namespace {

// The colour key: pixels of this colour in a skin, background or inline picture are left out when
// it is drawn.
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kSortMarkColour = RGB(213, 135, 19);

// A missing or unreadable bitmap counts as 0 by 0.
CSize BitmapSize(CBitmap* b) {
    BITMAP bm{};
    if (!HasBitmap(b) || !b->GetBitmap(&bm)) return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}

// A solid fill without a brush object made and dropped for each cell; the DC's background
// colour, which the solid fill sets, is kept.
void FillRectColour(CDC* dc, const CRect& r, COLORREF c) {
    const COLORREF bk = dc->GetBkColor();
    dc->FillSolidRect(&r, c);
    dc->SetBkColor(bk);
}

}  // namespace

CGridCellBase::CGridCellBase() { CGridCellBase::Reset(); }

CGridCellBase::~CGridCellBase() = default;

// The pictures are plain pointers that are dropped here without being deleted, so whoever set them
// must keep them alive while the cell uses them and free them afterwards.
void CGridCellBase::Reset() {
    m_nState = 0;
    m_bSkinBk = FALSE;
    m_bMarked = FALSE;
    m_nHover = 0;
    m_bCheckCell = FALSE;
    m_bCheckDisabled = FALSE;
    m_bHandCursor = FALSE;
    m_nFlagColor = -1;
    m_pBackPicture = nullptr;
    m_bSelHighlight = TRUE;
    m_bBackCentred = FALSE;
    m_pInlinePicture = nullptr;
    m_bInlineFirst = 1;
    m_pSkinPicture = nullptr;
    m_bSkinAlpha = 0;
    m_strExtraText.Empty();
    m_nStateValue = 0;
    m_pStatePicture = nullptr;
    m_nStateFrames = 0;
    m_bStateVertical = TRUE;
    m_bStateOn = FALSE;
    m_bSplitText = FALSE;
    m_strSplitSep.Empty();
    m_crSplit[0] = m_crSplit[1] = 0;
    m_nSplitFormat[0] = m_nSplitFormat[1] = 0x8024;
}

// Copies through the virtual setters and getters, so the two cells may be of different classes.
// Pictures, split text, check box and extra text are not part of the copy and stay as they were in
// the target.
CGridCellBase& CGridCellBase::operator=(const CGridCellBase& cell) {
    if (this == &cell) return *this;
    SetGrid(cell.GetGrid());
    SetText(cell.GetText());
    SetImage(cell.GetImage());
    SetData(cell.GetData());
    SetState(cell.GetState());
    SetFormat(cell.GetFormat());
    SetTextClr(cell.GetTextClr());
    SetBackClr(cell.GetBackClr());
    SetSelBackClr(cell.GetSelBackClr());
    // Null keeps the target on its default font; copying the resolved font would pin it to today's
    // default.
    SetFont(cell.IsDefaultFont() ? nullptr : cell.GetFont());
    SetMargin(cell.GetMargin());
    return *this;
}

// The frames lie below each other when vertical, otherwise side by side. Draw uses frame 0 for off
// and frame 1 for on, and skips the picture when the frame count is not positive.
void CGridCellBase::SetStatePicture(int value, CBitmap* picture, int frames, BOOL vertical) {
    m_nStateValue = value;
    m_pStatePicture = picture;
    m_nStateFrames = frames;
    m_bStateVertical = vertical;
}

// The first colour and format belong to the text before the separator, the second to the text
// after it. A null separator is stored as empty, and Draw then puts the whole text in the left
// half.
void CGridCellBase::SetSplitText(LPCTSTR sep, COLORREF c1, COLORREF c2, UINT f1, UINT f2) {
    m_strSplitSep = sep ? sep : u"";
    m_crSplit[0] = c1;
    m_crSplit[1] = c2;
    m_nSplitFormat[0] = f1;
    m_nSplitFormat[1] = f2;
    m_bSplitText = TRUE;
}

// Either pointer may be null when the caller wants one value.
void CGridCellBase::GetSplitColors(COLORREF* c1, COLORREF* c2) const {
    if (c1) *c1 = m_crSplit[0];
    if (c2) *c2 = m_crSplit[1];
}

void CGridCellBase::GetSplitFormats(UINT* f1, UINT* f2) const {
    if (f1) *f1 = m_nSplitFormat[0];
    if (f2) *f2 = m_nSplitFormat[1];
}

// The frame layout is kept as a state bit, not in a field of its own, so code that replaces the
// whole state also replaces the layout. The integer argument is ignored.
void CGridCellBase::SetSkinPicture(CBitmap* picture, int, BOOL fourFrames) {
    m_pSkinPicture = picture;
    SetStateBit(GVIS_SKIN4, fourFrames);
}

// Null when the cell has no grid, so callers must check it.
CGridDefaultCell* CGridCellBase::GetDefaultCell() const {
    CGridCtrl* grid = GetGrid();
    return grid ? grid->GetDefaultCell(IsFixedRow(), IsFixedCol()) : nullptr;
}

// The hover value doubles as the frame number of the skin picture in Draw: 0 is the normal frame,
// 1 the one under the mouse. With a null rectangle the state changes without a repaint.
void CGridCellBase::OnMouseOver(HWND wnd, const RECT* rect) {
    m_nHover = 1;
    if (rect) ::InvalidateRect(wnd, rect, TRUE);
}

void CGridCellBase::OnMouseLeave(HWND wnd, const RECT* rect) {
    m_nHover = 0;
    if (rect) ::InvalidateRect(wnd, rect, TRUE);
}

// A skinned cell just goes back to its normal frame. Otherwise a state picture flips between off
// and on, and the parent is told the new state together with the row and column of the grid's
// focus cell.
void CGridCellBase::OnClick(CPoint, HWND wnd, const RECT* rect) {
    m_nHover = 0;
    if (m_bSkinBk) {
        if (rect) ::InvalidateRect(wnd, rect, TRUE);
        return;
    }
    if (HasStatePictureFrames() && m_pStatePicture) {
        m_bStateOn = !m_bStateOn;
        if (CGridCtrl* grid = GetGrid()) {
            const CCellID focus = grid->GetFocusCell();
            grid->SendMessageToParent(focus.row, focus.col, GVN_STATEPICTURE, m_bStateOn ? 1 : 0);
        }
    }
}

BOOL CGridCellBase::OnSetCursor() {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

// The size of the cell's image when the grid's image list holds it.
bool CGridCellBase::ListedImageSize(CSize* size) const {
    CGridCtrl* grid = GetGrid();
    CImageList* list = grid ? grid->GetImageList() : nullptr;
    const int image = GetImage();
    // An index of -1 or one past the end of the list counts as no image, so no room is kept for
    // it.
    if (!list || image < 0 || image >= list->GetImageCount()) return false;
    int cx = 0, cy = 0;
    if (!list->GetImageSize(&cx, &cy)) return false;
    *size = CSize(cx, cy);
    return true;
}

BOOL CGridCellBase::GetTextRect(LPRECT rect) {
    // The text starts after the cell's image.
    CSize image;
    // With an image 16 wide and a margin of 4, a left edge of 10 moves to 10 + 16 + 1 + 4 = 31.
    if (rect && ListedImageSize(&image)) rect->left += image.cx + 1 + static_cast<int>(GetMargin());
    return TRUE;
}

// Measures the text with the cell's font and adds the margins. Without a DC it makes a memory DC
// of its own; if there is still none, or the text is null, the default cell's size is the answer,
// or 0 by 0 without a default cell.
CSize CGridCellBase::GetTextExtent(LPCTSTR text, CDC* dc) {
    CGridCtrl* grid = GetGrid();
    CGridDefaultCell* def = GetDefaultCell();
    // Measuring needs the fonts only: a memory DC, not the grid window's image.
    CDC measure;
    if (!dc && text && grid && measure.CreateCompatibleDC(nullptr)) dc = &measure;
    if (!dc || !text) {
        if (!def) return CSize(0, 0);
        return CSize(def->GetWidth(), def->GetHeight());
    }
    CFont* font = GetFontObject();
    // The DC may be the caller's, so its former font is put back after measuring.
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    CSize size;
    const DWORD format = GetFormat();
    const CString s(text);
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        int widest = 0;
        int start = 0;
        // Finds the widest line. For "ab\ncdef" the passes cover 0 to 2 and 3 to 7, then start
        // becomes 8 and passes the length 7. An empty text still gets one pass, which ends because
        // start always moves beyond end.
        while (start <= s.GetLength()) {
            int end = s.Find(u'\n', start);
            if (end < 0) end = s.GetLength();
            const CSize line = dc->GetTextExtent(s.Mid(start, end - start));
            widest = std::max<int>(widest, line.cx);
            start = end + 1;
        }
        // The extra pixel keeps word breaking from wrapping the widest line; DT_CALCRECT then
        // works out the height without drawing.
        CRect r(0, 0, widest + 1, 0);
        dc->DrawText(s, &r, format | DT_CALCRECT);
        size = CSize(r.Width(), r.Height());
    } else {
        size = dc->GetTextExtent(s);
    }
    if (old) dc->SelectObject(old);
    const int margin = static_cast<int>(GetMargin());
    size.cx += 2 * margin;
    // A fixed row has the margin above and below, other rows have it once. Text of 40 by 16 with a
    // margin of 3 gives 46 by 22 in a fixed row and 46 by 19 elsewhere.
    size.cy += IsFixedRow() ? 2 * margin : margin;
    const LOGFONT* lf = GetFont();
    // Escapement is in tenths of a degree, so these are quarter turns: the text runs vertically
    // and its width becomes the height.
    if (lf && (lf->lfEscapement == 900 || lf->lfEscapement == -900)) {
        std::swap(size.cx, size.cy);
        size.cy += 4 * margin;
    }
    return size;
}

CSize CGridCellBase::GetCellExtent(CDC* dc) {
    CSize size = GetTextExtent(GetText(), dc);
    CSize image;
    if (ListedImageSize(&image)) {
        const int margin = static_cast<int>(GetMargin());
        // The gap between image and text is added only when the text has a width beyond its two
        // margins. With a margin of 3 and an image of 16 by 16, a text extent of 46 by 19 becomes
        // 65 by 22, then 66 by 23 with the pixel for the lines; an empty text gives a width of 6 +
        // 16 + 1 = 23.
        size.cx += image.cx + (size.cx > 2 * margin ? margin : 0);
        size.cy = std::max<int>(size.cy, image.cy + 2 * margin);
    }
    size.cx += 1;
    size.cy += 1;
    if (IsFixed()) {
        size.cx += 1;
        size.cy += 1;
    }
    return size;
}

// Stretches a picture while its corners keep their size, so borders and rounded edges are not
// distorted. The picture is first stretched sideways into one bitmap, then upwards into a second
// one, and the finished result goes to the target in a single step. Corners of 0 give a plain
// stretch. Empty rectangles and missing pictures draw nothing.
void CGridCellBase::DrawBitmapTransparent(CDC* dc, CBitmap* picture, const RECT* target, const RECT* source, BOOL alpha,
                                          int cornerW, int cornerH, BOOL colourKey, COLORREF keyColour) {
    if (!dc || !HasBitmap(picture) || !target || !source) return;
    const int tw = target->right - target->left, th = target->bottom - target->top;
    const int sw = source->right - source->left, sh = source->bottom - source->top;
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    // Corners shrink until the middle keeps at least one pixel of target and source, so a small
    // target or picture is still covered.
    cornerW = std::clamp(cornerW, 0, std::max(0, (std::min(tw, sw) - 1) / 2));
    // For a target 11 high, a taller source and a corner of 8, (11 - 1) / 2 = 5: two corners of 5
    // leave one row for the middle.
    cornerH = std::clamp(cornerH, 0, std::max(0, (std::min(th, sh) - 1) / 2));

    CDC src;
    src.CreateCompatibleDC(dc);
    CBitmap* oldSrc = src.SelectObject(picture);

    // Horizontal pass: target width x source height.
    CDC work;
    work.CreateCompatibleDC(dc);
    CBitmap workBmp;
    // Made compatible with the target DC: a new memory DC holds a monochrome bitmap, and one made
    // to match it would lose the colours.
    workBmp.CreateCompatibleBitmap(dc, tw, sh);
    CBitmap* oldWork = work.SelectObject(&workBmp);
    work.StretchBlt(0, 0, cornerW, sh, &src, source->left, source->top, cornerW, sh, SRCCOPY);
    // The middle takes all the stretching. From a source 30 wide to a target 100 wide with corners
    // of 8, 14 columns become 84.
    work.StretchBlt(cornerW, 0, tw - 2 * cornerW, sh, &src, source->left + cornerW, source->top, sw - 2 * cornerW, sh,
                    SRCCOPY);
    work.StretchBlt(tw - cornerW, 0, cornerW, sh, &src, source->right - cornerW, source->top, cornerW, sh, SRCCOPY);

    // Vertical pass: the target size.
    CDC out;
    out.CreateCompatibleDC(dc);
    CBitmap outBmp;
    outBmp.CreateCompatibleBitmap(dc, tw, th);
    CBitmap* oldOut = out.SelectObject(&outBmp);
    out.StretchBlt(0, 0, tw, cornerH, &work, 0, 0, tw, cornerH, SRCCOPY);
    out.StretchBlt(0, cornerH, tw, th - 2 * cornerH, &work, 0, cornerH, tw, sh - 2 * cornerH, SRCCOPY);
    out.StretchBlt(0, th - cornerH, tw, cornerH, &work, 0, sh - cornerH, tw, cornerH, SRCCOPY);

    // The colour key wins over alpha when both are asked for.
    if (colourKey) {
        dc->TransparentBlt(target->left, target->top, tw, th, &out, 0, 0, tw, th, keyColour);
    } else if (alpha) {
        // If blending fails, the picture is copied opaque so that the area is not left unpainted.
        BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (!dc->AlphaBlend(target->left, target->top, tw, th, &out, 0, 0, tw, th, bf))
            dc->StretchBlt(target->left, target->top, tw, th, &out, 0, 0, tw, th, SRCCOPY);
    } else {
        dc->BitBlt(target->left, target->top, tw, th, &out, 0, 0, SRCCOPY);
    }
    // The work bitmaps must be out of their DCs before they are destroyed, and the picture must be
    // released because a bitmap can be selected into just one DC at a time.
    out.SelectObject(oldOut);
    work.SelectObject(oldWork);
    src.SelectObject(oldSrc);
}

// Paints in layers: background, lines of fixed cells, list image, sort mark, check box, then the
// text with its picture, and the flag on top. The rectangle shrinks from the left as items take
// their room, so the order of the steps decides where the text lands.
BOOL CGridCellBase::Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBk) {
    CGridCtrl* grid = GetGrid();
    if (!grid || !dc || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
    CGridDefaultCell* def = GetDefaultCell();
    if (!def) return FALSE;

    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    // The untouched rectangle, for the parts placed from the cell's own edges: the state picture
    // and the two halves of a split text.
    const CRect given = rect;

    // Colours.
    COLORREF textClr = GetTextClr() == CLR_DEFAULT ? def->GetTextClr() : GetTextClr();
    COLORREF backClr, selClr;
    // A cell with its own back colour also uses its own selection colour, and is filled even if
    // the caller asked for no erasing.
    if (GetBackClr() == CLR_DEFAULT) {
        backClr = def->GetBackClr();
        selClr = def->GetDefSelBackClr();
    } else {
        backClr = GetBackClr();
        selClr = GetSelBackClr();
        eraseBk = TRUE;
    }

    // The cell's own skin comes first; the grid's stands in for a missing one and brings its own
    // alpha setting, so picture and setting stay a pair.
    CBitmap* skin = m_pSkinPicture;
    BOOL skinAlpha = m_bSkinAlpha;
    if (!HasBitmap(skin)) {
        skin = grid->m_pSkinPicture;
        skinAlpha = grid->m_bSkinAlpha;
    }

    // Background.
    if (m_bSkinBk && HasBitmap(skin)) {
        if (eraseBk) FillRectColour(dc, rect, backClr);
        const CSize ps = BitmapSize(skin);
        CRect src(0, 0, ps.cx, 0);
        // The frames are stacked from top to bottom. In a picture 120 high, the hovered frame is
        // rows 30 to 60 of a four-frame skin and 40 to 80 of a three-frame one; the fixed fourth
        // frame is rows 90 to 120 whatever the hover.
        if (IsSkin4()) {
            if (IsSkinFrame4()) {
                src.top = 3 * ps.cy / 4;
                src.bottom = ps.cy;
            } else {
                src.top = m_nHover * ps.cy / 4;
                src.bottom = (m_nHover + 1) * ps.cy / 4;
            }
        } else {
            src.top = m_nHover * ps.cy / 3;
            src.bottom = (m_nHover + 1) * ps.cy / 3;
        }
        DrawBitmapTransparent(dc, skin, &rect, &src, skinAlpha, 8, 8, !skinAlpha, kMagenta);
        dc->SetTextColor(textClr);
    } else if (HasBitmap(m_pBackPicture)) {
        if (eraseBk) FillRectColour(dc, CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), backClr);
        const CSize ps = BitmapSize(m_pBackPicture);
        const CRect src(0, 0, ps.cx, ps.cy);
        if (m_bBackCentred) {
            // Only the position of this rectangle is used; the picture keeps its own size. One
            // wider than the cell gets a negative offset: 70 in a cell of 50 starts 10 to the
            // left.
            const CRect t(rect.left + (rect.Width() - ps.cx) / 2, rect.top + (rect.Height() - ps.cy) / 2, 0, 0);
            const CRect target(t.left, t.top, t.left + ps.cx, t.top + ps.cy);
            DrawBitmapTransparent(dc, m_pBackPicture, &target, &src, FALSE, 0, 0, TRUE, kMagenta);
        } else {
            DrawBitmapTransparent(dc, m_pBackPicture, &rect, &src, FALSE, 8, 8, TRUE, kMagenta);
        }
        dc->SetTextColor(textClr);
    } else {
        const int lines = grid->GetGridLines();
        if (IsFocused()) {
            COLORREF fill = backClr;
            if (IsSelected()) {
                fill = selClr;
                eraseBk = TRUE;
            }
            // The fill reaches one pixel further right and down, as in the other branches. Both
            // cases below bring the rectangle back to its size before anything else is placed in
            // it.
            rect.right++;
            rect.bottom++;
            if (eraseBk) FillRectColour(dc, rect, fill);
            if (lines != 0) {
                rect.right--;
                rect.bottom--;
            }
            dc->SetTextColor(textClr);
            if (lines == 0) {
                rect.right--;
                rect.bottom--;
            }
        } else if (IsSelected()) {
            FillRectColour(dc, CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), selClr);
            dc->SetTextColor(textClr);
        } else {
            if (eraseBk) FillRectColour(dc, CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), backClr);
            dc->SetTextColor(textClr);
        }
        // A cell neither focused nor selected was just filled with this very colour.
        if (!m_bSelHighlight && eraseBk && (IsFocused() || IsSelected())) {
            const COLORREF normal = GetBackClr() == CLR_DEFAULT ? def->GetBackClr() : GetBackClr();
            FillRectColour(dc, CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), normal);
        }
        // Comes after the selection fill and therefore covers it. Cells with a skin or background
        // picture do not get here and show no mark.
        if (m_bMarked && eraseBk) FillRectColour(dc, rect, grid->m_crMarkColour);
    }

    // Lines of the fixed cells.
    if (IsFixed() && grid->GetGridLines() != 0) {
        const int lines = grid->GetGridLines();
        CPen fixedPen(PS_SOLID, 1, grid->m_crFixedLineColour);
        CPen gridPen(PS_SOLID, 1, grid->m_crGridLineColour);
        CPen* oldPen = dc->SelectObject(row < grid->GetFixedRowCount() ? &fixedPen : &gridPen);
        const bool fixedRow = IsFixedRow() != FALSE;
        if ((fixedRow && (lines & GVL_FIXEDVERT)) || (!fixedRow && (lines & GVL_VERT))) {
            // Each cell draws its right and bottom edge, so the first column adds the left edge
            // and the first row the top one.
            if (col == 0) {
                dc->MoveTo(rect.left, rect.top);
                dc->LineTo(rect.left, rect.bottom);
            }
            dc->MoveTo(rect.right, rect.top);
            dc->LineTo(rect.right, rect.bottom);
        }
        if ((fixedRow && (lines & GVL_FIXEDHORZ)) || (!fixedRow && (lines & GVL_HORZ))) {
            if (row == 0) {
                dc->MoveTo(rect.left - 1, rect.top);
                dc->LineTo(rect.right + 1, rect.top);
            }
            dc->MoveTo(rect.left - 1, rect.bottom);
            // LineTo leaves out its end point, so the line runs to one past the right edge.
            dc->LineTo(rect.right + 1, rect.bottom);
        }
        // The pens are local and are destroyed at the end of this block, before RestoreDC runs, so
        // they must leave the DC here.
        if (oldPen) dc->SelectObject(oldPen);
    }

    // Selected before any text is measured, since the sort mark, the inline picture and the flag
    // are placed by the text's width. RestoreDC puts the old font back.
    if (CFont* font = GetFontObject()) dc->SelectObject(font);

    // The cell's image, centred where the cell has room for it (the colour key shows through).
    CSize image;
    if (ListedImageSize(&image)) {
        const int x = image.cx < rect.Width() ? rect.left + (rect.Width() - image.cx) / 2 : rect.left;
        const int y = image.cy < rect.Height() ? rect.top + (rect.Height() - image.cy) / 2 : rect.top;
        grid->GetImageList()->Draw(dc, GetImage(), CPoint(x, y), ILD_TRANSPARENT);
    }

    const int margin = static_cast<int>(GetMargin());
    rect.DeflateRect(margin, 0);
    rect.right++;
    rect.bottom++;

    const CString text(GetText());
    const DWORD format = GetFormat();

    // Sort mark in the header row.
    if (grid->m_bSortOnClick && col == grid->GetSortColumn() && row == 0) {
        const CSize ts = dc->GetTextExtent(text);
        const COLORREF oldClr = dc->SetTextColor(kSortMarkColour);
        CRect mark(rect.left + 1 + ts.cx, rect.top + 1, rect.right, rect.bottom);
        dc->DrawText(grid->GetSortAscending() ? CString(u"↑") : CString(u"↓"), &mark, format);
        dc->SetTextColor(oldClr);
    }

    // Check box from the grid's three-image strip.
    if (m_bCheckCell && HasBitmap(grid->m_pCheckPicture)) {
        const CSize ps = BitmapSize(grid->m_pCheckPicture);
        // The box is centred only when it stands alone; beside a text it stays at the left.
        if (text.IsEmpty() && (format & DT_CENTER)) rect.left += (rect.Width() - ps.cx) / 2 + 2;
        // The strip holds checked, unchecked and disabled, in that order. In one 48 wide each box
        // is 16: unchecked is copied from x = 16, and the text then starts 18 further right.
        const int image = m_bCheckDisabled ? 2 : ((GetState() & GVIS_CHECKED) ? 0 : 1);
        const int w = ps.cx / 3;
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(grid->m_pCheckPicture);
        dc->BitBlt(rect.left, rect.bottom - ps.cy, w, ps.cy, &mem, image * w, 0, SRCCOPY);
        mem.SelectObject(old);
        rect.left += ps.cx / 3 + 2;
    }

    GetTextRect(&rect);
    rect.right++;
    rect.bottom++;

    CRect flagRect = rect;
    // The first kind that applies draws the text: inline picture, state picture, split text, then
    // plain text. A cell with several of them set shows just the first.
    if (HasBitmap(m_pInlinePicture)) {
        const CSize ps = BitmapSize(m_pInlinePicture);
        const CSize ts = dc->GetTextExtent(text);
        const int cellW = rect.Width();
        // Text, a gap of 6 and the picture. For a text of 40 and a picture of 16 this is 62;
        // centred in a cell of 100 starting at 0, a picture placed first goes to 50 - 31 = 19 and
        // the text's rectangle begins at 41. When the total does not fit, the picture falls back
        // to 3 pixels from the left.
        const int total = ts.cx + 6 + ps.cx;
        const bool fits = total <= cellW;
        const int top = rect.top + rect.Height() / 2 - ps.cy / 2;
        int left;
        CRect textRect = rect;
        if (m_bInlineFirst) {
            if (format & DT_CENTER)
                left = fits ? rect.left + cellW / 2 - total / 2 : rect.left + 3;
            else if (format & DT_RIGHT)
                left = fits ? rect.right - total : rect.left + 3;
            else
                left = rect.left + 3;
            textRect.left = left + ps.cx + 6;
        } else {
            if (format & DT_CENTER)
                left = fits ? rect.left + 9 + (cellW / 2 - total / 2) + ts.cx : rect.left + 9 + ts.cx;
            else if ((format & DT_RIGHT) && fits)
                left = rect.right - total;
            else
                left = rect.left + 9 + ts.cx;
            // Leaves the gap of 6 before the picture. Left-aligned from 0 with a text of 40, the
            // picture is at 49 and the text's rectangle starts at 3.
            textRect.left = left - ts.cx - 6;
        }
        const CRect target(left, top, left + ps.cx, top + ps.cy);
        const CRect src(0, 0, ps.cx, ps.cy);
        DrawBitmapTransparent(dc, m_pInlinePicture, &target, &src, FALSE, 0, 0, TRUE, kMagenta);
        dc->DrawText(text, &textRect, format | DT_NOPREFIX);
    } else if (HasBitmap(m_pStatePicture) && m_nStateFrames > 0) {
        const CSize ps = BitmapSize(m_pStatePicture);
        const int fw = m_bStateVertical ? ps.cx : ps.cx / m_nStateFrames;
        const int fh = m_bStateVertical ? ps.cy / m_nStateFrames : ps.cy;
        // Measured from the cell's own right edge, so margin, image and check box do not move the
        // picture.
        const int right = given.right - 10;
        const int top = rect.top + (rect.Height() - fh) / 2;
        const CRect target(right - fw, top, right, top + fh);
        const int frame = m_bStateOn ? 1 : 0;
        const CRect src = m_bStateVertical ? CRect(0, frame * fh, fw, (frame + 1) * fh)
                                           : CRect(frame * fw, 0, (frame + 1) * fw, fh);
        // White is the colour key for this picture, unlike the others.
        DrawBitmapTransparent(dc, m_pStatePicture, &target, &src, FALSE, 0, 0, TRUE, 0xFFFFFF);
        dc->DrawText(text, &rect, format | DT_NOPREFIX);
        flagRect.right -= fw + 10;
    } else if (m_bSplitText) {
        CString left = text, right;
        // Without a separator in the text everything stays on the left. With "/" in "12.3/4.5" the
        // position is 4, giving "12.3" and, from position 5, "4.5".
        const int at = m_strSplitSep.IsEmpty() ? -1 : text.Find(m_strSplitSep.GetString());
        if (at >= 0) {
            left = text.Left(at);
            right = text.Mid(at + m_strSplitSep.GetLength());
        }
        const int half = (given.Width() - margin) / 2;
        CRect lr(given.left + margin, given.top, given.left + margin + half, given.bottom);
        CRect rr(lr.right + margin, given.top, lr.right + margin + half, given.bottom);
        dc->SetTextColor(m_crSplit[0]);
        dc->DrawText(left, &lr, m_nSplitFormat[0]);
        dc->SetTextColor(m_crSplit[1]);
        dc->DrawText(right, &rr, m_nSplitFormat[1]);
    } else {
        dc->DrawText(text, &rect, format | DT_NOPREFIX);
    }

    // Must come before RestoreDC, because the flag is placed by measuring the text in the cell's
    // font.
    DrawFlag(dc, &flagRect);
    dc->RestoreDC(saved);
    return TRUE;
}

// Draws a "#" 6 pixels after the text's width, counted from the left of the rectangle. A negative
// flag colour means no flag.
void CGridCellBase::DrawFlag(CDC* dc, const RECT* rect) {
    if (!dc || !rect) return;
    if (m_nFlagColor < 0) return;  // most cells carry no flag: no text to measure
    CRect r(*rect);
    r.left += dc->GetTextExtent(CString(GetText())).cx + 6;
    if (r.left == r.right || r.top == r.bottom) return;
    static const COLORREF colours[] = {0x00FF00, 0x0000FF, 0x00FFFF, 0xFFFFFF};
    // COLORREF keeps red in the lowest byte, so the table reads green, red, yellow, white. Values
    // above 3 take the last entry.
    const COLORREF c = colours[std::min(m_nFlagColor, 3)];
    const COLORREF old = dc->SetTextColor(c);
    dc->DrawText(CString(u"#"), &r, DT_VCENTER);
    dc->SetTextColor(old);
}

// A plainer form of Draw for paper: background, edge and text, without pictures, check box,
// selection or hover.
BOOL CGridCellBase::PrintCell(CDC* dc, int row, int col, CRect rect) {
    CGridCtrl* grid = GetGrid();
    if (!grid || !dc || rect.Width() <= 0 || rect.Height() <= 0) return FALSE;
    CGridDefaultCell* def = GetDefaultCell();
    if (!def) return FALSE;
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    if (grid->m_bPrintColour) {
        // CLR_DEFAULT here means that nothing is filled. Fixed cells always get a background,
        // ordinary ones only when their own colour differs from the default, so the paper shows
        // through elsewhere.
        COLORREF back = CLR_DEFAULT;
        if (IsFixed())
            back = GetBackClr() == CLR_DEFAULT ? def->GetBackClr() : GetBackClr();
        else if (GetBackClr() != CLR_DEFAULT && GetBackClr() != def->GetBackClr())
            back = GetBackClr();
        COLORREF text = GetTextClr() == CLR_DEFAULT ? def->GetTextClr() : GetTextClr();
        if (dc->GetDeviceCaps(BITSPIXEL) == 1 && back == CLR_DEFAULT) {
            const auto grey = [](BYTE v, double k) { return static_cast<BYTE>(v * k); };
            text = RGB(grey(GetRValue(text), 0.30), grey(GetGValue(text), 0.59), grey(GetBValue(text), 0.11));
        }
        if (back != CLR_DEFAULT) FillRectColour(dc, CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), back);
        dc->SetTextColor(text);
    } else {
        dc->SetTextColor(0);
    }
    if (CFont* font = GetFontObject()) dc->SelectObject(font);
    if (IsFixed() && grid->GetGridLines() != 0) {
        dc->Draw3dRect(&rect, GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        // Keeps the text off the edge just drawn.
        rect.DeflateRect(1, 1);
    }
    const int margin = static_cast<int>(GetMargin());
    rect.DeflateRect(margin, 0);
    dc->DrawText(CString(GetText()), &rect, GetFormat() | DT_NOPREFIX);
    dc->RestoreDC(saved);
    return TRUE;
}
