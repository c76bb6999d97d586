/*
 * Answers from the name of Qt's platform plugin; having no application counts as headless.
 */
#include "platform/Headless.h"

#include <QGuiApplication>

namespace platform {
bool IsHeadless() {
    if (!QGuiApplication::instance()) return true;
    const QString p = QGuiApplication::platformName();
    return p == "offscreen" || p == "minimal";
}
}  // namespace platform
