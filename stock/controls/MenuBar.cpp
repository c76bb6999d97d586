/*
 * Draws the top-level items of a menu as a row of words and runs their pop-ups. LoadMenu measures
 * the items once into m_items, and painting, hit testing and GetItemRect read those stored
 * positions, so a menu changed in place needs another LoadMenu. The mouse handlers keep m_nHot,
 * the highlighted index, or -1 for none. A press goes through HitItem to OpenItem, which posts the
 * chosen command.
 */
#include "controls/MenuBar.h"

#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/PaintDc.h"

namespace {
constexpr int kItemPad = 16;
}

CMenuBar::CMenuBar() { m_font.CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 2, 32, u"微软雅黑"); }

CMenuBar::~CMenuBar() {
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CMenuBar::Create(CWnd* parent, UINT id) {
    return CWnd::Create(u"KvzMenuBar", u"Menu Bar", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), parent,
                        id);
}

// Drops single '&' marks and halves doubled ones: "&File" gives "File", "A&&B" gives "A&B". A lone
// '&' at the end disappears.
CString CMenuBar::StripMnemonic(const CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c == u'&') {
            // "&&" is a literal ampersand.
            if (i + 1 < text.GetLength() && text[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += c;
    }
    // A mnemonic written "(&C)" leaves "(C)" behind; the bar shows the plain word.
    return out;
}

void CMenuBar::LoadMenu(HMENU menu) {
    // A handle that is no longer a menu empties the bar just as null does. The hot index is reset
    // because it counted the old items.
    m_hMenu = IsMenu(menu) ? menu : nullptr;
    m_nHot = -1;
    Measure();
    if (GetSafeHwnd()) Invalidate();
}

void CMenuBar::SetColours(COLORREF back, COLORREF text, COLORREF hot) {
    m_clrBack = back;
    m_clrText = text;
    m_clrHot = hot;
    if (GetSafeHwnd()) Invalidate();
}

void CMenuBar::Measure() {
    m_items.clear();
    if (!m_hMenu) return;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&m_font);
    int x = 0;
    const int count = GetMenuItemCount(m_hMenu);
    for (int i = 0; i < count; ++i) {
        Item item;
        // The first call, without a buffer, returns the length only; the second needs one
        // character more for the terminating zero.
        const int len = GetMenuStringW(m_hMenu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        std::u16string buf(static_cast<std::size_t>(len) + 1, u'\0');
        GetMenuStringW(m_hMenu, static_cast<UINT>(i), buf.data(), len + 1, MF_BYPOSITION);
        item.text = StripMnemonic(CString(buf.c_str()));
        item.left = x;
        // The padding is for both sides together, since OnPaint centres the text: a 40-pixel word
        // gets a 56-pixel item with 8 pixels free at each end.
        item.width = dc.GetTextExtent(item.text).cx + kItemPad;
        x += item.width;
        m_items.push_back(item);
    }
    dc.SelectObject(old);
}

CString CMenuBar::GetItemText(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<std::size_t>(index)].text : CString();
}

CRect CMenuBar::GetItemRect(int index) const {
    if (index < 0 || index >= GetItemCount()) return CRect();
    CRect rc;
    if (GetSafeHwnd()) GetClientRect(&rc);
    const Item& it = m_items[static_cast<std::size_t>(index)];
    return CRect(it.left, rc.top, it.left + it.width, rc.bottom);
}

int CMenuBar::GetBarWidth() const {
    int w = 0;
    for (const Item& it : m_items) w += it.width;
    return w;
}

int CMenuBar::HitItem(CPoint client) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const Item& it = m_items[static_cast<std::size_t>(i)];
        // The right edge is excluded, so the pixel where two items meet belongs to the right-hand
        // one. Only x is tested.
        if (client.x >= it.left && client.x < it.left + it.width) return i;
    }
    return -1;
}

UINT CMenuBar::OpenItem(int index) {
    if (!m_hMenu || index < 0 || index >= GetItemCount()) return 0;
    HMENU sub = GetSubMenu(m_hMenu, index);
    const HWND target = m_hTarget ? m_hTarget : (GetParent() ? GetParent()->GetSafeHwnd() : nullptr);
    if (!sub) {
        // A bar item without a pop-up is a command of its own.
        const UINT id = GetMenuItemID(m_hMenu, index);
        // GetMenuItemID gives -1 for an item that has no id of its own and 0 for a separator;
        // neither is posted.
        if (id && id != static_cast<UINT>(-1) && target) ::PostMessage(target, WM_COMMAND, id, 0);
        return id == static_cast<UINT>(-1) ? 0 : id;
    }
    CRect rc = GetItemRect(index);
    ClientToScreen(&rc);
    m_nHot = index;
    Invalidate();
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, so it is
    // posted below. The call blocks while the pop-up is open and the bar's window may be gone
    // afterwards, hence the handle check before repainting.
    const UINT id = static_cast<UINT>(
        ::TrackPopupMenu(sub, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, rc.left, rc.bottom, 0, target, nullptr));
    m_nHot = -1;
    if (GetSafeHwnd()) Invalidate();
    if (id && target) ::PostMessage(target, WM_COMMAND, id, 0);
    return id;
}

void CMenuBar::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_clrBack);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_clrText);
    CFont* old = dc.SelectObject(&m_font);
    for (int i = 0; i < GetItemCount(); ++i) {
        CRect item = GetItemRect(i);
        if (i == m_nHot) dc.FillSolidRect(&item, m_clrHot);
        dc.DrawText(m_items[static_cast<std::size_t>(i)].text, &item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectObject(old);
}

void CMenuBar::OnLButtonDown(UINT, CPoint point) { OpenItem(HitItem(point)); }

void CMenuBar::OnMouseMove(UINT, CPoint point) {
    // Leave tracking ends with the leave message, so OnMouseLeave clears the flag and the next
    // move asks for it again.
    if (!m_bTracking) m_bTracking = ::TrackMouseLeave(m_hWnd);
    const int hot = HitItem(point);
    if (hot != m_nHot) {
        m_nHot = hot;
        Invalidate();
    }
}

void CMenuBar::OnMouseLeave() {
    m_bTracking = false;
    if (m_nHot != -1) {
        m_nHot = -1;
        Invalidate();
    }
}
