// Plays an animated GIF into any number of destination rectangles of windows. The frame ticks
// come from a multimedia timer whose thread only posts; decoding and drawing happen on the
// user-interface thread, in the player's own message window.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "controls/GifDecoder.h"
#include "platform/CString.h"
#include "platform/Wnd.h"

struct GifTarget {
    HWND key = nullptr;  // the target window
    RECT rect{};
};

class CGifPlayer {
public:
    static constexpr UINT kTickMessage = WM_USER + 1;

    CGifPlayer();
    virtual ~CGifPlayer();
    CGifPlayer(const CGifPlayer&) = delete;
    CGifPlayer& operator=(const CGifPlayer&) = delete;

    // 0 when the file was read (whether or not it is a GIF); the opening error otherwise.
    int LoadFile(const CString& path);
    void Play();
    void Stop();
    SIZE GetFrameSize() const;
    void AddTarget(HWND key, const RECT& rect);
    void SetTargetRect(HWND key, const RECT& rect);
    void DrawTarget(HWND key, CDC* dc);
    // One tick: the next frame, shown, and the next tick armed.
    void NextFrame();
    // A tick of the multimedia timer `timerId`, posted to the UI thread.
    void OnTick(UINT timerId);

    // With an owner window the ticks are that window's timer (the owner calls NextFrame).
    CWnd* m_pOwner = nullptr;
    UINT_PTR m_nOwnerTimer = 0;
    BOOL m_bOwnerDraw = FALSE;
    BOOL m_bStretch = FALSE;

    // For tests and the owner: state of the animation.
    BOOL IsDrawing() const { return m_bDrawing; }
    BOOL IsTicking() const { return m_nTimer != 0 || m_bWindowTimer; }
    int GetPassCounter() const { return m_nPass; }
    GifDecoder* Decoder() const { return m_pDecoder; }

private:
    void Arm(UINT interval);
    void Disarm();
    void UpdateTargets();
    static void TimerProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

    mutable std::recursive_mutex m_lock;
    GifDecoder* m_pDecoder = nullptr;
    std::vector<std::uint8_t> m_file;
    UINT m_nTimer = 0;
    bool m_bWindowTimer = false;
    BOOL m_bDrawing = TRUE;
    std::vector<GifTarget> m_targets;
    int m_nPass = 0;
    std::unique_ptr<CWnd> m_sink;  // receives the timer thread's posted ticks
};
