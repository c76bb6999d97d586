// A parent window that records the notifications its controls send.
#pragma once

#include "WndTestUtil.h"
#include "platform/CtrlTypes.h"

struct Note {
    UINT msg;   // WM_COMMAND or WM_NOTIFY
    UINT id;
    UINT code;
    // Stays -1 when the notification fills in nothing. TVN_SELCHANGED stores its action code here
    // and UDN_DELTAPOS the current position.
    int item = -1;  // list/tree: the item the notification names
    UINT newState = 0;
    UINT oldState = 0;
    // The newly selected tree item's lParam, or the up-down control's signed step.
    LPARAM param = 0;
};

// Recording lives in the onMessage handler the constructor installs, so a test that assigns its
// own onMessage stops it. Notes pile up in order of arrival until the test clears them.
class NoteParent : public RecordingWnd {
public:
    std::vector<Note> notes;
    // Optional: when empty, notifications are still recorded but left unhandled. When set, its
    // result becomes the reply to each WM_NOTIFY, custom draw included.
    std::function<LRESULT(NMHDR*)> answerNotify;
    NoteParent() {
        onMessage = [this](UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
            // A control's WM_COMMAND carries its window handle in lParam; menu and accelerator
            // commands have zero there and are not recorded.
            if (m == WM_COMMAND && l) {
                notes.push_back({m, LOWORD(w), HIWORD(w)});
            } else if (m == WM_NOTIFY) {
                auto* h = reinterpret_cast<NMHDR*>(l);
                if (h->code == NM_CUSTOMDRAW) {  // painting, not an event: answered, not recorded
                    if (!answerNotify) return 0;
                    *handled = true;
                    return answerNotify(h);
                }
                Note n{m, static_cast<UINT>(h->idFrom), h->code};
                if (h->code == LVN_ITEMCHANGED) {
                    auto* lv = reinterpret_cast<NMLISTVIEW*>(l);
                    n.item = lv->iItem;
                    n.newState = lv->uNewState;
                    n.oldState = lv->uOldState;
                } else if (h->code == NM_CLICK || h->code == NM_DBLCLK || h->code == NM_RCLICK) {
                    // Other controls can send these codes with a plain NMHDR, so the cast to the
                    // larger list view structure is made only after checking the class.
                    if (GetClassNameOf(h->hwndFrom) == u"SysListView32")
                        n.item = reinterpret_cast<NMITEMACTIVATE*>(l)->iItem;
                } else if (h->code == TVN_SELCHANGED) {
                    auto* tv = reinterpret_cast<NMTREEVIEW*>(l);
                    n.item = static_cast<int>(tv->action);
                    n.param = tv->itemNew.lParam;
                } else if (h->code == UDN_DELTAPOS) {
                    auto* ud = reinterpret_cast<NMUPDOWN*>(l);
                    n.item = ud->iPos;
                    n.param = ud->iDelta;
                }
                // Recorded before answerNotify runs, so the callback already finds this
                // notification in notes.
                notes.push_back(n);
                if (answerNotify) {
                    *handled = true;
                    return answerNotify(h);
                }
            } else {
                return 0;
            }
            return 0;
        };
    }
    static CString GetClassNameOf(HWND h) {
        CWnd* w = CWnd::FromHandle(h);
        // A handle with no CWnd gives an empty name, which matches no class.
        return w ? w->GetClassName() : CString();
    }
    std::vector<UINT> Codes(UINT id) const {
        std::vector<UINT> v;
        for (const Note& n : notes)
            if (n.id == id) v.push_back(n.code);
        return v;
    }
    int Count(UINT id, UINT code) const {
        int k = 0;
        for (const Note& n : notes)
            if (n.id == id && n.code == code) ++k;
        return k;
    }
};
