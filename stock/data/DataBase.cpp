#include "data/DataBase.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/MessageQueue.h"
#include "platform/PostCoalesced.h"

namespace {
BOOL DefaultPost(HWND h, UINT m, WPARAM w, LPARAM l) { return ::PostMessage(h, m, w, l); }
std::atomic<CDataBase::PostFn> g_post{&DefaultPost};

// The kinds that come with every quote. Their receivers read the store's current state for the
// product in lParam, so a notice still waiting stands for every change since it was posted: one
// is not posted again to a window that has not yet taken the same kind for the same product.
bool Coalesces(int kind) {
    switch (kind) {
        case DU_PRODUCT:
        case DU_KLINE_TICK:
        case DU_UPTREND_TICK:
        case DU_DETAIL_TICK:
            return true;
        default:
            return false;
    }
}
}  // namespace

void CDataBase::SetPostHook(PostFn fn) { g_post.store(fn ? fn : &DefaultPost); }

void CDataBase::AddWnd(HWND hWnd) {
    if (!hWnd) return;
    std::lock_guard<std::mutex> l(m_wndLock);
    m_vecWnds.push_back(hWnd);
    m_wndCount.store(m_vecWnds.size(), std::memory_order_release);
}

void CDataBase::RemoveWnd(HWND hWnd) {
    std::lock_guard<std::mutex> l(m_wndLock);
    m_vecWnds.erase(std::remove(m_vecWnds.begin(), m_vecWnds.end(), hWnd), m_vecWnds.end());
    m_wndCount.store(m_vecWnds.size(), std::memory_order_release);
}

std::vector<HWND> CDataBase::GetWnds() const {
    std::lock_guard<std::mutex> l(m_wndLock);
    return m_vecWnds;
}

std::size_t CDataBase::GetWndCount() const {
    std::lock_guard<std::mutex> l(m_wndLock);
    return m_vecWnds.size();
}

void CDataBase::NotifyWindows(int kind, LPARAM lParam) const {
    // Posts go out from a copy taken under the lock; a few windows fit on the stack.
    constexpr std::size_t kInline = 16;
    HWND inlineWnds[kInline];
    std::vector<HWND> more;
    const HWND* wnds = inlineWnds;
    std::size_t n = 0;
    {
        std::lock_guard<std::mutex> l(m_wndLock);
        n = m_vecWnds.size();
        if (n <= kInline) std::copy(m_vecWnds.begin(), m_vecWnds.end(), inlineWnds);
        else wnds = (more = m_vecWnds).data();
    }
    PostFn post = g_post.load();
    // A hook stands in for the queue and sees every notice.
    if (post == &DefaultPost && Coalesces(kind)) post = &platform::PostCoalesced;
    for (std::size_t i = 0; i < n; ++i) post(wnds[i], WM_DATA_UPDATE, static_cast<WPARAM>(kind), lParam);
}

void CDataBase::NotifyKLineRequest(const KLineRequestNote& note) const {
    PostFn post = g_post.load();
    for (HWND h : GetWnds()) {
        if (post == &DefaultPost) {
            platform::PostPayload(h, WM_DATA_UPDATE, DU_KLINE_REQUEST, std::make_unique<KLineRequestNote>(note));
        } else {
            auto* rec = new KLineRequestNote(note);
            if (!post(h, WM_DATA_UPDATE, DU_KLINE_REQUEST, reinterpret_cast<LPARAM>(rec))) delete rec;
        }
    }
}
