// The main view's page store: pages saved to and read from the settings database (blob kind 1),
// the page list, the start page and the latest page kept at exit.
#include <algorithm>
#include <cstring>
#include <memory>

#include "MainView.h"
#include "ZPStatusBar.h"
#include "core/Config.h"
#include "data/Data.h"
#include "core/GeneralLog.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "views/PageLayoutBlob.h"
#include "views/FenbiView.h"
#include "views/KLineView.h"
#include "chart/DrawLineMgr.h"
#include "views/ReportPane.h"
#include "views/SeparateBar.h"

namespace {
constexpr UINT kMainViewStorePaneId = 100;

CString MainViewStoreText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

class CPlainPane : public IBusinessWnd {
public:
    ~CPlainPane() override {
        if (GetSafeHwnd()) DestroyWindow();
    }
};

}  // namespace

bool CMainView::IsLatestPageName(const CString& name) { return name == u"最新页面" || name == u"最新頁面"; }

int CMainView::SavePageLayout(const CString& name, int index, int flag, int* length) {
    ITreeNode* root = GetRoot();
    if (!root) return 0;
    const std::vector<std::uint8_t> blob = SerialisePage(root);
    if (length) *length = static_cast<int>(blob.size());
    return CDorvane::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_LAYOUT, name, index, flag, blob.data(),
                                                          static_cast<int>(blob.size()));
}

IBusinessWnd* CMainView::CreatePaneFromRecord(const PaneRecord* record) {
    if (!record) return nullptr;
    IBusinessWnd* pane = nullptr;
    if (record->viewKind == BUSINESS_QUOTE_BOARD) {
        auto* board = new CReportPane;
        if (board->CreatePane(this, kMainViewStorePaneId, u"KvzReportPane")) pane = board;
        else delete board;
    } else if (record->viewKind == BUSINESS_KLINE_VIEW) {
        // The chart number RestorePage gave this chart by its place on the page.
        pane = m_layout.CreateKLineView(0, false, 0, m_nRestoredCharts);
        if (pane && !pane->GetSafeHwnd()) {
            delete pane;
            pane = nullptr;
        }
    } else if (record->viewKind == BUSINESS_TICK_VIEW) {
        auto* tick = new CFenbiView;
        if (tick->CreatePane(this, 102, u"KvzFenbiView")) {
            pane = tick;
            m_layout.SetTickView(tick);
        } else {
            delete tick;
        }
    } else {
        auto* plain = new CPlainPane;
        if (plain->CreatePane(this, kMainViewStorePaneId)) pane = plain;
        else delete plain;
    }
    if (!pane) {
        m_layout.SetMaximised(nullptr);
        return nullptr;
    }
    pane->MoveWindow(0, 0, 10, 10, FALSE);
    if (record->maximised) {
        pane->SetMaximised(true);
        m_layout.SetMaximised(pane);
    }
    pane->RestorePaneRecord(record);
    return pane;
}

bool CMainView::RestorePage(const std::uint8_t* blob, int size) {
    ClearPage();
    m_nRestoredCharts = 0;
    std::vector<PageNode> nodes;
    std::string why;
    if (!ParsePageBlob(blob, size, nodes, &why)) {
        GENERAL_LOG("[mainview] page refused: " + why);
        WriteLog(LOG_LEVEL_WARNING, u"page refused (%d bytes): %S", size, why.c_str());
        return false;
    }
    // The page's charts take back the chart numbers they had when the page was saved: a chart's
    // number finds its own habits (trade lines, styles), also when a chart before it on the page
    // has since been closed or become a board. A chart whose record names no number (a page of an
    // earlier version), or one already taken, gets the lowest free number in its order on the
    // page (first child before second, as the system page numbers them).
    std::vector<int> chartNumber(nodes.size(), 0);
    {
        std::vector<int> charts;
        std::vector<int> stack{0};
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            if (i < 0 || i >= static_cast<int>(nodes.size())) continue;
            const PageNode& n = nodes[static_cast<std::size_t>(i)];
            if (n.split) {
                stack.push_back(n.second);
                stack.push_back(n.first);
                continue;
            }
            PaneRecord* record = CopyPaneRecord(blob + n.recordOffset, n.recordSize);
            if (record && record->viewKind == BUSINESS_KLINE_VIEW) {
                charts.push_back(i);
                if (n.recordSize >= static_cast<int>(sizeof(KLinePaneRecord)))
                    chartNumber[static_cast<std::size_t>(i)] = static_cast<const KLinePaneRecord*>(record)->chartNumber;
            }
            FreePaneRecord(record);
        }
        bool taken[5] = {};
        for (const int i : charts) {
            int& number = chartNumber[static_cast<std::size_t>(i)];
            if (number < 1 || number > 4 || taken[number]) number = 0;
            else taken[number] = true;
        }
        for (const int i : charts) {
            int& number = chartNumber[static_cast<std::size_t>(i)];
            if (number != 0) continue;
            number = 4;
            for (int free = 1; free <= 4; ++free)
                if (!taken[free]) {
                    number = free;
                    taken[free] = true;
                    break;
                }
        }
    }
    // Build bottom-up: children before their split, so a failure leaves nothing half-linked.
    std::vector<ITreeNode*> built(nodes.size(), nullptr);
    bool ok = true;
    for (std::size_t i = nodes.size(); i-- > 0 && ok;) {
        const PageNode& n = nodes[i];
        if (n.split) {
            ITreeNode* a = built[static_cast<std::size_t>(n.first)];
            ITreeNode* b = built[static_cast<std::size_t>(n.second)];
            built[static_cast<std::size_t>(n.first)] = built[static_cast<std::size_t>(n.second)] = nullptr;
            // The page is laid out over the view right after; the stored rectangle is not trusted
            // for the place, only to find the separator the split had (a restored page lays out
            // as the page that was saved, and saving it unchanged gives the same bytes).
            const PageNode& na = nodes[static_cast<std::size_t>(n.first)];
            const PageNode& nb = nodes[static_cast<std::size_t>(n.second)];
            const int separator = a && b ? SavedSeparatorWidth(n.rect, n.orientation, n.ratio, *a, *b, na.split ? &na.rect : nullptr,
                                                               nb.split ? &nb.rect : nullptr)
                                         : 0;
            built[i] = new CSeparateBar(n.ratio, 0, 0, 0, 0, n.orientation, a, b, nullptr, separator);
        } else {
            PaneRecord* record = CopyPaneRecord(blob + n.recordOffset, n.recordSize);
            m_nRestoredCharts = chartNumber[i];
            built[i] = CreatePaneFromRecord(record);
            FreePaneRecord(record);
            if (!built[i]) ok = false;
        }
    }
    if (!ok) {
        for (ITreeNode* node : built) delete node;
        m_layout.SetMaximised(nullptr);
        m_layout.RemoveAll();
        m_layout.ClearHwndRegistry();
        GENERAL_LOG("[mainview] page refused: a pane could not be made");
        WriteLog(LOG_LEVEL_WARNING, u"page refused: a pane could not be made");
        return false;
    }
    ITreeNode* root = built[0];
    m_layout.SetRoot(root);
    std::vector<IBusinessWnd*> boards;
    FindBusinessWnds(root, BUSINESS_QUOTE_BOARD, boards);
    if (!boards.empty()) m_layout.SetBoard(boards.front());
    std::vector<IBusinessWnd*> charts;
    FindBusinessWnds(root, BUSINESS_KLINE_VIEW, charts);
    if (!charts.empty()) m_layout.SetPrimary(charts.front());
    for (IBusinessWnd* chart : charts) m_layout.RegisterHwnd(chart);
    // The tick view's record keeps no product: its list and trade strip follow the page's chart,
    // as they do when a product is picked.
    if (!charts.empty()) {
        const std::int32_t product = m_layout.GetKLineProduct(charts.front());
        std::vector<IBusinessWnd*> ticks;
        FindBusinessWnds(root, BUSINESS_TICK_VIEW, ticks);
        SymbolInfo info;
        const int key = product && CData::GetInstance()->GetDict().GetSymbolInfo(product, &info) ? static_cast<int>(info.Key()) : 0;
        for (IBusinessWnd* tick : ticks)
            if (auto* view = dynamic_cast<CFenbiView*>(tick); view && product) view->SetProductWithKey(product, key);
    }
    if (IBusinessWnd* max = m_layout.GetMaximised()) {
        root->Show(SW_HIDE);
        max->ShowWindow(SW_SHOW);
    }
    m_layout.RecalcLayout(nullptr);
    if (IBusinessWnd* max = m_layout.GetMaximised()) IBusinessWnd::Activate(max);
    else root->Activate();
    if (GetActivePane()) RefreshMenuBar();
    return true;
}

namespace {
// The two-call read of a named page; empty when there is none.
std::vector<std::uint8_t> LoadPageBlob(const CString& name) {
    int size = 0;
    std::unique_ptr<unsigned char[]> buf(CConfig::GetInstance()->LoadUserLayoutBlob(name, size));
    if (!buf || size <= 0) return {};
    return std::vector<std::uint8_t>(buf.get(), buf.get() + size);
}
// A page of the user's that cannot be built is kept aside before the next save replaces it; the
// copy's path, empty when none could be kept.
CString KeepRefusedPage(const CString& name, const std::vector<std::uint8_t>& blob) {
    CString record;
    record.Format(LANG_TEXT(42720).GetString(), name.GetString());
    return CDorvane::GetInstance()->KeepRefusedBlob(u"page-" + name, record, blob.data(), static_cast<int>(blob.size()));
}
std::vector<std::uint8_t> LoadDefaultBlob() {
    int size = 0;
    std::unique_ptr<unsigned char[]> buf(LoadDefaultPageBlob(size));
    if (!buf || size <= 0) return {};
    return std::vector<std::uint8_t>(buf.get(), buf.get() + size);
}
}  // namespace

void CMainView::OpenStartPage() {
    CString name;
    for (const _LayoutInfo& info : m_pageList) {
        if (info.nFlag == 1) {
            name = info.name;
            break;
        }
    }
    if (name == MainViewStoreText(18316)) name = kLatestPageName;
    // A refused page kept aside leaves the store with its start-page mark, so the next start
    // neither meets it nor tells it again. Without a copy it stays where it is.
    const auto dropKept = [this](const CString& stored, const CString& kept) {
        if (kept.IsEmpty()) return;
        CDorvane::GetInstance()->DelUserLayoutBlobInfo(DB_CONFIG_LAYOUT, stored);
        const bool latest = IsLatestPageName(stored);
        m_pageList.remove_if([&](const _LayoutInfo& info) {
            return info.name == stored || (latest && (IsLatestPageName(info.name) || info.name == MainViewStoreText(18316)));
        });
    };
    // Without a page of his own as the start page, the user finds the page as he left it: the
    // latest page, kept at every exit; the system page when there is none yet.
    if (name.IsEmpty()) {
        const std::vector<std::uint8_t> latest = LoadPageBlob(kLatestPageName);
        if (!latest.empty() && RestorePage(latest.data(), static_cast<int>(latest.size()))) {
            SetPageName(MainViewStoreText(18316));
            RefreshMenuBar();
            return;
        }
        if (!latest.empty()) dropKept(kLatestPageName, KeepRefusedPage(MainViewStoreText(18316), latest));
    }
    if (!name.IsEmpty()) {
        const std::vector<std::uint8_t> blob = LoadPageBlob(name);
        if (blob.empty() || !RestorePage(blob.data(), static_cast<int>(blob.size()))) {
            if (!blob.empty()) dropKept(name, KeepRefusedPage(IsLatestPageName(name) ? MainViewStoreText(18316) : name, blob));
            InitDefaultPage();
        }
        if (IsLatestPageName(name)) name = MainViewStoreText(18316);
    } else {
        name = MainViewStoreText(7218);
        const std::vector<std::uint8_t> blob = LoadDefaultBlob();
        if (blob.empty() || !RestorePage(blob.data(), static_cast<int>(blob.size()))) InitDefaultPage();
    }
    SetPageName(name);
    RefreshMenuBar();
}

void CMainView::SaveLatestPage() {
    ITreeNode* root = GetRoot();
    if (!root) return;
    const int index = GetPageIndex(MainViewStoreText(16328));
    // The page saved before is replaced, unless it is this very page already: a delete and the
    // same page saved again would still rewrite the settings file (and tell a user who may not
    // write it of a change he never made).
    if (!LatestPageStored(SerialisePage(root), index)) {
        CDorvane::GetInstance()->DelUserLayoutBlobInfo(DB_CONFIG_LAYOUT, kLatestPageName);
        SavePageLayout(kLatestPageName, index, 0);
    }
    WriteLog(LOG_LEVEL_EVENT, u"MainFrm: OnClose. BlobInfo");
}

bool CMainView::LatestPageStored(const std::vector<std::uint8_t>& blob, int index) const {
    // The page list is stored after the page (when the view goes), so the latest page ends with
    // the list's place and mark when it is listed, else with those it is saved with.
    int flag = 0;
    for (const _LayoutInfo& info : m_pageList)
        if (IsLatestPageName(info.name) || info.name == MainViewStoreText(18316)) {
            index = info.nIndex;
            flag = info.nFlag;
            break;
        }
    std::list<_LayoutInfo> stored;
    if (!CDorvane::GetInstance()->LoadUserAllLayoutBlobInfo(DB_CONFIG_LAYOUT, stored)) return false;
    const auto it = std::find_if(stored.begin(), stored.end(), [](const _LayoutInfo& info) { return info.name == kLatestPageName; });
    return it != stored.end() && it->nIndex == index && it->nFlag == flag && LoadPageBlob(kLatestPageName) == blob;
}

bool CMainView::SetDefaultPage(const CString& name) {
    bool found = false;
    for (_LayoutInfo& info : m_pageList) {
        const bool match = info.name == name || (IsLatestPageName(name) && IsLatestPageName(info.name));
        info.nFlag = match && !found ? 1 : 0;
        found = found || match;
    }
    return found;
}

int CMainView::GetPageIndex(const CString& name) const {
    for (const _LayoutInfo& info : m_pageList)
        if (info.name == name || (IsLatestPageName(name) && IsLatestPageName(info.name))) return info.nIndex;
    return static_cast<int>(m_pageList.size());
}

void CMainView::SetPageList(const std::list<_LayoutInfo>& list) { m_pageList = list; }

void CMainView::LoadPageList() {
    m_bPageListLeft = false;
    m_pageList.clear();
    CDorvane::GetInstance()->LoadUserAllLayoutBlobInfo(DB_CONFIG_LAYOUT, m_pageList);
    RenameLatestPage();
}

void CMainView::RenameLatestPage() {
    for (_LayoutInfo& info : m_pageList) {
        if (IsLatestPageName(info.name) || info.name == u"Latest Layout" || info.name == u"Giao diện mới nhất") {
            info.name = MainViewStoreText(18316);
            return;
        }
    }
}

void CMainView::SavePageList() {
    if (m_pageList.empty() || m_bPageListLeft) return;
    std::list<_LayoutInfo> list = m_pageList;
    const CString latest = MainViewStoreText(18316);
    for (_LayoutInfo& info : list)
        if (info.name == latest) info.name = kLatestPageName;
    CDorvane::GetInstance()->SaveUserAllLayoutBlobInfo(DB_CONFIG_LAYOUT, list);
}

void CMainView::ForgetDrawnLines() {
    std::vector<IBusinessWnd*> charts;
    FindBusinessWnds(GetRoot(), BUSINESS_KLINE_VIEW, charts);
    for (IBusinessWnd* pane : charts)
        if (auto* chart = dynamic_cast<CKLineView*>(pane))
            for (int kind : {DCK_KLINE, DCK_FENSHI, DCK_TICK})
                for (int p = 0; p < 5; ++p) chart->GetLineMgr(kind, p).AdoptLines({}, false);
}

void CMainView::SetPageName(const CString& name) {
    m_strPageName = name;
    PostPageName();
}
