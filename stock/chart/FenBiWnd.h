// The tick list: the newest ticks (deals) of one product, one 24-pixel row each with its time, its
// price (coloured against the tick before it, with an up or down arrow) and, outside FX and
// metals, its volume. A window-less pane of the tick view (below its trade strip) and of the
// K-line view's quote column; it follows new ticks and does not scroll.
//
// The cell formats are shared with the full-page tick list (FullFenBiWnd.h).
#pragma once

#include <array>
#include <cstdint>

#include "controls/VirtualWnd.h"
#include "data/DetailData.h"
#include "platform/CString.h"
#include "platform/GdiTypes.h"

class CDC;
class CVirtualScreen;
namespace Gdiplus {
class Image;
}

// What a tick list asks of the view that hosts it.
class IFenBiHost {
public:
    virtual ~IFenBiHost() = default;
    // The host's business-window kind (12 for the tick view).
    virtual int GetHostViewKind() const = 0;
    // The tick view switches between its tick list and its full tick list.
    virtual void ToggleFullTickList() = 0;
    // Escape in the full tick list: the host goes back to what it showed before.
    virtual void OnFullTickListEscape() = 0;
};

namespace fenbi {

constexpr int kTickViewKind = 12;
// Option of the configuration's option block: nonzero shows the oldest tick first.
constexpr int kOptionTickOrder = 19;
constexpr std::size_t kRoom = 2048;

// The arrows and the two further pictures both lists load: up 589, down 590, 5645, 5647.
class Pictures {
public:
    Pictures();
    ~Pictures();
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;
    // Arrows are drawn only when every picture loaded.
    bool Complete() const;
    Gdiplus::Image* Up() const { return m_img[0]; }
    Gdiplus::Image* Down() const { return m_img[1]; }
    Gdiplus::Image* Apply() const { return m_img[2]; }

private:
    std::array<Gdiplus::Image*, 4> m_img{};
};

// FX and metals (market kinds 4 and 8) show no volume column.
bool HasVolume(const std::uint8_t marketKey[4]);
// The time column's heading: the client text with "(GMT+d)" filled with the user's offset.
CString TimeHeading();
// "hh:mm:ss" in the user's time zone.
CString TimeText(std::uint32_t t);
// The volume, two spaces, then (stock-like markets) the tick's flag character or two spaces.
CString VolumeText(const TickRecord& t, int marketKind);
// Colour of a price against the previous tick's (kind 174 without one).
COLORREF PriceColour(std::int32_t productId, float price, const TickRecord* prev);
// The tick before tick i of a list, or null when it is not known.
const TickRecord* PreviousTick(const TickList& list, int i, bool hasPrev);
// Sends the cancellation of an outstanding tick request.
void CancelRequest(std::int32_t productId, int reqId);

}  // namespace fenbi

class CFenBiWnd : public CVirtualWnd {
public:
    CFenBiWnd();
    ~CFenBiWnd() override;
    CFenBiWnd(const CFenBiWnd&) = delete;
    CFenBiWnd& operator=(const CFenBiWnd&) = delete;

    void Create(CVirtualScreen* screen, int cx, int cy) override;
    void OnSize(int cx, int cy) override;
    void Draw(int layer, CDC* dc) override;
    void OnLButtonDblClk(int x, int y) override;
    void OnTimer(UINT id) override;

    void SetHost(IFenBiHost* host) { m_pHost = host; }
    void SetActive(BOOL b);
    void SetProduct(int nId);
    void UpdateData(int nID, int bRequest);
    bool LoadTicks(bool bRequest);
    // Rows below the header at the current height (at least one).
    int RowCount() const;
    // The tick shown in row r (0 = top), or null.
    const TickRecord* TickInRow(int r) const;
    int ShownCount() const { return m_ticks.shownCount; }

    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0, m_nHeight = 0;
    int m_bActive = 0;
    int m_bData = 0;
    int m_nId = 0;
    int m_nDigits = 3;
    TickList m_ticks;
    int m_bHasPrev = 0;
    int m_nReqId = 0;
    int m_bReloadOnTimer = 0;

private:
    void Repaint();
    int RowOf(int i) const;

    IFenBiHost* m_pHost = nullptr;
    fenbi::Pictures m_pictures;
};
