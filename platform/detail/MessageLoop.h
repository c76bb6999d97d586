// Nested message loops (the main loop, modal dialogs, popup menus). Each loop runs until its
// own condition holds; ending an outer loop while an inner one runs makes it return as soon as
// the inner one has finished, so EndDialog always ends the dialog it names.
#pragma once

#include <functional>

class QDialog;

namespace platform::detail {

enum class LoopKind { Main, Modal };

void RunLoop(LoopKind kind, std::function<bool()> done);
// Re-checks every running loop's condition and lets the ones that are done return.
void WakeLoops();
void ExitLoopsForQuit();
int LoopDepth();
// Runs a Qt dialog modally inside our message loop; true when it was accepted.
bool RunModal(QDialog& dlg);

void ProcessQueue();
bool QuitPosted();
int QuitCode();
void ClearQuit();

}  // namespace platform::detail
