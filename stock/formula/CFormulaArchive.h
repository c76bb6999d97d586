// The byte archive of the formula files: little-endian numbers, the archive string form and the
// object framing of the records. Reading checks every length against what is left, so a damaged
// file ends in an FormulaArchiveError and never in a huge allocation or a read past the end.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/CString.h"

struct FormulaArchiveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class CFormulaArchive {
public:
    // Storing archive: collects bytes in Buffer().
    explicit CFormulaArchive(bool extended);
    // Loading archive over bytes the caller keeps alive.
    CFormulaArchive(const std::uint8_t* data, std::size_t size, bool extended);

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }
    // Record format: the extended one, or the old one.
    bool IsExtended() const { return m_extended; }
    void SetExtended(bool on) { m_extended = on; }

    const std::vector<std::uint8_t>& Buffer() const { return m_out; }
    std::size_t Remaining() const { return m_size - m_pos; }
    std::size_t Position() const { return m_pos; }

    void WriteBytes(const void* p, std::size_t n);
    void ReadBytes(void* p, std::size_t n);
    void WriteU8(std::uint8_t v) { WriteBytes(&v, 1); }
    void WriteU16(std::uint16_t v);
    void WriteU32(std::uint32_t v);
    void WriteI32(std::int32_t v) { WriteU32(static_cast<std::uint32_t>(v)); }
    void WriteFloat(float v);
    std::uint8_t ReadU8();
    std::uint16_t ReadU16();
    std::uint32_t ReadU32();
    std::int32_t ReadI32() { return static_cast<std::int32_t>(ReadU32()); }
    float ReadFloat();

    // The archive string form, always written as UTF-16; narrow strings read as UTF-8.
    void WriteString(const CString& s);
    CString ReadString();

    // Object framing of a CFormularContent: the class with its schema on first use, a class
    // reference afterwards. Reading refuses another class or schema.
    void WriteObjectTag();
    void ReadObjectTag();

private:
    bool m_storing;
    bool m_extended;
    std::vector<std::uint8_t> m_out;
    const std::uint8_t* m_in = nullptr;
    std::size_t m_size = 0;
    std::size_t m_pos = 0;
    bool m_classKnown = false;
};

// Process-wide record-format switch that the file operations set while they run.
bool IsFormularExtendedFormat();
void SetFormularExtendedFormat(bool on);
