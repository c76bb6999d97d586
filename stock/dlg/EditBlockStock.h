// The watch-list manager: the user's blocks (create, rename, delete at once in the store) and, for
// each block, its products picked from a market or a code search, removed and put in order on a
// working copy that reaches the store when the user confirms. Also the small name dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "data/SymbolInfo.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/ListCtrl.h"

struct BlockSymbol {
    std::int32_t id = 0;
    SymbolInfo info;
};
using BlockSymbolList = std::list<BlockSymbol>;

// Appends the products of a stored block that the dictionary holds, each with its record.
bool GetBlockSymbolList(const CString& name, BlockSymbolList& out);

class CDlgEditBlockName : public CDialog {
public:
    enum { IDD = 371 };
    explicit CDlgEditBlockName(CWnd* parent = nullptr);

    int m_nMode = 0;  // 0 new block, 1 rename
    CString m_strOldName;
    CString GetBlockName() const { return m_strName; }

    // Every UTF-16 unit a digit, an ASCII letter or above 128.
    static bool IsValidName(const CString& name);
    // The name cut to 12 bytes of the multi-byte code page, at a character boundary.
    static CString CutName(const CString& name);
    // Whether a tab of the page strip of the quote board that is the active business view carries
    // the name; the main window sets it while it stands (without one no board is active).
    using PageNameCheck = std::function<bool(const CString& name)>;
    static void SetPageNameCheck(PageNameCheck check);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnNameChanged();

    CEdit m_edit;

private:
    CString m_strName;
    bool m_bCutting = false;
    DECLARE_MESSAGE_MAP()
};

class CEditBlockStock : public CDialog {
public:
    enum { IDD = 176 };
    static constexpr int kMaxProducts = 50;
    static constexpr int kMaxBlocks = 6;

    explicit CEditBlockStock(CWnd* parent = nullptr);
    ~CEditBlockStock() override;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnAdd();
    void OnRemove();
    void OnAddAll();
    void OnRemoveAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnMoveTop();
    void OnMoveBottom();
    void OnNewBlock();
    void OnDeleteBlock();
    void OnRenameBlock();
    void OnConfirm();
    void OnCancelButton();
    void OnAvailBlockChanged();
    void OnBlockChanged();
    void OnSearchChanged();

    CString GetCurBlockName() const;
    // The working copy of a block, for the checks; null when none.
    const BlockSymbolList* WorkingCopy(const CString& name) const;
    // The blocks products are picked from: a market key and its name.
    struct AvailableBlock {
        std::uint32_t key = 0;
        CString name;
    };
    static std::vector<AvailableBlock> AvailableBlocks();
    std::uint32_t AvailableKey(int row) const;

    CComboBox m_comboAvail;
    CComboBox m_comboBlock;
    CListCtrl m_listSelected;
    CListCtrl m_listAvail;
    CEdit m_editSearch;

private:
    void FitButtonColumn();
    void LoadBlocks();
    void FillBlockCombo();
    void InitLists();
    void FillSelectedList();
    void FillAvailableList();
    void AddRow(CListCtrl& list, std::int32_t id, const SymbolInfo& info);
    BlockSymbolList* CurrentCopy();
    // Appends the product of an available row; false (and a message) when the block is full.
    enum class AddResult { Added, Skipped, Full };
    AddResult AppendProduct(BlockSymbolList& copy, std::int32_t id);
    std::vector<int> SelectedRows(const CListCtrl& list) const;
    void SelectRow(int row);
    void EnableEdits(const CString& name);

    std::vector<AvailableBlock> m_available;
    std::map<CString, std::unique_ptr<BlockSymbolList>> m_copies;
    BlockSymbolList m_removed;
    int m_nAvail = 0;
    int m_nRestore = 0;
    CString m_strRestoreName;  // the block to show after the next block-list notice
    CString m_strLastSearch;

    DECLARE_MESSAGE_MAP()
};
