/*
 * Sets the platform variable before building QApplication, which reads it while constructing, and
 * does nothing when an application already exists.
 */
#include "platform/GuiSession.h"

#include <QApplication>
#include <cstdlib>

#include "platform/DecimalText.h"

namespace platform {

GuiSession::GuiSession(int& argc, char** argv) {
    if (QApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = new QApplication(argc, argv);
    UseProgramNumbers();
}

GuiSession::~GuiSession() { delete static_cast<QApplication*>(app_); }

}  // namespace platform
