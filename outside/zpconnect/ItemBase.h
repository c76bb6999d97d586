// Base of the gateway's item classes: the identity every item carries.
#pragma once

#include <cstdint>

// Keeps an item's identity private behind plain accessors and lets derived items be copied whole.
// A default-constructed item has zero for its ids and its time.
class CItemBase {
public:
    CItemBase() = default;
    CItemBase(std::uint32_t id, std::uint32_t uuid, std::int64_t uuTime) : m_uID(id), m_uUUID(uuid), m_nUUTime(uuTime) {}
    CItemBase(const CItemBase&) = default;
    CItemBase& operator=(const CItemBase&) = default;
    // Virtual, so deleting a derived item through a base pointer runs its own destructor.
    virtual ~CItemBase() = default;

    std::uint32_t GetID() const { return m_uID; }
    std::uint32_t GetUUID() const { return m_uUUID; }
    std::int64_t GetUUTime() const { return m_nUUTime; }
    void SetID(std::uint32_t v) { m_uID = v; }
    void SetUUID(std::uint32_t v) { m_uUUID = v; }
    void SetUUTime(std::int64_t v) { m_nUUTime = v; }

private:
    std::uint32_t m_uID = 0;
    std::uint32_t m_uUUID = 0;
    std::int64_t m_nUUTime = 0;
};
