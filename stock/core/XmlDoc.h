// The program's XML document: the whole text in one wide string, its elements indexed by offsets
// (never copied into node objects), a current position to navigate by, attribute reading and
// writing, appending elements, and UTF-8 files without a byte-order mark.
//
// Parsing is lenient: a document with errors, or with several top-level elements (the drawing-line
// files), is still indexed and navigable; Parse's result and m_strResult only report the problem.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CString.h"

// One indexed element. A position is its index in the table (high 16 bits block, low 16 bits
// entry of blocks of 65536, which is the same number); 0 is the document itself.
struct XmlPosEntry {
    std::int32_t nStart = 0;         // offset of its "<"
    std::int32_t nLength = 0;        // start tag to the end of the end tag
    std::uint32_t nTagLengths = 0;   // start tag length (low 20 bits), end tag length (top 10 bits)
    std::uint32_t nFlags = 0;        // level (low 16 bits) and the flags below
    std::int32_t iElemParent = 0;
    std::int32_t iElemChild = 0;     // first child
    std::int32_t iElemNext = 0;      // 0 after the last
    std::int32_t iElemPrev = 0;      // the first child's is the last child

    enum : std::uint32_t {
        kFirstChild = 0x10000,
        kNotEnded = 0x20000,
        kIllFormedContent = 0x40000,
        kDocIllFormed = 0x80000,  // entry 0 only
    };
    int StartTagLength() const { return static_cast<int>(nTagLengths & 0xFFFFF); }
    int EndTagLength() const { return static_cast<int>(nTagLengths >> 22); }
    void SetTagLengths(int startTag, int endTag) {
        nTagLengths = (static_cast<std::uint32_t>(startTag) & 0xFFFFF) | (static_cast<std::uint32_t>(endTag & 0x3FF) << 22);
    }
    int Level() const { return static_cast<int>(nFlags & 0xFFFF); }
};
static_assert(sizeof(XmlPosEntry) == 32);

class CXmlDoc {
public:
    CXmlDoc();
    ~CXmlDoc() = default;

    // (Re)builds the index from m_strText and resets the current positions. True when the text
    // holds exactly one top-level element and no error.
    bool Parse();

    // Whole file from UTF-8 into text. False when the file cannot be opened or read; text is then
    // left as it was and result holds the system's error text. `flags` is passed through.
    static bool LoadTextFile(CString& text, CString* result, LPCWSTR path, int* flags = nullptr);
    // text as UTF-8 (no byte-order mark), replacing the file. The old file stays whole until the
    // new one is completely written.
    static bool SaveTextFile(const CString& text, CString* result, LPCWSTR path, int* flags = nullptr);

    bool FindElement(LPCWSTR name = nullptr);
    bool FindChildElement(LPCWSTR name = nullptr);
    bool EnterElement();
    bool LeaveElement();
    int FindSibling(int parent, int after, LPCWSTR name = nullptr) const;

    CString GetAttribute(LPCWSTR name) const;
    bool SetAttribute(int position, LPCWSTR name, LPCWSTR value);
    bool AddElement(LPCWSTR name, LPCWSTR text = nullptr);

    // Position of the current element, child and parent (0 = none).
    int GetElementPos() const { return m_iPos; }
    int GetChildPos() const { return m_iPosChild; }
    int GetParentPos() const { return m_iPosParent; }
    // Name of the element at a position; empty for 0 or an unknown position.
    CString GetTagName(int position) const;
    // True when the last Parse marked the document ill-formed (a scanning or nesting error).
    bool IsWellFormed() const;
    // False for an element that had no end tag (a damaged text): it ends with its start tag and
    // what it held follows it as its siblings. True for an empty-element tag.
    bool IsElementEnded(int position) const;

    static CString EscapeText(const CString& text, bool attribute);
    static CString UnescapeText(const CString& text);
    // The decoding and encoding the files use.
    static CString DecodeUtf8(const std::string& bytes);
    static std::string EncodeUtf8(const CString& text);

    CString m_strText;
    CString m_strResult;

private:
    enum NodeKind { kNodeNone = 0, kNodeElement = 1 };

    XmlPosEntry& E(int pos) { return m_table[static_cast<std::size_t>(pos)]; }
    const XmlPosEntry& E(int pos) const { return m_table[static_cast<std::size_t>(pos)]; }
    bool ValidPos(int pos) const { return pos > 0 && pos < static_cast<int>(m_table.size()); }
    int NewPos();
    void AppendChild(int parent, int child);
    void LinkAfter(int after, int pos);
    void CloseNotEnded(const std::vector<int>& run);
    bool NameMatches(int pos, LPCWSTR name) const;
    // Replaces [offset, offset + oldLength) of the text and keeps every position pointing right.
    void Replace(int offset, int oldLength, const std::u16string& with);

    std::vector<XmlPosEntry> m_table;
    int m_iPosParent = 0;
    int m_iPos = 0;
    int m_iPosChild = 0;
    int m_nNodeType = kNodeNone;
    int m_nNodeOffset = 0;
    int m_nNodeLength = 0;
    CString m_strParseResult;  // what the last Parse wrote, to tell it from a load's result
};
