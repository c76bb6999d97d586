/*
 * Steps a GIF decoder on timer ticks and shows its picture in the registered target rectangles.
 * Play decodes the first frame and arms a tick; a tick leads to NextFrame, which decodes, repaints
 * and arms the next one, so the animation lasts only while NextFrame keeps re-arming. Ticks come
 * from the owner window's timer when there is one, otherwise from a one-shot multimedia timer
 * whose callback posts to a hidden window. The decoder reads straight from m_file, so that buffer
 * must not change while a file is open.
 */
#include "controls/GifPlayer.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/MmTimer.h"
#include "platform/PaintDc.h"
#include "platform/MessageQueue.h"
#include "platform/Utf.h"

namespace {
// The player's message window: turns a posted tick into NextFrame on the UI thread.
class TickSink : public CWnd {
public:
    explicit TickSink(CGifPlayer* player) : m_player(player) {
        CreateEx(0, u"KvzGifTicks", u"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    }
    ~TickSink() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == CGifPlayer::kTickMessage) {
            m_player->OnTick(static_cast<UINT>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CGifPlayer* m_player;
};
}  // namespace

CGifPlayer::CGifPlayer() : m_pDecoder(GifDecoder::Create()), m_sink(std::make_unique<TickSink>(this)) {}

// The order matters: the timer is stopped first, then the sink window goes so that no queued tick
// can reach the player, and only then is the decoder released.
CGifPlayer::~CGifPlayer() {
    Stop();
    m_sink.reset();
    if (m_pDecoder) {
        GifDecoder::Free(m_pDecoder);
        delete m_pDecoder;
    }
}

// user carries the sink's window handle, not a player pointer, so a late callback touches no
// player memory.
void CGifPlayer::TimerProc(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    // The timer thread only posts; the tick itself runs on the UI thread.
    ::PostMessage(reinterpret_cast<HWND>(user), kTickMessage, id, 0);
}

void CGifPlayer::OnTick(UINT timerId) {
    {
        // The id travels in the message: if timer 5 has posted and Stop then zeroes m_nTimer, 5 no
        // longer matches and the tick is dropped.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // A tick posted before a Stop or a re-arm is stale.
        if (timerId == 0 || timerId != m_nTimer) return;
    }
    NextFrame();
}

void CGifPlayer::Arm(UINT interval) {
    if (m_pOwner && m_pOwner->GetSafeHwnd()) {
        m_pOwner->SetTimer(m_nOwnerTimer, interval);
        m_bWindowTimer = true;
        return;
    }
    if (m_nTimer) timeKillEvent(m_nTimer);
    m_nTimer = m_sink && m_sink->GetSafeHwnd()
                   ? timeSetEvent(interval, interval, &CGifPlayer::TimerProc,
                                  reinterpret_cast<DWORD_PTR>(m_sink->GetSafeHwnd()), TIME_ONESHOT)
                   : 0;
}

void CGifPlayer::Disarm() {
    if (m_bWindowTimer && m_pOwner && m_pOwner->GetSafeHwnd()) m_pOwner->KillTimer(m_nOwnerTimer);
    m_bWindowTimer = false;
    if (m_nTimer) timeKillEvent(m_nTimer);
    m_nTimer = 0;
}

int CGifPlayer::LoadFile(const CString& path) {
    Stop();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The decoder points into m_file, so it lets go before the buffer is cleared.
    if (m_pDecoder) GifDecoder::Free(m_pDecoder);
    m_file.clear();
    std::ifstream in(platform::Utf16ToUtf8(std::u16string_view(path.GetString())), std::ios::binary);
    if (!in) return ENOENT;
    m_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A new file starts its passes afresh.
    m_nPass = 0;
    if (m_pDecoder) {
        GifDecoder::Reset(m_pDecoder);
        if (GifDecoder::Open(m_pDecoder, m_file.data(), m_file.size()) && m_pDecoder->hasPicture) UpdateTargets();
    }
    return 0;
}

void CGifPlayer::Play() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_nPass = 0;
    // The first frame gets a fixed 100 ms; the display time that NextFrame returns below is not
    // used.
    Arm(100);
    if (!m_file.empty() && m_pDecoder && m_pDecoder->file) {
        GifDecoder::Rewind(m_pDecoder);
        GifDecoder::NextFrame(m_pDecoder);
        m_bDrawing = TRUE;
        UpdateTargets();
    }
}

void CGifPlayer::Stop() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    Disarm();
    m_bDrawing = FALSE;
    UpdateTargets();
}

SIZE CGifPlayer::GetFrameSize() const {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_pDecoder) return SIZE{0, 0};
    return SIZE{m_pDecoder->width, m_pDecoder->height};
}

void CGifPlayer::AddTarget(HWND key, const RECT& rect) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_targets.push_back(GifTarget{key, rect});
}

void CGifPlayer::SetTargetRect(HWND key, const RECT& rect) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (GifTarget& t : m_targets)
        if (t.key == key) t.rect = rect;
}

void CGifPlayer::DrawTarget(HWND key, CDC* dc) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (const GifTarget& t : m_targets)
        if (t.key == key)
            GifDecoder::Draw(m_pDecoder, dc, m_bOwnerDraw, m_bStretch, t.rect.left, t.rect.top, t.rect.right, t.rect.bottom);
}

// Callers hold m_lock. With owner draw the window is left to paint itself, and its background is
// erased only when the animation is stopped, not between frames.
void CGifPlayer::UpdateTargets() {
    for (const GifTarget& t : m_targets) {
        CWnd* wnd = CWnd::FromHandle(t.key);
        if (!wnd) continue;  // a target window that went away
        if (m_bOwnerDraw) {
            wnd->InvalidateRect(&t.rect, !m_bDrawing);
        } else if (m_bDrawing) {
            if (CDC* dc = wnd->GetDC()) {
                GifDecoder::Draw(m_pDecoder, dc, FALSE, m_bStretch, t.rect.left, t.rect.top, t.rect.right, t.rect.bottom);
                wnd->ReleaseDC(dc);
            }
        } else {
            wnd->InvalidateRect(&t.rect, TRUE);
        }
    }
}

void CGifPlayer::NextFrame() {
    // A window timer repeats, unlike the one-shot multimedia timer, so it is killed here and set
    // again by Arm with the new frame's interval.
    if (m_bWindowTimer && m_pOwner && m_pOwner->GetSafeHwnd()) m_pOwner->KillTimer(m_nOwnerTimer);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_nTimer = 0;  // one-shot: it has fired
    if (m_file.empty() || !m_pDecoder || !m_pDecoder->file) return;
    int result = GifDecoder::NextFrame(m_pDecoder);
    if (result < 0) {
        GifDecoder::Rewind(m_pDecoder);
        result = GifDecoder::NextFrame(m_pDecoder);
        // The end of a pass: a counter of 0 or more is negated, and -1 then ends the animation
        // (a file of one or two frames plays once; longer ones loop).
        if (m_nPass >= 0) m_nPass = -m_nPass;
        // m_nPass counts the ticks of the first pass. Two frames: one tick gives 1, the end makes
        // it -1 and the animation stops. One frame: the first end leaves 0, the rewound frame
        // makes it 1, the second end gives -1. Three frames: 2 becomes -2, which is not counted up
        // again, so it loops.
        if (m_nPass == -1) {
            m_bWindowTimer = false;
            return;
        }
    }
    if (m_nPass >= 0) ++m_nPass;
    // Hundredths of a second become milliseconds: 10 gives 100, and a failed decode (-1) still
    // waits 10 ms.
    const UINT interval = static_cast<UINT>(10 * (result > 0 ? result : 1));
    if (m_pDecoder->hasPicture && m_bDrawing) UpdateTargets();
    // GIF87a animates too: it has the same frames, only no graphic control extensions.
    Arm(interval);
}
