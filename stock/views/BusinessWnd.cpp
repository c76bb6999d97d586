/*
 * Gives every pane window its common behaviour: activation, chrome, input and saved state. Button,
 * Escape and menu requests are posted rather than carried out here, so they are handled after the
 * current message is done. One file-level pointer holds the active pane; ActivatePane switches it,
 * and painting compares against it to choose the border colour. Saved state travels as a heap
 * record that SavePaneRecord makes, Serialise copies behind a tag byte and RestorePaneRecord reads
 * back. The shared bitmaps and menu need LoadBusinessWndResources first; until then GetNewWndMenu
 * returns null.
 */
#include "views/BusinessWnd.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/ColorManager.h"
#include "core/Config.h"
#include "data/DataBase.h"
#include "controls/MemDCLy.h"
#include "platform/Bitmap.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/ImageList.h"
#include "platform/Menu.h"
#include "platform/PaintDc.h"
#include "platform/Pen.h"
#include "platform/Time.h"

namespace {

// Not owned. OnDestroy and the destructor reset it, so it does not outlive the pane it points to.
IBusinessWnd* g_activePane = nullptr;

struct SharedResources {
    CImageList images;
    CBitmap bmp137, bmp136, bmp138;
    HMENU newWndMenu = nullptr;
    bool loaded = false;
};
SharedResources& Shared() {
    static SharedResources r;
    return r;
}

// A record counts for at least the whole PaneRecord struct, even when its totalSize is smaller or
// 0; a null record counts for 0 bytes.
int RecordBytes(const PaneRecord* record) {
    return record ? std::max<int>(static_cast<int>(sizeof(PaneRecord)), record->totalSize) : 0;
}

}  // namespace

// ---- Pane records ----

PaneRecord* CopyPaneRecord(const void* bytes, int size) {
    // The block is never smaller than a PaneRecord and is zeroed first, so after short or null
    // input the fields that were not supplied read as 0. The caller owns the result and returns it
    // through FreePaneRecord, which matches the raw operator new used here.
    const int n = std::max<int>(size, static_cast<int>(sizeof(PaneRecord)));
    auto* raw = static_cast<unsigned char*>(::operator new(static_cast<std::size_t>(n)));
    std::memset(raw, 0, static_cast<std::size_t>(n));
    if (bytes && size > 0) std::memcpy(raw, bytes, static_cast<std::size_t>(size));
    return reinterpret_cast<PaneRecord*>(raw);
}

void FreePaneRecord(PaneRecord* record) {
    if (record) ::operator delete(static_cast<void*>(record));
}

void FreeViewHistory(IBusinessWnd* pane) {
    if (!pane) return;
    for (PaneRecord* r : pane->m_viewHistory) FreePaneRecord(r);
    // Emptying the list after the records are freed lets the function run again, as the destructor
    // does, without freeing a record twice.
    pane->m_viewHistory.clear();
}

// ---- Shared resources ----

void LoadBusinessWndResources() {
    SharedResources& r = Shared();
    if (r.loaded) return;
    // Set before the loads, so a resource that fails to load is not tried again until
    // FreeBusinessWndResources clears the flag.
    r.loaded = true;
    r.images.Create(24, 16, ILC_COLOR24 | ILC_MASK, 0, 12);
    CBitmap strip;
    if (strip.LoadBitmap(133)) r.images.Add(&strip, 0xFF00FF);
    r.bmp137.LoadBitmap(137);
    r.bmp136.LoadBitmap(136);
    r.bmp138.LoadBitmap(138);
    CMenu menu;
    // Detach takes the handle out of the local CMenu, whose destructor would otherwise destroy it.
    // The shared struct owns it from here until FreeBusinessWndResources.
    if (menu.LoadMenu(143)) r.newWndMenu = menu.Detach();
}

void FreeBusinessWndResources() {
    SharedResources& r = Shared();
    if (!r.loaded) return;
    r.images.DeleteImageList();
    r.bmp137.DeleteObject();
    r.bmp136.DeleteObject();
    r.bmp138.DeleteObject();
    if (r.newWndMenu) DestroyMenu(r.newWndMenu);
    r.newWndMenu = nullptr;
    r.loaded = false;
}

HMENU GetNewWndMenu() { return Shared().newWndMenu; }

// ---- IBusinessWnd ----

IBusinessWnd::IBusinessWnd() : m_dwLastRefresh(GetTickCount()) {
    m_font.CreateFont(13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 136, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, FF_SWISS, u"宋体");
}

IBusinessWnd::~IBusinessWnd() {
    if (GetSafeHwnd()) DestroyWindow();
    // OnDestroy resets the pointer for a pane that has a window; this also covers a pane that was
    // made active without one.
    if (g_activePane == this) g_activePane = nullptr;
    FreeViewHistory(this);
}

BOOL IBusinessWnd::CreatePane(CWnd* parent, UINT id, LPCWSTR className) {
    return CWnd::Create(className, u"", kBusinessWndStyle, CRect(0, 0, 0, 0), parent, id);
}

void IBusinessWnd::Layout() {
    if (!GetSafeHwnd()) return;
    CRect rc = m_rect;
    // A maximised pane fills the parent's client area, but m_rect itself is not changed, so a
    // Layout after restoring puts the pane back where it was.
    if (m_bMaximised && GetParent()) GetParent()->GetClientRect(&rc);
    MoveWindow(&rc, TRUE);
    Invalidate(FALSE);
}

int IBusinessWnd::Show(int showCommand) { return GetSafeHwnd() ? ShowWindow(showCommand) : 0; }

int IBusinessWnd::SerialSize() {
    // The record's own size, so that the buffer always holds what Serialise writes.
    PaneRecord* record = SavePaneRecord();
    // One tag byte precedes the record. Without a record this still gives 1 while Serialise writes
    // nothing, so the result is an upper bound for the buffer.
    const int n = 1 + RecordBytes(record);
    FreePaneRecord(record);
    return n;
}

int IBusinessWnd::Serialise(BYTE* out, int* counter) {
    PaneRecord* record = SavePaneRecord();
    if (!record) return 0;
    // The caller's counter runs on through the nodes it serialises, so each leaf gets the next
    // number. A pane without a record has already returned and uses up none.
    record->nodeIndex = (*counter)++;
    const int bytes = RecordBytes(record);
    out[0] = kNodeTagLeaf;
    std::memcpy(out + 1, record, static_cast<std::size_t>(bytes));
    FreePaneRecord(record);
    return bytes + 1;
}

bool IBusinessWnd::Activate() {
    if (!GetSafeHwnd()) return false;
    Activate(this);
    return true;
}

void IBusinessWnd::FillPaneHead(PaneRecord* record, int kind, int totalSize) const {
    record->viewKind = kind;
    record->nodeIndex = 0;
    record->headerSize = 24;
    record->totalSize = totalSize;
    record->maximised = m_bMaximised;
    record->linked = m_bLinked;
}

PaneRecord* IBusinessWnd::SavePaneRecord() const {
    auto* record = NewPaneRecord<PaneRecord>();
    FillPaneHead(record, BUSINESS_PLAIN, 24);
    return record;
}

void IBusinessWnd::RestorePaneRecord(const PaneRecord* record) {
    if (!record) return;
    PaneRecord head;
    // Heads of other sizes are read over a zeroed struct: with headerSize 16 the first 16 bytes
    // are copied and the rest stay 0. A size of 0, below 0 or above 24 copies nothing, which
    // clears both flags.
    if (record->headerSize == 24) {
        head = *record;
    } else {
        std::memset(static_cast<void*>(&head), 0, sizeof head);
        if (record->headerSize > 0 && record->headerSize < 24)
            std::memcpy(&head, record, static_cast<std::size_t>(record->headerSize));
    }
    m_bMaximised = head.maximised;
    m_bLinked = head.linked;
    UpdateMaxButton();
    Layout();
}

bool IBusinessWnd::RefreshData() {
    const DWORD now = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps: last 0xFFFFFF00 and now
    // 0x00001300 differ by 5120 ms, so the refresh is allowed.
    if (now - m_dwLastRefresh < 5000) return false;
    m_dwLastRefresh = now;
    return true;
}

void IBusinessWnd::UpdateMaxButton() {
    if (!m_btnMax.GetSafeHwnd()) return;
    const CConfig* config = CConfig::GetInstance();
    const bool white = config->IsWhiteSkin();
    const CString path = config->GetImgDirOfSkin() + (m_bMaximised ? u"BusinessWnd_Restore.png" : u"BusinessWnd_Max.png");
    m_btnMax.m_image.SetImage(path.GetString(), 2, DIRECT_HORIZONTAL, u"png");
    m_btnMax.m_crBack = white ? 0xFFFFFF : 0x1A1A1A;
    m_btnMax.m_crPressedBack = white ? 0xF5F5F5 : 0x141414;
    m_btnMax.m_crText = white ? 0x000000 : 0xFFFFFF;
    m_btnMax.m_crDisabledText = white ? 0x000000 : 0xFFFFFF;
    m_btnMax.m_crArrowFill = white ? 0x000000 : 0xFFFFFF;
    m_btnMax.m_crArrowOutline = white ? 0x646464 : 0xC8C8C8;
    // The brush object is reused at each skin or state change, so the old GDI brush must go before
    // a new one is created in it.
    m_btnMax.m_frameBrush.DeleteObject();
    m_btnMax.m_frameBrush.CreateSolidBrush(white ? 0xCBC4B9 : 0x4C4C4C);
    m_btnMax.Invalidate(FALSE);
    if (m_btnClose.GetSafeHwnd()) {
        CBitmap bmp;
        const UINT id = white ? CColorManager::GetInstance()->GetBitmapResourceId(16) : 136;
        // Detach keeps the local CBitmap from deleting the handle that the button has just been
        // given.
        if (id && bmp.LoadBitmap(id)) m_btnClose.SetImage(static_cast<HBITMAP>(bmp.Detach()), 8, 8, 0);
        m_btnClose.Invalidate(FALSE);
    }
}

void IBusinessWnd::SetShowButton(bool on) {
    m_bShowButton = on;
    if (GetSafeHwnd()) {
        CRect rc;
        GetClientRect(&rc);
        // The flag alone moves nothing, so the size handler is run with the current client size.
        // The call is virtual, so a view's own OnSize takes part too.
        OnSize(0, rc.Width(), rc.Height());
    }
}

IBusinessWnd* IBusinessWnd::GetActivePane() { return g_activePane; }

std::function<void(IBusinessWnd*)>& IBusinessWnd::ActivePaneChangedHook() {
    static std::function<void(IBusinessWnd*)> hook;
    return hook;
}

IBusinessWnd* IBusinessWnd::FromPaneHandle(HWND hWnd) {
    for (CWnd* w = CWnd::FromHandle(hWnd); w; w = w->GetParent()) {
        if (auto* pane = dynamic_cast<IBusinessWnd*>(w)) return pane;
    }
    return nullptr;
}

namespace {

IBusinessWnd* ActivatePane(IBusinessWnd* pane, bool takeFocus) {
    IBusinessWnd* previous = g_activePane;
    // Activating the pane that is already active does nothing, except for a K-line view, which
    // goes through focus, repaint and hook again.
    if (pane == previous && (!pane || pane->GetViewKind() != BUSINESS_KLINE_VIEW)) return previous;
    // Stored before SetFocus, which sends its messages at once, and before the hook, so that
    // handlers asking for the active pane already get the new one.
    g_activePane = pane;
    if (previous && previous != pane && previous->GetSafeHwnd()) previous->Invalidate(FALSE);
    if (pane && pane->GetSafeHwnd()) {
        if (takeFocus) pane->SetFocus();
        pane->Invalidate(FALSE);
        // Not reached for a null pane: losing the active pane is not reported to the hook.
        if (auto& hook = IBusinessWnd::ActivePaneChangedHook()) hook(pane);
    }
    return previous;
}

}  // namespace

IBusinessWnd* IBusinessWnd::Activate(IBusinessWnd* pane) { return ActivatePane(pane, true); }
IBusinessWnd* IBusinessWnd::ActivateKeepingFocus(IBusinessWnd* pane) { return ActivatePane(pane, false); }

void IBusinessWnd::PostPaneCmd(int code) const {
    if (CWnd* parent = GetParent()) {
        // A window handle is sent instead of a pointer because the pane may be destroyed before
        // the message is handled; FromPaneHandle turns the handle back into a pane.
        parent->PostMessage(WM_BUSINESSWND_CMD, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(m_hWnd));
    }
}

int IBusinessWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    m_btnMax.Create(u"", CRect(0, 0, 0, 0), this, kMaxButtonId, WM_BUSINESSWND_CMD);
    m_btnMax.m_image.SetImage((GetImgDir(0) + u"kline-btn-list.png").GetString(), 2, DIRECT_HORIZONTAL, u"png");
    m_btnClose.Create(u"", CRect(0, 0, 0, 0), this, kCloseButtonId, WM_BUSINESSWND_CLOSEBTN);
    CBitmap bmp;
    if (bmp.LoadBitmap(136)) m_btnClose.SetImage(static_cast<HBITMAP>(bmp.Detach()), 12, 12, 0);
    // The close button starts hidden, and nothing in this base class shows it.
    m_btnClose.ShowWindow(SW_HIDE);
    UpdateMaxButton();
    return 0;
}

void IBusinessWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A 14-pixel square, 4 pixels from the right edge and 1 from the top: a width of 200 gives x
    // from 182 to 196.
    m_rcHot[0] = CRect(cx - 18, 1, cx - 4, 15);
    if (!m_btnMax.GetSafeHwnd()) return;
    if (!m_bShowButton) {
        // An empty rectangle contains no point, so the hover test in OnMouseMove cannot hit a
        // button that is not shown.
        m_rcHot[0].SetRectEmpty();
        m_btnMax.ShowWindow(SW_HIDE);
    } else {
        m_btnMax.ShowWindow(SW_SHOW);
        m_btnMax.MoveWindow(&m_rcHot[0], TRUE);
    }
}

void IBusinessWnd::PaintChrome(CDC& dc, const CRect& client) {
    CColorManager* colours = CColorManager::GetInstance();
    CBrush brush(colours->GetColor(1));
    // Being active is not enough: the highlight colour also needs m_bHighlightActive, which is off
    // by default.
    const bool active = g_activePane == this && m_bHighlightActive;
    CPen pen(PS_SOLID, 1, colours->GetColor(active ? 3 : 2));
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&pen);
    if (m_bDrawBorder) dc.Rectangle(&client);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkMode(TRANSPARENT);
    if (m_bStrip && GetViewKind() == BUSINESS_QUOTE_BOARD) {
        dc.FillSolidRect(&m_rcStrip[0], colours->GetColor(90));
        dc.FillSolidRect(&m_rcStrip[1], colours->GetColor(90));
        CPen line(PS_SOLID, 1, colours->GetColor(166));
        CPen* old = dc.SelectObject(&line);
        dc.MoveTo(m_rcStrip[0].left, m_rcStrip[0].top);
        dc.LineTo(m_rcStrip[0].right, m_rcStrip[0].top);
        dc.SelectObject(old);
    }
    // The earlier objects go back into the DC before the local pen and brush are destroyed, since
    // a GDI object must not be deleted while it is selected.
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void IBusinessWnd::OnPaint() {
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDCLy dc(&paint, client);
    PaintChrome(dc, client);
}

void IBusinessWnd::OnSetFocus(CWnd* oldWnd) {
    CWnd::OnSetFocus(oldWnd);
    Invalidate(FALSE);
}

void IBusinessWnd::OnKillFocus(CWnd* newWnd) {
    CWnd::OnKillFocus(newWnd);
    Invalidate(FALSE);
}

void IBusinessWnd::OnMouseMove(UINT flags, CPoint point) {
    // One leave request yields one WM_MOUSELEAVE, so OnHotMouseLeave clears the flag and the next
    // move asks again.
    if (!m_bTracking) m_bTracking = TrackMouseLeave(m_hWnd);
    int hover = -1;
    for (int i = 0; i < 2; ++i) {
        if (m_rcHot[i].PtInRect(point)) {
            hover = i;
            break;
        }
    }
    if (hover != m_nHover) {
        m_nHover = hover;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(flags, point);
}

void IBusinessWnd::OnHotMouseLeave() {
    m_bTracking = false;
    m_nHover = -1;
    m_bPressed = false;
    Invalidate(FALSE);
}

void IBusinessWnd::OnDestroy() {
    CWnd::OnDestroy();
    if (g_activePane == this) Activate(nullptr);
}

// Messages for the pane's child windows come through here too, hence the checks of the message's
// window against m_hWnd. A command needs press and release over a hot rectangle: press on
// rectangle 0, drag off it, and m_nHover is -1 at release, so nothing is posted and the press is
// forgotten. The message then goes on to the base class in every case.
BOOL IBusinessWnd::PreTranslateMessage(MSG* pMsg) {
    switch (pMsg->message) {
        case WM_KEYDOWN:
            if (pMsg->wParam == VK_ESCAPE) PostPaneCmd(BWC_BACK);
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            // A click on one of the pane's boxes leaves the focus in the box it gives it to.
            if (pMsg->hwnd != m_hWnd && IsInputChild(pMsg->hwnd)) ActivateKeepingFocus(this);
            else Activate(this);
            if (pMsg->hwnd == m_hWnd && m_nHover >= 0) m_bPressed = true;
            break;
        case WM_LBUTTONUP:
            if (pMsg->hwnd == m_hWnd && m_bPressed && m_nHover >= 0) {
                if (m_nHover == 0) PostPaneCmd(m_bMaximised ? BWC_RESTORE : BWC_MAXIMISE);
                else PostPaneCmd(BWC_CLOSE);
                Invalidate(FALSE);
            }
            m_bPressed = false;
            break;
        case WM_MOUSELEAVE:
            if (pMsg->hwnd == m_hWnd) OnHotMouseLeave();
            break;
        default:
            break;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

BOOL IBusinessWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    switch (id) {
        case ID_PANE_SHOW_BOARD: PostPaneCmd(BWC_SHOW_BOARD); return TRUE;
        case ID_PANE_SHOW_KLINE: PostPaneCmd(BWC_SHOW_KLINE); return TRUE;
        case ID_PANE_SHOW_INTRADAY: PostPaneCmd(BWC_SHOW_INTRADAY); return TRUE;
        case ID_PANE_SHOW_TICK: PostPaneCmd(BWC_SHOW_TICK); return TRUE;
        case ID_PANE_NEWS: return TRUE;
        case ID_PANE_SPLIT_H: PostPaneCmd(BWC_SPLIT_H); return TRUE;
        case ID_PANE_SPLIT_V: PostPaneCmd(BWC_SPLIT_V); return TRUE;
        case ID_PANE_NEW_LEFT:
        case ID_PANE_NEW_BOTTOM:
        case ID_PANE_NEW_RIGHT:
        case ID_PANE_NEW_TOP:
            // The command id is passed on unchanged, with the pane's handle in lParam so that the
            // parent can tell which pane asked.
            if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, id, reinterpret_cast<LPARAM>(m_hWnd));
            return TRUE;
        case ID_PANE_CLOSE: PostPaneCmd(BWC_CLOSE); return TRUE;
        case ID_PANE_QUOTE_BOARD:
            // A pane that already is a quote board posts a message to itself; other kinds ask the
            // parent for the change.
            if (GetViewKind() == BUSINESS_QUOTE_BOARD) PostMessage(WM_USER + 400, 0, 0);
            else PostPaneCmd(BWC_QUOTE_BOARD);
            return TRUE;
        case ID_PANE_33236:
            if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, ID_PANE_33236, 0);
            return TRUE;
        default:
            break;
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT IBusinessWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_BUSINESSWND_CMD:  // from the pane's own maximise/restore button
            PostPaneCmd(m_bMaximised ? BWC_RESTORE : BWC_MAXIMISE);
            return 0;
        case WM_BUSINESSWND_CLOSEBTN:
            PostPaneCmd(BWC_CLOSE);
            return 0;
        case WM_DATA_UPDATE:
            if (wParam == DU_CONFIG) Invalidate(TRUE);
            return 1;
        default:
            break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
