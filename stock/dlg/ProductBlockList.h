// What the two product pickers (the watch-list chooser and the product code table) share: the
// product blocks of [SELECTBLOCK] as tabs, the company filter, the code a product shows, the
// rows' look, a block's products a page at a time, and the search by code or pinyin initials.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "data/SymbolInfo.h"
#include "grid/GridCtrl.h"
#include "platform/CString.h"

class CTabCtlBarEx;

class CProductBlockList {
public:
    static constexpr int kMaxTabs = 11;
    static constexpr int kPageRows = 100;

    // The shown blocks of [SELECTBLOCK] in order: each one's place in the list (for its name) and key.
    static std::vector<std::pair<int, std::uint32_t>> ShownBlocks();
    // One tab per shown block that has tradable products (the two watch-list keys always), at
    // most 11; the blocks' keys in tab order.
    static std::vector<std::uint32_t> LoadTabs(CTabCtlBarEx& tabs);
    // The product's company bits share one with the configured company mode.
    static bool CompanyMatch(const SymbolInfo& info);
    // The contract form of its English name or the trading name after the last "/" when the trade
    // store knows the product, else the dictionary code.
    static CString ShownCode(const SymbolInfo& info);
    static int ProductCount(std::uint32_t key);
    // The non-empty product ids at block positions [from, from + count).
    static std::vector<std::int32_t> PageIds(std::uint32_t key, int from, int count = kPageRows);
    // Dictionary matches the trade store knows and the company mode allows, in code order.
    static std::vector<SymbolInfo> Search(const CString& text);
    // A row (code, name) in the pickers' colours with `data` kept in column 0; -1 on failure.
    static int AppendRow(CGridCtrl& grid, const CString& code, const CString& name, LPARAM data,
                         const LOGFONTW* font = nullptr, int height = 0);
};
