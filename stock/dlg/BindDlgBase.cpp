/*
 * Runs the common life of a binding dialog: set-up, drawing, sending the request and taking the
 * reply. The OK button arrives as a private message and goes to the derived class's OnOkButton.
 * Bind passes this window's handle along as the reply address, and WindowProc hands the reply to
 * OnReply. From OnInitDialog to OnDestroy the handle sits in a set guarded by a mutex, which is
 * what IsBindDialog looks in. Painting uses the prompt and failure rectangles as the derived
 * Layout left them.
 */
#include "dlg/BindDlgBase.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "controls/ImageHelpers.h"
#include "controls/MemDCLy.h"
#include "core/ColorManager.h"
#include "core/TraceLog.h"
#include "core/UserUsageHabit.h"
#include "lang/TextRes.h"
#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"
#include "web/RealDemoLogic.h"

namespace {
CBindDlgBase::BindSender g_sender;
CBindDlgBase::ShowHook g_bindDlgBaseHook;
// Colour kind k of the skin is colour k - 2 of the colour manager's set.
COLORREF BindDlgBaseKind(int k) { return CColorManager::GetInstance()->GetColor(k - 2); }
std::mutex g_openMutex;
std::set<HWND> g_open;
}  // namespace

bool CBindDlgBase::IsBindDialog(HWND wnd) {
    std::lock_guard lock(g_openMutex);
    return g_open.count(wnd) != 0;
}

// The handle leaves the set before the base class handles the destruction, because Windows may
// give the same value to a later window. The inner scope releases the mutex before the base call.
void CBindDlgBase::OnDestroy() {
    {
        std::lock_guard lock(g_openMutex);
        g_open.erase(m_hWnd);
    }
    CDialog::OnDestroy();
}

void CBindDlgBase::SetBindSender(BindSender sender) { g_sender = std::move(sender); }
void CBindDlgBase::SetShowHook(ShowHook hook) { g_bindDlgBaseHook = std::move(hook); }

CBindDlgBase::CBindDlgBase(UINT idd, CWnd* parent, CSize size) : CDialog(idd, parent), m_size(size) {
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 2, 32, u"宋体");
}

INT_PTR CBindDlgBase::DoModal() {
    // With no window system and no hook nobody could end the modal loop, so Cancel is answered
    // without creating the dialog.
    if (!g_bindDlgBaseHook && platform::IsHeadless()) return IDCANCEL;
    return CDialog::DoModal();
}

BOOL CBindDlgBase::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(LANG_TEXT(13547));
    {
        std::lock_guard lock(g_openMutex);
        g_open.insert(m_hWnd);
    }
    // Hides the layout's plain buttons 1 and 2. This has to come before setUp, because m_btnOk is
    // created with IDOK, which is also 1, and GetDlgItem could then find the picture button.
    for (UINT id : {1u, 2u})
        if (CWnd* c = GetDlgItem(id)) c->ShowWindow(SW_HIDE);
    m_pPassword = dynamic_cast<CEdit*>(GetDlgItem(kPasswordId));
    if (CWnd* failure = GetDlgItem(kFailureId)) failure->ShowWindow(SW_HIDE);  // drawn in red by the dialog
    const bool white = CUserUsageHabit::GetInstance()->m_nTheme == 1;
    auto setUp = [&](CPngButtonEx& b, UINT text, UINT id, UINT msg) {
        b.Create(LANG_TEXT(text).GetString(), CRect(0, 0, 95, 28), this, id, msg);
        b.m_image.SetImage(white ? 640u : 645u, 3, 1, u"png");
        b.m_pFont = &m_font;
        b.m_crBack = BindDlgBaseKind(50);
        b.m_crText = BindDlgBaseKind(91);
    };
    setUp(m_btnOk, 9230, IDOK, kOkMsg);
    setUp(m_btnCancel, 9234, kCancelId, kCancelMsg);
    m_strFailure.Empty();
    SetWindowPos(nullptr, 0, 0, m_size.cx, m_size.cy, SWP_NOMOVE | SWP_NOZORDER);
    // Posted rather than sent, so Layout runs after OnInitDialog has returned, derived set-up
    // included.
    PostMessage(WM_SIZE, 0, 0);
    CenterWindow(GetParent());
    if (m_pPassword) m_pPassword->SetFocus();
    if (!m_bDeferShowHook) RunShowHook();
    // FALSE tells the dialog manager to leave the focus where it was set above, on the password.
    return FALSE;
}

void CBindDlgBase::RunShowHook() {
    if (g_bindDlgBaseHook) g_bindDlgBaseHook(*this);
}

void CBindDlgBase::OnSize(UINT type, int cx, int cy) {
    CDialog::OnSize(type, cx, cy);
    // The client area is measured here instead of using cx and cy, since OnInitDialog posts
    // WM_SIZE with both as zero.
    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    Invalidate();
}

// Keeps both buttons on a row 45 above the bottom edge. With a client height of 160 their top is
// 115, OK spans 40 to 135 and Cancel starts at 165.
void CBindDlgBase::Layout(int, int h) {
    if (m_btnOk.GetSafeHwnd()) m_btnOk.MoveWindow(40, h - 45, 95, 28);
    if (m_btnCancel.GetSafeHwnd()) m_btnCancel.MoveWindow(40 + 95 + 30, h - 45, 95, 28);
}

void CBindDlgBase::OnPaint() {
    CPaintDC paintDc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paintDc, rc);
    dc.FillSolidRect(&rc, BindDlgBaseKind(50));
    dc.SetBkMode(TRANSPARENT);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetTextColor(BindDlgBaseKind(91));
    DrawTextLines(&dc, m_strPrompt, m_rcPrompt);
    if (!m_strFailure.IsEmpty() && !m_rcFailure.IsRectEmpty()) {
        dc.SetTextColor(0x0000FF);
        CRect f = m_rcFailure;
        dc.DrawText(m_strFailure, &f, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    // A failure cut at the line's end shows whole as the line's tooltip.
    const bool cut = !m_strFailure.IsEmpty() && dc.GetTextExtent(m_strFailure).cx > m_rcFailure.Width();
    // The tooltip window is created at the first failure that does not fit, then kept for later
    // ones.
    if (cut && !m_tipFailure.GetSafeHwnd() && m_tipFailure.Create(this)) m_tipFailure.Activate(TRUE);
    if (m_tipFailure.GetSafeHwnd()) {
        // The tool is removed and added again at each paint, so its text and rectangle follow the
        // current failure and a text that fits has no tip.
        m_tipFailure.DelTool(this, 1);
        if (cut) m_tipFailure.AddTool(this, m_strFailure.GetString(), &m_rcFailure, 1);
    }
    dc.SelectObject(old);
}

// The tooltip learns of mouse movement only through the messages relayed here.
BOOL CBindDlgBase::PreTranslateMessage(MSG* msg) {
    if (m_tipFailure.GetSafeHwnd() && msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        m_tipFailure.RelayEvent(msg);
    return CDialog::PreTranslateMessage(msg);
}

CString CBindDlgBase::GetFailureTip() const {
    CString tip;
    if (m_tipFailure.GetSafeHwnd()) m_tipFailure.GetText(tip, const_cast<CBindDlgBase*>(this), 1);
    return tip;
}

LRESULT CBindDlgBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kOkMsg: OnOkButton(); return 0;
    case kCancelMsg: EndDialog(IDCANCEL); return 0;
    case WM_BIND_REAL_REPLY:
    // TakePayload turns lParam into an owned record, and OnReply takes over that ownership.
    case WM_BIND_DEMO_REPLY: OnReply(message, wParam, platform::TakePayload<BindResult>(lParam)); return 0;
    case WM_COMMAND:
        // Editing the password clears the last failure. The message still goes on to the base
        // class.
        if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == kPasswordId && !m_strFailure.IsEmpty()) SetFailure(CString());
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

CString CBindDlgBase::TypedPassword() const {
    CString text;
    if (m_pPassword) m_pPassword->GetWindowText(text);
    text.Trim(u" ");
    return text;
}

// The hidden control gets the text too, although OnPaint draws from m_strFailure.
void CBindDlgBase::SetFailure(const CString& text) {
    m_strFailure = text;
    if (CWnd* failure = GetDlgItem(kFailureId)) failure->SetWindowText(text);
    InvalidateRect(&m_rcFailure);
}

void CBindDlgBase::Bind(const CString& account, const CString& password, bool real) {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo]: post request BindCustomer %s acc=%s", real ? u"real" : u"demo", account.GetString());
    if (g_sender) {
        g_sender(account, password, real, m_hWnd);
        return;
    }
    // The account centre answers this dialog itself (its callback slot passes a binding dialog's
    // reply on untouched).
    CRealDemoLogic::GetInstance()->StartBind(account, password, real, m_hWnd);
}

// A null record or an empty error text falls back to text 13583, so the line is set from a fixed
// text. Selecting the whole password lets the next key replace it, which in turn clears the
// failure through EN_CHANGE.
void CBindDlgBase::ShowRefusal(const BindResult* record) {
    CString text;
    if (record) text = CRealDemoLogic::GetInstance()->GetBindErrorText(record->errCode, record->errMsg);
    if (text.IsEmpty()) text = LANG_TEXT(13583);
    SetFailure(text);
    if (m_pPassword) {
        m_pPassword->SetSel(0, -1);
        m_pPassword->SetFocus();
    }
}

// m_relay takes precedence over posting. Otherwise the parent gets its own heap copy, because the
// caller's record may be gone by the time the message is handled. Without a parent window nothing
// is posted.
void CBindDlgBase::Relay(UINT message, const BindResult& record) {
    if (m_relay) {
        m_relay(message, record);
        return;
    }
    CWnd* parent = GetParent();
    if (!parent || !parent->GetSafeHwnd()) return;
    platform::PostPayload(parent->GetSafeHwnd(), message, 0, std::make_unique<BindResult>(record));
}
