/*
 * Writes and reads formula data in the binary layout of MFC's CArchive, with numbers stored low
 * byte first. Writing appends to m_out, while reading advances m_pos through a buffer supplied by
 * the caller. All the multi-byte reads and writes go through ReadBytes and WriteBytes. The object
 * tags depend on order: the first one names the class and later ones only refer back to it, which
 * m_classKnown tracks. Malformed input ends in a FormulaArchiveError.
 */
#include "CFormulaArchive.h"

#include <atomic>
#include <cstring>

#include "platform/Utf.h"

namespace {

constexpr char kClassName[] = "CFormularContent";
constexpr std::uint16_t kNewClassTag = 0xFFFF;
// The high bit marks a class reference and the 1 is the index of the first class in the archive,
// the only class handled here.
constexpr std::uint16_t kClassRef = 0x8001;
constexpr std::uint16_t kSchema = 1;

std::atomic<bool> g_extended{false};

}  // namespace

bool IsFormularExtendedFormat() { return g_extended.load(); }
void SetFormularExtendedFormat(bool on) { g_extended.store(on); }

CFormulaArchive::CFormulaArchive(bool extended) : m_storing(true), m_extended(extended) {}

// The reader works on the caller's bytes, which must stay alive as long as it does. Null data
// counts as size 0, so the first read of a value throws.
CFormulaArchive::CFormulaArchive(const std::uint8_t* data, std::size_t size, bool extended)
    : m_storing(false), m_extended(extended), m_in(data), m_size(data ? size : 0) {}

void CFormulaArchive::WriteBytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    m_out.insert(m_out.end(), b, b + n);
}

void CFormulaArchive::ReadBytes(void* p, std::size_t n) {
    // The check comes before the copy and the move, so a failed read leaves m_pos where it was and
    // never passes the end.
    if (n > Remaining()) throw FormulaArchiveError("unexpected end of file");
    if (n) std::memcpy(p, m_in + m_pos, n);
    m_pos += n;
}

void CFormulaArchive::WriteU16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    WriteBytes(b, 2);
}

void CFormulaArchive::WriteU32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    WriteBytes(b, 4);
}

void CFormulaArchive::WriteFloat(float v) {
    std::uint32_t u;
    // The bits are copied unchanged, so 1.0f is stored as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    WriteU32(u);
}

std::uint8_t CFormulaArchive::ReadU8() {
    std::uint8_t v;
    ReadBytes(&v, 1);
    return v;
}

std::uint16_t CFormulaArchive::ReadU16() {
    std::uint8_t b[2];
    ReadBytes(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t CFormulaArchive::ReadU32() {
    // Each byte is widened to unsigned before the shift, so a high top byte can't run into a sign
    // bit.
    std::uint8_t b[4];
    ReadBytes(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) | (static_cast<std::uint32_t>(b[2]) << 16) |
           (static_cast<std::uint32_t>(b[3]) << 24);
}

float CFormulaArchive::ReadFloat() {
    const std::uint32_t u = ReadU32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// FF FE FF marks UTF-16 text, then comes the length in code units, not bytes. "MA5" starts FF FE
// FF 03, and 300 characters start FF FE FF FF 2C 01.
void CFormulaArchive::WriteString(const CString& s) {
    const std::u16string& text = s.str();
    const std::size_t n = text.size();
    WriteU8(0xFF);
    WriteU16(0xFFFE);
    if (n < 0xFF) {
        WriteU8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<std::uint16_t>(n));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<std::uint32_t>(n));
    }
    for (char16_t c : text) WriteU16(static_cast<std::uint16_t>(c));
}

// Accepts both the marked UTF-16 form and an unmarked one with a byte count, which is decoded as
// UTF-8. Each length field holding its largest value sends the reader on to the next wider field.
CString CFormulaArchive::ReadString() {
    bool wide = false;
    std::uint64_t len = ReadU8();
    if (len == 0xFF) {
        len = ReadU16();
        if (len == 0xFFFE) {
            wide = true;
            len = ReadU8();
            if (len == 0xFF) len = ReadU16();
        }
        if (len == 0xFFFF) len = ReadU32();
        if (len == 0xFFFFFFFFu) throw FormulaArchiveError("string too long");
    }
    // The length is checked against the bytes left before anything is allocated.
    const std::uint64_t bytes = wide ? len * 2 : len;
    if (bytes > Remaining()) throw FormulaArchiveError("string runs past the end");
    if (!wide) {
        std::string narrow(reinterpret_cast<const char*>(m_in + m_pos), static_cast<std::size_t>(len));
        m_pos += static_cast<std::size_t>(len);
        return CString(platform::Utf8ToUtf16(narrow));
    }
    std::u16string text(static_cast<std::size_t>(len), u'\0');
    for (auto& c : text) c = static_cast<char16_t>(ReadU16());
    return CString(text);
}

void CFormulaArchive::WriteObjectTag() {
    if (m_classKnown) {
        WriteU16(kClassRef);
        return;
    }
    WriteU16(kNewClassTag);
    WriteU16(kSchema);
    // The name is stored with its length of 16 and without the terminating zero.
    WriteU16(static_cast<std::uint16_t>(sizeof(kClassName) - 1));
    WriteBytes(kClassName, sizeof(kClassName) - 1);
    m_classKnown = true;
}

void CFormulaArchive::ReadObjectTag() {
    const std::uint16_t tag = ReadU16();
    if (tag == kClassRef) {
        // A reference is only valid once this archive has passed the full class description.
        if (!m_classKnown) throw FormulaArchiveError("class reference before its class");
        return;
    }
    if (tag != kNewClassTag) throw FormulaArchiveError("bad object tag");
    if (ReadU16() != kSchema) throw FormulaArchiveError("unknown schema");
    const std::uint16_t n = ReadU16();
    // Comparing the length first also guarantees that the name fits the local buffer.
    if (n != sizeof(kClassName) - 1) throw FormulaArchiveError("unknown class");
    char name[sizeof(kClassName)] = {};
    ReadBytes(name, n);
    if (std::memcmp(name, kClassName, n) != 0) throw FormulaArchiveError("unknown class");
    // Set only after tag, schema and name have all matched.
    m_classKnown = true;
}
