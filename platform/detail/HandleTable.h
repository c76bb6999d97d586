// A checked table of opaque handles. Ids are never reused, so a stale handle is simply missing:
// every lookup of it fails and the caller does nothing. Safe to query from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <mutex>

namespace platform::detail {

template <class Handle, class T>
class HandleTable {
public:
    explicit HandleTable(std::uintptr_t first) : m_next(first) {}

    Handle Add(T* obj) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uintptr_t id = m_next;
        m_next += 4;  // keeps handles away from the small sentinel values (HWND_TOPMOST, 1 ...)
        m_items[id] = obj;
        return reinterpret_cast<Handle>(id);
    }
    T* Get(Handle h) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(reinterpret_cast<std::uintptr_t>(h));
        return it == m_items.end() ? nullptr : it->second;
    }
    bool Contains(Handle h) const { return Get(h) != nullptr; }
    T* Remove(Handle h) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_items.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == m_items.end()) return nullptr;
        T* obj = it->second;
        m_items.erase(it);
        return obj;
    }
    template <class F>
    void ForEach(F&& f) const {
        std::map<std::uintptr_t, T*> copy;  // in the order the handles were made
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            copy.insert(m_items.begin(), m_items.end());
        }
        for (auto& [id, obj] : copy) f(reinterpret_cast<Handle>(id), obj);
    }
    std::size_t Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items.size();
    }

private:
    mutable std::mutex m_mutex;
    // Looked up for every window operation (a repaint of a few cells asks hundreds of times).
    std::unordered_map<std::uintptr_t, T*> m_items;
    std::uintptr_t m_next;
};

}  // namespace platform::detail
