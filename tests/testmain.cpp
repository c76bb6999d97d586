// Shared test entry: a Qt application exists for the whole run, offscreen unless told otherwise.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Windows the tests destroyed hand their widgets to the event loop, which never ran again
    // after the last test: they go now, before the application, as the program's loop ends. A
    // web view still alive while the application is taken down gets the engine's late tasks
    // then, and the toolkit crashes on them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
