// The full-page tick list ("Time && Sales"): a product's ticks in blocks of time, price and volume
// columns side by side across the page, paged backwards and forwards through the stored ticks,
// and optionally restricted to ticks whose volume lies within limits the user types ("5K",
// "2M"). The K-line view shows it as its tick-list chart; the tick view shows it in place of its
// tick list and trade strip.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/FenBiWnd.h"
#include "controls/VirtualButton.h"
#include "platform/Bitmap.h"
#include "platform/Button.h"
#include "platform/Dc.h"
#include "platform/Edit.h"

// The column geometry of one block of the page.
struct FenBiColumns {
    int timeX = 6, timeW = 71;
    int priceX = 77, priceW = 71;
    int volumeX = 148, volumeW = 100;
    int blockW = 248;
};
// Columns of a page `width` pixels wide; without volume the volume column has no width. The time
// column is at least `timeHeading` wide (its heading's width). The spare width of the page is
// shared out among the columns.
FenBiColumns ComputeFenBiColumns(int width, bool volume, int timeHeading = 0);

// Reads the filter's two limits ("" = no limit; digits with K for 000 and M for 000000).
// False, leaving the outputs alone, for a refused pair: other characters, a highest limit below
// the lowest, a highest limit that reads as 0, or a value too large to be a volume.
bool ParseVolumeFilter(const CString& lowest, const CString& highest, float* from, float* to);

class CFullFenBiWnd : public CVirtualWnd, public CVirtualButtonEventHandler {
public:
    static constexpr UINT kCheckId = 33685;
    static constexpr UINT kFromId = 33682;
    static constexpr UINT kToId = 33683;
    // The top bar (title, paging, volume filter) and the row of column headings under it, on a
    // page wide enough for the bar in one row; a narrower page takes the filter on a second row.
    static constexpr int kTopBar = 40;
    static constexpr int kCellTop = 60;
    int TopBar() const { return m_nTopBar; }
    int CellTop() const { return m_nTopBar + (kCellTop - kTopBar); }
    static constexpr int kCell = 20;

    CFullFenBiWnd();
    ~CFullFenBiWnd() override;
    CFullFenBiWnd(const CFullFenBiWnd&) = delete;
    CFullFenBiWnd& operator=(const CFullFenBiWnd&) = delete;

    void Create(CVirtualScreen* screen, int cx, int cy) override;
    void OnSize(int cx, int cy) override;
    void Draw(int layer, CDC* dc) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnKeyDown(UINT vk) override;
    void OnTimer(UINT id) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void OnButtonClick(UINT id) override;
    COLORREF ControlGround() const override;
    // The cells are copied from a picture the list keeps (see m_ring): drawn straight onto the
    // window, a new tick copies that picture once instead of moving the layer's and copying it.
    BOOL PaintsWholeBottom() const override { return TRUE; }
    BOOL KeepsOffLayerPixels() const override { return TRUE; }
    BOOL KeepsOwnPicture() const override { return TRUE; }

    void SetHost(IFenBiHost* host) { m_pHost = host; }
    void SetActive(BOOL b);
    void SetProduct(int nId);
    void UpdateData(int nID, int bRequest);
    void ResetFilter();
    void UpdateLanguage();
    bool LoadPage(int nRetry, bool bRequest);
    void PagePrevious();
    void PageNext();
    void ApplyFilter();
    void OnFilterCheck();

    int Blocks() const;
    int RowsPerBlock() const;
    int PageSize() const { return Blocks() * RowsPerBlock(); }
    int Pitch() const { return m_cols.blockW + 12; }
    // The tick in cell k (0 = first cell), or null.
    const TickRecord* TickInCell(int k) const;
    // Whether shown tick i (an index into m_ticks.records) is the first of a trading day: the
    // tick before it fell on another day. The page marks the change with a line between the two.
    bool StartsTradingDay(int i) const;
    int ShownCount() const { return m_ticks.shownCount; }
    const FenBiColumns& Columns() const { return m_cols; }

    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_bActive = 0;
    int m_bData = 0;
    int m_nId = 0;
    int m_nDigits = 3;
    float m_fVolumeFrom = 0, m_fVolumeTo = 0;
    int m_nPrevId = -1;
    int m_nAnchorId = -1;
    int m_bExcludeAnchor = 0;
    int m_bForward = 0;
    int m_nSavedAnchorId = -1;
    int m_bSavedExclude = 0;
    TickList m_ticks;
    int m_bHasPrev = 0;
    int m_nReqId = 0;
    int m_bReloadOnTimer = 0;
    int m_nTitleWidth = 230;
    int m_nTitleExtra = 0;
    CVirtualButton m_buttons[3];
    int m_nTopBar = kTopBar;
    CButton m_check;
    CEdit m_editFrom, m_editTo;

private:
    // What a cell shows: its tick and the price it is coloured against.
    struct CellKey {
        TickRecord tick{};
        float prev = 0;
        std::uint8_t shown = 0, hasPrev = 0, newDay = 0;
        bool operator==(const CellKey& o) const;
    };
    // What each cell of the page shows now, into `keys` (kept between ticks: no allocation each).
    void CellKeys(std::vector<CellKey>& keys) const;
    // After a load: moves the cells' picture by the rows the ticks moved and invalidates only the
    // cells that then differ from what they show. False when most of the page changed.
    bool RepaintMoved(const std::vector<CellKey>& before);
    RECT CellRect(int k) const;
    // The page as drawn afresh; without `cells` only what lies around them (the cells' rows are
    // copied from the ring).
    void DrawPage(CDC* dc, bool cells);
    // The ring: the cells' rows across the page (CellTop() down, RowsPerBlock() rows) in a
    // picture whose rows turn round instead of moving: page row y lies at picture row
    // (y - CellTop() + m_nRingTurn) % its height. A new tick turns it and draws the rows that
    // came in; a paint copies it in (at most) two parts.
    RECT RingRect() const;
    bool RingFits() const;
    // Draws the page into the ring within `r` (page coordinates, inside RingRect()).
    void DrawIntoRing(const RECT& r);
    void CopyRing(CDC* dc, const RECT& clip);
    void DropRing();
    void Repaint();
    void FollowNewest();
    void SetAnchor(int id, int bForward);
    void PlaceTopBar();
    // The columns for the page's width and the time heading in the current language.
    void LayOutColumns();
    void LabelButtons();
    CString Title() const;
    int CellOf(int i) const;
    bool VolumeShown() const;

    IFenBiHost* m_pHost = nullptr;
    FenBiColumns m_cols;
    fenbi::Pictures m_pictures;
    std::vector<CellKey> m_keysBefore, m_keysAfter;
    CBitmap m_ringBitmap;  // before the DC: the DC lets it go first
    CDC m_ringDC;
    int m_nRingW = 0, m_nRingH = 0, m_nRingTurn = 0;
    // The ring no longer holds the page (a page loaded and repainted whole, a new size): drawn
    // again whole on the next paint.
    bool m_bRingStale = true;
};
