#include "platform/Sound.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <chrono>
#include <mutex>

#include "platform/AppDir.h"
#include "platform/Headless.h"
#include "platform/MessageQueue.h"

#ifdef KVZ3_HAVE_MULTIMEDIA
#include <QSoundEffect>
#include <QUrl>
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Player {
    std::mutex mu;
    Clock::time_point until{};  // end of the sound playing now
    bool looping = false;
    std::function<void(const CString&)> hook;
};

Player& player() {
    static auto* p = new Player;
    return *p;
}

std::uint32_t Le32(const QByteArray& b, int at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// The playing time of a RIFF/WAVE file from its header; false when it is not one.
bool WaveDuration(const QString& path, std::chrono::milliseconds& duration) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(4096);
    if (head.size() < 12 || head.left(4) != "RIFF" || head.mid(8, 4) != "WAVE") return false;
    std::uint32_t byteRate = 0;
    qint64 dataBytes = -1;
    int at = 12;
    while (at + 8 <= head.size()) {
        const QByteArray id = head.mid(at, 4);
        const std::uint32_t size = Le32(head, at + 4);
        if (id == "fmt " && at + 16 <= head.size() - 8) byteRate = Le32(head, at + 8 + 8);
        if (id == "data") {
            dataBytes = std::min<qint64>(size, f.size() - (at + 8));
            break;
        }
        at += 8 + static_cast<int>(size) + (size & 1);
    }
    if (byteRate == 0 || dataBytes < 0) return false;
    duration = std::chrono::milliseconds(dataBytes * 1000 / byteRate);
    return true;
}

#ifdef KVZ3_HAVE_MULTIMEDIA
QSoundEffect* Effect() {
    static QSoundEffect* effect = nullptr;
    if (!effect) effect = new QSoundEffect(qApp);
    return effect;
}
#endif

void Stop() {
    auto& p = player();
    {
        std::lock_guard<std::mutex> lock(p.mu);
        p.until = Clock::time_point{};
        p.looping = false;
    }
#ifdef KVZ3_HAVE_MULTIMEDIA
    platform::RunOnUiThread([] {
        if (qApp) Effect()->stop();
    });
#endif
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
        if ((flags & SND_NOSTOP) && (p.looping || now < p.until)) return FALSE;  // another one plays
        p.looping = (flags & SND_LOOP) != 0;
        p.until = now + duration;
        hook = p.hook;
    }
    if (hook) hook(path);
#ifdef KVZ3_HAVE_MULTIMEDIA
    if (!platform::IsHeadless()) {
        const bool loop = (flags & SND_LOOP) != 0;
        platform::RunOnUiThread([qpath, loop] {
            if (!qApp) return;
            QSoundEffect* e = Effect();
            e->stop();
            e->setSource(QUrl::fromLocalFile(qpath));
            e->setLoopCount(loop ? QSoundEffect::Infinite : 1);
            e->play();
        });
    }
#endif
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
