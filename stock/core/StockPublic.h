// The quote columns: every column id with its caption in the current language, the columns each
// kind of quote list offers, and the default columns with their widths for each kind of list.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/CString.h"

struct ColumnEntry {
    std::int32_t id;
    std::int32_t width;
    bool operator==(const ColumnEntry& o) const { return id == o.id && width == o.width; }
};
using ColumnList = std::vector<ColumnEntry>;
using CaptionMap = std::map<int, CString>;

class CStockPublic {
public:
    static CStockPublic* GetInstance();
    // Empties the maps and deletes the instance; the next GetInstance creates a new empty one.
    static void ClearAll();

    void LoadAll();
    void LoadColumnCaptions();
    void InitDefaultColumnLists();

    CString GetColumnName(int columnId) const;
    int FindColumnId(const CString& caption) const;
    const CaptionMap& GetCaptionMap(int listId) const;
    CString GetColumnCaption(int columnId, int listId) const;
    void GetDefaultColumns(int listId, ColumnList& out) const;
    void SetDefaultColumnWidth(int columnId, int width, int listId);
    static bool FitColumnsToWidth(ColumnList& list, int width);
    static int GetStandardColumnWidth(int columnId);
    static int GetStandardWidthSum(const ColumnList& list);

    // The default list a quote list of this id uses.
    ColumnList& DefaultListFor(int listId);
    // The list saved under a quote-board market code (0x080301-0x080305, 0xFF); null for others.
    ColumnList* GetListOfMarket(std::uint32_t market);

    CaptionMap m_mapGeneral;
    CaptionMap m_mapA, m_mapB, m_mapC, m_mapD, m_mapE, m_mapF, m_mapG, m_mapH;
    ColumnList m_listL1, m_listL2, m_listL3, m_listL4, m_listL5, m_listL6, m_listL7, m_listL8;

    virtual ~CStockPublic() = default;

private:
    CStockPublic() = default;
    const CaptionMap& MapFor(int listId) const;
};
