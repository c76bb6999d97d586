/*
 * Keeps an XML document as its UTF-16 text plus a table of element positions, so that reading and
 * editing work on offsets instead of a tree of copied strings. Parse scans the text and fills the
 * table, where entry 0 is the document itself and a link of 0 means none. The find, enter and
 * leave methods move a cursor of parent, current and child entry. Attributes are parsed from the
 * start tag on demand, and edits go through Replace, which keeps the offsets in step with the
 * text. The last functions convert UTF-8 and load or save files.
 */
#include "core/XmlDoc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/TraceLog.h"
#include "platform/FileReplace.h"
#include "platform/Utf.h"

namespace {

using Str = std::u16string;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsNameEnd(char16_t c) { return IsSpace(c) || c == u'/' || c == u'>' || c == u'<' || c == u'"' || c == u'\'' || c == 0; }

// Reads 0 outside the text, so the scanners can look ahead without a bounds check of their own;
// IsNameEnd counts that 0 as an end.
char16_t At(const Str& s, long i) { return i >= 0 && static_cast<std::size_t>(i) < s.size() ? s[static_cast<std::size_t>(i)] : 0; }

// A requested name ends at its terminator or at one of " =/[]".
std::u16string_view RequestedName(LPCWSTR name) {
    std::size_t n = 0;
    while (name[n] && name[n] != u' ' && name[n] != u'=' && name[n] != u'/' && name[n] != u'[' && name[n] != u']') ++n;
    // The view points into the caller's string and lives no longer than it.
    return std::u16string_view(name, n);
}

// The element name of the tag whose "<" is at offset.
std::u16string_view TagName(const Str& s, int offset) {
    const std::size_t from = static_cast<std::size_t>(offset) + 1;
    // A negative offset has already wrapped in the line above, so it is refused here before from
    // is used.
    if (offset < 0 || from > s.size()) return {};
    std::size_t i = from;
    while (i < s.size() && !IsNameEnd(s[i])) ++i;
    return std::u16string_view(s).substr(from, i - from);
}

CString Fmt(const char16_t* format, auto... args) {
    CString out;
    out.Format(format, args...);
    return out;
}

struct OpenTag {
    int pos;
    // A view into the document text, valid during Parse because the text does not change there.
    std::u16string_view name;
};

// One attribute of a start tag: offsets into the text.
struct Attr {
    int nameStart = 0, nameEnd = 0;
    int valueStart = -1, valueEnd = -1;  // the raw value with its quotes; -1 without "="
    int innerStart = 0, innerEnd = 0;    // the value without quotes
};

// The attributes of the start tag at [start, start + tagLength); lastEnd receives the offset just
// after the name or the last attribute, where a new attribute goes.
std::vector<Attr> ParseAttributes(const Str& s, int start, int tagLength, int& lastEnd) {
    std::vector<Attr> attrs;
    const int size = static_cast<int>(s.size());
    // Worked example: in a 10-character tag at offset 0 with name a, attribute b="1" and a closing
    // "/", tagEnd is 9, the attribute name is 3 to 4, the raw value 5 to 8 and the inner value 6
    // to 7. lastEnd becomes 8, so a new attribute lands before the "/".
    int tagEnd = start + tagLength - 1;  // the ">"
    if (tagEnd > size) tagEnd = size;
    int i = start + 1;
    while (i < tagEnd && !IsNameEnd(s[static_cast<std::size_t>(i)])) ++i;
    lastEnd = i;
    while (i < tagEnd) {
        while (i < tagEnd && IsSpace(At(s, i))) ++i;
        if (i >= tagEnd) break;
        const char16_t c = At(s, i);
        if (c == u'"' || c == u'\'') {
            // A stray quoted run: skipped whole, as the tag scan did, so quoting stays in step.
            ++i;
            while (i < tagEnd && At(s, i) != c) ++i;
            ++i;
            continue;
        }
        // A lone "/" or "=" belongs to no attribute; it is stepped over and leaves lastEnd alone.
        if (c == u'/' || c == u'=') {
            ++i;
            continue;
        }
        Attr a;
        a.nameStart = i;
        while (i < tagEnd && !IsSpace(At(s, i)) && At(s, i) != u'=' && At(s, i) != u'/' && At(s, i) != u'>' &&
               At(s, i) != u'"' && At(s, i) != u'\'')
            ++i;
        a.nameEnd = i;
        if (a.nameEnd == a.nameStart) {  // a stray ">" inside the tag
            ++i;
            continue;
        }
        lastEnd = i;
        // j looks ahead past spaces for the "=" while i stays at the end of the name, so an
        // attribute without a value does not swallow the spaces after it.
        int j = i;
        while (j < tagEnd && IsSpace(At(s, j))) ++j;
        if (j < tagEnd && At(s, j) == u'=') {
            ++j;
            while (j < tagEnd && IsSpace(At(s, j))) ++j;
            const char16_t q = At(s, j);
            if (j < tagEnd && (q == u'"' || q == u'\'')) {
                int k = j + 1;
                while (k < tagEnd && At(s, k) != q) ++k;
                a.valueStart = j;
                a.innerStart = j + 1;
                a.innerEnd = k;
                // With no closing quote before the end of the tag the value stops at the ">", and
                // there is no quote to count in.
                a.valueEnd = k < tagEnd ? k + 1 : k;
            } else {
                int k = j;
                // In an unquoted value a "/" right before the ">" belongs to the tag, as Parse
                // sees it too; any other "/", as in x/y, stays in the value.
                while (k < tagEnd && !IsSpace(At(s, k)) && At(s, k) != u'"' && At(s, k) != u'\'' &&
                       !(At(s, k) == u'/' && k + 1 == tagEnd))
                    ++k;
                a.valueStart = a.innerStart = j;
                a.valueEnd = a.innerEnd = k;
            }
            i = a.valueEnd;
            lastEnd = i;
        }
        attrs.push_back(a);
    }
    return attrs;
}

}  // namespace

// Parsing at once creates entry 0, which the cursor methods need even for an empty document.
CXmlDoc::CXmlDoc() { Parse(); }

// Growing the table can move its entries, so take references from E after this call, not before.
int CXmlDoc::NewPos() {
    m_table.emplace_back();
    return static_cast<int>(m_table.size() - 1);
}

// Appends without walking the siblings: the first child's iElemPrev holds the last child. With
// children A, B and C, A's previous link is C while C's next link is 0. The kFirstChild flag tells
// that wrapped link from a real previous sibling.
void CXmlDoc::AppendChild(int parent, int child) {
    XmlPosEntry& c = E(child);
    c.iElemParent = parent;
    c.iElemNext = 0;
    const int first = E(parent).iElemChild;
    if (!first) {
        E(parent).iElemChild = child;
        // A single child is first and last at once, so it points to itself.
        c.iElemPrev = child;
        c.nFlags |= XmlPosEntry::kFirstChild;
        return;
    }
    const int last = E(first).iElemPrev;
    E(last).iElemNext = child;
    c.iElemPrev = last;
    c.nFlags &= ~XmlPosEntry::kFirstChild;
    E(first).iElemPrev = child;
}

// Inserts pos right behind an existing sibling. If that sibling was the last one, the first
// child's iElemPrev has to move to pos, or the next AppendChild would link behind the wrong
// element.
void CXmlDoc::LinkAfter(int after, int pos) {
    const int parent = E(after).iElemParent;
    const int next = E(after).iElemNext;
    XmlPosEntry& p = E(pos);
    p.iElemParent = parent;
    p.iElemPrev = after;
    p.iElemNext = next;
    p.nFlags &= ~XmlPosEntry::kFirstChild;
    E(after).iElemNext = pos;
    if (next) E(next).iElemPrev = pos;
    else E(E(parent).iElemChild).iElemPrev = pos;
}

// Elements closed without their end tag end with their start tag: what each held becomes its
// following siblings, so a run of them (from the outermost inwards, each the last child of the one
// before) turns into one row under the outermost one's parent. Done in one pass, so that a long run
// of unclosed elements costs its size, not its size squared.
void CXmlDoc::CloseNotEnded(const std::vector<int>& run) {
    if (run.empty()) return;
    const int parent = E(run.front()).iElemParent;
    const int level = E(run.front()).Level();
    const auto setLevel = [](XmlPosEntry& e, int up) {
        // The level sits in the low 16 bits of nFlags; it stops at 0 and the flag bits above it
        // are kept.
        const int l = e.Level() > up ? e.Level() - up : 0;
        e.nFlags = (e.nFlags & ~0xFFFFu) | static_cast<std::uint32_t>(l);
    };
    std::vector<int> row;
    std::vector<int> todo;
    for (std::size_t k = 0; k < run.size(); ++k) {
        const int pos = run[k];
        // The next element of the run is left out of the child walk because it gets its own turn.
        // If a holds x and then b, and b holds y, with a and b unclosed, the row becomes a, x, b,
        // y.
        const int inner = k + 1 < run.size() ? run[k + 1] : 0;
        row.push_back(pos);
        for (int c = E(pos).iElemChild; c; c = E(c).iElemNext) {
            if (c == inner) continue;
            row.push_back(c);
            // The subtree of an ended child moves up as many levels as the child does.
            const int up = static_cast<int>(k) + 1;
            if (E(c).iElemChild) todo.push_back(E(c).iElemChild);
            // An explicit stack replaces recursion, so deep nesting does not use up the call
            // stack.
            while (!todo.empty()) {
                const int first = todo.back();
                todo.pop_back();
                for (int x = first; x; x = E(x).iElemNext) {
                    setLevel(E(x), up);
                    if (E(x).iElemChild) todo.push_back(E(x).iElemChild);
                }
            }
        }
        XmlPosEntry& e = E(pos);
        e.nLength = e.StartTagLength();
        e.nFlags |= XmlPosEntry::kNotEnded;
        // The children are in row by now. Their old links are rewritten after the loop, since the
        // walk above still has to read them.
        e.iElemChild = 0;
    }
    // Starts at 1 because the first of the row keeps its place: its parent, its previous link and
    // its first-child flag remain right.
    for (std::size_t i = 1; i < row.size(); ++i) {
        XmlPosEntry& x = E(row[i]);
        x.iElemParent = parent;
        x.nFlags &= ~XmlPosEntry::kFirstChild;
        x.nFlags = (x.nFlags & ~0xFFFFu) | static_cast<std::uint32_t>(level);
        x.iElemPrev = row[i - 1];
        E(row[i - 1]).iElemNext = row[i];
    }
    E(row.back()).iElemNext = 0;
    // An open element is the last child of its parent, so the end of the row is the new last child
    // and goes into the first child's iElemPrev.
    E(E(parent).iElemChild).iElemPrev = row.back();
}

// Rebuilds the whole table and puts the cursor back to the start, so positions from before the
// call no longer hold. Returns true for a well-formed text with exactly one root element; after a
// false the table still holds the elements that were found.
bool CXmlDoc::Parse() {
    // A result that differs from the one the last parse left was written by someone else, such as
    // a load message. It is kept and the parse error is appended to it after a comma; an old parse
    // error is dropped.
    const CString kept = m_strResult != m_strParseResult ? m_strResult : CString();
    m_iPosParent = m_iPos = m_iPosChild = 0;
    m_nNodeType = kNodeNone;
    m_nNodeOffset = m_nNodeLength = 0;
    const Str& s = m_strText.str();
    const int size = static_cast<int>(s.size());
    m_table.clear();
    // A first guess of one element per 64 characters; it affects how often the table grows, not
    // what fits.
    m_table.reserve(s.size() / 64 + 8);
    // Entry 0 is the document, which is why index 0 is free to mean "none" in the links and the
    // cursor.
    m_table.emplace_back();

    CString error;
    // The first message is kept, since later ones often follow from it, but the ill-formed flag is
    // set by whichever error asks for it.
    const auto fail = [&](const CString& message, bool illFormed) {
        if (error.IsEmpty()) error = message;
        if (illFormed) E(0).nFlags |= XmlPosEntry::kDocIllFormed;
    };
    std::vector<OpenTag> open;
    open.reserve(6);
    const auto closeNotEnded = [&](std::size_t from) {
        std::vector<int> run;
        for (std::size_t k = from; k < open.size(); ++k) run.push_back(open[k].pos);
        CloseNotEnded(run);
        open.resize(from);
    };

    int i = 0;
    // Text between tags is jumped over by searching for the next "<". Each branch below either
    // moves i past what it read or leaves the loop, so the scan cannot stand still.
    while (size > 0 && i < size) {
        const std::size_t lt = s.find(u'<', static_cast<std::size_t>(i));
        if (lt == Str::npos) break;
        i = static_cast<int>(lt);
        if (i + 1 >= size) {
            fail(Fmt(u"%s at offset %d unterminated", u"tag", i), true);
            break;
        }
        const char16_t c = s[lt + 1];
        if (c == u'/') {
            const std::size_t gt = s.find(u'>', lt + 2);
            if (gt == Str::npos) {
                fail(Fmt(u"%s at offset %d unterminated", u"Element end tag", i), true);
                break;
            }
            // TagName skips one character, so passing the offset of the "/" yields the name behind
            // it.
            const std::u16string_view name = TagName(s, i + 1);
            const int endLength = static_cast<int>(gt + 1 - lt);
            // Searches from the innermost open element outwards. If a and then b are open and the
            // end tag of a arrives, b is closed as not ended and a takes the tag; if no name
            // matches, the end tag is reported and skipped.
            int k = static_cast<int>(open.size()) - 1;
            while (k >= 0 && open[static_cast<std::size_t>(k)].name != name) --k;
            if (k < 0) {
                fail(Fmt(u"No start tag for end tag '%s' at offset %d", Str(name), i), true);
            } else {
                if (k + 1 < static_cast<int>(open.size())) {
                    const OpenTag& inner = open.back();
                    fail(Fmt(u"End tag '%s' at offset %d does not match start tag '%s' at offset %d", Str(name), i + 1,
                             Str(inner.name), E(inner.pos).nStart),
                         true);
                    E(open[static_cast<std::size_t>(k)].pos).nFlags |= XmlPosEntry::kIllFormedContent;
                    closeNotEnded(static_cast<std::size_t>(k) + 1);
                }
                // The stack has been cut down to the matching element, so it is now on top.
                XmlPosEntry& e = E(open.back().pos);
                e.nLength = static_cast<int>(gt + 1) - e.nStart;
                // Capped at 1023, which AddElement reads as "length not known" and answers by
                // searching for the end tag.
                e.SetTagLengths(e.StartTagLength(), endLength > 1023 ? 1023 : endLength);
                open.pop_back();
            }
            i = static_cast<int>(gt + 1);
            continue;
        }
        if (c == u'?') {
            // Searching from lt + 2 keeps the opening "?" from also serving as the one in the
            // closing "?>".
            const std::size_t end = s.find(u"?>", lt + 2);
            if (end == Str::npos) {
                fail(Fmt(u"%s at offset %d unterminated", u"Processing instruction", i), true);
                break;
            }
            i = static_cast<int>(end + 2);
            continue;
        }
        if (c == u'!') {
            const char16_t c2 = At(s, i + 2);
            // At returns 0 both past the end and for a real zero character; the second test tells
            // them apart.
            if (c2 == 0 && i + 2 >= size) {
                fail(Fmt(u"%s at offset %d unterminated", u"tag", i), true);
                break;
            }
            if (c2 == u'-') {
                if (At(s, i + 3) != u'-') {
                    fail(Fmt(u"Incorrect %s at offset %d", u"comment tag", i), true);
                    // Resumes right after the two characters read, so tags that follow the bad one
                    // are still found.
                    i += 2;
                    continue;
                }
                // Starts behind the opening dashes, so they cannot count as part of the closing
                // "-->".
                const std::size_t end = s.find(u"-->", lt + 4);
                if (end == Str::npos) {
                    fail(Fmt(u"%s at offset %d unterminated", u"Comment", i), true);
                    break;
                }
                i = static_cast<int>(end + 3);
                continue;
            }
            if (c2 == u'[') {
                if (At(s, i + 3) != u'C') {
                    fail(Fmt(u"Incorrect %s at offset %d", u"tag", i), true);
                    i += 2;
                    continue;
                }
                const std::size_t end = s.find(u"]]>", lt + 3);
                if (end == Str::npos) {
                    fail(Fmt(u"%s at offset %d unterminated", u"CDATA Section", i), true);
                    break;
                }
                i = static_cast<int>(end + 3);
                continue;
            }
            if (c2 == u'D' || c2 == u'E' || c2 == u'A' || c2 == u'N') {
                // Declarations may nest: each "<" outside quotes adds a level and each ">" takes
                // one off. A declaration with one inner declaration goes 1, 2, 1, 0 and ends at
                // the outer ">".
                int depth = 1;
                char16_t quote = 0;
                int j = i + 2;
                for (; j < size; ++j) {
                    const char16_t d = s[static_cast<std::size_t>(j)];
                    if (quote) {
                        if (d == quote) quote = 0;
                    } else if (d == u'"' || d == u'\'') {
                        quote = d;
                    } else if (d == u'<') {
                        ++depth;
                    } else if (d == u'>' && --depth == 0) {
                        break;
                    }
                }
                if (j >= size) {
                    fail(Fmt(u"%s at offset %d unterminated", u"Doctype", i), true);
                    break;
                }
                i = j + 1;
                continue;
            }
            fail(Fmt(u"Incorrect %s at offset %d", u"! tag", i), true);
            i += 2;
            continue;
        }
        // Refuses everything up to "@", digits included, and the signs between "Z" and "a", except
        // ":" and "_". Anything above 0x60 passes, which lets non-ASCII letters start a name.
        if ((c <= 0x40 || (c >= 0x5B && c <= 0x60)) && c != u':' && c != u'_') {
            fail(Fmt(u"Incorrect %s at offset %d", u"tag name character", i), true);
            // Goes on behind the "<", so a stray one in the text costs one character and not the
            // tag after it.
            i += 1;
            continue;
        }
        // A start tag; quoted attribute values may hold ">".
        char16_t quote = 0;
        int j = i + 1;
        for (; j < size; ++j) {
            const char16_t d = s[static_cast<std::size_t>(j)];
            if (quote) {
                if (d == quote) quote = 0;
            } else if (d == u'"' || d == u'\'') {
                quote = d;
            } else if (d == u'>') {
                break;
            }
        }
        if (j >= size) {
            fail(Fmt(u"%s at offset %d unterminated", u"Element tag", i), true);
            break;
        }
        const int tagLength = j + 1 - i;
        // The "/" has to stand directly before the ">"; with a space between them the element
        // counts as open.
        const bool empty = s[static_cast<std::size_t>(j - 1)] == u'/';
        const int pos = NewPos();
        XmlPosEntry& e = E(pos);
        e.nStart = i;
        e.nLength = tagLength;
        e.SetTagLengths(tagLength, 0);
        // The level is the number of open elements, 0 for a root. This assignment has to come
        // before AppendChild, which adds the first-child flag to the same field.
        e.nFlags = static_cast<std::uint32_t>(open.size() & 0xFFFF);
        AppendChild(open.empty() ? 0 : open.back().pos, pos);
        if (!empty) open.push_back({pos, TagName(s, i)});
        i = j + 1;
    }
    // Whatever is still open at the end of the text, or where the scan broke off, is closed here,
    // so no entry is left without a final length.
    if (!open.empty()) {
        const OpenTag& top = open.back();
        fail(Fmt(u"Element '%s' at offset %d not ended", Str(top.name), E(top.pos).nStart), true);
        closeNotEnded(0);
    }

    E(0).nLength = size;
    // These three leave the ill-formed flag alone: Parse returns false, yet IsWellFormed stays
    // true if nothing else was wrong.
    if (size == 0) fail(u"Empty document", false);
    else if (!E(0).iElemChild) fail(u"No root element", false);
    else if (E(E(0).iElemChild).iElemNext) fail(u"Root element has sibling", false);

    if (!kept.IsEmpty() && !error.IsEmpty()) m_strResult = kept + u", " + error;
    else m_strResult = kept.IsEmpty() ? error : kept;
    // Remembered so that the next Parse can tell its own message from one set in between.
    m_strParseResult = m_strResult;

    if (!IsWellFormed()) WriteLog(LOG_LEVEL_WARNING, u"XML document ill-formed: %s", error);
    return IsWellFormed() && E(0).iElemChild && !E(E(0).iElemChild).iElemNext;
}

bool CXmlDoc::IsWellFormed() const { return m_table.empty() || !(m_table[0].nFlags & XmlPosEntry::kDocIllFormed); }

// An element closed with "/>" counts as ended, since kNotEnded is set just for those that
// CloseNotEnded handled.
bool CXmlDoc::IsElementEnded(int position) const { return ValidPos(position) && !(E(position).nFlags & XmlPosEntry::kNotEnded); }

bool CXmlDoc::NameMatches(int pos, LPCWSTR name) const {
    // No name matches any element, which lets the find methods step through all siblings.
    if (!name || !*name) return true;
    return TagName(m_strText.str(), E(pos).nStart) == RequestedName(name);
}

CString CXmlDoc::GetTagName(int position) const {
    if (!ValidPos(position)) return CString();
    return CString(Str(TagName(m_strText.str(), E(position).nStart)));
}

// Looks behind the current element, or from the parent's first child when there is none, so
// repeated calls walk the matches in order. When nothing is found the cursor stays where it was.
bool CXmlDoc::FindElement(LPCWSTR name) {
    if (m_table.empty()) return false;
    int pos = m_iPos ? E(m_iPos).iElemNext : E(m_iPosParent).iElemChild;
    for (; ValidPos(pos); pos = E(pos).iElemNext) {
        if (!NameMatches(pos, name)) continue;
        m_iPos = pos;
        m_iPosChild = 0;
        m_nNodeType = kNodeElement;
        m_nNodeOffset = m_nNodeLength = 0;
        return true;
    }
    return false;
}

bool CXmlDoc::FindChildElement(LPCWSTR name) {
    // Without a current element the first one under the parent is taken, and that move remains
    // even if no child matches afterwards.
    if (!m_iPos && !FindElement(nullptr)) return false;
    int pos = m_iPosChild ? E(m_iPosChild).iElemNext : E(m_iPos).iElemChild;
    for (; ValidPos(pos); pos = E(pos).iElemNext) {
        if (!NameMatches(pos, name)) continue;
        m_iPosChild = pos;
        m_nNodeOffset = m_nNodeLength = 0;
        return true;
    }
    return false;
}

bool CXmlDoc::EnterElement() {
    if (!m_iPos || m_nNodeType != kNodeElement) return false;
    m_iPosParent = m_iPos;
    // The found child becomes the current element. If none was found this is 0, and the next
    // FindElement starts with the first child.
    m_iPos = m_iPosChild;
    m_iPosChild = 0;
    m_nNodeOffset = m_nNodeLength = 0;
    return true;
}

bool CXmlDoc::LeaveElement() {
    if (!m_iPosParent) return false;
    // The element being left becomes the current child, so FindChildElement goes on with the
    // sibling after it.
    m_iPosChild = m_iPos;
    m_iPos = m_iPosParent;
    m_iPosParent = E(m_iPosParent).iElemParent;
    m_nNodeType = kNodeElement;
    m_nNodeOffset = m_nNodeLength = 0;
    return true;
}

// The search of FindElement without touching the cursor. A non-zero after decides the start and
// parent is then ignored; 0 is returned when there is no match.
int CXmlDoc::FindSibling(int parent, int after, LPCWSTR name) const {
    if (m_table.empty()) return 0;
    int pos = 0;
    if (after) pos = ValidPos(after) ? E(after).iElemNext : 0;
    else if (parent == 0 || ValidPos(parent)) pos = E(parent).iElemChild;
    for (; ValidPos(pos); pos = E(pos).iElemNext)
        if (NameMatches(pos, name)) return pos;
    return 0;
}

// An empty result can mean a missing attribute, one without a value, or an empty value. Of several
// attributes with the same name the first counts.
CString CXmlDoc::GetAttribute(LPCWSTR name) const {
    if (!ValidPos(m_iPos) || m_nNodeType != kNodeElement || !name || !*name) return CString();
    const Str& s = m_strText.str();
    const XmlPosEntry& e = E(m_iPos);
    int lastEnd = 0;
    const std::u16string_view want = RequestedName(name);
    for (const Attr& a : ParseAttributes(s, e.nStart, e.StartTagLength(), lastEnd)) {
        if (std::u16string_view(s).substr(static_cast<std::size_t>(a.nameStart), static_cast<std::size_t>(a.nameEnd - a.nameStart)) != want)
            continue;
        if (a.valueStart < 0) return CString();
        return UnescapeText(CString(s.substr(static_cast<std::size_t>(a.innerStart), static_cast<std::size_t>(a.innerEnd - a.innerStart))));
    }
    return CString();
}

// Changes the text and moves the table with it; a range outside the text changes neither. Growing
// a value by 2 characters lengthens the element and its start tag by 2, lengthens the elements
// around it by 2, and moves the starts behind it by 2.
void CXmlDoc::Replace(int offset, int oldLength, const Str& with) {
    Str& s = m_strText.str();
    if (offset < 0 || oldLength < 0 || static_cast<std::size_t>(offset + oldLength) > s.size()) return;
    s.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(oldLength), with);
    const int delta = static_cast<int>(with.size()) - oldLength;
    if (delta == 0) return;
    for (std::size_t p = 1; p < m_table.size(); ++p) {
        XmlPosEntry& e = m_table[p];
        // An element starting exactly at offset moves, so inserted text goes in front of it. One
        // that ends exactly at offset keeps its length, so the text goes behind it.
        if (e.nStart >= offset) {
            e.nStart += delta;
        } else if (e.nStart + e.nLength > offset) {
            e.nLength += delta;
            if (e.nStart + e.StartTagLength() > offset) e.SetTagLengths(e.StartTagLength() + delta, e.EndTagLength());
        }
    }
    if (!m_table.empty()) m_table[0].nLength = static_cast<int>(s.size());
}

bool CXmlDoc::SetAttribute(int position, LPCWSTR name, LPCWSTR value) {
    if (!ValidPos(position) || m_nNodeType != kNodeElement || !name || !*name) return false;
    const Str& s = m_strText.str();
    const XmlPosEntry& e = E(position);
    // Guards against a table that no longer fits the text.
    if (e.nStart < 0 || static_cast<std::size_t>(e.nStart + e.StartTagLength()) > s.size()) return false;
    const std::u16string_view want = RequestedName(name);
    const Str quoted = u"\"" + EscapeText(CString(value ? value : u""), true).str() + u"\"";
    int lastEnd = 0;
    for (const Attr& a : ParseAttributes(s, e.nStart, e.StartTagLength(), lastEnd)) {
        if (std::u16string_view(s).substr(static_cast<std::size_t>(a.nameStart), static_cast<std::size_t>(a.nameEnd - a.nameStart)) != want)
            continue;
        // An attribute without "=" gets its value appended to the name; otherwise the old value is
        // replaced with its quotes, so single quotes become double ones.
        if (a.valueStart < 0) Replace(a.nameEnd, 0, u"=" + quoted);
        else Replace(a.valueStart, a.valueEnd - a.valueStart, quoted);
        return true;
    }
    // After a dangling "=" the new attribute would read as its value: close it with "" first.
    int k = lastEnd - 1;
    while (k > e.nStart && IsSpace(At(s, k))) --k;
    // If the tag holds just b= and c is to be set to 1, the result reads b="" c="1".
    const Str before = At(s, k) == u'=' ? u"\"\"" : u"";
    Replace(lastEnd, 0, before + u" " + Str(want) + u"=" + quoted);
    return true;
}

// Puts the new element behind the current one, else at the end of the parent's content, else at
// the end of the text. It then becomes the current element, so several calls in a row add siblings
// in order.
bool CXmlDoc::AddElement(LPCWSTR name, LPCWSTR text) {
    if (!name || !*name) return false;
    if (m_table.empty()) Parse();
    // The name is cut by the same rule as in searches, so the element can be found again under the
    // same argument.
    const Str tag(RequestedName(name));
    const Str body = text && *text ? EscapeText(CString(text), false).str() : Str();
    const Str node = body.empty() ? u"<" + tag + u"/>" : u"<" + tag + u">" + body + u"</" + tag + u">";
    const Str& s = m_strText.str();

    int offset = static_cast<int>(s.size());
    if (ValidPos(m_iPos)) {
        offset = E(m_iPos).nStart + E(m_iPos).nLength;
    } else if (ValidPos(m_iPosParent)) {
        XmlPosEntry& p = E(m_iPosParent);
        const int startTag = p.StartTagLength();
        // An element no longer than its start tag has neither content nor an end tag.
        if (p.nLength <= startTag) {
            // An empty-element (or never ended) parent gets an end tag first.
            const Str parentName(TagName(s, p.nStart));
            const int gt = p.nStart + startTag - 1;
            // The limit of startTag - 2 keeps the count from reaching back to the "<".
            int slashes = 0;
            while (slashes < startTag - 2 && At(s, gt - 1 - slashes) == u'/') ++slashes;
            const Str end = u"</" + parentName + u">";
            if (slashes) Replace(gt - slashes, slashes + 1, u">\r\n" + end);
            else Replace(gt + 1, 0, u"\r\n" + end);
            XmlPosEntry& q = E(m_iPosParent);
            const int newStart = startTag - slashes;
            // Replace cannot know where the start tag now ends, so the lengths are set from the
            // known parts. For a 4-character empty element p the start tag is 3, the line break 2
            // and the end tag 4, 9 together.
            q.SetTagLengths(newStart, static_cast<int>(end.size()));
            q.nLength = newStart + 2 + static_cast<int>(end.size());
            q.nFlags &= ~XmlPosEntry::kNotEnded;
        }
        const XmlPosEntry& q = E(m_iPosParent);
        const int end = q.nStart + q.nLength;
        // The new element goes right in front of the parent's end tag, behind all existing
        // content.
        if (q.EndTagLength() > 0 && q.EndTagLength() < 1023) {
            offset = end - q.EndTagLength();
        } else {  // an end tag too long for its field: it begins at the element's last "<"
            const std::size_t endTag = s.rfind(u'<', static_cast<std::size_t>(end - 1));
            offset = endTag != Str::npos && static_cast<int>(endTag) > q.nStart ? static_cast<int>(endTag) : end;
        }
    }
    if (offset > static_cast<int>(s.size())) offset = static_cast<int>(s.size());
    int j = offset;
    while (j < static_cast<int>(s.size()) && IsSpace(s[static_cast<std::size_t>(j)])) ++j;
    // White space is passed if a tag or the end of the text follows, so the element starts on the
    // next line. Before real text the offset stays, as the spaces may belong to it.
    if (j == static_cast<int>(s.size()) || s[static_cast<std::size_t>(j)] == u'<') offset = j;

    // The text changes before the new entry exists; otherwise Replace would shift or stretch that
    // entry too. The line break is not part of the element, so nLength leaves it out.
    Replace(offset, 0, node + u"\r\n");
    const int pos = NewPos();
    XmlPosEntry& e = E(pos);
    e.nStart = offset;
    e.nLength = static_cast<int>(node.size());
    // Without text the whole node is the start tag. Otherwise the brackets add 2 to the name in
    // the start tag and 3 in the end tag: "item" gives 6 and 7.
    e.SetTagLengths(body.empty() ? static_cast<int>(node.size()) : static_cast<int>(tag.size()) + 2,
                    body.empty() ? 0 : static_cast<int>(tag.size()) + 3);
    const int level = m_iPosParent ? E(m_iPosParent).Level() + 1 : 0;
    e.nFlags = static_cast<std::uint32_t>(level & 0xFFFF);
    // The same choice as for the offset above, so that the order of the links matches the order in
    // the text.
    if (ValidPos(m_iPos)) LinkAfter(m_iPos, pos);
    else AppendChild(ValidPos(m_iPosParent) ? m_iPosParent : 0, pos);
    m_iPos = pos;
    m_iPosChild = 0;
    m_nNodeType = kNodeElement;
    m_nNodeOffset = m_nNodeLength = 0;
    return true;
}

CString CXmlDoc::EscapeText(const CString& text, bool attribute) {
    Str out;
    out.reserve(static_cast<std::size_t>(text.GetLength()));
    for (char16_t c : text.str()) {
        switch (c) {
            case u'<': out += u"&lt;"; break;
            case u'&': out += u"&amp;"; break;
            case u'>': out += u"&gt;"; break;
            // Quotes matter inside an attribute value, which SetAttribute encloses in double
            // quotes; in element text they stay as they are.
            case u'\'': out += attribute ? u"&apos;" : u"'"; break;
            case u'"': out += attribute ? u"&quot;" : u"\""; break;
            default: out.push_back(c);
        }
    }
    return CString(std::move(out));
}

// Works in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". An unknown or malformed reference is copied unchanged.
CString CXmlDoc::UnescapeText(const CString& text) {
    static const struct {
        const char16_t* name;
        char16_t ch;
    } kNamed[] = {{u"&lt;", u'<'}, {u"&amp;", u'&'}, {u"&gt;", u'>'}, {u"&apos;", u'\''}, {u"&quot;", u'"'}};
    const Str& s = text.str();
    Str out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != u'&') {
            out.push_back(s[i++]);
            continue;
        }
        bool done = false;
        for (const auto& n : kNamed) {
            const std::size_t len = std::char_traits<char16_t>::length(n.name);
            // compare stops at the end of the text, so a reference cut short there does not match.
            if (s.compare(i, len, n.name) == 0) {
                out.push_back(n.ch);
                i += len;
                done = true;
                break;
            }
        }
        if (done) continue;
        if (i + 1 < s.size() && s[i + 1] == u'#') {
            const std::size_t semi = s.find(u';', i + 2);
            // Seven characters are enough for "x10FFFF" and for 1114111, the highest code point,
            // and so few digits cannot overflow value.
            if (semi != Str::npos && semi - (i + 2) >= 1 && semi - (i + 2) <= 7) {
                const bool hex = s[i + 2] == u'x';
                std::uint32_t value = 0;
                // An "x" with no digits behind it is no number.
                bool ok = semi > i + 2 + (hex ? 1 : 0);
                for (std::size_t k = i + 2 + (hex ? 1 : 0); ok && k < semi; ++k) {
                    const char16_t d = s[k];
                    int v = -1;
                    if (d >= u'0' && d <= u'9') v = d - u'0';
                    else if (hex && d >= u'a' && d <= u'f') v = d - u'a' + 10;
                    else if (hex && d >= u'A' && d <= u'F') v = d - u'A' + 10;
                    if (v < 0) ok = false;
                    else value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                }
                // A character beyond the 16-bit range becomes its surrogate pair.
                if (ok && value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                    if (value > 0xFFFF) {
                        // For 0x1F600 the rest is 0xF600; its upper bits give 0xD83D and its lower
                        // ten bits 0xDE00.
                        value -= 0x10000;
                        out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
                        out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
                    } else {
                        out.push_back(static_cast<char16_t>(value));
                    }
                    i = semi + 1;
                    continue;
                }
            }
        }
        // A refused reference ends up here: the "&" is copied and the characters behind it follow
        // as plain text.
        out.push_back(s[i++]);
    }
    return CString(std::move(out));
}

// Decodes strictly: a byte that starts no valid sequence becomes "?" and decoding resumes at the
// very next byte, so damage stays local. Text ends at the first zero byte, and a byte order mark
// is kept as U+FEFF.
CString CXmlDoc::DecodeUtf8(const std::string& bytes) {
    Str out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b == 0) break;
        int extra = -1;
        std::uint32_t cp = 0;
        // Lead bytes 0xC0, 0xC1 and those above 0xF4 match no range and leave extra at -1, since
        // they could start just overlong forms or values beyond U+10FFFF.
        if (b < 0x80) extra = 0, cp = b;
        else if (b >= 0xC2 && b <= 0xDF) extra = 1, cp = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF) extra = 2, cp = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4) extra = 3, cp = b & 0x07;
        // The sequence has to fit into the remaining bytes, so the loop below does not read past
        // the end.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char c = p[i + static_cast<std::size_t>(k)];
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms and encoded surrogates. E0 80 80 decodes to 0, which is below
        // 0x800, and ends up as three "?", one for each byte.
        if (ok && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            out.push_back(u'?');
            ++i;
            continue;
        }
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return CString(std::move(out));
}

namespace {
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

// The platform conversion with one difference the documents rely on: a lone surrogate is written
// as "?", not as U+FFFD.
std::string CXmlDoc::EncodeUtf8(const CString& text) {
    Str mended = text.str();
    for (std::size_t i = 0; i < mended.size(); ++i) {
        // A proper pair is stepped over whole; otherwise its low half would be seen next and taken
        // for a lone one.
        if (IsHighSurrogate(mended[i]) && i + 1 < mended.size() && IsLowSurrogate(mended[i + 1])) ++i;
        else if (IsHighSurrogate(mended[i]) || IsLowSurrogate(mended[i])) mended[i] = u'?';
    }
    return platform::Utf16ToUtf8(mended);
}

namespace {

CString SystemErrorText(int error) {
    std::string text = std::strerror(error);
    // Cut at the first line break, so the message fits on one line of a result or a log.
    const auto cut = text.find_first_of("\r\n");
    if (cut != std::string::npos) text.resize(cut);
    return CString(platform::Utf8ToUtf16(text));
}

std::string NativePath(LPCWSTR path) { return path ? platform::Utf16ToUtf8(std::u16string_view(path)) : std::string(); }

}  // namespace

// Sets text just on success; result, if given, receives the reason or the sizes in either case.
bool CXmlDoc::LoadTextFile(CString& text, CString* result, LPCWSTR path, int* /*flags*/) {
    const std::string file = NativePath(path);
    std::FILE* f = file.empty() ? nullptr : std::fopen(file.c_str(), "rb");
    if (!f) {
        // An absent path never reached fopen, so errno would be stale; it is reported like a
        // missing file.
        if (result) *result = SystemErrorText(file.empty() ? ENOENT : errno);
        return false;
    }
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    // The error is read before fclose, which may change errno; EIO stands in when errno gives no
    // reason.
    const int readError = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::fclose(f);
    if (readError) {
        if (result) *result = SystemErrorText(readError);
        return false;
    }
    text = DecodeUtf8(bytes);
    // The two counts differ for non-ASCII text: a letter of two bytes is one wide character.
    if (result) *result = Fmt(u"%s%d bytes to %d wide chars", u"", static_cast<int>(bytes.size()), text.GetLength());
    return true;
}

bool CXmlDoc::SaveTextFile(const CString& text, CString* result, LPCWSTR path, int* /*flags*/) {
    const std::string file = NativePath(path);
    if (file.empty()) {
        if (result) *result = SystemErrorText(ENOENT);
        return false;
    }
    // Encoded in full before the file is touched; the byte count in the message comes from this
    // buffer.
    const std::string bytes = EncodeUtf8(text);
    // Written beside the file and moved over it, so a failed write never leaves half a file; the
    // failure is told to the user once, with its reason.
    int error = 0;
    if (!platform::ReplaceFileWhole(CString(path), bytes, {}, &error)) {
        if (result) *result = SystemErrorText(error);
        return false;
    }
    if (result) *result = Fmt(u"%d wide chars to %s%d bytes", text.GetLength(), u"", static_cast<int>(bytes.size()));
    return true;
}
