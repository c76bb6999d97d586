// The base of every grid cell: state bits, this program's presentation additions (skin
// background, mark, check box, flag, pictures, split text, extra text) and the virtual interface
// the grid drives. Values with a default-cell fallback are the business of CGridCell.
#pragma once

#include "grid/GridDefs.h"
#include "platform/Bitmap.h"
#include "platform/Dc.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

class CGridCtrl;
class CGridDefaultCell;
class CWnd;

// The flags live in one state word that is read and changed through the virtual GetState and
// SetState, so a derived class that overrides those two also governs the flag helpers below. The
// presentation additions are plain members with non-virtual accessors. A grid makes its cells
// through a factory function and deletes them through this base, which is why the destructor is
// virtual.
class CGridCellBase {
public:
    CGridCellBase();
    virtual ~CGridCellBase();
    // Copying goes through operator=, which takes over the values alone. A copy constructor would
    // leave it unclear what becomes of the picture pointers and the other additions.
    CGridCellBase(const CGridCellBase&) = delete;

    // Value setters.
    virtual void SetText(LPCTSTR) {}
    virtual void SetImage(int) {}
    virtual void SetData(LPARAM) {}
    virtual void ReservedSet(int, int) {}
    // Replaces the whole word, not single bits. A caller that wants to add or drop a flag must
    // start from GetState(), as CGridCtrl does, or the focus, selection and fixed bits are lost.
    virtual void SetState(DWORD state) { m_nState = state; }
    virtual void SetFormat(DWORD) {}
    virtual void SetTextClr(COLORREF) {}
    virtual void SetBackClr(COLORREF) {}
    virtual void SetSelBackClr(COLORREF) {}
    virtual void SetFont(const LOGFONT*) {}
    virtual void SetMargin(UINT) {}
    virtual void SetGrid(CGridCtrl*) {}
    virtual void SetCoords(int, int) {}
    // -1 means that the cell does not know its place. The base ignores SetCoords, so a class that
    // needs its position has to override the setter and both getters together.
    virtual int GetRow() const { return -1; }
    virtual int GetCol() const { return -1; }

    // Reads, changes and writes back the state, leaving bits outside mask alone. With state 0x5
    // and mask 0x4, off gives 0x1 and on gives 0x5 again. The mask may hold several bits, which
    // then change together.
    void SetStateBit(DWORD mask, BOOL on) { SetState(on ? (GetState() | mask) : (GetState() & ~mask)); }

    // State picture: frames of one picture, the first shown off, the second on.
    void SetStatePicture(int value, CBitmap* picture, int frames, BOOL vertical);
    int GetStatePictureFrames() const { return m_nStateFrames; }
    BOOL IsStatePictureVertical() const { return m_bStateVertical; }
    // The frame count decides here, not the picture pointer: with the initial count of 0 the cell
    // has no state picture frames, whatever GetStatePicture returns.
    BOOL HasStatePictureFrames() const { return m_nStateFrames > 0; }
    int GetStatePictureValue() const { return m_nStateValue; }
    CBitmap* GetStatePicture() const { return m_pStatePicture; }
    BOOL IsStatePictureOn() const { return m_bStateOn; }

    void SetSplitText(LPCTSTR sep, COLORREF c1, COLORREF c2, UINT f1, UINT f2);
    BOOL IsSplitText() const { return m_bSplitText; }
    CString GetSplitSeparator() const { return m_strSplitSep; }
    void GetSplitColors(COLORREF* c1, COLORREF* c2) const;
    void GetSplitFormats(UINT* f1, UINT* f2) const;

    void SetSkinBk(BOOL on) { m_bSkinBk = on; }
    BOOL GetSkinBk() const { return m_bSkinBk; }
    void SetMarked(BOOL on) { m_bMarked = on; }
    BOOL IsMarked() const { return m_bMarked; }
    void SetCheckCell(BOOL on) { m_bCheckCell = on; }
    BOOL IsCheckCell() const { return m_bCheckCell; }
    void SetCheckDisabled(BOOL on) { m_bCheckDisabled = on; }
    BOOL IsCheckDisabled() const { return m_bCheckDisabled; }
    void SetHandCursor(BOOL on) { m_bHandCursor = on; }
    BOOL IsHandCursor() const { return m_bHandCursor; }
    void SetInlinePicture(CBitmap* picture, BOOL first) {
        // The pointer itself is stored, so the bitmap has to stay alive for as long as the cell
        // may draw it.
        m_pInlinePicture = picture;
        // BOOL is an int, and a bare cast to BYTE keeps just the low eight bits: 256 would turn
        // into 0. Testing first and storing 1 or 0 keeps every non-zero value true.
        m_bInlineFirst = static_cast<BYTE>(first ? 1 : 0);
    }
    CBitmap* GetInlinePicture() const { return m_pInlinePicture; }
    void SetBackPicture(CBitmap* picture, BOOL centred) {
        m_pBackPicture = picture;
        m_bBackCentred = centred;
    }
    CBitmap* GetBackPicture() const { return m_pBackPicture; }
    void SetSkinPicture(CBitmap* picture, int reserved, BOOL fourFrames);
    CBitmap* GetSkinPicture() const { return m_pSkinPicture; }
    void SetFlagColor(int code) { m_nFlagColor = code; }
    int GetFlagColor() const { return m_nFlagColor; }
    void SetSelHighlight(BOOL on) { m_bSelHighlight = on; }
    BOOL GetSelHighlight() const { return m_bSelHighlight; }
    int GetHoverState() const { return m_nHover; }

    // CGridCtrl::InsertRow calls this with null for both records, so an override must cope with
    // null pointers.
    virtual void SetNumericEdit(BOOL editable, const NumericEditRecord* numeric, BOOL spin, const SpinRangeRecord* range) {}
    virtual BOOL IsEditable() const { return FALSE; }
    BOOL IsSkin4() const { return (GetState() & GVIS_SKIN4) != 0; }
    void SetSkin4(BOOL on) { SetStateBit(GVIS_SKIN4, on); }
    BOOL IsSkinFrame4() const { return (GetState() & GVIS_SKINFRAME4) != 0; }
    void SetSkinFrame4(BOOL on) { SetStateBit(GVIS_SKINFRAME4, on); }
    BOOL HasExtraText() const { return (GetState() & GVIS_EXTRATEXT) != 0; }
    void SetExtraTextFlag(BOOL on) { SetStateBit(GVIS_EXTRATEXT, on); }
    // Null is stored as empty text. The GVIS_EXTRATEXT bit is not touched, so HasExtraText changes
    // only through the state, for instance by SetExtraTextFlag.
    void SetExtraText(LPCTSTR text) { m_strExtraText = text ? text : u""; }
    CString GetExtraText() const { return m_strExtraText; }
    CRect GetExtraTextRect(int l, int t, int r, int b) const { return CRect(l, t, r, b); }

    // Value getters (pure in the base).
    virtual LPCTSTR GetText() const = 0;
    virtual LPCTSTR GetTipText() const { return GetText(); }
    virtual int GetImage() const = 0;
    virtual LPARAM GetData() const = 0;
    virtual int ReservedGet() const { return 0; }
    virtual DWORD GetState() const { return m_nState; }
    virtual DWORD GetFormat() const = 0;
    virtual COLORREF GetTextClr() const = 0;
    virtual COLORREF GetBackClr() const = 0;
    virtual COLORREF GetSelBackClr() const = 0;
    virtual const LOGFONT* GetFont() const = 0;
    virtual CFont* GetFontObject() const = 0;
    virtual CGridCtrl* GetGrid() const = 0;
    virtual CWnd* GetEditWnd() const = 0;
    virtual UINT GetMargin() const = 0;

    virtual CGridDefaultCell* GetDefaultCell() const;
    virtual BOOL IsDefaultFont() const = 0;
    virtual BOOL IsEditing() const = 0;
    // These tests compare with 0 so that the result is a plain TRUE or FALSE and not the raw bit,
    // which would fail a comparison with TRUE.
    BOOL IsFocused() const { return (GetState() & GVIS_FOCUSED) != 0; }
    // GVIS_FIXED goes along with the row bit, the column bit or both. When the grid releases a
    // fixed row, a cell that is still in a fixed column keeps GVIS_FIXED and loses just
    // GVIS_FIXEDROW.
    BOOL IsFixed() const { return (GetState() & GVIS_FIXED) != 0; }
    BOOL IsFixedCol() const { return (GetState() & GVIS_FIXEDCOL) != 0; }
    BOOL IsFixedRow() const { return (GetState() & GVIS_FIXEDROW) != 0; }
    BOOL IsSelected() const { return (GetState() & GVIS_SELECTED) != 0; }
    BOOL IsReadOnly() const { return (GetState() & GVIS_READONLY) != 0; }
    // The grid raises this bit in SetModified when it is given a cell position.
    BOOL IsModified() const { return (GetState() & GVIS_MODIFIED) != 0; }
    BOOL IsDropHighlighted() const { return (GetState() & GVIS_DROPHILITED) != 0; }
    BOOL IsReservedState() const { return (GetState() & GVIS_RESERVED) != 0; }
    // The answer is the return value; out receives 0 even while the cell is pressed, and may be
    // null.
    virtual BOOL IsPressed(int* out) const {
        if (out) *out = 0;
        return m_nHover == 2;
    }

    // Copies the values (not the presentation additions) of another cell.
    CGridCellBase& operator=(const CGridCellBase& cell);
    virtual void Reset();

    // Drawing (never keeps GDI objects between calls).
    virtual BOOL Draw(CDC* dc, int row, int col, CRect rect, BOOL eraseBk = TRUE);
    virtual BOOL GetTextRect(LPRECT rect);
    // The size of the cell's image when the grid's image list holds it; false when none draws.
    bool ListedImageSize(CSize* size) const;
    virtual BOOL GetTipTextRect(LPRECT rect) { return GetTextRect(rect); }
    virtual CSize GetTextExtent(LPCTSTR text, CDC* dc = nullptr);
    virtual CSize GetCellExtent(CDC* dc);

    // Editing.
    virtual BOOL Edit(int row, int col, CRect rect, CPoint point, UINT id, UINT ch, UINT spinId) { return FALSE; }
    // The base accepts whatever was typed; an override returns FALSE to refuse it.
    virtual BOOL ValidateEdit(LPCTSTR) { return TRUE; }
    virtual void EndEdit() {}

    virtual BOOL PrintCell(CDC* dc, int row, int col, CRect rect);

    virtual void OnEndEdit() {}
    virtual void OnMouseEnter() {}
    virtual void OnMouseOver(HWND wnd, const RECT* rect);
    virtual void OnMouseLeave(HWND wnd, const RECT* rect);
    virtual void OnClick(CPoint point, HWND wnd, const RECT* rect);
    // The press is kept in the hover field, so a later change of hover state also ends what
    // IsPressed reports.
    virtual void OnClickDown(CPoint point, HWND wnd, const RECT* rect) { m_nHover = 2; }
    virtual void OnRClick(CPoint) {}
    virtual void OnDblClick(CPoint) {}
    virtual BOOL OnSetCursor();
    virtual void DrawFlag(CDC* dc, const RECT* rect);

    // The nine-slice picture painter of the skin, back, inline and state pictures.
    static void DrawBitmapTransparent(CDC* dc, CBitmap* picture, const RECT* target, const RECT* source, BOOL alpha,
                                      int cornerW, int cornerH, BOOL colourKey, COLORREF keyColour);

protected:
    DWORD m_nState = 0;
    BOOL m_bSkinBk = FALSE;
    BOOL m_bMarked = FALSE;
    // Shared by hovering and pressing: 0 is the resting value and 2 is the pressed one that
    // OnClickDown sets and IsPressed looks for.
    int m_nHover = 0;
    BOOL m_bCheckCell = FALSE;
    BOOL m_bCheckDisabled = FALSE;
    BOOL m_bHandCursor = FALSE;
    int m_nFlagColor = -1;
    CBitmap* m_pBackPicture = nullptr;
    BOOL m_bSelHighlight = TRUE;
    BOOL m_bBackCentred = FALSE;
    CBitmap* m_pInlinePicture = nullptr;
    BYTE m_bInlineFirst = 1;
    CBitmap* m_pSkinPicture = nullptr;
    BYTE m_bSkinAlpha = 0;
    CString m_strExtraText;
    int m_nStateValue = 0;
    CBitmap* m_pStatePicture = nullptr;
    int m_nStateFrames = 0;
    BOOL m_bStateVertical = TRUE;
    BOOL m_bStateOn = FALSE;
    BOOL m_bSplitText = FALSE;
    CString m_strSplitSep;
    COLORREF m_crSplit[2] = {0, 0};
    UINT m_nSplitFormat[2] = {0x8024, 0x8024};
};

// A picture counts only when it holds a bitmap.
inline bool HasBitmap(const CBitmap* b) { return b && b->GetSafeHandle() != nullptr; }

using GridCellFactory = CGridCellBase* (*)();
