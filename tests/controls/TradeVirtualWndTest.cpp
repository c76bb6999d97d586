/*
 * Builds a scrolling board of tiles under a test parent and checks its layout, scrolling, mouse
 * and drag handling, timers, owned windows and a button with a region. Make creates the board and
 * lays it out; after that the tests send messages to the board or call a tile or button directly.
 * Tiles write what they receive to one shared log, while small handlers count drags and clicks.
 * Posted notifications are counted at the parent, so the queue has to run before a count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlsTestUtil.h"
#include "controls/TradeVirtualWnd.h"
#include "controls/VirtualSkinButton.h"
#include "platform/ComboBox.h"

namespace {

using Log = std::vector<std::string>;

// Each entry starts with the tile's number, so events across tiles can be compared as one ordered
// list. Leave, down and up still reach the base class after logging.
class Tile : public CVirtualWndBase {
public:
    Tile(int n, Log& log) : m_n(n), m_log(log) {}
    BOOL dragFrom = TRUE;
    void OnMouseEnter() override { Note("enter"); }
    void OnMouseLeave() override {
        Note("leave");
        CVirtualWndBase::OnMouseLeave();
    }
    void OnLButtonDown(int x, int y) override {
        Note("down " + std::to_string(x) + "," + std::to_string(y));
        CVirtualWndBase::OnLButtonDown(x, y);
    }
    void OnLButtonUp(int x, int y) override {
        Note("up");
        CVirtualWndBase::OnLButtonUp(x, y);
    }
    BOOL CanDragFrom(int, int) override { return dragFrom; }
    void OnTimer(UINT id) override { Note("timer " + std::to_string(id)); }
    void Note(const std::string& s) { m_log.push_back(std::to_string(m_n) + " " + s); }

private:
    int m_n;
    Log& m_log;
};

struct Drag : IDragMoveCellHander {
    int begun = 0, moved = 0, ended = 0;
    bool dragging = false;
    void BeginDrag(int, int, int, int) override {
        ++begun;
        dragging = true;
    }
    BOOL MoveDrag(int, int, const RECT&) override {
        ++moved;
        return TRUE;
    }
    void EndDrag(int, int, BOOL) override {
        ++ended;
        dragging = false;
    }
    BOOL IsDragging() const override { return dragging; }
};

// The board's parent, counting the right clicks the board reports.
class BoardParent : public HostWnd {
public:
    using HostWnd::HostWnd;
    int rclicks = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == NM_RCLICK) ++rclicks;
        return HostWnd::WindowProc(m, w, l);
    }
};

class TileHostTest : public ControlsTest {
protected:
    void Make(int w, int h, int items, int tiles) {
        host = std::make_unique<BoardParent>(w, h);
        board.m_nItemCount = items;
        ASSERT_TRUE(board.Create(CRect(0, 0, w, h), host.get()));
        for (int i = 0; i < tiles; ++i) {
            pool.push_back(std::make_unique<Tile>(i, log));
            pool.back()->Create(&board, 0, 0, nullptr);
            // The board keeps plain pointers while pool owns the tiles. They must be in place
            // before RecalcLayout, which gives them their rectangles.
            board.m_tiles.push_back(pool.back().get());
        }
        board.RecalcLayout();
        Pump();
        host->posted.clear();
    }
    void TearDown() override {
        // The board goes first, while the tiles it points to still exist, and the parent last.
        board.DestroyWindow();
        for (auto& t : pool) t->DestroyChildren();
        host.reset();
        ControlsTest::TearDown();
    }
    void Scroll(UINT code, UINT pos = 0) {
        board.SendMessage(WM_VSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(board.m_scrollBar.GetSafeHwnd()));
        Pump();
    }
    std::unique_ptr<BoardParent> host;
    CTradeVirtualWnd board;
    std::vector<std::unique_ptr<Tile>> pool;
    Log log;
};

TEST_F(TileHostTest, LayoutOfColumnsAndRows) {
    Make(1000, 400, 7, 8);
    EXPECT_EQ(board.m_nCols, 4);
    EXPECT_EQ(board.m_nRows, 2);
    // Tiles are 242 by 160 with gaps of 6, so the steps are 248 and 166. Four columns need 6 + 4 *
    // 248 = 998 of the 1000 pixels, and tile 5 falls in column 5 % 4 = 1 of row 5 / 4 = 1.
    EXPECT_EQ(CRect(pool[5]->m_rect), CRect(6 + 248, 6 + 166, 6 + 248 + 242, 6 + 166 + 160));
    EXPECT_EQ(board.m_nLastVisible, 6);
    EXPECT_FALSE(pool[7]->m_bVisible);  // no item for it
    board.m_nItemCount = 3;
    board.RecalcLayout();
    EXPECT_EQ(board.m_nCols, 3);  // a single row takes one column per item
}

TEST_F(TileHostTest, ScrollingByWholeRowsAndNotifying) {
    Make(1000, 400, 40, 12);
    ASSERT_TRUE(board.IsScrollBarShown());
    Scroll(SB_THUMBTRACK, 100);
    EXPECT_EQ(board.m_nFirstVisible, 0);  // 100 / 166 = 0
    EXPECT_EQ(host->Count(WM_TRADEVIRTUALWND_NOTIFY), 1);
    Scroll(SB_THUMBTRACK, 102);  // 2 pixels: no notification
    EXPECT_EQ(host->Count(WM_TRADEVIRTUALWND_NOTIFY), 1);
    Scroll(SB_THUMBTRACK, 166);
    EXPECT_EQ(board.m_nFirstVisible, board.m_nCols);  // one row further (the bar takes 16 pixels: 3 columns)
    EXPECT_EQ(board.m_nCols, 3);
    EXPECT_EQ(host->Count(WM_TRADEVIRTUALWND_NOTIFY), 2);
    // A wheel notch down is one row, never past maximum - page.
    board.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // 166 + 166 = 332. The wheel delta is negative, so it is cast to WORD to fit the high half of
    // wParam.
    EXPECT_EQ(board.m_nScrollPos, 332);
    // 40 items in 3 columns make 14 rows, so 20 notches of one row each run past the end and the
    // limit must hold.
    for (int i = 0; i < 20; ++i) board.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    board.m_scrollBar.GetScrollInfo(&si, SIF_ALL);
    EXPECT_EQ(board.m_nScrollPos, si.nMax - static_cast<int>(si.nPage));
}

TEST_F(TileHostTest, MouseDragAndRightClick) {
    Make(1000, 400, 7, 8);
    Drag drag;
    board.m_pDragHandler = &drag;
    mouse::Move(board, {20, 20});
    mouse::Move(board, {300, 20});  // tile 0 -> tile 1
    Pump();
    EXPECT_EQ(log, (Log{"0 leave", "1 enter"}));  // coming from no tile: tile 0 got no enter
    log.clear();
    mouse::Down(board, {300, 20});
    Pump();
    // Tile 1 starts at x = 6 + 248 = 254 and y = 6, so the board's (300, 20) arrives as (46, 14)
    // in the tile's own coordinates.
    EXPECT_EQ(log, (Log{"1 down 46,14"}));
    EXPECT_EQ(drag.begun, 1);
    EXPECT_EQ(board.m_nCurrent, 1);
    mouse::SendMouse(board.GetSafeHwnd(), mouse::Mouse::Move, mouse::Button::None, {310, 30}, MK_LBUTTON);
    mouse::Up(board, {310, 30});
    Pump();
    EXPECT_GE(drag.moved, 1);
    EXPECT_EQ(drag.ended, 1);
    // A press where dragging is not allowed still reaches the tile.
    pool[1]->dragFrom = FALSE;
    mouse::Down(board, {300, 20});
    mouse::Up(board, {300, 20});
    Pump();
    EXPECT_EQ(drag.begun, 1);
}

TEST_F(TileHostTest, RightClickOnTheScrollStripSendsNoNotify) {
    Make(1000, 400, 40, 12);
    // The strip is the last 16 of 1000 pixels, from 984 on, so x = 995 is in it and x = 300 is
    // over a tile.
    board.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(995, 100));  // on the bar's strip
    EXPECT_EQ(host->rclicks, 0);
    board.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 100));
    board.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(300, 100));
    EXPECT_EQ(host->rclicks, 1);
}

TEST_F(TileHostTest, TileTimersAreDeliveredWithTheTilesOwnId) {
    Make(1000, 400, 7, 8);
    // The board maps a tile and its own id to an id of the board's. The interval is far longer
    // than the test runs, so WM_TIMER is sent by hand.
    const UINT hostId = board.SetTileTimer(pool[2].get(), 5, 100000);
    board.SendMessage(WM_TIMER, hostId, 0);
    EXPECT_EQ(log, (Log{"2 timer 5"}));
    board.KillTileTimer(pool[2].get(), 5);
    log.clear();
    // A WM_TIMER already queued can still arrive after its timer is killed, so an id without an
    // owner must be ignored.
    board.SendMessage(WM_TIMER, hostId, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(board.SetTileTimer(pool[3].get(), 9, 100000), hostId);  // the id is reused
}

TEST_F(TileHostTest, OwnedWindowsFollowTheTileAndComeBackWhenScrolledIn) {
    Make(1000, 400, 40, 12);
    auto* combo = new CComboBox;
    // The combo is a child window of the board; the tile only places it, at (10, 10) from its own
    // corner. It is created without WS_VISIBLE, so it first appears through the placing.
    ASSERT_TRUE(combo->Create(WS_CHILD | CBS_DROPDOWN, CRect(0, 0, 60, 100), &board, 700));
    Tile* tile = pool[0].get();
    tile->AddChildCtrl(combo, CRect(10, 10, 70, 30));
    tile->SetChildCtrlShown(combo, 1);
    tile->RepositionChildCtrls();
    EXPECT_TRUE(combo->IsWindowVisible());
    // Hidden by hand while in place: the next placing shows it again.
    combo->ShowWindow(SW_HIDE);
    tile->RepositionChildCtrls();
    EXPECT_TRUE(combo->IsWindowVisible());
    // ShowWindow(TRUE, FALSE): the tile shows, its own windows do not.
    tile->ShowWindow(TRUE, FALSE);
    EXPECT_FALSE(combo->IsWindowVisible());
    // Scrolled out of the host: hidden; scrolled back: shown.
    tile->ShowWindow(TRUE, TRUE);
    tile->m_rect = RECT{6, -300, 248, -140};
    tile->RepositionChildCtrls();
    EXPECT_FALSE(combo->IsWindowVisible());
    tile->m_rect = RECT{6, 6, 248, 166};
    tile->RepositionChildCtrls();
    EXPECT_TRUE(combo->IsWindowVisible());
    // Under the scroll strip on the right: hidden.
    tile->m_rect = RECT{920, 6, 1162, 166};
    // The combo spans 920 + 70 = 990 to 998: inside the 1000 pixel wide board, but past 984 where
    // the strip begins. MoveChildCtrl places the window itself, with no further call.
    tile->MoveChildCtrl(combo, CRect(70, 10, 78, 30));
    EXPECT_FALSE(combo->IsWindowVisible());
}

struct Clicks : ISkinBtnEventHandler {
    int clicks = 0, dbl = 0;
    void OnSkinBtnClick(int) override { ++clicks; }
    void OnSkinBtnDblClick(int) override { ++dbl; }
};

TEST_F(TileHostTest, SkinButtonWithARegion) {
    Make(1000, 400, 7, 8);
    Clicks h;
    auto* button = new CVirtualSkinButton;
    button->Create(CRect(0, 0, 40, 20), &board, pool[0].get(), 1, &h);
    const RECT at{10, 10, 50, 30};
    EXPECT_TRUE(pool[0]->AddChild(button, &at));
    // A child that is already in the tile is refused, not added twice.
    EXPECT_FALSE(pool[0]->AddChild(button, &at));
    // Three widths give three zones: x below 40 is in the rectangle, below 50 only in the region,
    // and beyond that only in the image. A release ends the press anywhere in the region, but a
    // click needs the rectangle as well.
    button->m_nImageWidth = 60;  // the region reaches past the button's rectangle
    button->m_nStateHeight = 20;
    CRgn shape;
    shape.CreateRectRgn(0, 0, 50, 20);
    button->SetRegion(&shape);
    button->ShowWindow(TRUE, TRUE);
    button->OnMouseMove(5, 5);
    EXPECT_EQ(button->GetState(), 1);  // hovered
    button->OnLButtonDown(5, 5);
    EXPECT_EQ(button->GetState(), 2);
    button->OnLButtonUp(55, 5);  // outside the region: still pressed
    EXPECT_EQ(button->m_bPressed, 1);
    button->OnLButtonUp(45, 5);  // in the region, outside the rectangle: no click
    EXPECT_EQ(button->m_bPressed, 0);
    EXPECT_EQ(h.clicks, 0);
    button->OnLButtonDown(5, 5);
    button->OnLButtonUp(6, 6);
    EXPECT_EQ(h.clicks, 1);
    button->m_bEnabled = 0;
    button->OnLButtonDown(5, 5);
    button->OnLButtonDblClk(5, 5);
    EXPECT_EQ(button->GetState(), 3);
    EXPECT_EQ(h.dbl, 0);
}

}  // namespace
