/*
 * Finds the handler for a message, command, notification or update request by walking message maps
 * from the object's class towards its bases. OnCmdMsg turns a routed code into a map kind and key,
 * and DispatchMapEntry does the search. CCmdUI::DoUpdate sends itself along that route, so the
 * handler can call back to change the menu item.
 */
#include "platform/CmdTarget.h"

#include "platform/Menu.h"

// The root map: its null base ends the walk in DispatchMapEntry.
const platform::MsgMap* CCmdTarget::GetThisMessageMap() {
    static const platform::MsgMapEntry entries[] = {{platform::MapKind::End, 0, 0, 0, nullptr}};
    static const platform::MsgMap map{nullptr, &entries[0]};
    return &map;
}

BOOL CCmdTarget::DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return DispatchMapEntry(platform::MapKind::Message, message, 0, wParam, lParam, result);
}

BOOL CCmdTarget::DispatchMapEntry(platform::MapKind kind, UINT code, UINT id, WPARAM wParam, LPARAM lParam,
                                  LRESULT* result) {
    LRESULT dummy = 0;
    // ON_MESSAGE adapters write through this pointer unconditionally, so a null one is replaced.
    if (!result) result = &dummy;
    for (const platform::MsgMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const platform::MsgMapEntry* e = map->entries; e && e->kind != platform::MapKind::End; ++e) {
            if (e->kind != kind || e->message != code) continue;
            const bool byId = kind == platform::MapKind::Command || kind == platform::MapKind::Notify ||
                              kind == platform::MapKind::UpdateUI;
            if (byId && (id < e->idFirst || id > e->idLast)) continue;
            // An entry returning FALSE does not stop the search; later entries and base maps still
            // get their turn.
            if (e->call(this, id, wParam, lParam, result)) return TRUE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void*) {
    if (nCode == CN_UPDATE_COMMAND_UI) {
        return DispatchMapEntry(platform::MapKind::UpdateUI, 0, nID, 0, reinterpret_cast<LPARAM>(pExtra), nullptr);
    }
    if (nCode == CN_NOTIFY) {
        auto* info = static_cast<platform::NotifyInfo*>(pExtra);
        if (!info || !info->header) return FALSE;
        LRESULT r = 0;
        const BOOL handled = DispatchMapEntry(platform::MapKind::Notify, info->header->code, nID, 0,
                                              reinterpret_cast<LPARAM>(info->header), &r);
        if (handled && info->result) *info->result = r;
        return handled;
    }
    // Only the low 16 bits are matched: 0x10300 looks up 0x0300.
    return DispatchMapEntry(platform::MapKind::Command, static_cast<UINT>(static_cast<WORD>(nCode)), nID, 0, 0, nullptr);
}

void CCmdUI::Enable(BOOL on) {
    if (m_hMenu) EnableMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int check) {
    if (m_hMenu) CheckMenuItem(m_hMenu, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
}

void CCmdUI::SetText(LPCWSTR text) {
    if (!m_hMenu || !text) return;
    const UINT state = GetMenuState(m_hMenu, m_nIndex, MF_BYPOSITION);
    // ModifyMenuW replaces the item's state too, so its check and grey flags are passed back in.
    ModifyMenuW(m_hMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)), m_nID,
                text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target) {
    if (!target) return FALSE;
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    const BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // After ContinueRouting the answer is FALSE even though a handler ran.
    return handled && !m_bContinueRouting;
}
