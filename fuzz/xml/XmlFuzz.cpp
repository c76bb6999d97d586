// Feeds arbitrary bytes to the XML reader as a file's contents, walks every element and attribute,
// then edits the document; an edit of a well-formed document must leave it well formed.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/XmlDoc.h"

namespace {

volatile std::size_t g_sink;

void Walk(CXmlDoc& doc, int depth) {
    while (doc.FindElement()) {
        g_sink = g_sink + static_cast<std::size_t>(doc.GetAttribute(u"v").GetLength() + doc.GetAttribute(u"Code").GetLength());
        if (depth < 64 && doc.FindChildElement()) {
            doc.EnterElement();
            Walk(doc, depth + 1);
            doc.LeaveElement();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CXmlDoc doc;
    doc.m_strText = CXmlDoc::DecodeUtf8(std::string(reinterpret_cast<const char*>(data), size));
    const bool single = doc.Parse();
    Walk(doc, 0);
    for (int pos = doc.FindSibling(0, 0); pos; pos = doc.FindSibling(0, pos)) g_sink = g_sink + static_cast<std::size_t>(pos);

    doc.Parse();
    if (doc.FindElement()) {
        doc.SetAttribute(doc.GetElementPos(), u"v", u"<&\"'>");
        doc.FindChildElement();
        doc.EnterElement();
        doc.AddElement(u"DrawLine", u"a&b");
        doc.SetAttribute(doc.GetElementPos(), u"id", u"1");
        const CString edited = doc.m_strText;
        CXmlDoc again;
        again.m_strText = edited;
        if (single && !again.Parse()) std::abort();
        if (single && again.FindElement() && again.GetAttribute(u"v") != CString(u"<&\"'>")) std::abort();
    }
    doc.AddElement(u"ReferenceLine");
    CXmlDoc::EncodeUtf8(doc.m_strText);
    return 0;
}
