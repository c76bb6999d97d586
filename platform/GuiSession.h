// A GUI application for programs that are not the terminal itself (benchmarks, tools): windows,
// DCs and timers work while it lives. Offscreen unless a platform is named in QT_QPA_PLATFORM.
#pragma once

namespace platform {

class GuiSession {
public:
    GuiSession(int& argc, char** argv);
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

private:
    void* app_ = nullptr;  // owned; null when an application already existed
};

}  // namespace platform
