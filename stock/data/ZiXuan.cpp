/*
 * Keeps the user's watch-lists as named blocks of product ids in a fixed order and carries them to
 * and from one saved copy. Init creates the default block, LoadSaved replaces it with the saved
 * copy, the edit methods change m_blocks and send notifications, and ClearData saves and then
 * empties everything. Saving is refused while the saved copy is unread. Some methods hold m_lock
 * while calling others that lock it again, so it has to allow re-entry by the same thread.
 */
#include "data/ZiXuan.h"

#include <algorithm>
#include <cstring>

#include "core/MyAutoLock.h"
#include "core/TraceLog.h"
#include "data/Data.h"
#include "lang/TextRes.h"
#include "outside/dorvane/Dorvane.h"

const char16_t* const CZiXuan::kHeldBlockName = u"持有品种";

namespace {
constexpr int kNameChars = 25;
// Each base id starts a run of four texts, one per language, so 13764 covers 13764 to 13767.
constexpr int kDefaultTextIds[] = {13764, 11985};
}  // namespace

bool CZiXuan::IsHeldBlock(const CString& name) { return name == kHeldBlockName; }

CString CZiXuan::DefaultBlockName() { return CTextRes::GetInstance()->LoadStringEx(13764); }

bool CZiXuan::IsDefaultBlockName(const CString& name) {
    for (int id : kDefaultTextIds)
        for (int lang = 0; lang < 4; ++lang) {
            const CString t = CTextRes::GetInstance()->LoadStringEx(static_cast<UINT>(id + lang));
            if (!t.IsEmpty() && t == name) return true;
        }
    return false;
}

// The caller holds m_lock, and the pointer is good until its block is removed. An exact name is
// tried before the default-block match.
CZiXuan::Block* CZiXuan::Find(const CString& name) {
    for (Block& b : m_blocks)
        if (b.name == name) return &b;
    // The default block answers to its name in every language ("自选板块", "My Board", ...).
    if (IsDefaultBlockName(name))
        for (Block& b : m_blocks)
            if (IsDefaultBlockName(b.name)) return &b;
    return nullptr;
}
const CZiXuan::Block* CZiXuan::Find(const CString& name) const { return const_cast<CZiXuan*>(this)->Find(name); }

bool CZiXuan::Init() {
    CMyAutoLock l(m_lock);
    // Blocks made afresh are defaults until the account's saved copy has been read.
    bool fresh = true;
    for (const Block& b : m_blocks) fresh = fresh && IsHeldBlock(b.name);
    if (fresh) m_bSavedCopyPending = true;
    // Adds nothing if a default block is there already under any language's name; AddBlock then
    // returns -3.
    AddBlock(DefaultBlockName());
    m_saved = false;
    return true;
}

bool CZiXuan::IsSavedCopyPending() const {
    CMyAutoLock l(m_lock);
    return m_bSavedCopyPending;
}

CZiXuan::SavedCopy CZiXuan::LoadSaved() {
    {
        CMyAutoLock l(m_lock);
        if (!m_bSavedCopyPending) return SavedCopy::AlreadyRead;
        // Cleared before reading, so the copy is tried once; from here SaveBlocks may write, even
        // if nothing was found or the copy was refused.
        m_bSavedCopyPending = false;
    }
    std::vector<std::uint8_t> blob;
    bool found = false;
    if (m_reader) {
        found = m_reader(blob);
    } else {
        CDorvane* db = CDorvane::GetInstance();
        int size = 0;
        // The first call, without a buffer, gets the size. A copy over 1048576 bytes counts as not
        // found, and the second call must return the same size.
        if (db->LoadUserConfigParamBlobInfo(DB_CONFIG_ZIXUAN, nullptr, size) && size > 0 && size <= (1 << 20)) {
            blob.resize(static_cast<std::size_t>(size));
            int got = size;
            found = db->LoadUserConfigParamBlobInfo(DB_CONFIG_ZIXUAN, blob.data(), got) && got == size;
        }
    }
    if (!found || blob.empty()) return SavedCopy::None;
    if (!LoadBlob(blob.data(), blob.size())) {
        WriteLog(LOG_LEVEL_WARNING, u"watch-lists: saved copy refused (%d bytes), the default lists stay",
                 static_cast<int>(blob.size()));
        // The next save writes the default lists over it: the refused copy is kept aside first.
        if (!m_reader)
            CDorvane::GetInstance()->KeepRefusedBlob(u"watchlists", LANG_TEXT(42716), blob.data(), static_cast<int>(blob.size()));
        return SavedCopy::Refused;
    }
    {
        // A copy saved without the default block gets it back (it cannot be deleted).
        CMyAutoLock l(m_lock);
        if (!Find(DefaultBlockName())) m_blocks.push_front(Block{DefaultBlockName(), {}});
    }
    RemoveUnknownIds();
    WriteLog(LOG_LEVEL_EVENT, u"watch-lists: %d blocks read from the saved copy", GetBlockTotal());
    return SavedCopy::Loaded;
}

// The layout is a 4-byte block count, then per block a 50-byte name, a 4-byte id count and 4 bytes
// per id. One block with two ids takes 4 + 50 + 4 + 8 = 66 bytes. LoadBlob must match any change
// here.
std::vector<std::uint8_t> CZiXuan::BuildBlob() const {
    CMyAutoLock l(m_lock);
    // Room for the count, which is written last because the held block is skipped on the way.
    std::vector<std::uint8_t> out(4);
    std::int32_t count = 0;
    for (const Block& b : m_blocks) {
        if (IsHeldBlock(b.name)) continue;
        ++count;
        // Zero-padded to 25 characters; a longer name is cut, and a full one has no terminator.
        std::uint8_t name[kNameChars * 2] = {};
        const int n = std::min(b.name.GetLength(), kNameChars);
        std::memcpy(name, b.name.GetString(), static_cast<std::size_t>(n) * 2);
        out.insert(out.end(), name, name + sizeof name);
        const std::int32_t ids = static_cast<std::int32_t>(b.ids.size());
        const auto* p = reinterpret_cast<const std::uint8_t*>(&ids);
        out.insert(out.end(), p, p + 4);
        for (std::int32_t id : b.ids) {
            p = reinterpret_cast<const std::uint8_t*>(&id);
            out.insert(out.end(), p, p + 4);
        }
    }
    std::memcpy(out.data(), &count, 4);
    return out;
}

// Parses into a local list and swaps it in after the last check, so a refused copy leaves m_blocks
// as it was.
bool CZiXuan::LoadBlob(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 4) return false;
    std::int32_t count;
    std::memcpy(&count, data, 4);
    if (count < 0 || count > kMaxBlocks) return false;
    std::list<Block> blocks;
    std::size_t off = 4;
    for (std::int32_t i = 0; i < count; ++i) {
        if (size - off < kNameChars * 2 + 4) return false;
        // The extra character ends a name that fills all 25.
        char16_t name[kNameChars + 1] = {};
        std::memcpy(name, data + off, kNameChars * 2);
        off += kNameChars * 2;
        std::int32_t n;
        std::memcpy(&n, data + off, 4);
        off += 4;
        // Dividing the remaining bytes avoids an overflow that n * 4 could cause; with 10 bytes
        // left, n may be at most 2.
        if (n < 0 || static_cast<std::size_t>(n) > (size - off) / 4) return false;
        Block b;
        b.name = CString(name);
        for (std::int32_t k = 0; k < n; ++k) {
            std::int32_t id;
            std::memcpy(&id, data + off, 4);
            off += 4;
            // Repeated ids and those past kMaxIds are dropped without refusing the copy.
            if (static_cast<int>(b.ids.size()) < kMaxIds && std::find(b.ids.begin(), b.ids.end(), id) == b.ids.end())
                b.ids.push_back(id);
        }
        if (b.name.IsEmpty() || IsHeldBlock(b.name)) return false;
        blocks.push_back(std::move(b));
    }
    if (off != size) return false;
    CMyAutoLock l(m_lock);
    // The held-products block is never saved: it stays, after the default block as when it was
    // made.
    std::list<Block> held;
    for (Block& b : m_blocks)
        if (IsHeldBlock(b.name)) held.push_back(b);
    auto at = blocks.begin();
    if (at != blocks.end() && IsDefaultBlockName(at->name)) ++at;
    blocks.splice(at, held);
    m_blocks.swap(blocks);
    Notify(DU_ZIXUAN_BLOCKS, 0);
    return true;
}

bool CZiXuan::SaveBlocks() {
    CMyAutoLock l(m_lock);
    bool any = false;
    for (const Block& b : m_blocks) any = any || !IsHeldBlock(b.name);
    if (!any) return false;
    // Writing now would replace the account's unread lists with the fresh defaults.
    if (m_bSavedCopyPending) {
        WriteLog(LOG_LEVEL_WARNING, u"watch-lists not saved: the saved copy has not been read yet");
        return false;
    }
    const std::vector<std::uint8_t> blob = BuildBlob();
    if (m_writer) return m_writer(blob);
    return CDorvane::GetInstance()->SavUserConfigParamBlobInfo(DB_CONFIG_ZIXUAN, blob.data(),
                                                                static_cast<int>(blob.size())) != 0;
}

void CZiXuan::ClearData() {
    CMyAutoLock l(m_lock);
    // A second call does nothing until Init resets m_saved. The save has to come before the clear,
    // since SaveBlocks writes what m_blocks holds.
    if (m_saved) return;
    m_saved = true;
    SaveBlocks();
    m_blocks.clear();
    // The next account's (or login's) blocks come from its own saved copy.
    m_bSavedCopyPending = true;
}

// Returns -4 when full, the held block included in the count, and -3 when the name is taken. Any
// language's default name counts as taken once a default block exists.
int CZiXuan::AddBlock(const CString& name) {
    CMyAutoLock l(m_lock);
    if (static_cast<int>(m_blocks.size()) > kMaxBlocks - 1) return -4;
    if (Find(name)) return -3;
    m_blocks.push_back(Block{name, {}});
    Notify(DU_ZIXUAN_BLOCKS, 0);
    return 0;
}

int CZiXuan::DeleteBlock(const CString& name) {
    if (IsHeldBlock(name) || IsDefaultBlockName(name)) return -5;
    CMyAutoLock l(m_lock);
    auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [&](const Block& b) { return b.name == name; });
    if (it == m_blocks.end()) return -2;
    m_blocks.erase(it);
    Notify(DU_ZIXUAN_BLOCKS, 0);
    return 0;
}

int CZiXuan::RenameBlock(const CString& oldName, const CString& newName) {
    if (IsHeldBlock(oldName) || IsDefaultBlockName(oldName)) return -5;
    CMyAutoLock l(m_lock);
    // Checked before the old name, so renaming a block to its own name gives -3.
    if (Find(newName)) return -3;
    Block* b = Find(oldName);
    if (!b) return -2;
    b->name = newName;
    Notify(DU_ZIXUAN_BLOCKS, 0);
    return 0;
}

// Replaces the whole list. Past kMaxIds the first ids stay and -1 is returned; the held block has
// no limit.
int CZiXuan::SetBlockItems(const CString& name, const std::vector<std::int32_t>& ids) {
    CMyAutoLock l(m_lock);
    Block* b = Find(name);
    if (!b) return -2;
    const bool held = IsHeldBlock(name);
    b->ids.clear();
    int r = 0;
    for (std::int32_t id : ids) {
        if (!held && static_cast<int>(b->ids.size()) >= kMaxIds) {
            r = -1;
            break;
        }
        b->ids.push_back(id);
    }
    Notify(DU_ZIXUAN_ITEMS, 0);
    return r;
}

int CZiXuan::AddToBlock(const CString& name, std::int32_t id) {
    if (id == 0) return 0;
    CMyAutoLock l(m_lock);
    Block* b = Find(name);
    if (!b) return -2;
    // An id already present is a success without a notification.
    if (std::find(b->ids.begin(), b->ids.end(), id) != b->ids.end()) return 0;
    if (!IsHeldBlock(name) && static_cast<int>(b->ids.size()) >= kMaxIds) return -1;
    b->ids.push_back(id);
    Notify(DU_ZIXUAN_ITEMS, 0);
    return 0;
}

int CZiXuan::RemoveFromBlock(const CString& name, std::int32_t id) {
    if (IsHeldBlock(name)) return -6;
    CMyAutoLock l(m_lock);
    Block* b = Find(name);
    if (!b) return -2;
    b->ids.erase(std::remove(b->ids.begin(), b->ids.end(), id), b->ids.end());
    Notify(DU_ZIXUAN_ITEMS, 0);
    return 0;
}

int CZiXuan::ClearBlock(const CString& name) {
    CMyAutoLock l(m_lock);
    Block* b = Find(name);
    if (!b) return -2;
    b->ids.clear();
    Notify(DU_ZIXUAN_ITEMS, 0);
    return 0;
}

// newPos counts after the id has been taken out: moving 10 to 2 in 10, 20, 30, 40 gives 20, 30,
// 10, 40. A negative or too large position appends. An unknown block or id also returns 0.
int CZiXuan::MoveItem(const CString& name, std::int32_t id, int newPos) {
    CMyAutoLock l(m_lock);
    Block* b = Find(name);
    if (!b) return 0;
    auto it = std::find(b->ids.begin(), b->ids.end(), id);
    if (it == b->ids.end()) return 0;
    b->ids.erase(it);
    if (newPos < 0 || newPos >= static_cast<int>(b->ids.size())) b->ids.push_back(id);
    else b->ids.insert(b->ids.begin() + newPos, id);
    Notify(DU_ZIXUAN_MOVE, 0);
    return 0;
}

// Appends to out without clearing what it already holds.
int CZiXuan::GetBlockItems(const CString& name, std::list<std::int32_t>& out) const {
    CMyAutoLock l(m_lock);
    const Block* b = Find(name);
    if (!b) return -2;
    out.insert(out.end(), b->ids.begin(), b->ids.end());
    return 0;
}

std::int32_t CZiXuan::GetItemAt(const CString& name, int index) const {
    CMyAutoLock l(m_lock);
    const Block* b = Find(name);
    if (!b || index < 0 || index >= static_cast<int>(b->ids.size())) return 0;
    return b->ids[static_cast<std::size_t>(index)];
}

int CZiXuan::GetBlockCount(const CString& name) const {
    CMyAutoLock l(m_lock);
    const Block* b = Find(name);
    return b ? static_cast<int>(b->ids.size()) : 0;
}

// Works on a copy, so the tradable check runs after GetBlockItems has released its lock; an
// unknown block gives 0.
int CZiXuan::GetTradableCount(const CString& name) const {
    std::list<std::int32_t> ids;
    GetBlockItems(name, ids);
    return static_cast<int>(std::count_if(ids.begin(), ids.end(), [](std::int32_t id) { return CDict::IsTradable(id); }));
}

std::int32_t CZiXuan::Step(const CString& name, std::int32_t id, int step) const {
    CMyAutoLock l(m_lock);
    const Block* b = Find(name);
    if (!b || b->ids.empty()) return 0;
    auto it = std::find(b->ids.begin(), b->ids.end(), id);
    // An id not in the block leads to the first item, in either direction.
    if (it == b->ids.end()) return b->ids.front();
    const int n = static_cast<int>(b->ids.size());
    const int i = static_cast<int>(it - b->ids.begin());
    // % keeps the sign in C++, so n is added before the second one: stepping back from index 0 of
    // 3 gives (-1 + 3) % 3 = 2, the last item.
    return b->ids[static_cast<std::size_t>(((i + step) % n + n) % n)];
}

std::int32_t CZiXuan::GetNextItem(const CString& name, std::int32_t id) const { return Step(name, id, 1); }
std::int32_t CZiXuan::GetPrevItem(const CString& name, std::int32_t id) const { return Step(name, id, -1); }

bool CZiXuan::BlockExists(const CString& name) const {
    CMyAutoLock l(m_lock);
    return Find(name) != nullptr;
}

std::vector<CString> CZiXuan::GetBlockNames() const {
    CMyAutoLock l(m_lock);
    std::vector<CString> v;
    for (const Block& b : m_blocks) v.push_back(b.name);
    return v;
}

bool CZiXuan::IsInBlock(const CString& name, std::int32_t id) const {
    CMyAutoLock l(m_lock);
    const Block* b = Find(name);
    return b && std::find(b->ids.begin(), b->ids.end(), id) != b->ids.end();
}

int CZiXuan::GetBlockTotal() const {
    CMyAutoLock l(m_lock);
    return static_cast<int>(m_blocks.size());
}

void CZiXuan::RemoveUnknownIds() {
    CDict& dict = CData::GetInstance()->GetDict();
    // With an empty dictionary each id would look unknown and every block would be emptied.
    if (dict.GetCount() == 0) return;  // nothing to compare with yet
    CMyAutoLock l(m_lock);
    for (Block& b : m_blocks)
        b.ids.erase(std::remove_if(b.ids.begin(), b.ids.end(), [&](std::int32_t id) { return !dict.Contains(id); }),
                    b.ids.end());
}

// Drops the held and default blocks too, and neither saves nor notifies; Init makes the default
// block again.
void CZiXuan::ClearAllBlocks() {
    CMyAutoLock l(m_lock);
    m_blocks.clear();
}
