// The audio output of PlaySoundW (Qt Multimedia), a module of its own: the program opens it the
// first time a sound plays on a desktop, so its start never loads the audio libraries. Called on
// the UI thread only.
#include <QCoreApplication>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

namespace {

QSoundEffect* Effect() {
    static QSoundEffect* effect = nullptr;
    if (!effect) effect = new QSoundEffect(QCoreApplication::instance());
    return effect;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void kvz3_sound_play(const char16_t* path, int length, int loop) {
    if (!QCoreApplication::instance()) return;
    QSoundEffect* e = Effect();
    e->stop();
    e->setSource(QUrl::fromLocalFile(QString::fromUtf16(path, length)));
    e->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    e->play();
}

extern "C" __attribute__((visibility("default"))) void kvz3_sound_stop() {
    if (QCoreApplication::instance()) Effect()->stop();
}
