// The main view's messages and commands: pane requests, the page and chart commands of the main
// menu, product linking, printing and pictures of the page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/PaintDc.h"
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "FrameSkin.h"
#include "GoldTrade.h"
#include "MainFrm.h"
#include "MainView.h"
#include "TradePaneDock.h"
#include "TradeWindowHost.h"
#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GeneralLog.h"
#include "core/LangPublic.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "data/Data.h"
#include "data/DataBase.h"
#include "dlg/DlgPageManage.h"
#include "dlg/DlgZhouQiCiXu.h"
#include "dlg/WatchListUpload.h"
#include "dlg/SkinMessageBox.h"
#include "dlg/EditBlockStock.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/CommonDialogs.h"
#include "platform/Bitmap.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Dc.h"
#include "core/ColorManager.h"
#include "platform/Printer.h"
#include "platform/PrintJob.h"
#include "platform/ShowInFolder.h"
#include "platform/RenderWindow.h"
#include "platform/Utf.h"
#include "grid/GridCtrl.h"
#include "chart/ZhiBiaoSwitchWnd.h"
#include "views/FenbiView.h"
#include "views/IndicatorMenu.h"
#include "views/KLineView.h"
#include "views/ReportPane.h"
#include "views/SeparateBar.h"
#include "views/ToolsView.h"

namespace {

CString MainViewCommandsText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

HWND FrameHwnd(const CWnd* view) { return view->GetParent() ? view->GetParent()->GetSafeHwnd() : nullptr; }

constexpr std::uint32_t kBoxGrey = 0xD8;

std::uint32_t Grey(std::uint32_t v) { return v << 16 | v << 8 | v; }

int ColourDistance(std::uint32_t a, std::uint32_t b) {
    const int dr = std::abs(static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF));
    const int dg = std::abs(static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF));
    const int db = std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF));
    return std::max({dr, dg, db});
}

// The inked pixels that lie in runs of at least `k` pixels of one colour (neighbours within a small
// distance) both across and down: the body of a filled area, not a thin line or a glyph's stroke.
// A box's margins around its text count too, however little room the text leaves (a price tag's
// text fills all but three rows of it).
std::vector<std::uint8_t> ThickAreas(const std::vector<std::uint32_t>& pixels, const std::vector<std::uint8_t>& ink, int w, int h, int k) {
    const std::size_t n = pixels.size();
    std::vector<int> across(n, 0), down(n, 0);
    const auto same = [&](std::size_t a, std::size_t b) { return ink[a] && ink[b] && ColourDistance(pixels[a], pixels[b]) <= 24; };
    for (int y = 0; y < h; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w;) {
            int end = x + 1;
            while (end < w && same(row + static_cast<std::size_t>(end) - 1, row + static_cast<std::size_t>(end))) ++end;
            for (int i = x; i < end; ++i) across[row + static_cast<std::size_t>(i)] = end - x;
            x = end;
        }
    }
    for (int x = 0; x < w; ++x) {
        const auto at = [&](int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
        for (int y = 0; y < h;) {
            int end = y + 1;
            while (end < h && same(at(end - 1), at(end))) ++end;
            for (int i = y; i < end; ++i) down[at(i)] = end - y;
            y = end;
        }
    }
    std::vector<std::uint8_t> out(n, 0);
    // A long run of two rows or columns is a margin too (a tab's text leaves two rows above it).
    constexpr int kLong = 16;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = ink[i] && ((across[i] >= k && down[i] >= k) || (across[i] >= kLong && down[i] >= 2) || (down[i] >= kLong && across[i] >= 2));
    return out;
}

// Finds the filled boxes among the inked areas of the grey picture and prints those holding a text
// readable: the box light, its text dark. A box is a solid area (runs of three pixels or more both
// across and down, so a thin line or stroke is none) of one colour, or of one that changes smoothly;
// its text is what differs from that colour and lies wholly inside the box, away from its edges (a
// line that crosses a candle's body enters from outside and is no text). A solid area without such
// a text (a candle's body, a volume bar) prints as before.
// `ink`: the pixels whose own colour prints toned (a box of a middle grey with a white text on
// the white skin is one too; a scheme's text colour that prints black on a dark panel is none).
void ReadableBoxes(const platform::WindowImage& shown, const std::vector<std::uint8_t>& ink, std::vector<std::uint32_t>& grey) {
    const int w = shown.width, h = shown.height;
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const std::vector<std::uint8_t> solid = ThickAreas(shown.pixels, ink, w, h, 3);
    std::vector<int> label(n, 0);
    std::vector<std::size_t> stack, members;
    std::vector<std::int8_t> inBox;  // per pixel of a box's rectangle: 1 its ground, 0 other
    std::vector<std::uint8_t> seen;
    // The boxes made light so far. A solid part inside one of them is its text's (the thick
    // strokes of a large "0" around their hole), which that box has printed already.
    std::vector<RECT> labelled;
    int next = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (!solid[start] || !ink[start] || label[start]) continue;
        // One solid area of one colour (or a smooth gradient), four-connected: a text on it, or
        // a text beside it touching it, is not part of it.
        ++next;
        members.clear();
        stack.assign(1, start);
        label[start] = next;
        int left = w, top = h, right = -1, bottom = -1;
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            members.push_back(i);
            const int x = static_cast<int>(i % static_cast<std::size_t>(w)), y = static_cast<int>(i / static_cast<std::size_t>(w));
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            const auto push = [&](int nx, int ny) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
                const std::size_t j = static_cast<std::size_t>(ny) * w + nx;
                if (solid[j] && !label[j] && ColourDistance(shown.pixels[i], shown.pixels[j]) <= 24) {
                    label[j] = next;
                    stack.push_back(j);
                }
            };
            push(x - 1, y), push(x + 1, y), push(x, y - 1), push(x, y + 1);
        }
        const int bw = right - left + 1, bh = bottom - top + 1;
        if (bw < 8 || bh < 8) continue;
        if (std::any_of(labelled.begin(), labelled.end(), [&](const RECT& b) {
                return left > b.left && right < b.right && top > b.top && bottom < b.bottom;
            }))
            continue;
        // Each row's ground: the commonest colour of the area's pixels in it.
        std::vector<std::uint32_t> rowGround(static_cast<std::size_t>(bh), 0);
        {
            std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(bh));
            for (std::size_t i : members) rows[i / static_cast<std::size_t>(w) - static_cast<std::size_t>(top)].push_back(shown.pixels[i]);
            for (int r = 0; r < bh; ++r) {
                auto& v = rows[static_cast<std::size_t>(r)];
                if (v.empty()) continue;
                std::sort(v.begin(), v.end());
                std::size_t best = 0, run = 0;
                for (std::size_t k = 0; k < v.size(); ++k) {
                    run = k > 0 && v[k] == v[k - 1] ? run + 1 : 1;
                    if (run > best) best = run, rowGround[static_cast<std::size_t>(r)] = v[k];
                }
            }
        }
        const auto local = [&](int x, int y) { return static_cast<std::size_t>(y - top) * static_cast<std::size_t>(bw) + static_cast<std::size_t>(x - left); };
        inBox.assign(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), 0);
        const auto isGround = [&](int x, int y) {
            return ColourDistance(shown.pixels[static_cast<std::size_t>(y) * w + x], rowGround[static_cast<std::size_t>(y - top)]) <= 24;
        };
        std::vector<std::pair<int, int>> reach;
        for (std::size_t i : members) {
            const int x = static_cast<int>(i % static_cast<std::size_t>(w)), y = static_cast<int>(i / static_cast<std::size_t>(w));
            if (isGround(x, y)) inBox[local(x, y)] = 1, reach.emplace_back(x, y);
        }
        // The ground reaches on into the thin margins between the text and the edges (too narrow
        // to be solid themselves), so that the text stays apart from the edges.
        while (!reach.empty()) {
            const auto [x, y] = reach.back();
            reach.pop_back();
            for (const auto& [nx, ny] : {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}}) {
                if (nx < left || nx > right || ny < top || ny > bottom || inBox[local(nx, ny)] || !isGround(nx, ny)) continue;
                inBox[local(nx, ny)] = 1;
                reach.emplace_back(nx, ny);
            }
        }
        // The text: the parts other than the ground (eight-connected) that touch no edge of the box.
        seen.assign(inBox.size(), 0);
        std::vector<std::size_t> text;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                if (inBox[local(x, y)] || seen[local(x, y)]) continue;
                std::vector<std::pair<int, int>> part{{x, y}};
                seen[local(x, y)] = 1;
                bool edge = false;
                for (std::size_t k = 0; k < part.size(); ++k) {
                    const auto [px, py] = part[k];
                    edge = edge || px == left || px == right || py == top || py == bottom;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int qx = px + dx, qy = py + dy;
                            if (qx < left || qx > right || qy < top || qy > bottom) continue;
                            const std::size_t q = local(qx, qy);
                            if (inBox[q] || seen[q]) continue;
                            seen[q] = 1;
                            part.emplace_back(qx, qy);
                        }
                }
                if (edge) continue;
                for (const auto& [px, py] : part) text.push_back(static_cast<std::size_t>(py) * w + px);
            }
        if (text.size() < 10) continue;
        // A frame around a field (a focused box's outline) holds more than its own ground: the
        // field inside is a box of its own, no text of the frame's.
        const auto ground = static_cast<std::size_t>(std::count(inBox.begin(), inBox.end(), 1));
        if (text.size() > ground) continue;
        // A box's ground runs along its edges (a rounded corner or a notch in one corner aside);
        // the strokes of a glyph around its counters do not.
        // A rounded corner takes the most of the outermost row and column: the next two count too.
        const auto edgeShare = [&](bool row, int at, int inward) {
            const int len = row ? bw : bh;
            for (int step = 0; step < 3; ++step, at += inward) {
                int on = 0;
                for (int k = 0; k < len; ++k) on += inBox[row ? local(left + k, at) : local(at, top + k)];
                if (on * 4 >= len * 3) return true;
            }
            return false;
        };
        if (!(edgeShare(true, top, 1) || edgeShare(true, bottom, -1)) || !(edgeShare(false, left, 1) || edgeShare(false, right, -1))) continue;
        labelled.push_back(RECT{left, top, right, bottom});
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (inBox[local(x, y)]) grey[static_cast<std::size_t>(y) * w + x] = Grey(kBoxGrey);
        // The text's strokes (the farthest from the box's colour, a white on a middle grey too)
        // print black, their smoothed edges in between.
        const auto distance = [&](std::size_t i) {
            return ColourDistance(shown.pixels[i], rowGround[i / static_cast<std::size_t>(w) - static_cast<std::size_t>(top)]);
        };
        int farthest = 48;
        for (std::size_t i : text) farthest = std::max(farthest, distance(i));
        for (std::size_t i : text) {
            // Darkened in the middle tones as the strokes outside boxes are (a small pale label).
            const double t = static_cast<double>(farthest - std::clamp(distance(i), 16, farthest)) / (farthest - 16);
            grey[i] = Grey(static_cast<std::uint32_t>(kBoxGrey * t * t));
        }
    }
}

// A grey picture of the page for the printer, dark ink on white paper from either skin: the
// scheme's text colours become black, and every other pixel a grey that follows its distance from
// the skin's ground smoothly: on the black skin by its brightest channel (a light or coloured text
// on dark), on the white skin by its darkest one (a dark text on light). Dark grounds (row stripes,
// panels) on the black skin and light ones on the white skin come out white, strokes black. The
// ramp keeps each glyph's smoothed edges lighter than its strokes, so every text prints whole (a
// cut-off between grounds and inks, or a ground colour of the scheme whitened wherever it stood,
// left letters without their strokes).
// A filled box with a text inside (a bid or ask box, an axis price tag, a position's label, a
// selected row) would print as one block: a white or black text on a coloured box is ink as much
// as the box. Such a box prints as a light grey with its text dark (ReadableBoxes).
void GreyForPrinting(platform::WindowImage& image, bool whiteSkin) {
    const COLORREF* scheme = CConfig::GetInstance()->m_aColours;
    auto asRef = [](std::uint32_t p) -> COLORREF { return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16); };
    // Areas (grounds, panels, boxes, bodies) follow one ramp; thin strokes (texts, lines) and
    // their smoothed edges another that reaches nearer to the ground and darkens their middle
    // tones, so that a small label in the tiles' grey (119), whose one-pixel strokes are lighter
    // still on screen, prints dark instead of as a faint grey lost on paper.
    constexpr int kGround = 0x40, kInk = 0x80;  // brightest channel on the black skin
    constexpr int kWhiteInk = 0x80, kWhiteGround = 0xC0;  // darkest channel on the white skin
    constexpr int kStrokeGround = 0x20, kStrokeInk = 0x70, kWhiteStrokeInk = 0x90, kWhiteStrokeGround = 0xE8;
    const std::vector<std::uint8_t> area =
        ThickAreas(image.pixels, std::vector<std::uint8_t>(image.pixels.size(), 1), image.width, image.height, 3);
    std::vector<std::uint32_t> grey(image.pixels.size());
    std::vector<std::uint8_t> ink(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        const COLORREF c = asRef(p);
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
        const int darkest = std::min({r, g, b}), lightest = std::max({r, g, b});
        const int v = !whiteSkin ? 255 * (kInk - std::clamp(lightest, kGround, kInk)) / (kInk - kGround)
                                 : 255 * (std::clamp(darkest, kWhiteInk, kWhiteGround) - kWhiteInk) / (kWhiteGround - kWhiteInk);
        ink[i] = v < 230;
        int shade = v;
        if (!area[i]) {
            const double t = !whiteSkin ? static_cast<double>(kStrokeInk - std::clamp(lightest, kStrokeGround, kStrokeInk)) / (kStrokeInk - kStrokeGround)
                                        : static_cast<double>(std::clamp(darkest, kWhiteStrokeInk, kWhiteStrokeGround) - kWhiteStrokeInk) /
                                              (kWhiteStrokeGround - kWhiteStrokeInk);
            shade = static_cast<int>(255 * t * t);
        }
        const bool text = c == scheme[6] || c == scheme[7] || c == scheme[29] || c == scheme[36];
        grey[i] = Grey(static_cast<std::uint32_t>(text ? 0 : shade));
    }
    if (!image.Empty()) ReadableBoxes(image, ink, grey);
    image.pixels = std::move(grey);
}

// Where the picture goes on a page of `page` device pixels: its size on paper (the screen's
// pixels times the printer's pixels per inch over the screen's) from the page's origin, scaled
// down to the page, proportions kept, when that is larger than the page.
CRect PrintedPictureRect(CSize picture, CSize page, double ratioX, double ratioY) {
    double w = picture.cx * ratioX, h = picture.cy * ratioY;
    if (page.cx > 0 && page.cy > 0 && (w > page.cx || h > page.cy)) {
        const double f = std::min(page.cx / w, page.cy / h);
        w *= f;
        h *= f;
    }
    return CRect(0, 0, static_cast<int>(w), static_cast<int>(h));
}

bool DrawImageOnPage(CDC* dc, const platform::WindowImage& image, CSize page) {
    if (!dc || image.Empty()) return false;
    CBitmap bmp;
    if (!bmp.CreateBitmap(image.width, image.height, 1, 32, image.pixels.data())) return false;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(&bmp);
    CClientDC screen(nullptr);
    const int screenX = std::max(1, screen.GetDeviceCaps(LOGPIXELSX)), screenY = std::max(1, screen.GetDeviceCaps(LOGPIXELSY));
    const CRect to = PrintedPictureRect(CSize(image.width, image.height), page,
                                        static_cast<double>(dc->GetDeviceCaps(LOGPIXELSX)) / screenX,
                                        static_cast<double>(dc->GetDeviceCaps(LOGPIXELSY)) / screenY);
    // Scaled down, each printed pixel averages the ones it covers, so thin lines and small texts
    // stay readable instead of every other row of pixels being dropped.
    const int oldMode = dc->SetStretchBltMode(HALFTONE);
    dc->StretchBlt(to.left, to.top, to.Width(), to.Height(), &mem, 0, 0, image.width, image.height, SRCCOPY);
    dc->SetStretchBltMode(oldMode);
    mem.SelectObject(old);
    return true;
}

}  // namespace

// ---- Linking ----

namespace {
// Set for the lifetime of one hand-over of a product through the page.
class LinkingFlag {
public:
    explicit LinkingFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~LinkingFlag() { m_flag = false; }
    LinkingFlag(const LinkingFlag&) = delete;
    LinkingFlag& operator=(const LinkingFlag&) = delete;

private:
    bool& m_flag;
};
}  // namespace

void CMainView::LinkProduct(std::int32_t codeId, IBusinessWnd* from) {
    ITreeNode* root = GetRoot();
    if (!root || codeId == 0 || m_bLinking) return;
    const LinkingFlag linking(m_bLinking);
    std::vector<IBusinessWnd*> boards, charts;
    FindBusinessWnds(root, BUSINESS_QUOTE_BOARD, boards);
    FindBusinessWnds(root, BUSINESS_KLINE_VIEW, charts);
    const bool fromBoard = from && from->GetViewKind() == BUSINESS_QUOTE_BOARD;
    if (!fromBoard && !boards.empty()) {
        if (auto* board = dynamic_cast<CReportPane*>(boards.front()); board && board->GetBoard())
            board->GetBoard()->SelectProduct(codeId);
    }
    std::uint8_t key[4] = {};
    if (boards.size() == 1) {
        if (auto* board = dynamic_cast<CReportPane*>(boards.front()); board && board->GetBoard()) {
            const std::int32_t tabKey = board->GetBoard()->GetCurTab().key;
            key[0] = static_cast<std::uint8_t>(tabKey & 0xFF);
            key[1] = static_cast<std::uint8_t>((tabKey >> 8) & 0xFF);
            key[2] = static_cast<std::uint8_t>((tabKey >> 16) & 0xFF);
        }
    }
    for (IBusinessWnd* chart : charts) {
        if (chart == from) continue;
        if (!chart->IsLinked() && m_layout.GetKLineProduct(chart) != 0) continue;
        auto* record = NewPaneRecord<KLineProductRecord>();
        PaneRecord* current = chart->SavePaneRecord();
        record->viewKind = BUSINESS_KLINE_VIEW;
        record->totalSize = static_cast<int>(sizeof(KLineProductRecord));
        record->maximised = current ? current->maximised : 0;
        record->linked = current ? current->linked : 0;
        FreePaneRecord(current);
        InitKLinePaneRecord(record);
        record->codeId = codeId;
        std::memcpy(record->marketKey, key, 4);
        chart->RestorePaneRecord(record);
        FreePaneRecord(record);
    }
    std::vector<IBusinessWnd*> ticks;
    FindBusinessWnds(root, BUSINESS_TICK_VIEW, ticks);
    for (IBusinessWnd* tick : ticks)
        if (auto* view = dynamic_cast<CFenbiView*>(tick); view && view != from) view->SetProduct(codeId);
}

void CMainView::FollowChart(std::int32_t codeId, IBusinessWnd* chart) {
    ITreeNode* root = GetRoot();
    if (!root || codeId <= 0 || m_bLinking) return;
    std::vector<IBusinessWnd*> charts;
    FindBusinessWnds(root, BUSINESS_KLINE_VIEW, charts);
    // A chart still being built for a page, or one off the page, leads nothing.
    if (std::find(charts.begin(), charts.end(), chart) == charts.end()) return;
    const LinkingFlag linking(m_bLinking);
    if (auto* board = dynamic_cast<CReportPane*>(FindFirstPane(BUSINESS_QUOTE_BOARD)); board && board->GetBoard())
        board->GetBoard()->LinkProduct(codeId);
    std::vector<IBusinessWnd*> ticks;
    FindBusinessWnds(root, BUSINESS_TICK_VIEW, ticks);
    for (IBusinessWnd* tick : ticks)
        if (auto* view = dynamic_cast<CFenbiView*>(tick); view && view->GetProduct() != codeId) view->SetProduct(codeId);
}

void CMainView::OpenOrder(std::int32_t codeId, int side) { CGoldTrade::GetInstance()->OpenOrderWindow(codeId, side, 0); }

void CMainView::OpenChart(std::int32_t codeId, int chartType) {
    if (codeId == 0) return;
    std::vector<IBusinessWnd*> charts;
    FindKLineViews(charts);
    if (!charts.empty()) {
        // The page's charts take the product through the layout manager, which keeps each chart's
        // own record and changes only the product; the first one shows the chart type asked for
        // and is made active.
        auto* record = NewKLineProductRecord(*charts.front(), codeId);
        SymbolInfo info;
        if (CData::GetInstance()->GetDict().GetSymbolInfo(codeId, &info)) {
            const std::uint32_t key = info.Key();
            record->marketKey[0] = static_cast<std::uint8_t>(key & 0xFF);
            record->marketKey[1] = static_cast<std::uint8_t>((key >> 8) & 0xFF);
            record->marketKey[2] = static_cast<std::uint8_t>((key >> 16) & 0xFF);
        }
        record->listMode = 0;
        if (m_layout.ApplyPaneRecordToAll(record, GetActivePane()) == 0) {
            // Charts the manager does not know of yet take the record one by one.
            for (IBusinessWnd* chart : charts) chart->RestorePaneRecord(record);
            FreePaneRecord(record);
        }
        if (auto* first = dynamic_cast<CKLineView*>(charts.front()); first && chartType >= CT_KLINE && chartType <= CT_TICK) {
            if (chartType == CT_INTRADAY) first->ShowIntradayDays(0, 1);
            first->SwitchChartType(chartType);
        }
        // A product handed over without a chart type (the keyboard wizard's) leaves the active pane.
        if (chartType != CT_NONE) IBusinessWnd::Activate(charts.front());
        return;
    }
    // No chart on the page. The chart comes back where the page had it: a board that took a
    // chart's place (Escape on the chart) keeps that chart in its history and becomes it again,
    // with its period, indicators and look, showing the product. Only a page that never had a
    // chart there turns the active pane (or the first board) into one.
    IBusinessWnd* pane = nullptr;
    const PaneRecord* kept = nullptr;
    std::vector<IBusinessWnd*> boards;
    FindBusinessWnds(GetRoot(), BUSINESS_QUOTE_BOARD, boards);
    for (IBusinessWnd* board : boards) {
        for (auto it = board->m_viewHistory.rbegin(); it != board->m_viewHistory.rend() && !kept; ++it)
            if (*it && (*it)->viewKind == BUSINESS_KLINE_VIEW && (*it)->headerSize == 24 &&
                (*it)->totalSize >= static_cast<int>(sizeof(KLineProductRecord)))
                kept = *it;
        if (kept) {
            pane = board;
            break;
        }
    }
    if (!pane) pane = GetActivePane();
    if (!pane) pane = FindFirstPane(BUSINESS_QUOTE_BOARD);
    if (!pane) return;
    if (kept) {
        // The chart comes back as it was (its own product's lines with it), then takes the product.
        PaneRecord* record = CopyPaneRecord(kept, kept->totalSize);
        record->maximised = pane->m_bMaximised;
        record->linked = pane->m_bLinked;
        if (auto* chart = dynamic_cast<CKLineView*>(ChangePaneKind(pane, BUSINESS_KLINE_VIEW, record))) {
            SymbolInfo info;
            const bool known = CData::GetInstance()->GetDict().GetSymbolInfo(codeId, &info);
            if (chart->GetProduct() != codeId) chart->ChangeProduct(codeId, known ? static_cast<int>(info.Key()) : 0);
            if (chartType >= CT_KLINE && chartType <= CT_TICK) chart->SwitchChartType(chartType);
        }
        return;
    }
    auto* record = NewPaneRecord<KLineProductRecord>();
    record->viewKind = BUSINESS_KLINE_VIEW;
    record->totalSize = static_cast<int>(sizeof(KLineProductRecord));
    record->maximised = pane->m_bMaximised;
    record->linked = pane->m_bLinked;
    InitKLinePaneRecord(record);
    record->codeId = codeId;
    record->chartType = chartType;
    ChangePaneKind(pane, BUSINESS_KLINE_VIEW, record);
}

void CMainView::ReloadKLineViews() {
    std::vector<IBusinessWnd*> charts;
    FindKLineViews(charts);
    for (IBusinessWnd* chart : charts) {
        const int product = m_layout.GetKLineProduct(chart);
        // Each pane keeps the linkage the user gave it (an unlinked pane stays unlinked through a
        // login again after a lost connection).
        m_layout.LoadKLineView(chart, 0, -1, 0, true);
        m_layout.LoadKLineView(chart, product, -1, 0, true);
    }
}

void CMainView::ReloadPageData() {
    ReloadKLineViews();
    std::vector<IBusinessWnd*> panes;
    for (int kind : {BUSINESS_QUOTE_BOARD, BUSINESS_TICK_VIEW}) FindBusinessWnds(GetRoot(), kind, panes);
    for (IBusinessWnd* pane : panes) pane->RefreshData();
    RefreshMenuBar();
}

void CMainView::RefreshPaneLists() {
    std::vector<IBusinessWnd*> charts;
    FindKLineViews(charts);
    for (IBusinessWnd* chart : charts) chart->PostMessage(WM_DATA_UPDATE, 38, 0);
    if (IBusinessWnd* board = FindFirstPane(BUSINESS_QUOTE_BOARD)) {
        if (auto* pane = dynamic_cast<CReportPane*>(board); pane && pane->GetBoard())
            pane->GetBoard()->PostMessage(WM_DATA_UPDATE, 1, 0);
    }
}

// ---- Menus following the active pane ----

void CMainView::UpdateMenusForPane(IBusinessWnd* pane) {
    if (!pane || pane->GetParent() != this) return;
    CMainFrame* frame = dynamic_cast<CMainFrame*>(GetParent());
    if (pane->GetViewKind() == BUSINESS_KLINE_VIEW) {
        // The Analysis menu stays in the menu bar while a chart is the active pane.
        m_hAnalysisChart = pane->GetSafeHwnd();
        if (frame) frame->ShowAnalysisMenu(true);
        auto* view = dynamic_cast<CKLineView*>(pane);
        const int type = view ? view->GetChartType() : -1;
        UpdateChartMenus(type == CT_INTRADAY || type == CT_TICK ? 1 : 0);
        RefreshMenuBar();
        return;
    }
    // Any other pane (the quote board, the tick view): the chart's Analysis menu leaves the bar;
    // the chart brings it back when it is the active pane again. The tool strip over the charts is
    // theirs: a click on it leaves the menu where it is.
    if (frame) frame->ShowDrawToolBar(false);
    if (pane->GetViewKind() == BUSINESS_TOOL_STRIP && m_nAnalysisPos != -1 && AnalysisChart()) {
        m_nMenuChartType = -1;  // the chart's return brings its drawing tool bar back
        return;
    }
    m_hAnalysisChart = nullptr;
    if (m_nAnalysisPos != -1) {
        if (frame) {
            frame->ShowAnalysisMenu(false);
        } else {
            RemoveAnalysisMenu();
            RefreshMenuBar();
        }
    }
    m_nMenuChartType = -1;
}

IBusinessWnd* CMainView::AnalysisChart() const {
    if (!m_hAnalysisChart || !::IsWindow(m_hAnalysisChart)) return nullptr;
    auto* chart = dynamic_cast<IBusinessWnd*>(CWnd::FromHandle(m_hAnalysisChart));
    return chart && chart->GetParent() == this && chart->GetViewKind() == BUSINESS_KLINE_VIEW ? chart : nullptr;
}

HMENU CMainView::GetAnalysisMenu() const {
    return m_nAnalysisPos == -1 || !m_hMainMenu ? nullptr : GetSubMenu(m_hMainMenu, m_nAnalysisPos);
}

void CMainView::UpdateChartMenus(int flag) {
    // The chart the menu is for, which need not be the active pane (after a language switch).
    auto* view = dynamic_cast<CKLineView*>(AnalysisChart());
    HMENU analysis = GetAnalysisMenu();
    if (!view || !analysis) return;
    const int type = view->GetChartType();
    // Reference lines belong to the K-line chart alone.
    EnableMenuItem(analysis, 32919, MF_BYCOMMAND | (type == CT_KLINE ? MF_ENABLED : MF_GRAYED));
    if (type == m_nMenuChartType) return;
    FillCombinationMenu(GetSubMenu(analysis, 9));
    AddHotKeyLabels(m_hMainMenu);
    if (auto* frame = dynamic_cast<CMainFrame*>(GetParent())) frame->ShowDrawToolBar(m_bDrawToolBar);
    EnableMenuItem(analysis, 4, MF_BYPOSITION | (flag ? MF_GRAYED : MF_ENABLED));
    if (type == CT_KLINE || type == CT_INTRADAY || type == CT_TICK) {
        const std::vector<CString>* allowed =
            type == CT_KLINE ? nullptr : &CZhiBiaoSwitchWnd::ChartIndicatorList(type);
        BuildIndicatorMenu(GetSubMenu(analysis, 3), 0, false, true, MainViewCommandsText(16468), allowed);
        BuildIndicatorMenu(GetSubMenu(analysis, 4), 1, true, false, MainViewCommandsText(16472), allowed);
        BuildIndicatorMenu(analysis, 5, false, false, MainViewCommandsText(16476), allowed);
        BuildCustomIndicatorMenu(analysis, 6, allowed);
    } else {
        // A tick list has no indicators: the list items stay greyed.
        for (UINT i = 3; i <= 6; ++i) EnableMenuItem(analysis, i, MF_BYPOSITION | MF_GRAYED);
    }
    RefreshMenuBar();
    m_nMenuChartType = type;
}

void CMainView::FillCombinationMenu(HMENU menu) {
    auto* view = dynamic_cast<CKLineView*>(AnalysisChart());
    if (!menu || !view) return;
    const int panes = view->GetPaneCount();
    const int limit = view->GetChartType() == CT_KLINE ? 5 : panes;
    while (GetMenuItemCount(menu) > 2) DeleteMenu(menu, 2, MF_BYPOSITION);
    if (limit == 2) return;
    if (limit == 3) {
        AppendMenuW(menu, MF_STRING, 33326, MainViewCommandsText(15676).GetString());
        return;
    }
    if (limit == 5) {
        AppendMenuW(menu, MF_STRING, 33326, MainViewCommandsText(15676).GetString());
        AppendMenuW(menu, MF_STRING, 33327, MainViewCommandsText(15680).GetString());
        AppendMenuW(menu, MF_STRING, 33328, MainViewCommandsText(15684).GetString());
    }
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        CheckMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | (i == panes - 1 ? MF_CHECKED : MF_UNCHECKED));
    RefreshMenuBar();
}

void CMainView::BuildIndicatorMenu(HMENU menu, int position, bool main, bool favourite, const CString& caption,
                                   const std::vector<CString>* allowed) {
    indicatormenu::Build(menu, position, main, favourite, caption, allowed);
}

void CMainView::BuildCustomIndicatorMenu(HMENU menu, int position, const std::vector<CString>* allowed) {
    indicatormenu::BuildCustom(menu, position, allowed);
}

// ---- Pictures and printing ----

bool CMainView::SavePanePicture(IBusinessWnd* pane, const CString& path) {
    const HWND target = pane && pane->GetSafeHwnd() ? pane->GetSafeHwnd() : m_hWnd;
    return platform::RenderWindowToPng(target, platform::Utf16ToUtf8(path.view()));
}

namespace {

CString PictureTimeName(const char16_t* ext) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    CString name;
    name.Format(u"%04d%02d%02d%02d%02d%02d.%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                t.tm_sec, ext);
    return name;
}

}  // namespace

bool CMainView::SaveBitmapFile(const platform::WindowImage& image, const CString& path, int bits) {
    if (image.Empty()) return false;
    const int depth = bits > 24 ? 32 : 24;
    const std::uint32_t row = ((static_cast<std::uint32_t>(depth) * image.width + 31) / 32) * 4;
    const std::uint32_t pixels = row * static_cast<std::uint32_t>(image.height);
    std::vector<std::uint8_t> out(54 + static_cast<std::size_t>(pixels), 0);
    const auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    put16(0, 19778);  // "BM"
    put32(2, 54 + pixels);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(image.width));
    put32(22, static_cast<std::uint32_t>(image.height));  // positive: bottom-up rows
    put16(26, 1);
    put16(28, static_cast<std::uint32_t>(depth));
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* line = out.data() + 54 + static_cast<std::size_t>(image.height - 1 - y) * row;
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            std::uint8_t* at = line + static_cast<std::size_t>(x) * (depth / 8);
            at[0] = static_cast<std::uint8_t>(p);
            at[1] = static_cast<std::uint8_t>(p >> 8);
            at[2] = static_cast<std::uint8_t>(p >> 16);
        }
    }
    std::ofstream file(platform::Utf16ToUtf8(path.view()), std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file.flush());
}

CString CMainView::SaveScreenPicture() {
    platform::WindowImage screen;
    if (!platform::RenderScreen(screen)) return CString();
    const CString folder = GetAppDir() + u"screen";
    std::error_code ec;
    std::filesystem::create_directories(platform::Utf16ToUtf8(folder.view()), ec);
    const CString path = folder + u"/" + PictureTimeName(u"bmp");
    const int depth = platform::ScreenDepth();
    if (!SaveBitmapFile(screen, path, depth > 24 ? 32 : 24)) {
        WriteLog(LOG_LEVEL_WARNING, u"screen picture not written to %s", path.GetString());
        return CString();
    }
    return path;
}

bool CMainView::SaveCaptureBitmap(HBITMAP picture, const CString& path) {
    CBitmap* bmp = CBitmap::FromHandle(picture);
    BITMAP info{};
    if (!bmp || !bmp->GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0) return false;
    platform::WindowImage image;
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    const DWORD bytes = static_cast<DWORD>(image.pixels.size() * sizeof(std::uint32_t));
    if (bmp->GetBitmapBits(bytes, image.pixels.data()) != bytes) return false;
    // A chosen region is kept at 24 bits on any display deeper than 8 bits; only the whole-screen
    // picture follows the display's own depth.
    return SaveBitmapFile(image, path, 24);
}

bool CMainView::StartScreenCapture() {
    if (m_screenshot.m_pCaptureWnd) return false;  // one capture at a time
    CRect sel;
    GetClientRect(&sel);
    if (IBusinessWnd* active = GetActivePane(); active && active->GetSafeHwnd()) {
        active->GetWindowRect(&sel);
        ScreenToClient(&sel);
    }
    auto* capture = new CCaptureWnd;
    if (!capture->Start(this, sel, m_hWnd)) {
        WriteLog(LOG_LEVEL_WARNING, u"screen capture could not start");
        if (capture->GetSafeHwnd()) capture->DestroyWindow();
        delete capture;
        return false;
    }
    m_screenshot.m_pCaptureWnd = capture;
    return true;
}

void CMainView::EndScreenCapture(bool keep) {
    const HBITMAP picture = m_screenshot.GetBitmap();
    if (!picture) return;
    if (keep) {
        const CString folder = GetAppDir() + u"screen";
        std::error_code ec;
        std::filesystem::create_directories(platform::Utf16ToUtf8(folder.view()), ec);
        CFileDialog dlg(FALSE, u"bmp", PictureTimeName(u"bmp"), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        u"BMP Files (*.bmp)|*.bmp||", this);
        dlg.m_ofn.lpstrInitialDir = folder.GetString();
        if (dlg.DoModal() == IDOK) {
            const CString path = dlg.GetPathName();
            if (SaveCaptureBitmap(picture, path)) {
                CString text;
                text.Format(MainViewCommandsText(26992).GetString(), path.GetString());
                SkinMessageBoxEx(text, MainViewCommandsText(26988), 0, FrameHwnd(this));
            } else {
                WriteLog(LOG_LEVEL_WARNING, u"screen picture not written to %s", path.GetString());
            }
        }
    }
    ::DeleteObject(picture);
}

void CMainView::SlideFloatingToolbarAway() {
    auto* frame = dynamic_cast<CMainFrame*>(GetParent());
    if (frame && frame->m_wndFloatingToolbar.GetSafeHwnd() && frame->m_wndFloatingToolbar.IsWindowVisible())
        frame->m_wndFloatingToolbar.Slide(false);
}

void CMainView::PrintPage(bool preview, bool direct) {
    if (!platform::HasDefaultPrinter()) {
        SkinMessageBox(MainViewCommandsText(18828), 0, FrameHwnd(this));
        return;
    }
    SlideFloatingToolbarAway();
    // The pointer's crosshair, its tags and information box are not part of the page: the windows
    // hear the pointer leave before the picture is taken (the next move brings them back).
    ::EnumChildWindows(m_hWnd, [](HWND child) {
        if (::IsWindowVisible(child)) ::SendMessage(child, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    });
    platform::WindowImage image;
    if (!platform::RenderWindow(m_hWnd, image) || image.Empty()) return;
    GreyForPrinting(image, CColorManager::GetInstance()->m_nSkin == 1);
    const CString title = m_strPageName.IsEmpty() ? CString(u"KVZ3") : m_strPageName;
    auto draw = [image](CDC* dc, int page, CSize size) { return page == 0 && DrawImageOnPage(dc, image, size); };
    if (preview) {
        platform::ShowPrintPreview(FrameHwnd(this), title, draw, true);
        return;
    }
    // The user picks the printer and the copies first; a cancelled dialog prints nothing. With
    // the PDF printer standing in, the dialog offers a file named after the page.
    platform::PrintChoice choice;
    if (!direct && platform::DefaultPrinterIsPdf()) choice.pdfPath = platform::NewPdfPrinterFile(title);
    if (!direct && !platform::RunPrintDialog(FrameHwnd(this), choice)) return;
    platform::PrintJob job;
    if (!job.Start(choice, title, true)) {
        WriteLog(LOG_LEVEL_WARNING, u"page print could not start");
        return;
    }
    CDC* dc = job.StartPage();
    DrawImageOnPage(dc, image, job.GetPageSize());
    job.EndPage();
    if (!job.EndDoc()) {
        WriteLog(LOG_LEVEL_WARNING, u"page print did not finish");
        return;
    }
    // Printed without a dialog to a file the user never named: where it went.
    if (direct && !job.GetPdfPath().IsEmpty()) ShowPdfWritten(job.GetPdfPath());
}

void CMainView::ShowPdfWritten(const CString& path) {
    CString text;
    text.Format(MainViewCommandsText(26992).GetString(), path.GetString());
    SkinMessageBox(text, 0, FrameHwnd(this));
}

// ---- Commands ----

void CMainView::AskSaveNewPage() {
    if (!m_bUnsaved) return;
    m_bUnsaved = false;
    if (SkinMessageBoxEx(MainViewCommandsText(19696), MainViewCommandsText(18772), MB_YESNO | MB_ICONQUESTION, FrameHwnd(this)) ==
        IDYES) {
        CDlgPageManage dlg(this, CDlgPageManage::kSaveMode);
        dlg.m_bFromQuestion = true;
        dlg.DoModal();
    }
}

void CMainView::ShowSystemPage(UINT id) {
    AskSaveNewPage();
    int size = 0;
    std::unique_ptr<unsigned char[]> blob(LoadDefaultPageBlob(size));
    if (!blob || !RestorePage(blob.get(), size)) {
        if (id == 32980) InitDefaultPage();
        else InitDefaultPage2();
    }
    // The horizontal page's own group stops after the two Chinese texts; 41104 names it in all four.
    SetPageName(MainViewCommandsText(id == 32980 ? 7218 : 41104));
    RefreshMenuBar();
}

void CMainView::OnChartCommand(UINT id) {
    IBusinessWnd* active = GetActivePane();
    if (!active) return;
    const int chartType = static_cast<int>(33233 - id);
    if (active->GetViewKind() == BUSINESS_KLINE_VIEW) {
        active->PostMessage(WM_COMMAND, id, 0);
        return;
    }
    std::int32_t product = 0;
    if (auto* board = dynamic_cast<CReportPane*>(active)) product = board->SelectedProduct();
    if (product == 0) product = CData::GetInstance()->GetDict().GetFirstQueryId();
    // A board asked for a chart keeps its place: the chart opens in the page's charts.
    if (active->GetViewKind() == BUSINESS_QUOTE_BOARD) {
        OpenChart(product, chartType);
        return;
    }
    auto* record = NewPaneRecord<KLineProductRecord>();
    record->viewKind = BUSINESS_KLINE_VIEW;
    record->totalSize = static_cast<int>(sizeof(KLineProductRecord));
    record->maximised = active->m_bMaximised;
    record->linked = active->m_bLinked;
    InitKLinePaneRecord(record);
    record->chartType = chartType;
    record->codeId = product;
    SymbolInfo info;
    if (CData::GetInstance()->GetDict().GetSymbolInfo(product, &info)) std::memcpy(record->marketKey, info.marketKey, 3);
    ChangePaneKind(active, BUSINESS_KLINE_VIEW, record);
}

void CMainView::OnNewOrder() {
    // New Order belongs to the active business window; without one it does nothing.
    IBusinessWnd* active = GetActivePane();
    if (!active) return;
    std::int32_t product = 0;
    if (auto* board = dynamic_cast<CReportPane*>(active)) {
        product = board->SelectedProduct();
    } else if (IBusinessWnd* chart = m_layout.FindFirstKLineView()) {
        product = m_layout.GetKLineProduct(chart);
    }
    if (product == 0 && !dynamic_cast<CReportPane*>(active)) {
        CTradeWindowHost::OpenNewOrder();
        return;
    }
    CGoldTrade::GetInstance()->OpenOrderWindow(product, 0, 0);
}

bool CMainView::OnPageCommand(UINT id, LPARAM lParam) {
    IBusinessWnd* active = GetActivePane();
    switch (id) {
        case 57607: PrintPage(false); return true;
        case 57608:
            // The framework's direct printing: a quote board prints its grid page by page.
            if (auto* board = dynamic_cast<CReportPane*>(active); board && board->GetBoard()) {
                if (!platform::HasDefaultPrinter()) {
                    SkinMessageBox(MainViewCommandsText(18828), 0, FrameHwnd(this));
                } else if (CGridCtrl* grid = board->GetBoard()->GetGridManager().GetGrid()) {
                    CString pdf;
                    if (grid->Print(&pdf) && !pdf.IsEmpty()) ShowPdfWritten(pdf);
                }
                return true;
            }
            PrintPage(false, true);
            return true;
        case 57609: PrintPage(true); return true;
        case 33332: {
            const CString path = SaveScreenPicture();
            if (!path.IsEmpty()) {
                CString text;
                text.Format(MainViewCommandsText(26992).GetString(), path.GetString());
                SkinMessageBoxEx(text, MainViewCommandsText(26988), 0);
                // The folder opens with the picture selected.
                if (!platform::ShowFileInFolder(path)) WriteLog(LOG_LEVEL_WARNING, u"no file manager to show %s", path.GetString());
            }
            return true;
        }
        case 33204: {
            if (CMainFrame* frame = dynamic_cast<CMainFrame*>(GetParent()); frame && !frame->m_bFullScreen)
                RefreshMenuBar();
            ClearPage();
            CRect rc;
            GetClientRect(&rc);
            IBusinessWnd* pane = NewEmptyPane(CRect(0, 0, 10, 10));
            if (pane) {
                m_layout.SetRoot(pane);
                LayoutPage();
                IBusinessWnd::Activate(pane);
            }
            SetPageName(MainViewCommandsText(18308));
            m_bUnsaved = true;
            return true;
        }
        case 33205:
        case 33206: {
            CDlgPageManage dlg(this, id == 33205 ? CDlgPageManage::kSaveMode : CDlgPageManage::kListMode);
            dlg.DoModal();
            return true;
        }
        case 32980:
        case 33227: ShowSystemPage(id); return true;
        case 32974: RefreshMenuBar(); PostPageName(); return true;
        case 33208:
        case 33209:
            if (!active) {
                SkinMessageBox(MainViewCommandsText(18740), 0, FrameHwnd(this));
                return true;
            }
            SplitPane(active, id == 33208 ? SPLIT_FIRST_TOP : SPLIT_FIRST_RIGHT);
            LayoutPage();
            return true;
        case 33210:
            if (!active) {
                SkinMessageBox(MainViewCommandsText(18744), 0, FrameHwnd(this));
                return true;
            }
            ClosePane(active);
            return true;
        case 33418: SplitPageAtEdge(0, 0.3); return true;
        case 33419: SplitPageAtEdge(1, 0.7); return true;
        case 33420: SplitPageAtEdge(2, 0.7); return true;
        case 33421: SplitPageAtEdge(3, 0.3); return true;
        case 32977:
            if (active) {
                if (active->GetViewKind() == BUSINESS_KLINE_VIEW) active->PostMessage(WM_COMMAND, id, 0);
                else PaneBack(active);
            }
            return true;
        case 33229:
        case 33230: {
            if (!active) return true;
            IBusinessWnd* board = active->GetViewKind() == BUSINESS_QUOTE_BOARD
                                      ? active
                                      : ChangePaneKind(active, BUSINESS_QUOTE_BOARD, nullptr);
            // 33229 shows the board's quote grid, 33230 its market depth board of trade tiles.
            if (auto* pane = dynamic_cast<CReportPane*>(board); pane && pane->GetBoard()) pane->GetBoard()->ShowBlock(id == 33229);
            LayoutPage();
            return true;
        }
        case 33231:
        case 33232:
        case 33233: OnChartCommand(id); return true;
        case 33235:
            for (IBusinessWnd* chart : m_layout.RegisteredViews()) chart->RefreshData();
            if (IBusinessWnd* board = FindFirstPane(BUSINESS_QUOTE_BOARD)) board->RefreshData();
            return true;
        case 33228:
        case 33236:
            // In full screen the floating toolbar slides out of the way.
            if (auto* frame = dynamic_cast<CMainFrame*>(GetParent()); frame && frame->m_bFullScreen) SlideFloatingToolbarAway();
            return true;
        case 57680:
        case 57681: ActivateNeighbour(id == 57680); return true;
        case 33763:
        case 50900: OnNewOrder(); return true;
        case 33712:
        case 33722:
        case 33723:
        case 33844:
            // Deposit, Account Summary and Reports reach the view from the floating toolbar's menus
            // in full screen: the frame's handlers do them, as from the menu bar.
            if (auto* frame = dynamic_cast<CMainFrame*>(GetParent())) frame->RunFrameCommand(id);
            return true;
        default: break;
    }
    (void)lParam;
    // The account web menus go to the trade facade by their Chinese names, as the facade dispatches.
    static const struct {
        UINT id;
        const char16_t* text;
    } kAccountMenus[] = {{33713, u"取款"}, {33714, u"更改密码"}, {33715, u"更改个人资料"}, {33716, u"合约细则"}, {33719, u"在线客服"}};
    for (const auto& menu : kAccountMenus) {
        if (menu.id != id) continue;
        CGoldTrade::GetInstance()->OpenWebMenu(CString(menu.text));
        return true;
    }
    if (id == 33721 || id == 33732) return HandleTradePaneCommand(id, GetParent());
    if (id == 33237) {  // instant news: the trade module's web page 2
        if (CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg()) trader->OpenWebPage(2);
        return true;
    }
    // The information pages: the start page (-1), real-time commentary (3), expert commentary (5)
    // and financial video (6).
    static constexpr std::pair<UINT, int> kInfoPages[] = {{33842, -1}, {33843, 3}, {33845, 5}, {33846, 6}};
    for (const auto& [command, page] : kInfoPages) {
        if (command != id) continue;
        if (CGoldTraderDlg* trader = CGoldTrade::GetInstance()->GetTraderDlg()) trader->OpenWebPage(page);
        return true;
    }
    if (id == 33334) {
        CEditBlockStock dlg;
        dlg.DoModal();
        return true;
    }
    if (id == 33364) {
        CDlgZhouQiCiXu dlg(this);
        dlg.DoModal();
        return true;
    }
    // Chart commands go to the active K-line view.
    const bool forwarded = (id >= 41000 && id <= 50000) || (id >= 32888 && id <= 32899) || (id >= 33324 && id <= 33328) ||
                           (id >= 699 && id <= 729) || id == 33244 || id == 33443 || id == 33267 || id == 32919 ||
                           id == 33245 || id == 33246 || id == 33247 || (id >= 33414 && id <= 33417) || id == 33442;
    if (forwarded) {
        // The Analysis menu's commands reach its chart while another pane of the page is active.
        const bool analysis = (id >= 41000 && id <= 50000) || (id >= 33324 && id <= 33328) || (id >= 699 && id <= 729) ||
                              id == 33267 || (id >= 33414 && id <= 33417) || id == 33442;
        IBusinessWnd* target = active;
        if (analysis && (!active || active->GetViewKind() != BUSINESS_KLINE_VIEW) && AnalysisChart()) target = AnalysisChart();
        if (target) target->PostMessage(WM_COMMAND, id, 0);
        if (id >= 699 && id <= 729) {
            auto* frame = dynamic_cast<CMainFrame*>(GetParent());
            if (frame && !frame->IsDrawToolBarVisible()) {
                frame->ShowDrawToolBar(true);
                m_bDrawToolBar = true;
            }
        }
        // The combination chosen is ticked in the Analysis menu.
        if (id >= 33324 && id <= 33328) {
            if (HMENU combination = GetAnalysisMenu() ? GetSubMenu(GetAnalysisMenu(), 9) : nullptr) {
                for (int i = 0; i < GetMenuItemCount(combination); ++i)
                    CheckMenuItem(combination, static_cast<UINT>(i),
                                  MF_BYPOSITION | (GetMenuItemID(combination, i) == id ? MF_CHECKED : MF_UNCHECKED));
                RefreshMenuBar();
            }
        }
        return true;
    }
    if (id == 33423) {
        if (active) active->PostMessage(WM_COMMAND, 33350, 0);
        return true;
    }
    if (id == 32935) {
        if (active && active->GetViewKind() == BUSINESS_QUOTE_BOARD) active->PostMessage(WM_COMMAND, 50009, 0);
        return true;
    }
    if (id >= 40000 && id <= 40999) {
        RefreshMenuBar();
        PostPageName();
        return true;
    }
    return false;
}

void CMainView::AddToBlock(UINT command, std::int32_t product) {
    CZiXuan& zx = CData::GetInstance()->GetZiXuan();
    if (command == 32766) {
        // The name is asked first; the limit is told when the user confirms a name.
        CDlgEditBlockName dlg(GetParent());
        dlg.m_nMode = 0;
        if (dlg.DoModal() != IDOK) return;
        if (static_cast<int>(zx.GetBlockNames().size()) >= CZiXuan::kMaxBlocks) {
            SkinMessageBox(MainViewCommandsText(25804), 0, FrameHwnd(this));
            return;
        }
        const CString name = dlg.GetBlockName();
        if (name.IsEmpty() || zx.BlockExists(name)) return;
        zx.AddBlock(name);
        zx.SaveBlocks();
        return;
    }
    if (command < 32760 || command > 32765) return;
    const std::vector<CString> names = zx.GetBlockNames();
    const std::size_t at = command - 32760;
    if (at >= names.size() || product <= 0) return;
    if (zx.AddToBlock(names[at], product) == -1) {
        CString text;
        text.Format(MainViewCommandsText(26244).GetString(), CZiXuan::kMaxIds);
        SkinMessageBox(text, 0, FrameHwnd(this));
    } else {
        zx.SaveBlocks();
    }
    RequestWatchListUpload();
}

bool CMainView::UpdateCommandState(UINT id, CCmdUI* ui) {
    // The chart commands act on the active K-line view, or on the chart that owns the Analysis
    // menu while another pane of the page is active; their marks follow the same chart.
    auto* chart = dynamic_cast<CKLineView*>(GetActivePane());
    if (!chart) chart = dynamic_cast<CKLineView*>(AnalysisChart());
    if (id >= 33324 && id <= 33328) {
        ui->SetCheck(chart && static_cast<int>(id - 33323) == chart->GetPaneCount());
        return true;
    }
    if (id == 33267) {
        int on = 0;
        if (chart && chart->GetChartType() == CT_KLINE) on = chart->GetKLineWnd().m_bMultiOverlay ? 1 : 0;
        if (chart && chart->GetChartType() == CT_INTRADAY) on = chart->GetFenShiWnd().m_bMultiOverlay ? 1 : 0;
        ui->SetCheck(on);
        return true;
    }
    if (id == 32919) {
        ui->Enable(chart && chart->GetChartType() == CT_KLINE);
        return true;
    }
    if (id >= 33245 && id <= 33247) {
        ui->SetCheck(CConfig::GetInstance()->m_nExRightsMode == static_cast<int>(id - 33245));
        return true;
    }
    return false;
}

BOOL CMainView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (nCode == CN_UPDATE_COMMAND_UI) return pExtra && UpdateCommandState(nID, static_cast<CCmdUI*>(pExtra)) ? TRUE : FALSE;
    if (nCode != CN_COMMAND) return FALSE;
    if (nID == 33334) {  // watch-list management
        CEditBlockStock dlg;
        dlg.DoModal();
        return TRUE;
    }
    return OnPageCommand(nID, 0) ? TRUE : FALSE;
}

LRESULT CMainView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case CCaptureWnd::kEndMessage:
            EndScreenCapture(wParam != 0);
            return 0;
        case WM_MAINVIEW_ADDTOBLOCK:
            AddToBlock(static_cast<UINT>(wParam), static_cast<std::int32_t>(lParam));
            return 1;
        case WM_BUSINESSWND_CMD:
            OnBusinessCmd(static_cast<int>(wParam), IBusinessWnd::FromPaneHandle(reinterpret_cast<HWND>(lParam)));
            return 0;
        case WM_LAYOUT_RETIRED:
            m_layout.DeleteRetired(false);
            return 0;
        case WM_TIMER:
            if (wParam == CLayoutManager::kRetireTimer) {
                m_layout.DeleteRetired(false);
                return 0;
            }
            break;
        case WM_MAINVIEW_TRADELINES:
            m_layout.RefreshAllTradeLines();
            return 0;
        case WM_MAINVIEW_CHARTMODE:
            if (auto* frame = dynamic_cast<CMainFrame*>(GetParent()); frame && frame->IsWindowVisible()) frame->ApplyChartMode();
            return 0;
        case WM_MAINVIEW_SHOWPANE: {
            // A pane asks to show a record's kind; the record is ours now.
            auto* record = reinterpret_cast<PaneRecord*>(lParam);
            IBusinessWnd* pane = IBusinessWnd::FromPaneHandle(reinterpret_cast<HWND>(wParam));
            if (pane && record) ChangePaneKind(pane, record->viewKind, record);
            else FreePaneRecord(record);
            return 0;
        }
        case WM_COMMAND:
            // New window at a side of a pane (from its menu): the edge of the page.
            if (LOWORD(wParam) >= 33418 && LOWORD(wParam) <= 33421 && lParam != 0) {
                OnPageCommand(LOWORD(wParam), lParam);
                return 0;
            }
            // A menu choice sent to the view itself (the floating toolbar's menus in full screen):
            // what the view does not do, the frame does, as for the same choice in the menu bar.
            if (lParam == 0) {
                if (OnCommand(wParam, lParam)) return 0;
                if (auto* frame = dynamic_cast<CMainFrame*>(GetParent())) frame->RunFrameCommand(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_DATA_UPDATE:
            if (wParam == DU_CONFIG) {
                Invalidate();
                RedrawPaneButtons();
            } else if (wParam == DU_LANGUAGE) {
                RenameLatestPage();
            } else if (wParam == 15) {
                if (IBusinessWnd* a = GetActivePane(); a && a->GetViewKind() == BUSINESS_QUOTE_BOARD) RefreshMenuBar();
                OnPageCommand(33235, 0);
            } else if (wParam == DU_ZIXUAN_ITEMS) {
                // The mini window lists the watch-list too; it takes this notice only directly.
                if (CGoldTrade::GetInstance()->GetTraderDlg()) CGoldTrade::GetInstance()->NotifyMiniMode(DU_ZIXUAN_ITEMS);
            } else if (wParam == 25 || wParam == 29) {
                if (IBusinessWnd* primary = m_layout.GetPrimary()) primary->PostMessage(WM_DATA_UPDATE, 30, 0);
            }
            // The frame follows a language change itself and asks the view first (menus before the bar).
            return 0;
        default:
            break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
