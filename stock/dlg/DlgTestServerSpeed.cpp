/*
 * Tests the configured quote servers (kind 0) and trade servers (kind 1), shows each kind in its
 * own grid and passes the ticked servers to the switch callbacks. OnInitDialog builds the
 * controls, gets the ping interface, reads both lists and starts both tests; a window message then
 * leads to OnResult, which fills and sorts that kind's grid. Grids, server vectors and testing
 * flags share the kind as index, and a row finds its server through the index in its check cell.
 * The ping interface outlives the dialog: the destructor parks it in a list common to all dialogs.
 */
#include "dlg/DlgTestServerSpeed.h"

#include <algorithm>
#include <string>

#include "controls/MemDCLy.h"
#include "controls/TradeDraw.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "dlg/DlgLogin.h"
#include "dlg/LoginWndHolder.h"
#include "dlg/SkinMessageBox.h"
#include "grid/GridDefs.h"
#include "grid/GridPublic.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Brush.h"
#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/Profile.h"
#include "platform/Resource.h"
#include "platform/Time.h"

namespace {

// Shared by all instances: DoModal lets a headless run through when it is set, and OnInitDialog
// calls it with the dialog.
CDlgTestServerSpeed::ShowHook g_dlgTestServerSpeedHook;
// One interface given up by a closed dialog, with the GetTickCount64 value of that moment;
// ReleaseParked measures its age from it.
struct Parked {
    unsigned long long tick;
    IPingrove* pingrove;
};
// Interfaces still parked when the program ends are finished then.
struct ParkedList {
    std::vector<Parked> items;
    ~ParkedList() {
        for (Parked& p : items) {
            p.pingrove->Finish();
            ReleasePingroveInterface(p.pingrove);
        }
    }
};
ParkedList g_parkedList;
// An alias for the list inside g_parkedList, so the code below works on the plain vector while the
// owner's destructor still does the final clean-up.
std::vector<Parked>& g_parked = g_parkedList.items;

// Colour kind k of the skin is colour k - 2 of the colour manager's set.
COLORREF DlgTestServerSpeedKind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }
bool Vietnamese() { return CLangPublic::GetInstance()->GetLang() == 3; }

// Registers the dialog template under IDD from text. The static local runs the lambda on the first
// call only, so opening further dialogs does not register it again.
void RegisterDlgTestServerSpeedLayout() {
    static const bool once = [] {
        const std::string layout =
            "DIALOG 0 0 531 395 0x90C800C8\n"
            "CONTROL Button 1227 10 361 75 24 0x40010000\n"
            "CONTROL Button 1229 446 361 75 24 0x40010000\n"
            "CONTROL Button 1230 107 361 90 24 0x40010000\n";
        platform::Resource::Register(platform::ResType::Dialog, CDlgTestServerSpeed::IDD,
                                     std::vector<std::uint8_t>(layout.begin(), layout.end()));
        return true;
    }();
    (void)once;
}

// Reads one ini text. A missing key gives def, and the buffer cuts a longer value at 259
// characters plus the terminator.
CString Profile(const CString& file, const CString& section, const CString& key, const char16_t* def) {
    char16_t buf[260] = {};
    GetPrivateProfileStringW(section, key, def, buf, 260, file);
    return CString(buf);
}

// The row's place in the kind's list, kept as the check cell's data.
int EntryOf(const CGridCtrl& grid, int row) { return static_cast<int>(grid.GetItemData(row, 0)); }

// What CompareRows needs beyond the two cells. It travels as an LPARAM to a SortContext on
// SortGrid's stack, so it is valid only while that sort runs.
struct SortContext {
    CGridCtrl* grid;
    const std::vector<CDlgTestServerSpeed::TestSvrSpeed_Server>* servers;
    int col;
    bool ascending;
};

// Load as a whole percentage for breaking ties: 45 of 200 is 22.5 and gives 22. An unknown load
// (-1) or a capacity of zero or less gives 0, which also avoids the division by zero.
int LoadPercent(const CDlgTestServerSpeed::TestSvrSpeed_Server& s) {
    if (s.capacity <= 0 || s.load < 0) return 0;
    return static_cast<int>(static_cast<double>(s.load) / s.capacity * 100.0);
}

// The sort callback gets cell addresses, not row numbers, so the row is found by comparing
// addresses down the column. Row 0 is the header and is skipped; -1 means the cell is not in this
// column.
int RowOfCell(const CGridCtrl& grid, int col, LPARAM cell) {
    for (int r = 1; r < grid.GetRowCount(); ++r)
        if (reinterpret_cast<LPARAM>(grid.GetCell(r, col)) == cell) return r;
    return -1;
}

// Orders two cells of the sorted column by the servers behind them: cell to row, row to list
// index, index to server record. That gives access to the numeric latency and load, which the
// cell's text alone does not.
int CompareRows(LPARAM a, LPARAM b, LPARAM context) {
    const auto* ctx = reinterpret_cast<const SortContext*>(context);
    const int ra = RowOfCell(*ctx->grid, ctx->col, a), rb = RowOfCell(*ctx->grid, ctx->col, b);
    if (ra < 0 || rb < 0) return 0;
    const auto& sa = (*ctx->servers)[static_cast<std::size_t>(EntryOf(*ctx->grid, ra))];
    const auto& sb = (*ctx->servers)[static_cast<std::size_t>(EntryOf(*ctx->grid, rb))];
    // The name column sorts by text alone, so servers without a latency are not set apart there.
    if (ctx->col != 1) {
        // Rows without a latency stay at the end in both directions.
        if (sa.latency == -1 && sb.latency == -1) return 0;
        // The sign depends on the direction because a fixed sign would put these rows first in one
        // of the two directions.
        if (sa.latency == -1) return ctx->ascending ? 1 : -1;
        if (sb.latency == -1) return ctx->ascending ? -1 : 1;
    }
    // Equal latencies are decided by load: of two servers at 40 ms, one at 30 percent compares
    // lower than one at 60. Equal percentages fall through to the ordinary comparison.
    if (ctx->col == 2 && sa.latency == sb.latency) {
        const int la = LoadPercent(sa), lb = LoadPercent(sb);
        if (la != lb) return la < lb ? -1 : 1;
    }
    // The cases match the compare kinds OnInitDialog gives the columns: latency as a real number,
    // load as an integer, name and verdict as text.
    switch (ctx->col) {
    case 2: return CGridCtrl::CompareReal(a, b, 0);
    case 3: return CGridCtrl::CompareInteger(a, b, 0);
    default: return CGridCtrl::CompareText(a, b, 0);
    }
}

}  // namespace

void CDlgTestServerSpeed::SetShowHook(ShowHook hook) { g_dlgTestServerSpeedHook = std::move(hook); }
std::size_t CDlgTestServerSpeed::ParkedCount() { return g_parked.size(); }

// Finishes and releases the interfaces parked for longer than the given time. The test is strict,
// so an entry exactly that old stays; with 30000, one parked 31 seconds ago goes and one parked 20
// seconds ago waits for a later call.
void CDlgTestServerSpeed::ReleaseParked(unsigned long long olderThanMs) {
    const unsigned long long now = GetTickCount64();
    for (auto it = g_parked.begin(); it != g_parked.end();) {
        if (now - it->tick > olderThanMs) {
            it->pingrove->Finish();
            ReleasePingroveInterface(it->pingrove);
            // erase gives the next valid iterator, so only the other branch may advance it.
            it = g_parked.erase(it);
        } else {
            ++it;
        }
    }
}

// The comma expression registers the template before the base class constructor receives its id; a
// call in the constructor body would come after the base is built.
CDlgTestServerSpeed::CDlgTestServerSpeed(CWnd* parent) : CDialog((RegisterDlgTestServerSpeedLayout(), IDD), parent) {
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 2, 32, u"宋体");
    // The login window owns the running connections.
    m_switchMarket = [](const CString& host, int port) {
        // The login window is looked up when the switch happens, not when the dialog is built, so
        // no pointer to it is kept that could go stale.
        if (CDlgLogin* login = CLoginWndHolder::GetInstance()->GetLoginDlg()) login->SwitchMarketServer(host, port);
    };
    m_switchTrade = [](const CString& host, int port) {
        if (CDlgLogin* login = CLoginWndHolder::GetInstance()->GetLoginDlg()) login->SwitchTradeServer(host, port);
    };
}

CDlgTestServerSpeed::~CDlgTestServerSpeed() {
    // A test may still run and post its result: the interface is parked, and released by a later
    // dialog once its tests have long ended.
    ReleaseParked(30000);
    // Null when OnInitDialog never ran, for example after a headless DoModal that returned at
    // once.
    if (m_pPingrove) {
        // Notification is cut before parking, because the window handle given in OnInitDialog is
        // about to lose its dialog.
        m_pPingrove->SetNotify(nullptr, 0);
        g_parked.push_back({GetTickCount64(), m_pPingrove});
    }
}

INT_PTR CDlgTestServerSpeed::DoModal() {
    // Returns before any window exists, so no server list is read and no test is started.
    if (!g_dlgTestServerSpeedHook && platform::IsHeadless()) return IDCANCEL;
    return CDialog::DoModal();
}

// Maps a latency to the text id of its verdict. Each limit belongs to the slower class: 49 gives
// 26764, 50 gives 26768. Up to 9999 ms the server counts as usable, from 10000 on it does not.
// usable must not be null.
UINT CDlgTestServerSpeed::Verdict(int latency, bool* usable) {
    // The cast turns a negative latency into a huge number: -1 becomes 4294967295, passes every
    // limit and ends as unusable without a check of its own.
    const unsigned ms = static_cast<unsigned>(latency);
    *usable = ms < 10000;
    if (ms < 50) return 26764;
    if (ms < 150) return 26768;
    if (ms < 300) return 26772;
    if (ms < 500) return 26776;
    if (ms < 10000) return 26780;
    return 26728;
}

// Zero load is tested first, so 0 of 0 shows "0" and not dashes. A small load such as 1 of 500
// shows "1", so that it is not mistaken for none; 45 of 200 is 22.5 and shows "22".
CString CDlgTestServerSpeed::LoadText(unsigned load, unsigned capacity) {
    if (load == 0) return u"0";
    // A load without a capacity is no percentage.
    if (capacity == 0) return u"---";
    const double percent = static_cast<double>(load) / capacity * 100.0;
    if (percent < 1.0) return u"1";
    CString t;
    t.Format(u"%d", static_cast<int>(percent));
    return t;
}

// The order matters: the ping interface must exist before LoadServerLists, which calls SetUser on
// it; the rows must exist before FitColumns measures them; and the tests start last, when grids
// and buttons can show their progress.
BOOL CDlgTestServerSpeed::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(26732));
    // The template's plain buttons are hidden before the skinned ones are created, since both use
    // the same ids and a later lookup could find the new ones. Ids without a control are skipped.
    for (UINT id : {1227u, 1229u, 1230u, 1228u, 1231u, 1232u, 1086u})
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);
    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    // Position and size here are placeholders that OnSize replaces. The message passed as msg is
    // the one WindowProc handles for that button.
    auto setUp = [&](CPngButtonEx& b, UINT text, UINT id, UINT msg) {
        b.Create(LANG_TEXT(text).GetString(), CRect(0, 0, 75, 24), this, id, msg);
        b.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
        b.m_pFont = &m_font;
        b.m_crBack = DlgTestServerSpeedKind(50);
        b.m_crText = DlgTestServerSpeedKind(91);
    };
    setUp(m_btnRetest, 26716, 1227, kRetestMsg);
    setUp(m_btnReconnect, 26756, 1230, kReconnectMsg);
    setUp(m_btnClose, 26740, 1229, kCloseMsg);

    const std::vector<CString> titles = {CString(), LANG_TEXT(26692), LANG_TEXT(26700), LANG_TEXT(26696), LANG_TEXT(26748)};
    const int widths[5] = {Vietnamese() ? 60 : 25, 120, 120, 120, Vietnamese() ? 168 : 118};
    const int kinds[5] = {GVCMP_TEXT, GVCMP_TEXT, GVCMP_REAL, GVCMP_INTEGER, GVCMP_TEXT};
    for (int k = 0; k < 2; ++k) {
        CGridCtrl& g = m_grid[k];
        // A provisional rectangle; OnSize gives both grids their real place.
        g.Create(CRect(0, 0, 100, 100), this, kGridIds[k]);
        g.SetColumnCount(5);
        g.SetFixedRowCount(1);
        GetGridPublic()->InitListGrid(titles, &g);
        // The list set-up's header colours are one and the same in the white skin (the titles
        // vanish): the dialog's strip and text colours keep them readable in both skins.
        for (int c = 0; c < 5; ++c) {
            g.SetItemBkColour(0, c, DlgTestServerSpeedKind(92));
            g.SetItemFgColour(0, c, DlgTestServerSpeedKind(91));
        }
        // Below the rows the grid shows the dialog's background, not the header colour (a dark
        // block in the white skin).
        g.m_crGridBkColour = DlgTestServerSpeedKind(50);
        g.SetListMode(TRUE);
        g.SetRowHeight(0, 25);
        for (int c = 0; c < 5; ++c) {
            g.SetColumnWidth(c, widths[c]);
            g.SetColumnCompareKind(c, kinds[c]);
        }
        g.ShowWindow(SW_SHOW);
    }
    m_pPingrove = GetPingroveInterface();
    m_pPingrove->Init();
    // Results are announced to this window as WM_TESTSPEED_RESULT, which WindowProc passes on to
    // OnResult.
    m_pPingrove->SetNotify(m_hWnd, WM_TESTSPEED_RESULT);
    m_pPingrove->Reset();
    m_pPingrove->SetOption(1);
    LoadServerLists();
    // The dialog's border and the lists' margins (6 px each side) around the columns.
    CRect outer, inner;
    GetWindowRect(&outer);
    GetClientRect(&inner);
    const int frame = std::max(0, outer.Width() - inner.Width());
    // The width grows with the columns but never falls below the minimum. With the default widths
    // 25 + 3 * 120 + 118 = 503, FitColumns gives 523, and the 12 px of margins plus the frame
    // already exceed 531.
    SetWindowPos(nullptr, 0, 0, std::max(Vietnamese() ? 680 : 531, FitColumns() + 12 + frame), 395, SWP_NOMOVE | SWP_NOZORDER);
    CenterWindow(GetParent());
    CRect rc;
    GetClientRect(&rc);
    // Lays out the controls directly, so the first layout does not depend on the resize having
    // sent a size message.
    OnSize(0, rc.Width(), rc.Height());
    StartKind(0);
    StartKind(1);
    if (g_dlgTestServerSpeedHook) {
        const HWND self = m_hWnd;
        // The lambda keeps the window handle instead of this and looks the dialog up when it runs.
        // If the handle no longer leads to a dialog of this type, or the hook was cleared, nothing
        // is called.
        platform::RunOnUiThread([self] {
            if (auto* dlg = dynamic_cast<CDlgTestServerSpeed*>(CWnd::FromHandle(self)); dlg && g_dlgTestServerSpeedHook) g_dlgTestServerSpeedHook(*dlg);
        });
    }
    return TRUE;
}

// Rebuilds both server vectors and grids from the ini files. Vector and rows are emptied together,
// because the rows hold indexes into the vector.
void CDlgTestServerSpeed::LoadServerLists() {
    CConfig* config = CConfig::GetInstance();
    m_wDefaultPort[0] = config->m_wDefaultMarketPort;
    m_wDefaultPort[1] = config->m_wDefaultTradePort;
    // The user is cleared first and set again only together with the account's own file, so the
    // interface and the list shown here refer to the same source.
    m_pPingrove->SetUser(CString());
    const CString quoteFile = platform::PathJoin(config->GetEnvDir(), u"tessfeed.ini");
    // The account's own trade-server file, else the environment's.
    CString tradeFile = config->GetEnvServerIni();
    const CString account = config->GetAccount();
    const CString own = CConfig::AccountServerIni(account);
    if (!own.IsEmpty() && PathFileExistsW(own)) {
        tradeFile = own;
        m_pPingrove->SetUser(account);
    }
    struct Source {
        CString file, section, hostKey;
    };
    // The host key is a format for a number counted from 1: the quote file uses IP1, IP2 and so
    // on, the trade file host1, host2.
    const Source sources[2] = {{quoteFile, u"stocksvr", u"IP%d"}, {tradeFile, u"ZPGAMESVR", u"host%d"}};
    for (int k = 0; k < 2; ++k) {
        m_servers[k].clear();
        m_grid[k].SetRowCount(1);
        // A missing count reads as 0 and leaves a grid with only its header.
        const int count = static_cast<int>(GetPrivateProfileIntW(sources[k].section, u"count", 0, sources[k].file));
        // The cap of 256 keeps a wrong count from filling the grid; a negative one gives no rows.
        for (int n = 1; n <= std::min(count, 256); ++n) {
            CString hostKey, portKey;
            hostKey.Format(sources[k].hostKey.GetString(), n);
            portKey.Format(u"port%d", n);
            TestSvrSpeed_Server s;
            s.host = Profile(sources[k].file, sources[k].section, hostKey, u"0.0.0.0");
            s.port = static_cast<WORD>(GetPrivateProfileIntW(sources[k].section, portKey, 0, sources[k].file));
            m_servers[k].push_back(s);
        }
        CGridCtrl& g = m_grid[k];
        for (std::size_t i = 0; i < m_servers[k].size(); ++i) {
            const TestSvrSpeed_Server& s = m_servers[k][i];
            const int row = g.InsertRow(u"");
            // Sorting changes the order of the rows but not of the vector, so this index is what
            // leads from a row back to its server.
            g.SetItemData(row, 0, static_cast<LPARAM>(i));
            CString name;
            const CString station = LANG_TEXT(k == 0 ? 26720 : 26724);
            if (s.host == m_strDefaultHost[k] && s.port == m_wDefaultPort[k])
                name.Format(u"%s%d(%s)", station.GetString(), static_cast<int>(i + 1), LANG_TEXT(26784).GetString());
            else
                name.Format(u"%s%d", station.GetString(), static_cast<int>(i + 1));
            g.SetItemText(row, 1, name.GetString());
            for (int c = 2; c <= 4; ++c) g.SetItemText(row, c, u"---");
            // The data of the verdict cell is the usable flag: 0 until OnResult stores 1, and
            // Reconnect accepts only 1.
            g.SetItemData(row, 4, 0);
            g.SetRowHeight(row, 25);
        }
        g.InitCheckColumn(0);
        g.Invalidate();
    }
}

// Measures texts with the cells that draw them, so font and margin are right. It runs before any
// result arrives, so it must allow for every verdict in advance instead of reading them from the
// rows.
int CDlgTestServerSpeed::FitColumns() {
    std::vector<CString> verdicts;
    for (UINT id : {26764u, 26768u, 26772u, 26776u, 26780u, 26728u}) {
        verdicts.push_back(LANG_TEXT(id));
        verdicts.push_back(LANG_TEXT(id) + u"(" + LANG_TEXT(26760) + u")");
    }
    verdicts.push_back(u"数据源断开");
    int widest = 0;
    for (int k = 0; k < 2; ++k) {
        CGridCtrl& g = m_grid[k];
        // An empty list has no data cell to measure with, so the grid's default cell stands in.
        CGridCellBase* body = g.GetRowCount() > 1 ? g.GetCell(1, 1) : g.GetDefaultCell(FALSE, FALSE);
        int total = 0;
        for (int c = 0; c < g.GetColumnCount(); ++c) {
            int need = 0;
            auto take = [&](CGridCellBase* cell, const CString& text) {
                // Text width plus both margins plus 4 px of slack: 100 px of text with a margin of
                // 3 needs 110.
                if (cell) need = std::max(need, static_cast<int>(cell->GetTextExtent(text.GetString(), nullptr).cx + 2 * cell->GetMargin()) + 4);
            };
            // Column 0 holds only the check marks and keeps its set width.
            if (c > 0) {
                take(g.GetCell(0, c), g.GetItemText(0, c));
                for (int r = 1; r < g.GetRowCount(); ++r) take(g.GetCell(r, c), g.GetItemText(r, c));
                if (c == 4)
                    for (const CString& v : verdicts) take(body, v);
            }
            // Columns are only widened, so the widths from OnInitDialog act as minimums.
            if (need > g.GetColumnWidth(c)) g.SetColumnWidth(c, need);
            total += g.GetColumnWidth(c);
        }
        // Room for the list's own scroll bar and frame.
        widest = std::max(widest, total + 20);
        g.ResetScrollBars();
    }
    return widest;
}

// Starts the test of one kind. Its rows go back to dashes and their usable flags to 0, so
// Reconnect refuses them until new results are in.
void CDlgTestServerSpeed::StartKind(int kind) {
    CGridCtrl& g = m_grid[kind];
    for (int r = 1; r < g.GetRowCount(); ++r) {
        for (int c = 2; c <= 4; ++c) g.SetItemText(r, c, u"---");
        g.SetItemData(r, 4, 0);
    }
    m_bTesting[kind] = 1;
    // The button follows kind 0 here. OnInitDialog and Retest start kind 0 first, so a start of
    // kind 1 right after it leaves the button disabled; OnResult enables it once both flags are
    // clear.
    if (m_bTesting[0]) {
        m_btnRetest.SetWindowText(LANG_TEXT(26712));
        m_btnRetest.EnableWindow(FALSE);
    } else {
        m_btnRetest.SetWindowText(LANG_TEXT(26716));
        m_btnRetest.EnableWindow(TRUE);
    }
    m_pPingrove->SetParam(0);
    m_pPingrove->SetEnvironment(CConfig::GetInstance()->m_bDemo ? 1 : 0);
    std::list<TestServerResult> none;
    // The first argument 1 starts a test, and the list passed is empty; OnResult calls the same
    // method with 0 to collect the results.
    m_pPingrove->Test(1, kind == 0 ? PINGROVE_QUOTE : PINGROVE_TRADE, none);
    g.Invalidate();
}

// Takes over the finished results of one kind. Any value other than PINGROVE_QUOTE is treated as
// the trade kind.
void CDlgTestServerSpeed::OnResult(int pingroveKind) {
    const int kind = pingroveKind == PINGROVE_QUOTE ? 0 : 1;
    m_bTesting[kind] = 0;
    if (!m_bTesting[0] && !m_bTesting[1]) {
        m_btnRetest.SetWindowText(LANG_TEXT(26716));
        m_btnRetest.EnableWindow(TRUE);
    }
    std::list<TestServerResult> results;
    m_pPingrove->Test(0, pingroveKind, results);
    // Points at the first preferred result. The pointer stays good because the list is not changed
    // afterwards, and the row loop compares addresses with it.
    const TestServerResult* preferred = nullptr;
    for (const TestServerResult& r : results)
        if (r.preferred) {
            preferred = &r;
            break;
        }
    CGridCtrl& g = m_grid[kind];
    for (int row = 1; row < g.GetRowCount(); ++row) {
        // Cleared before the lookup, so a server without a result cannot keep the flag of an
        // earlier test.
        g.SetItemData(row, 4, 0);
        // A reference, so the numbers written below land in the vector that CompareRows reads.
        TestSvrSpeed_Server& s = m_servers[kind][static_cast<std::size_t>(EntryOf(g, row))];
        const TestServerResult* found = nullptr;
        for (const TestServerResult& r : results)
            if (r.host == s.host && static_cast<WORD>(r.port) == s.port) {
                found = &r;
                break;
            }
        if (!found) {
            g.SetItemText(row, 2, u"---");
            g.SetItemText(row, 3, u"---");
            g.SetItemText(row, 4, LANG_TEXT(26728).GetString());
            // A latency of -1 is what makes CompareRows put the row at the end.
            s.latency = s.load = s.capacity = -1;
            continue;
        }
        CString latency;
        latency.Format(u"%d", found->latency);
        g.SetItemText(row, 2, latency.GetString());
        g.SetItemText(row, 3, LoadText(found->load, found->capacity).GetString());
        bool usable = false;
        CString verdict = LANG_TEXT(Verdict(found->latency, &usable));
        // A quote server that answers quickly but is not connected is still unusable, so this
        // overrides the verdict from the latency. Trade servers are not held to it.
        if (kind == 0 && found->connected != 1) {
            verdict = u"数据源断开";
            usable = false;
        }
        // The preferred mark is added only to a usable server, so it never stands beside a verdict
        // that Reconnect would refuse.
        if (usable && found == preferred) verdict += u"(" + LANG_TEXT(26760) + u")";
        g.SetItemText(row, 4, verdict.GetString());
        g.SetItemData(row, 4, usable ? 1 : 0);
        s.latency = found->latency;
        s.load = static_cast<int>(found->load);
        s.capacity = static_cast<int>(found->capacity);
    }
    // Lowest latency first, which puts the quickest measured servers on top after each result.
    SortGrid(kind, 2, true);
}

void CDlgTestServerSpeed::SortGrid(int kind, int col, bool ascending) {
    SortContext ctx{&m_grid[kind], &m_servers[kind], col, ascending};
    m_grid[kind].SetCompareFunction(&CompareRows);
    m_grid[kind].SortItems(col, ascending ? TRUE : FALSE, reinterpret_cast<LPARAM>(&ctx));
    m_grid[kind].Invalidate();
}

// A kind whose test is still running is left alone; only finished kinds start again.
void CDlgTestServerSpeed::Retest() {
    if (!m_bTesting[0]) StartKind(0);
    if (!m_bTesting[1]) StartKind(1);
}

void CDlgTestServerSpeed::ClickRow(int kind, int row) {
    CGridCtrl& g = m_grid[kind];
    if (row < 1 || row >= g.GetRowCount()) return;
    if (g.IsItemChecked(row, 0)) {
        g.SetItemCheck(row, 0, FALSE);
    } else {
        // All ticks are cleared first, so a click leaves one row ticked at most. Clicking a row
        // that is already ticked takes the branch above and leaves none.
        for (int r = 1; r < g.GetRowCount(); ++r) g.SetItemCheck(r, 0, FALSE);
        g.SetItemCheck(row, 0, TRUE);
    }
    g.Invalidate();
}

// Uses the first ticked row of each grid; one grid alone is enough. Both choices are checked
// before either connection is switched, so an unusable trade server also keeps the quote
// connection as it is, and the dialog stays open for another choice.
void CDlgTestServerSpeed::Reconnect() {
    int selected[2] = {-1, -1};
    for (int k = 0; k < 2; ++k)
        for (int r = 1; r < m_grid[k].GetRowCount(); ++r)
            if (m_grid[k].IsItemChecked(r, 0)) {
                selected[k] = r;
                break;
            }
    if (selected[0] < 0 && selected[1] < 0) {
        SkinMessageBox(LANG_TEXT(26792), 0, nullptr);
        return;
    }
    bool usable = true;
    for (int k = 0; k < 2; ++k)
        if (selected[k] >= 0 && m_grid[k].GetItemData(selected[k], 4) != 1) usable = false;
    if (!usable) {
        SkinMessageBox(LANG_TEXT(26800), 0, nullptr);
        return;
    }
    for (int k = 0; k < 2; ++k) {
        if (selected[k] < 0) continue;
        // After sorting, the row number says nothing about the place in the vector, hence the way
        // through EntryOf.
        const TestSvrSpeed_Server& s = m_servers[k][static_cast<std::size_t>(EntryOf(m_grid[k], selected[k]))];
        auto& sw = k == 0 ? m_switchMarket : m_switchTrade;
        // Calling an empty std::function would throw, so a switch that is not set is passed over.
        if (sw) sw(s.host, s.port);
    }
    EndDialog(IDOK);
}

BOOL CDlgTestServerSpeed::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* nm = reinterpret_cast<const GV_NOTIFY*>(lParam);
    for (int k = 0; k < 2 && nm; ++k) {
        if (nm->hdr.idFrom != kGridIds[k]) continue;
        const int code = static_cast<int>(nm->hdr.code);
        // Clicks in the check column are left out here. A double click on a header sorts again by
        // the grid's current column and direction, or by latency when no sort column is set.
        if (code == GVN_CLICK && nm->iRow >= 1 && nm->iColumn != 0) ClickRow(k, nm->iRow);
        else if (code == GVN_DBLCLICK && nm->iRow == 0 && nm->iColumn >= 1)
            SortGrid(k, m_grid[k].GetSortColumn() < 0 ? 2 : m_grid[k].GetSortColumn(), m_grid[k].GetSortAscending() != 0);
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

// A button can arrive as its own message or as WM_COMMAND with its id, and both lead to the same
// method. OnOK and OnCancel are empty in the class, so leaving the dialog goes through the
// EndDialog calls.
LRESULT CDlgTestServerSpeed::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TESTSPEED_RESULT: OnResult(static_cast<int>(lParam)); return 0;
    case kRetestMsg: Retest(); return 0;
    case kReconnectMsg: Reconnect(); return 0;
    case kCloseMsg: EndDialog(IDCANCEL); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == 1227) { Retest(); return 0; }
        if (LOWORD(wParam) == 1230) { Reconnect(); return 0; }
        if (LOWORD(wParam) == 1229) { EndDialog(IDCANCEL); return 0; }
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgTestServerSpeed::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // Size messages can come before OnInitDialog has made the controls. The close button is the
    // last of the three created, so its handle shows that the others exist.
    if (!m_btnClose.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    m_rcTip = CRect(6, 3, w - 6, 28);
    // The grids share the height above the 45 px button strip. With h = 365, quoteBottom is 155:
    // the first grid runs from 28 to 155, the second from 170 to 320, and the buttons start at
    // 331.
    const int quoteBottom = (h - 45) / 2 - 5;
    m_grid[0].MoveWindow(6, 28, w - 12, quoteBottom - 28);
    m_grid[1].MoveWindow(6, quoteBottom + 15, w - 12, h - 45 - quoteBottom - 15);
    const int retestWidth = Vietnamese() ? 105 : 75;
    m_btnRetest.MoveWindow(10, h - 34, retestWidth, 24);
    // The offset follows the retest button's width: 10 + 75 + 22 = 107, or 137 with the wider
    // button.
    m_btnReconnect.MoveWindow(10 + retestWidth + 22, h - 34, retestWidth + (Vietnamese() ? 25 : 15), 24);
    m_btnClose.MoveWindow(w - 85, h - 34, 75, 24);
    Invalidate();
}

void CDlgTestServerSpeed::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    // OnEraseBkgnd paints nothing, so the whole client area has to be filled here.
    dc.FillSolidRect(&rc, DlgTestServerSpeedKind(50));
    CBrush fill(0xEDF5FF);
    CPen frame(PS_SOLID, 1, 0xA8A3E1);
    CBrush* oldBrush = dc.SelectObject(&fill);
    CPen* oldPen = dc.SelectObject(&frame);
    dc.RoundRect(m_rcTip.left, m_rcTip.top, m_rcTip.right, m_rcTip.bottom, 3, 3);
    // Brush and pen are declared after the memory DC and so destroyed before it; they must be
    // deselected by then.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0x7064FF);
    // The tip takes the trade windows' shared font once the main toolbar has made them.
    CTradeDraw* shared = CTradeDraw::GetInstance();
    // m_font serves when there is no shared drawing object, and is also handed to GetFont along
    // with the index.
    CFont* oldFont = dc.SelectObject(shared ? shared->GetFont(&m_font, 2) : &m_font);
    CRect t = m_rcTip;
    dc.DrawText(LANG_TEXT(26704), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    dc.SelectObject(oldFont);
}
