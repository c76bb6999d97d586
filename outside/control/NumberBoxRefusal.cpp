/*
 * Hands the edit to the platform's typing refusal, the second text depending on decimals.
 */
#include "outside/control/NumberBoxRefusal.h"

#include "lang/TextRes.h"
#include "platform/Edit.h"

void RefuseTypedInNumberBox(HWND edit, bool decimals) {
    platform::RefuseTyping(edit, LANG_TEXT(43200), decimals ? LANG_TEXT(43204) : LANG_TEXT(43208));
}
