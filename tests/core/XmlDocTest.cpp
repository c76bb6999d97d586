/*
 * Checks an XML document class that keeps its text and an index of elements side by side. Parse
 * builds the index from m_strText and leaves its verdict in m_strResult; a cursor of current
 * element and child then moves over the index, and edits change the text and shift the index with
 * it. The tests follow that path from error messages and the repair of unclosed tags, through
 * navigation, escaping and editing, to loading and saving as UTF-8. Assigning m_strText does not
 * update the index, so a Parse has to follow before the cursor is used.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "WriteFailures.h"
#include "platform/DamagedFiles.h"
#include "core/XmlDoc.h"

namespace {

const char16_t kDecl[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// Clears the last message first, so the text returned comes from this parse alone. The bool from
// Parse is dropped; callers who care about failure ask the document afterwards.
CString Parsed(CXmlDoc& doc, const char16_t* text) {
    doc.m_strText = text;
    doc.m_strResult.Empty();
    doc.Parse();
    return doc.m_strResult;
}

TEST(XmlDoc, ParseResultsAndErrorTexts) {
    CXmlDoc fresh;
    EXPECT_EQ(fresh.m_strResult, CString(u"Empty document"));

    // Messages are compared whole, offsets included. In "<a><b></a>" the end tag opens at 6 but is
    // reported at 7, just past its "<", whereas the lone "</x>" is reported at 0. The last row
    // hides angle brackets in a DOCTYPE, CDATA, a comment and a processing instruction, none of
    // which may count as tags.
    const struct {
        const char16_t* text;
        bool ok;
        const char16_t* result;
    } cases[] = {
        {u"<a><b x='1'/></a>", true, u""},
        {kDecl, false, u"No root element"},
        {u"<a/><b/>", false, u"Root element has sibling"},
        {u"<a><b></a>", false, u"End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
        {u"</x>", false, u"No start tag for end tag 'x' at offset 0"},
        {u"<a><b>", false, u"Element 'b' at offset 3 not ended"},
        {u"<a>< b/></a>", false, u"Incorrect tag name character at offset 3"},
        {u"<a><!x></a>", false, u"Incorrect ! tag at offset 3"},
        {u"<a><!-x--></a>", false, u"Incorrect comment tag at offset 3"},
        {u"<a><![X[y]]></a>", false, u"Incorrect tag at offset 3"},
        {u"<a><!-- never closed", false, u"Comment at offset 3 unterminated"},
        {u"<a x='>'", false, u"Element tag at offset 0 unterminated"},
        {u"<a>\r\n<!DOCTYPE a [<!ENTITY e \"<>\">]><![CDATA[<b>]]><!-- <c> --><?pi <d>?></a>", true, u""},
    };
    for (const auto& c : cases) {
        // A new document starts with the message "Empty document", so the rows that expect an
        // empty result also prove that a good parse clears it.
        CXmlDoc doc;
        doc.m_strText = c.text;
        EXPECT_EQ(doc.Parse(), c.ok) << CStringA(CString(c.text)).GetString();
        EXPECT_EQ(doc.m_strResult, CString(c.result)) << CStringA(CString(c.text)).GetString();
    }
}

TEST(XmlDoc, MismatchedEndTagKeepsTheOuterElementAndItsLaterSiblings) {
    CXmlDoc doc;
    Parsed(doc, u"<a><b><c/></a>");
    EXPECT_FALSE(doc.IsWellFormed());
    // b was never ended: it stands alone and its child c follows it inside a.
    ASSERT_TRUE(doc.FindElement(u"a"));
    EXPECT_FALSE(doc.FindElement());
    EXPECT_TRUE(doc.FindChildElement(u"b"));
    EXPECT_TRUE(doc.FindChildElement(u"c"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_FALSE(doc.FindChildElement()) << "c has no children";

    // Which elements ended: a and the empty-element c did, b did not; positions outside the table never.
    const int a = doc.FindSibling(0, 0, u"a");
    const int b = doc.FindSibling(a, 0, u"b");
    const int c = doc.FindSibling(a, b, u"c");
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(doc.IsElementEnded(a));
    EXPECT_FALSE(doc.IsElementEnded(b));
    EXPECT_TRUE(doc.IsElementEnded(c));
    EXPECT_FALSE(doc.IsElementEnded(0));
    EXPECT_FALSE(doc.IsElementEnded(99));
}

TEST(XmlDoc, UnclosedRunsBecomeOneRowOfSiblings) {
    const auto names = [](const CXmlDoc& doc, int parent) {
        CString out;
        for (int p = doc.FindSibling(parent, 0); p; p = doc.FindSibling(parent, p)) out += doc.GetTagName(p) + u" ";
        return out;
    };
    CXmlDoc doc;
    // Cut off: r, a and b were never ended; x and c were, and x keeps its child.
    Parsed(doc, u"<r><a><x><y/></x><b><c/>");
    EXPECT_EQ(names(doc, 0), CString(u"r a x b c "));
    // Positions belong to the parse that made them; after the next parse r is looked up afresh
    // instead of reusing one.
    const int x = doc.FindSibling(0, 0, u"x");
    EXPECT_EQ(names(doc, x), CString(u"y "));
    EXPECT_FALSE(doc.IsElementEnded(doc.FindSibling(0, 0, u"a")));
    EXPECT_TRUE(doc.IsElementEnded(x));
    // An end tag that skips open elements: those in between are flattened inside it, later text goes on.
    Parsed(doc, u"<r><a><b><c/></r><z/>");
    EXPECT_EQ(names(doc, 0), CString(u"r z "));
    EXPECT_EQ(names(doc, doc.FindSibling(0, 0, u"r")), CString(u"a b c "));
}

TEST(XmlDoc, NavigatesAndReadsAttributes) {
    CXmlDoc doc;
    Parsed(doc, u"<TIMEZONE><WINTER><FX code=\"EURUSD\"><day week='1' open=\"07 06:00\"/><day week='2'/></FX>"
                u"<FXX code='x'/></WINTER><SUMMER/><HISTORY time=\"1700000000\"/></TIMEZONE>");
    EXPECT_EQ(doc.GetAttribute(u"time"), CString()) << "nothing current right after a parse";
    ASSERT_TRUE(doc.FindElement(u"TIMEZONE"));
    ASSERT_TRUE(doc.FindChildElement(u"HISTORY"));
    // With a child selected, EnterElement steps onto that child, so GetAttribute now reads
    // HISTORY. LeaveElement steps back to TIMEZONE and keeps HISTORY as the selected child.
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetAttribute(u"time"), CString(u"1700000000"));
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetTagName(doc.GetElementPos()), CString(u"TIMEZONE"));

    doc.FindChildElement(u"WINTER");  // after HISTORY: nothing, the child stays
    EXPECT_EQ(doc.GetTagName(doc.GetChildPos()), CString(u"HISTORY"));

    // Finds run forward only, so reaching WINTER, which stands before HISTORY, takes a document
    // with a fresh cursor.
    CXmlDoc again;
    Parsed(again, doc.m_strText);
    again.FindElement();
    again.FindChildElement(u"WINTER");
    ASSERT_TRUE(again.EnterElement());  // WINTER is now the current element
    ASSERT_TRUE(again.FindChildElement(u"FX")) << "a name that is a prefix of FXX matches only FX";
    ASSERT_TRUE(again.EnterElement());
    EXPECT_EQ(again.GetAttribute(u"code"), CString(u"EURUSD"));
    EXPECT_EQ(again.GetAttribute(u"cod"), CString());
    EXPECT_TRUE(again.FindElement(u"FXX"));
    EXPECT_FALSE(again.FindElement(u"FX")) << "no more FX after FXX";
    EXPECT_EQ(again.GetTagName(again.GetElementPos()), CString(u"FXX")) << "a failed find moves nothing";
}

TEST(XmlDoc, AttributeEscapingRoundTrips) {
    // Text is decoded once, so "&amp;lt;" gives "&lt;" and not "<". A reference that names no
    // usable character stays as written: zero, or 12345678, which lies beyond the last Unicode
    // code point 0x10FFFF (1114111).
    const struct {
        const char16_t* raw;
        const char16_t* read;
    } reads[] = {
        {u"&#65;", u"A"},
        {u"&#x41;&#x4e2d;", u"A中"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&#0;", u"&#0;"},
        {u"a&b c", u"a&b c"},
        {u"&amp;lt;", u"&lt;"},
        {u"&#12345678;", u"&#12345678;"},
        {u"&lt;&gt;&apos;&quot;", u"<>'\""},
    };
    for (const auto& r : reads) {
        CXmlDoc doc;
        // The joined string is a temporary, but it lives until the end of this statement, so the
        // pointer holds for the whole parse.
        Parsed(doc, (CString(u"<a v=\"") + r.raw + u"\"/>").GetString());
        doc.FindElement();
        EXPECT_EQ(doc.GetAttribute(u"v"), CString(r.read)) << CStringA(CString(r.raw)).GetString();
    }

    CXmlDoc doc;
    Parsed(doc, u"<a/>");
    doc.FindElement();
    ASSERT_TRUE(doc.SetAttribute(doc.GetElementPos(), u"v", u"a<\"b>"));
    // Only what could break a quoted value is escaped here: "<" and the double quote change, ">"
    // stays.
    EXPECT_EQ(doc.m_strText, CString(u"<a v=\"a&lt;&quot;b&gt;\"/>"));
    EXPECT_EQ(doc.GetAttribute(u"v"), CString(u"a<\"b>"));
    const CString odd = u"'&' 中文 Tiếng Việt \U0001F600";
    ASSERT_TRUE(doc.SetAttribute(doc.GetElementPos(), u"v", odd));
    EXPECT_EQ(doc.GetAttribute(u"v"), odd);
    Parsed(doc, doc.m_strText);
    doc.FindElement();
    EXPECT_EQ(doc.GetAttribute(u"v"), odd) << "and again after a re-parse";
}

TEST(XmlDoc, DrawingLineFileWithoutRoot) {
    CXmlDoc doc;
    doc.m_strText = kDecl;
    EXPECT_FALSE(doc.Parse());
    for (const char16_t* id : {u"1", u"2", u"3"}) {
        // The parse failed for want of a root, yet the document can still be added to. Each added
        // element becomes the current one, so GetElementPos names the line just written.
        ASSERT_TRUE(doc.AddElement(u"DrawLine"));
        ASSERT_TRUE(doc.SetAttribute(doc.GetElementPos(), u"id", id));
        ASSERT_TRUE(doc.SetAttribute(doc.GetElementPos(), u"price", u"1.2345"));
    }
    EXPECT_EQ(doc.m_strText, CString(CString(kDecl) + u"<DrawLine id=\"1\" price=\"1.2345\"/>\r\n"
                                                       u"<DrawLine id=\"2\" price=\"1.2345\"/>\r\n"
                                                       u"<DrawLine id=\"3\" price=\"1.2345\"/>\r\n"));

    TempDir dir;
    const CString file(dir / "EURUSD_1.xml");
    CString result;
    ASSERT_TRUE(CXmlDoc::SaveTextFile(doc.m_strText, &result, file));

    CXmlDoc back;
    ASSERT_TRUE(CXmlDoc::LoadTextFile(back.m_strText, &back.m_strResult, file));
    EXPECT_FALSE(back.Parse());
    EXPECT_NE(back.m_strResult.Find(u"Root element has sibling"), -1);
    // Two verdicts differ here: Parse is false because there are several roots, while IsWellFormed
    // is true because each tag is closed.
    EXPECT_TRUE(back.IsWellFormed());

    // FindSibling walks all three in order.
    std::vector<int> positions;
    for (int pos = back.FindSibling(0, 0, u"DrawLine"); pos; pos = back.FindSibling(0, pos, u"DrawLine")) positions.push_back(pos);
    ASSERT_EQ(positions.size(), 3u);

    // The first element's attribute grows; the third must still be read where it moved to.
    ASSERT_TRUE(back.FindElement(u"DrawLine"));
    ASSERT_TRUE(back.SetAttribute(positions[0], u"id", u"a much longer first value"));
    EXPECT_EQ(back.GetAttribute(u"id"), CString(u"a much longer first value"));
    ASSERT_TRUE(back.FindElement(u"DrawLine"));
    ASSERT_TRUE(back.FindElement(u"DrawLine"));
    EXPECT_EQ(back.GetElementPos(), positions[2]);
    EXPECT_EQ(back.GetAttribute(u"id"), CString(u"3"));
    EXPECT_EQ(back.GetAttribute(u"price"), CString(u"1.2345"));
}

TEST(XmlDoc, SetAttributeShiftsLaterElements) {
    CXmlDoc doc;
    Parsed(doc, u"<r><x a='1'/><y><z b=\"2\"/></y></r>");
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.FindChildElement(u"x"));
    ASSERT_TRUE(doc.EnterElement());  // the current element is now none, parent x
    ASSERT_TRUE(doc.LeaveElement());
    // GetChildPos lets x be edited without entering it. The two edits add 11 and 8 characters, so
    // y moves from offset 13 to 32; finding y and z below without a new parse proves that the
    // index was shifted.
    ASSERT_TRUE(doc.SetAttribute(doc.GetChildPos(), u"a", u"longer value"));
    ASSERT_TRUE(doc.SetAttribute(doc.GetChildPos(), u"new", u"n"));
    ASSERT_TRUE(doc.FindChildElement(u"y"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindChildElement(u"z"));
    ASSERT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetAttribute(u"b"), CString(u"2"));
    EXPECT_EQ(doc.m_strText, CString(u"<r><x a=\"longer value\" new=\"n\"/><y><z b=\"2\"/></y></r>"));
    EXPECT_TRUE(doc.Parse()) << "the edited text is still well formed";
}

TEST(XmlDoc, AddElementPlacesEachOnItsOwnLine) {
    CXmlDoc doc;
    Parsed(doc, u"<Result Code=\"0\"/>");
    ASSERT_TRUE(doc.FindElement(u"Result"));
    // No child is selected, so this steps inside Result itself and AddElement writes there. The
    // "/>" then has to be opened into a start and an end tag.
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.AddElement(u"Server"));
    doc.SetAttribute(doc.GetElementPos(), u"Ip", u"127.0.0.1");
    ASSERT_TRUE(doc.AddElement(u"Note", u"a<b & c"));
    EXPECT_EQ(doc.m_strText, CString(u"<Result Code=\"0\">\r\n<Server Ip=\"127.0.0.1\"/>\r\n<Note>a&lt;b &amp; c</Note>\r\n</Result>"));
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetAttribute(u"Code"), CString(u"0"));

    CXmlDoc reread;
    Parsed(reread, doc.m_strText);
    EXPECT_TRUE(reread.IsWellFormed());
    reread.FindElement();
    EXPECT_TRUE(reread.FindChildElement(u"Server"));
    EXPECT_TRUE(reread.FindChildElement(u"Note"));
}

TEST(XmlDoc, FilesAreUtf8WithoutBomAndFailuresKeepData) {
    TempDir dir;
    CString text = u"kept";
    CString result;
    EXPECT_FALSE(CXmlDoc::LoadTextFile(text, &result, CString(dir / "missing.xml")));
    EXPECT_EQ(result, CString(std::strerror(ENOENT)));
    EXPECT_EQ(text, CString(u"kept"));

    // Six bytes before the value, 3 + 4 in it and 3 after make 16. In UTF-16 the emoji takes two
    // units, so the count is 6 + 1 + 2 + 3 = 12.
    const std::string bytes = "<a v=\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"/>";  // 中 and an emoji
    const CString file(dir.Write("a.xml", bytes));
    ASSERT_TRUE(CXmlDoc::LoadTextFile(text, &result, file));
    EXPECT_EQ(text, CString(u"<a v=\"中\U0001F600\"/>"));
    EXPECT_EQ(result, CString(u"16 bytes to 12 wide chars"));

    ASSERT_TRUE(CXmlDoc::SaveTextFile(text, &result, file));
    EXPECT_EQ(result, CString(u"12 wide chars to 16 bytes"));
    EXPECT_EQ(TempDir::Read(CStringA(file).str()), bytes);

    // Bad bytes become "?", a byte-order mark is kept as a character, a NUL ends the text.
    EXPECT_EQ(CXmlDoc::DecodeUtf8("a\xC3(\xE4\xB8"), CString(u"a?(??"));
    EXPECT_EQ(CXmlDoc::DecodeUtf8("\xEF\xBB\xBFx"), CString(u"\xFEFFx"));
    // The explicit length 5 is needed, since a plain literal would already end at the NUL.
    EXPECT_EQ(CXmlDoc::DecodeUtf8(std::string("ab\0cd", 5)), CString(u"ab"));
    EXPECT_EQ(CXmlDoc::EncodeUtf8(CString(std::u16string{u'a', char16_t(0xD800)})), "a?");

    // A folder that does not exist: the save fails and nothing is left behind.
    EXPECT_FALSE(CXmlDoc::SaveTextFile(u"<a/>", &result, CString(dir / "no/such/folder/a.xml")));
    EXPECT_EQ(result, CString(std::strerror(ENOENT)));
    // A disk with no room (a drawn-line file): the save fails with the system's reason, the file
    // keeps what it had and no temporary copy stays beside it.
    {
        // The block limits the simulated shortage to this one save; the save of the empty text
        // further down has to succeed again.
        kvz3test::NoRoomToGrow full;
        EXPECT_FALSE(CXmlDoc::SaveTextFile(u"<a v='a longer text'/>", &result, file));
    }
    EXPECT_EQ(result, CString(std::strerror(EFBIG)));
    EXPECT_EQ(TempDir::Read(CStringA(file).str()), bytes);
    EXPECT_FALSE(std::filesystem::exists(CStringA(file).str() + ".tmp"));
    platform::ResetDamagedNotes();
    // An empty text writes an empty file.
    ASSERT_TRUE(CXmlDoc::SaveTextFile(CString(), &result, file));
    EXPECT_EQ(TempDir::Read(CStringA(file).str()), "");
}

TEST(XmlDoc, DirectTextEditsWithoutReparseStaySafe) {
    CXmlDoc doc;
    Parsed(doc, u"<root><child a='1'/></root>");
    doc.FindElement();
    doc.FindChildElement();
    // The index still describes 27 characters while the text has 2, so each stored offset past 2
    // points outside it. The calls below must check against the real length; the results of the
    // two edits are left open, and reaching the end is the test.
    doc.m_strText = u"<r";  // the caller changed the text behind the index
    EXPECT_EQ(doc.GetAttribute(u"a"), CString());
    doc.SetAttribute(doc.GetElementPos(), u"a", u"x");
    doc.AddElement(u"n");
    SUCCEED();
}

}  // namespace
