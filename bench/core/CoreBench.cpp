// The XML document on a drawing-line file of a busy chart, against a plain scan of the same text
// that only counts its tags (the floor for any reader), and the URL encoder against a plain copy.
#include <benchmark/benchmark.h>

#include <string>

#include "core/TextConvert.h"
#include "core/XmlDoc.h"

namespace {

// Types cycle through 0 to 29, and each line carries an &amp; entity, so the text is not all plain
// characters.
std::string DrawingLineFile(int lines) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    for (int i = 0; i < lines; ++i)
        s += "<DrawLine type=\"" + std::to_string(i % 30) + "\" time1=\"1700000000\" price1=\"1.23456\" time2=\"1700003600\" "
             "price2=\"1.24567\" color=\"16711680\" width=\"1\" text=\"note &amp; more\"/>\r\n";
    return s;
}

void XmlParseAndRead(benchmark::State& state) {
    // Built and decoded before the loop, so only parsing and reading are timed.
    const CString text = CXmlDoc::DecodeUtf8(DrawingLineFile(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // Every pass needs a new document, because the search below runs until no further element
        // is found.
        CXmlDoc doc;
        doc.m_strText = text;
        doc.Parse();
        // Summing the lengths keeps the attribute reads from being optimised away: 100 lines of
        // "1.24567" give 700.
        int count = 0;
        while (doc.FindElement(u"DrawLine")) count += doc.GetAttribute(u"price2").GetLength();
        benchmark::DoNotOptimize(count);
    }
    // A UTF-16 unit is two bytes; the baseline counts the same way, so the two rates compare
    // directly.
    state.SetBytesProcessed(state.iterations() * text.GetLength() * 2);
}
BENCHMARK(XmlParseAndRead)->Arg(100)->Arg(5000);

// A damaged file of start tags that never end: closing them must stay linear in their number.
void XmlParseUnclosed(benchmark::State& state) {
    std::u16string text;
    for (int i = 0; i < state.range(0); ++i) text += u"<a>";
    for (auto _ : state) {
        CXmlDoc doc;
        doc.m_strText = CString(text);
        benchmark::DoNotOptimize(doc.Parse());
    }
    // Gives Complexity() the tag count against which it fits the measured times.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(XmlParseUnclosed)->Arg(1000)->Arg(20000)->Complexity();

void BaselineTagCount(benchmark::State& state) {
    const CString text = CXmlDoc::DecodeUtf8(DrawingLineFile(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const std::u16string copy = text.str();
        int tags = 0;
        // The declaration adds one to the count: 100 lines give 101.
        for (char16_t c : copy) tags += c == u'<';
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(state.iterations() * text.GetLength() * 2);
}
BENCHMARK(BaselineTagCount)->Arg(100)->Arg(5000);

void XmlAddElements(benchmark::State& state) {
    for (auto _ : state) {
        // Starting afresh keeps elements from piling up across passes; within a pass the text
        // grows with each addition.
        CXmlDoc doc;
        doc.m_strText = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
        doc.Parse();
        for (int i = 0; i < state.range(0); ++i) {
            doc.AddElement(u"DrawLine");
            doc.SetAttribute(doc.GetElementPos(), u"price1", u"1.23456");
        }
        benchmark::DoNotOptimize(doc.m_strText.GetLength());
    }
}
BENCHMARK(XmlAddElements)->Arg(100)->Arg(1000);

void UrlEncodeQuery(benchmark::State& state) {
    // Mixes unreserved characters, reserved ones and multi-byte UTF-8. The baseline below must use
    // the same value for the comparison to hold.
    const CString value = u"login_name=张三&pwd=Mật khẩu 123-_.~";
    for (auto _ : state) benchmark::DoNotOptimize(UrlEncode(value));
}
BENCHMARK(UrlEncodeQuery);

void BaselineUtf8Copy(benchmark::State& state) {
    const CString value = u"login_name=张三&pwd=Mật khẩu 123-_.~";
    for (auto _ : state) benchmark::DoNotOptimize(CStringToUtf8(value));
}
BENCHMARK(BaselineUtf8Copy);

}  // namespace

BENCHMARK_MAIN();
