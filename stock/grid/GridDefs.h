// Records, state bits, notification codes and messages shared by the grid, its cells, its
// editors and the grid's owners.
#pragma once

#include "platform/CString.h"
#include "platform/GdiTypes.h"
#include "platform/WinUser.h"

// Item mask bits of GV_ITEM.
constexpr UINT GVIF_TEXT = 0x001;
constexpr UINT GVIF_IMAGE = 0x002;
constexpr UINT GVIF_PARAM = 0x004;
constexpr UINT GVIF_STATE = 0x008;
constexpr UINT GVIF_BKCLR = 0x010;
constexpr UINT GVIF_FGCLR = 0x020;
constexpr UINT GVIF_FORMAT = 0x040;
constexpr UINT GVIF_FONT = 0x080;
constexpr UINT GVIF_MARGIN = 0x100;

// Cell state bits.
constexpr DWORD GVIS_FOCUSED = 0x0001;
constexpr DWORD GVIS_SELECTED = 0x0002;
constexpr DWORD GVIS_DROPHILITED = 0x0004;
constexpr DWORD GVIS_READONLY = 0x0008;
constexpr DWORD GVIS_FIXED = 0x0010;
constexpr DWORD GVIS_FIXEDROW = 0x0020;
constexpr DWORD GVIS_FIXEDCOL = 0x0040;
constexpr DWORD GVIS_MODIFIED = 0x0080;
constexpr DWORD GVIS_CHECKED = 0x0100;
constexpr DWORD GVIS_SKIN4 = 0x0200;
constexpr DWORD GVIS_SKINFRAME4 = 0x0400;
constexpr DWORD GVIS_EXTRATEXT = 0x0800;
constexpr DWORD GVIS_RESERVED = 0x1000;

// Grid-line bits.
constexpr int GVL_FIXEDHORZ = 0x1;
constexpr int GVL_FIXEDVERT = 0x2;
constexpr int GVL_HORZ = 0x4;
constexpr int GVL_VERT = 0x8;
constexpr int GVL_BOTH = 0xF;

// Notification codes of the grid's WM_NOTIFY to its owner (and of the editors to the grid).
constexpr int GVN_SELCHANGING = -100;
constexpr int GVN_SELCHANGED = -101;
constexpr int GVN_CLICK = -2;
constexpr int GVN_DBLCLICK = -3;
constexpr int GVN_RCLICK = -5;
constexpr int GVN_BEGINLABELEDIT = -175;
constexpr int GVN_ENDLABELEDIT = -176;
constexpr int GVN_NUMERICCHECK = -199;
// A header dragged to another place: the columns are in their new order (iColumn: where it went).
constexpr int GVN_COLUMNMOVED = -190;
constexpr int GVN_STATEPICTURE = 1753;

// Messages between a grid and its owner.
constexpr UINT WM_GRID_ROWMOVED = WM_USER + 994;       // 2018: wParam start row, lParam drop row
constexpr UINT WM_GRID_HSCROLLINFO = WM_USER + 998;    // 2022: wParam SCROLLINFO*
constexpr UINT WM_GRID_REQUESTROWS = WM_USER + 999;    // 2023: wParam GridRowRequest*
constexpr UINT WM_GRID_FIRSTROWCHANGED = WM_USER + 1;  // wParam 1: the first row number changed

// Grid timers.
constexpr UINT_PTR GRID_TIMER_MARK = 123;
constexpr UINT_PTR GRID_TIMER_REQUEST = 124;
constexpr UINT_PTR GRID_TIMER_SELECT = 513;

// Control id of the in-place editor, of the vertical scroll bar.
constexpr UINT IDC_INPLACE_CONTROL = 8;
constexpr UINT IDC_GRID_VSCROLL = 5678;

// Edit command ids.
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;

// Sort compare kinds of a column.
constexpr int GVCMP_NONE = 0;
constexpr int GVCMP_TEXT = 1;
constexpr int GVCMP_INTEGER = 2;
constexpr int GVCMP_REAL = 3;
constexpr int GVCMP_DATA = 4;

struct GV_ITEM {
    int row = 0;
    int col = 0;
    UINT mask = 0;
    UINT state = 0;
    UINT nFormat = 0;
    int iImage = -1;
    COLORREF crBkClr = CLR_DEFAULT;
    COLORREF crFgClr = CLR_DEFAULT;
    LPARAM lParam = 0;
    LOGFONTW lfFont{};
    UINT nMargin = 0;
    CString strText;
};

struct GV_NOTIFY {
    NMHDR hdr;
    int iRow;
    int iColumn;
    int iExtra;
};
using NM_GRIDVIEW = GV_NOTIFY;

struct GV_DISPINFO {
    NMHDR hdr;
    GV_ITEM item;
};

// Options of numeric in-place editing, copied whole in and out of a cell.
struct NumericEditRecord {
    BYTE numeric = 0;
    BYTE letters = 0;
    BYTE numberStyle = 0;
    BYTE decimalPoint = 0;
    BYTE reformat = 0;
    BYTE askParent = 0;
    double maximum = 9999999999999.0;
    double minimum = 0.0;
    int decimals = 0;
};

struct SpinRangeRecord {
    double minimum = 1.0;
    double maximum = 99999.0;
    double step = 1.0;
    double reserved = 1.0;
};

// The row request a grid hands its owner (message 2023); a wire format between the two.
struct GridRowRequest {
    std::int32_t first = 1;
    std::int32_t count = 1024;
    std::int32_t sortId = 0;
    std::int32_t direction = 1;  // 1 ascending, 2 descending
};
static_assert(sizeof(GridRowRequest) == 16, "the row request is 16 bytes");
