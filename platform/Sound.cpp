/*
 * Plays WAVE files through an audio module loaded on first use, and keeps its own record of what
 * is playing. PlaySoundW resolves the path, reads the playing time from the header, notes the end
 * time under the lock, then calls the hook and hands the path to the output on the UI thread.
 * IsSoundPlaying compares that end time with the clock and asks nothing of the module, so it also
 * answers when headless.
 */
#include "platform/Sound.h"

#include <dlfcn.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <chrono>
#include <mutex>
#include <string>

#include "platform/AppDir.h"
#include "platform/Headless.h"
#include "platform/MessageQueue.h"


namespace {

using Clock = std::chrono::steady_clock;

// mu guards the other members; a sound counts as playing while looping is set or until lies ahead.
struct Player {
    std::mutex mu;
    Clock::time_point until{};  // end of the sound playing now
    bool looping = false;
    std::function<void(const CString&)> hook;
};

// Allocated once and never deleted, so the mutex still exists for calls made while the program's
// statics are destroyed.
Player& player() {
    static auto* p = new Player;
    return *p;
}

std::uint32_t Le32(const QByteArray& b, int at) {
    // Each byte goes through uint8_t because a char may be signed; the top one is widened to 32
    // bits before the shift by 24. The caller ensures four bytes from at.
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// The playing time of a RIFF/WAVE file from its header; false when it is not one.
bool WaveDuration(const QString& path, std::chrono::milliseconds& duration) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Only these first 4096 bytes are searched; a data chunk header beyond them makes the file
    // refused.
    const QByteArray head = f.read(4096);
    if (head.size() < 12 || head.left(4) != "RIFF" || head.mid(8, 4) != "WAVE") return false;
    std::uint32_t byteRate = 0;
    qint64 dataBytes = -1;
    int at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        const std::uint32_t size = Le32(head, at + 4);
        // The byte rate lies 8 bytes into the chunk's body, and the bound keeps all four of its
        // bytes inside head.
        if (id == "fmt " && at + 16 <= head.size() - 8) byteRate = Le32(head, at + 8 + 8);
        if (id == "data") {
            // The size field may claim more than the file holds, so the bytes present set the
            // limit.
            dataBytes = std::min<qint64>(size, f.size() - (at + 8));
            break;
        }
        at += 8 + static_cast<int>(size) + (size & 1);
    }
    if (byteRate == 0 || dataBytes < 0) return false;
    // 88200 data bytes at 176400 bytes a second give 500 ms.
    duration = std::chrono::milliseconds(dataBytes * 1000 / byteRate);
    return true;
}

// The audio output lives in a module beside this library (Qt Multimedia and the audio libraries
// under it), opened on the UI thread when the first sound plays; without it sounds stay silent.
struct Output {
    bool tried = false;
    void (*play)(const char16_t*, int, int) = nullptr;
    void (*stop)() = nullptr;
};

Output& Slot() {
    static Output out;
    return out;
}

Output& TheOutput() {
    Output& out = Slot();
    if (out.tried) return out;
    // Set before loading, so a failed load is not tried again at each sound.
    out.tried = true;
    void* handle = ::dlopen((platform::PlatformLibraryDir() + "libplatform_sound.so").c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        qWarning("sounds stay silent: %s", why ? why : "no audio module");
        return out;
    }
    out.play = reinterpret_cast<void (*)(const char16_t*, int, int)>(::dlsym(handle, "kvz3_sound_play"));
    out.stop = reinterpret_cast<void (*)()>(::dlsym(handle, "kvz3_sound_stop"));
    if (!out.play || !out.stop) out = Output{true, nullptr, nullptr};
    return out;
}

// Whether the output was ever opened (a stop before any sound has nothing to stop).
bool OutputOpened() { return Slot().tried; }

void Stop() {
    auto& p = player();
    {
        std::lock_guard<std::mutex> lock(p.mu);
        p.until = Clock::time_point{};
        p.looping = false;
    }
    platform::RunOnUiThread([] {
        if (!qApp || !OutputOpened()) return;
        if (Output& out = TheOutput(); out.stop) out.stop();
    });
}


}  // namespace

BOOL PlaySoundW(LPCWSTR sound, HMODULE, DWORD flags) {
    if (!sound || (flags & SND_PURGE)) {
        Stop();
        return TRUE;
    }
    if (flags & (SND_ALIAS | SND_MEMORY | (SND_RESOURCE & ~SND_ASYNC & ~SND_MEMORY))) {
        qWarning("sound refused: only files are played");
        return FALSE;
    }
    CString path = platform::NativePath(CString(sound));
    if (!path.IsEmpty() && path[0] != u'/') path = platform::PathJoin(GetAppDir(), path);
    const QString qpath = QString::fromUtf16(path.GetString(), path.GetLength());
    std::chrono::milliseconds duration{0};
    if (!QFileInfo(qpath).isFile() || !WaveDuration(qpath, duration)) {
        qWarning("sound %s is not a readable WAVE file", qpath.toUtf8().constData());
        return FALSE;
    }
    auto& p = player();
    std::function<void(const CString&)> hook;
    {
        std::lock_guard<std::mutex> lock(p.mu);
        const auto now = Clock::now();
        // Test and claim happen under one lock, so two threads using SND_NOSTOP cannot both start.
        if ((flags & SND_NOSTOP) && (p.looping || now < p.until)) return FALSE;  // another one plays
        p.looping = (flags & SND_LOOP) != 0;
        p.until = now + duration;
        hook = p.hook;
    }
    // Called from a copy with the lock released, so the hook itself may call IsSoundPlaying or
    // SetSoundHook.
    if (hook) hook(path);
    if (!platform::IsHeadless()) {
        const bool loop = (flags & SND_LOOP) != 0;
        platform::RunOnUiThread([qpath, loop] {
            if (!qApp) return;
            if (Output& out = TheOutput(); out.play) out.play(reinterpret_cast<const char16_t*>(qpath.utf16()), static_cast<int>(qpath.size()), loop ? 1 : 0);
        });
    }
    return TRUE;
}

BOOL sndPlaySoundW(LPCWSTR sound, UINT flags) { return PlaySoundW(sound, nullptr, flags | SND_FILENAME); }

namespace platform {

bool IsSoundPlaying() {
    auto& p = player();
    std::lock_guard<std::mutex> lock(p.mu);
    return p.looping || Clock::now() < p.until;
}

void SetSoundHook(std::function<void(const CString& path)> hook) {
    auto& p = player();
    std::lock_guard<std::mutex> lock(p.mu);
    p.hook = std::move(hook);
}

}  // namespace platform
