// The user's watch-lists: named blocks of product ids in display order. Written to the settings
// database as blob 100 when the data are cleared, read back from it once per login.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "core/MyCriticalSection.h"
#include "data/DataBase.h"
#include "platform/CString.h"

class CZiXuan : public CDataBase {
public:
    static constexpr int kMaxIds = 50;
    static constexpr int kMaxBlocks = 6;
    static const char16_t* const kHeldBlockName;  // "持有品种", the same in every language

    // Where blob 100 goes; the settings database by default.
    using BlobWriter = std::function<bool(const std::vector<std::uint8_t>&)>;
    void SetBlobWriter(BlobWriter w) { m_writer = std::move(w); }
    // Where the saved blob 100 comes from; the settings database by default. False: none saved.
    using BlobReader = std::function<bool(std::vector<std::uint8_t>&)>;
    void SetBlobReader(BlobReader r) { m_reader = std::move(r); }

    CZiXuan() = default;
    ~CZiXuan() override = default;

    bool Init() override;
    void ClearData() override;
    bool SaveBlocks();
    std::vector<std::uint8_t> BuildBlob() const;
    // Restores blocks from blob 100; a blob that does not check out changes nothing.
    bool LoadBlob(const std::uint8_t* data, std::size_t size);
    // The saved copy of the account's blocks, read once after the blocks were made afresh (Init on
    // an empty store). Until then nothing is written: the defaults would overwrite the saved copy.
    enum class SavedCopy { AlreadyRead, None, Loaded, Refused };
    SavedCopy LoadSaved();
    bool IsSavedCopyPending() const;

    int AddBlock(const CString& name);
    int DeleteBlock(const CString& name);
    int RenameBlock(const CString& oldName, const CString& newName);
    int SetBlockItems(const CString& name, const std::vector<std::int32_t>& ids);
    int AddToBlock(const CString& name, std::int32_t id);
    int RemoveFromBlock(const CString& name, std::int32_t id);
    int ClearBlock(const CString& name);
    int MoveItem(const CString& name, std::int32_t id, int newPos);

    int GetBlockItems(const CString& name, std::list<std::int32_t>& out) const;
    std::int32_t GetItemAt(const CString& name, int index) const;
    int GetBlockCount(const CString& name) const;
    int GetTradableCount(const CString& name) const;
    std::int32_t GetNextItem(const CString& name, std::int32_t id) const;
    std::int32_t GetPrevItem(const CString& name, std::int32_t id) const;
    bool BlockExists(const CString& name) const;
    bool FindBlock(const CString& name) const { return BlockExists(name); }
    std::vector<CString> GetBlockNames() const;
    bool IsInBlock(const CString& name, std::int32_t id) const;
    int GetBlockTotal() const;
    void RemoveUnknownIds();
    void ClearAllBlocks();

    static bool IsHeldBlock(const CString& name);
    static bool IsDefaultBlockName(const CString& name);
    static CString DefaultBlockName();

private:
    struct Block {
        CString name;
        std::vector<std::int32_t> ids;
    };
    Block* Find(const CString& name);
    const Block* Find(const CString& name) const;
    std::int32_t Step(const CString& name, std::int32_t id, int step) const;

    mutable CMyCriticalSection m_lock;
    std::list<Block> m_blocks;
    bool m_saved = false;
    bool m_bSavedCopyPending = false;
    BlobWriter m_writer;
    BlobReader m_reader;
};
