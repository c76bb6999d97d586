// A hook that runs once a modal dialog of kind D is up (tests drive dialogs through it), and the
// rule that, without a screen and without a hook, a modal dialog is not run at all.
#pragma once

#include <functional>

#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/Wnd.h"

template <class D>
struct DialogShowHook {
    using Hook = std::function<void(D&)>;
    static Hook& Get() {
        static Hook hook;
        return hook;
    }
    static void Set(Hook hook) { Get() = std::move(hook); }
    // False when the dialog must not run (headless, no hook).
    static bool MayRun() { return Get() || !platform::IsHeadless(); }
    // Called at the end of OnInitDialog: the hook runs from the message loop.
    static void Schedule(CWnd* dlg) {
        if (!Get()) return;
        const HWND self = dlg->GetSafeHwnd();
        platform::RunOnUiThread([self] {
            if (auto* d = dynamic_cast<D*>(CWnd::FromHandle(self)); d && Get()) Get()(*d);
        });
    }
};
