#include "data/DataBase.h"

#include <algorithm>

#include "platform/MessageQueue.h"

void CDataBase::AddWnd(HWND hWnd) {
    if (hWnd) m_vecWnds.push_back(hWnd);
}

void CDataBase::RemoveWnd(HWND hWnd) {
    m_vecWnds.erase(std::remove(m_vecWnds.begin(), m_vecWnds.end(), hWnd), m_vecWnds.end());
}

void CDataBase::Notify(int kind, LPARAM value) const {
    // A copy: a handler that runs in between cannot disturb the walk.
    const std::vector<HWND> wnds = m_vecWnds;
    for (HWND h : wnds) ::PostMessage(h, WM_DATA_UPDATE, static_cast<WPARAM>(kind), value);
}
