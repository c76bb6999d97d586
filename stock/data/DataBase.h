// Base of the notifying stores: a list of registered windows to which a data-update message is
// posted, in registration order. Windows register when they are created and leave when destroyed.
#pragma once

#include <vector>

#include "platform/WinTypes.h"
#include "platform/WinUser.h"

// wParam: the kind of change (DataUpdateKind and the stores' own kinds); lParam: a value.
constexpr UINT WM_DATA_UPDATE = WM_USER + 1;

// Kinds posted by the configuration objects and the language switch.
enum DataUpdateKind : int {
    DU_CONFIG = 16,         // settings changed
    DU_CONFIG_LIST = 17,    // watch-list or column lists changed
    DU_LANGUAGE = 23,       // interface language changed
    DU_INDICATORS = 24,     // indicator list changed
    DU_USER_HABIT = 181,    // theme, chart mode or up/down colour mode set
};

class CDataBase {
public:
    CDataBase() = default;
    CDataBase(const CDataBase&) = delete;
    CDataBase& operator=(const CDataBase&) = delete;
    virtual ~CDataBase() = default;

    virtual bool Load() { return true; }
    virtual void Release() {}

    // No duplicate check: a window registered twice is told twice.
    void AddWnd(HWND hWnd);
    // Removes every registration of the window.
    void RemoveWnd(HWND hWnd);
    const std::vector<HWND>& GetWnds() const { return m_vecWnds; }

    // Posts WM_DATA_UPDATE (kind, value) to every registered window; a failed post (a window gone
    // without leaving) is ignored.
    void Notify(int kind, LPARAM value = 0) const;

protected:
    std::vector<HWND> m_vecWnds;
};
