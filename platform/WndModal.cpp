// Modal loops of CWnd (dialogs, and any window that runs one of its own).
#include "platform/MessageQueue.h"
#include "platform/Wnd.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"

int CWnd::RunModalLoop(DWORD) {
    const HWND self = m_hWnd;
    if (!IsWindow(self) || !platform::IsUiThread()) return -1;
    const platform::detail::WndState* st = platform::detail::StateOf(self);
    const bool diesWithWindow = st && st->ownsObject;
    m_continueModal = true;
    m_inModalLoop = true;
    // The object may be deleted with its window (a window made by CreateWindowEx): the check of
    // the handle comes first so a dead object is never read.
    platform::detail::RunLoop(platform::detail::LoopKind::Modal,
                              [this, self] { return !IsWindow(self) || !ContinueModal(); });
    if (!IsWindow(self) && diesWithWindow) return -1;
    m_inModalLoop = false;
    if (!IsWindow(self) && m_continueModal) m_nModalResult = -1;  // destroyed before anyone ended it
    m_continueModal = false;
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return m_continueModal ? TRUE : FALSE; }

void CWnd::EndModalLoop(int result) {
    m_nModalResult = result;
    if (!m_continueModal) return;
    m_continueModal = false;
    platform::detail::WakeLoops();
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    platform::detail::WndState* st = platform::detail::StateOf(hWnd);
    if (!st || m_hWnd) return FALSE;
    CWnd* old = st->wnd;
    if (old == this) return TRUE;
    const bool oldOwned = st->ownsObject;
    if (old) {
        old->m_state = nullptr;
        old->m_hWnd = nullptr;
    }
    delete m_state;
    m_state = st;
    m_hWnd = hWnd;
    st->wnd = this;
    st->ownsObject = false;
    if (old && oldOwned) delete old;  // it no longer has a window, so its destructor does nothing
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}
