/*
 * Supplies the bitmaps and fonts that list grids share and turns a grid into a read-only list with
 * one header row. LoadResources fills the shared objects, drawing a bitmap itself when the
 * resource cannot be loaded. InitListGrid then gives the grid pointers to those bitmaps, not
 * copies, so the shared object has to outlive the grids it has set up.
 */
#include "grid/GridPublic.h"

#include "core/ColorManager.h"
#include "grid/GridCtrl.h"
#include "platform/Pen.h"
#include "platform/Resource.h"

namespace {

constexpr int kHeaderBackKind = 96;
constexpr int kHeaderTextKind = 98;

// Three stacked frames (normal, over, pressed) on the magenta colour key.
void DrawSkinStrip(CBitmap& bmp) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 32, 72);
    CBitmap* old = dc.SelectObject(&bmp);
    const COLORREF fills[3] = {RGB(38, 38, 40), RGB(58, 62, 70), RGB(28, 30, 34)};
    for (int f = 0; f < 3; ++f) {
        const CRect r(0, f * 24, 32, f * 24 + 24);
        dc.FillSolidRect(&r, 0xFF00FF);
        // Shrinking by one pixel leaves a magenta rim around each 32 by 24 frame.
        CRect inner = r;
        inner.DeflateRect(1, 1);
        dc.FillSolidRect(&inner, fills[f]);
    }
    dc.SelectObject(old);
}

// Three 13-pixel boxes side by side: checked, unchecked, disabled.
void DrawCheckStrip(CBitmap& bmp) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 39, 13);
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 39, 13, 0xFFFFFF);
    for (int i = 0; i < 3; ++i) {
        const CRect box(i * 13, 0, i * 13 + 13, 13);
        dc.FillSolidRect(&box, i == 2 ? RGB(200, 200, 200) : RGB(128, 128, 128));
        // The grey box filled before stays visible as a one pixel border around this inner area.
        CRect inner = box;
        inner.DeflateRect(1, 1);
        dc.FillSolidRect(&inner, i == 2 ? RGB(230, 230, 230) : RGB(255, 255, 255));
        if (i == 0) {
            CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
            CPen* op = dc.SelectObject(&pen);
            dc.MoveTo(box.left + 3, box.top + 6);
            dc.LineTo(box.left + 5, box.top + 9);
            dc.LineTo(box.left + 10, box.top + 3);
            // The pen is local to this block, so the old one goes back into the DC before it is
            // destroyed.
            dc.SelectObject(op);
        }
    }
    dc.SelectObject(old);
}

}  // namespace

// The instance is never deleted, so no destructor frees its GDI handles at exit; ReleaseResources
// does that.
CGridPublic* GetGridPublic() {
    static CGridPublic* s_public = new CGridPublic;
    return s_public;
}

// Old handles are deleted first, which makes a repeated call a reload rather than a leak.
void CGridPublic::LoadResources() {
    m_bmpSkin.DeleteObject();
    m_bmpCheck.DeleteObject();
    if (!platform::Resource::Exists(platform::ResType::Bitmap, kSkinBitmapId) || !m_bmpSkin.LoadBitmap(kSkinBitmapId))
        DrawSkinStrip(m_bmpSkin);
    if (!platform::Resource::Exists(platform::ResType::Bitmap, kCheckBitmapId) || !m_bmpCheck.LoadBitmap(kCheckBitmapId))
        DrawCheckStrip(m_bmpCheck);
    for (CFont* f : {&m_font1, &m_font2}) {
        f->DeleteObject();
        f->CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"宋体");
    }
}

void CGridPublic::ReleaseResources() {
    m_bmpSkin.DeleteObject();
    m_bmpCheck.DeleteObject();
    m_font1.DeleteObject();
    m_font2.DeleteObject();
}

// Does nothing without a grid, a window for it or at least one title. Existing items are dropped,
// and each title becomes one column.
void CGridPublic::InitListGrid(const std::vector<CString>& titles, CGridCtrl* grid) {
    if (!grid || !grid->GetSafeHwnd() || titles.empty()) return;
    grid->DeleteAllItems();
    grid->m_bSkinAlpha = 0;
    grid->m_pSkinPicture = &m_bmpSkin;
    grid->m_pCheckPicture = &m_bmpCheck;
    CColorManager* colours = CColorManager::GetInstance();
    grid->m_crGridBkColour = colours->GetColor(kHeaderBackKind);
    grid->m_bSkinBkAvailable = FALSE;
    grid->SetGridLines(GVL_BOTH);
    grid->ResetScrollBars();
    if (grid->m_bAllowDraw) grid->Invalidate();
    grid->m_bSortOnClick = FALSE;
    if (grid->GetSortColumn() >= 0) grid->RedrawCell(0, grid->GetSortColumn());
    // With -1, SetSortColumn asks the owner for no rows, so the set-up causes no request. The
    // header cell was redrawn just before, while the old sort column was still known.
    grid->SetSortColumn(-1);
    grid->m_bTitleTips = FALSE;
    grid->m_bEditable = FALSE;
    grid->m_bEditNeedDblClick = TRUE;
    grid->SetListMode(TRUE);
    grid->m_bFixedColumnSelection = FALSE;
    grid->m_bAllowColumnMove = FALSE;
    grid->m_bSingleRowSelection = TRUE;
    grid->m_bAllowColHide = FALSE;
    grid->m_bOwnHScrollBar = TRUE;
    grid->m_bScrollBarOverHeader = TRUE;
    grid->SetRowCount(0);
    grid->SetColumnCount(static_cast<int>(titles.size()));
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(0);
    // Titles go into row 0, the single fixed row, so title i heads column i.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        GV_ITEM item;
        item.mask = GVIF_TEXT;
        item.row = 0;
        item.col = static_cast<int>(i);
        item.strText = titles[i];
        grid->SetItem(&item);
    }
    for (int c = 0; c < grid->GetColumnCount(); ++c) {
        grid->SetItemBkColour(0, c, colours->GetColor(kHeaderBackKind));
        grid->SetItemFgColour(0, c, colours->GetColor(kHeaderTextKind));
    }
    if (grid->GetRowCount() > 0) {
        grid->SetRowHeight(0, 25);
        grid->ResetScrollBars();
    }
    // Comes last, once the columns and their titles exist.
    grid->ExpandColumnsToFit();
}
