// Builds the program-wide formula library from the readable formula sources: every formula is
// compiled and computed over a test series first, so a broken source fails the build.
//
// Source file: "key=value" lines (name, group as a text id, main, frequent, term,
// description=simplified|traditional|English, param=NAME,default,min,max, lines=l1,l2,...), then
// a line "source:" followed by the formula text.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "formula/CFormularCompute.h"
#include "formula/CFormularContent.h"
#include "formula/FormularFile.h"
#include "lang/TextRes.h"

namespace {

// An empty field between separators is kept, but one after the last separator is not: "a||c" gives
// three parts, "a|b|" only two, and empty text gives none. The part-count checks in Parse rest on
// this.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    return out;
}

bool Fail(const std::string& file, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), what.c_str());
    return false;
}

// Fills r from one source file. Header lines are read until "source:", and from there each line is
// formula text. On failure r may be half filled, so the caller must drop it.
bool Parse(const std::string& file, CFormularContent& r) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Fail(file, "cannot be read");
    std::string line, source;
    bool inSource = false;
    int params = 0;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a CRLF ending is still
        // there and would end up in values and source.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Tested before anything else, so formula lines that are blank, contain '=' or read
        // "source:" again are kept as text.
        if (inSource) {
            source += line + "\n";
            continue;
        }
        if (line == "source:") {
            inSource = true;
            continue;
        }
        if (line.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) return Fail(file, "line without '=': " + line);
        // Splits at the first '=', so a value may contain more of them.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "name") {
            r.name = CString(value);
        } else if (key == "group") {
            const UINT id = static_cast<UINT>(std::stoi(value));
            // The three languages sit at consecutive text ids: group=100 loads 100, 101 and 102.
            for (int k = 0; k < 3; ++k) r.groupByLang[static_cast<std::size_t>(k)] = CTextRes::GetInstance()->LoadStringEx(id + static_cast<UINT>(k));
            r.group = r.groupByLang[0];
            if (r.group.IsEmpty()) return Fail(file, "unknown group text " + value);
        } else if (key == "main") {
            r.data.onMainChart = static_cast<std::uint8_t>(std::stoi(value));
        } else if (key == "frequent") {
            r.data.frequentlyUsed = std::stoi(value);
        } else if (key == "term") {
            r.term = CString(value);
        } else if (key == "description") {
            const auto parts = Split(value, '|');
            if (parts.size() != 3) return Fail(file, "description needs three languages");
            for (int k = 0; k < 3; ++k) r.descriptionByLang[static_cast<std::size_t>(k)] = CString(parts[static_cast<std::size_t>(k)]);
            r.description = r.descriptionByLang[0];
        } else if (key == "param") {
            const auto parts = Split(value, ',');
            // params is the next free slot; the check before the writes keeps it inside the fixed
            // arrays.
            if (parts.size() != 4 || params >= CFormularContent::kMaxParams) return Fail(file, "bad parameter: " + value);
            r.paramNames[static_cast<std::size_t>(params)] = CString(parts[0]);
            r.data.paramDefault[params] = std::stof(parts[1]);
            r.data.paramMin[params] = std::stof(parts[2]);
            r.data.paramMax[params] = std::stof(parts[3]);
            ++params;
        } else if (key == "lines") {
            const auto parts = Split(value, ',');
            if (parts.size() > 7) return Fail(file, "at most seven reference lines");
            for (std::size_t k = 0; k < parts.size(); ++k) r.data.referenceLines[k] = std::stof(parts[k]);
        } else {
            return Fail(file, "unknown key " + key);
        }
    }
    while (!source.empty() && (source.back() == '\n' || source.back() == ' ')) source.pop_back();
    if (r.name.IsEmpty() || source.empty()) return Fail(file, "needs a name and a source");
    r.source = CString(source);
    r.data.paramCount = static_cast<std::uint8_t>(params);
    // Slots past the last parameter get the same filler in default, minimum and maximum; with two
    // parameters that is slot 2 onward.
    for (int i = params; i < CFormularContent::kMaxParams; ++i) r.data.paramMin[i] = r.data.paramMax[i] = r.data.paramDefault[i] = -1000;
    r.data.isSystem = 1;
    r.ResetPeriodParams();
    return true;
}

// A deterministic series with some movement and a flat stretch.
std::vector<KLineBar> TestBars() {
    std::vector<KLineBar> bars(400);
    double p = 100;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Bars 200 to 214 do not move: open equals close and high minus low stays 1, which
        // exercises formulas on an unchanged price.
        const double step = i >= 200 && i < 215 ? 0.0 : std::sin(static_cast<double>(i) * 0.37) * 1.5 + std::cos(static_cast<double>(i) * 0.11);
        KLineBar& b = bars[i];
        b.time = 1704067200 + static_cast<std::int32_t>(i) * 86400;
        // p still holds the previous close here, so each bar opens where the last one closed.
        b.open = static_cast<float>(p);
        p = std::max(1.0, p + step);
        b.close = static_cast<float>(p);
        b.high = std::max(b.open, b.close) + 0.5f;
        b.low = std::min(b.open, b.close) - 0.5f;
        b.volume = static_cast<float>(1000 + (i * 37) % 500);
        b.amount = b.volume * b.close;
    }
    return bars;
}

// Compiles and computes the formula over the bars, and passes it only if the status is 0 and no
// output line is empty.
bool Verify(const std::string& file, CFormularContent& r, const std::vector<KLineBar>& bars) {
    auto copy = std::make_unique<CFormularContent>();
    // The computation works on a copy, apart from the record main later writes.
    copy->CopyFrom(&r);
    FormulaComputeRequest req;
    req.lastIndex = static_cast<int>(bars.size()) - 1;
    req.bars = bars.data();
    req.formula = copy.get();
    req.name = copy->name;
    req.period = 5;
    CFormularCompute* c = nullptr;
    const int status = CreateFormularCompute(&c, &req);
    // Takes ownership before the status is looked at, since a failed call may still hand back a
    // computer whose message is needed below. Declared after copy, it is destroyed first, while
    // the request's formula still exists.
    std::unique_ptr<CFormularCompute> owned(c);
    if (status != 0 || !c) {
        const std::string msg = c ? platform::Utf16ToUtf8(c->GetMessage().view()) : std::string("no computer");
        return Fail(file, "does not compute (status " + std::to_string(status) + ", " + msg + " at " +
                              std::to_string(c ? c->GetErrorPosition() : -1) + ")");
    }
    for (int k = 0; k < c->GetOutputCount(); ++k) {
        const ARRAY_BE& line = c->GetOutput(k);
        if (line.first < 0 || line.first > line.last) return Fail(file, "output line " + std::to_string(k) + " is empty");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s out/formular.dat source.fml...\n", argv[0]);
        return 2;
    }
    const auto bars = TestBars();
    std::vector<std::unique_ptr<CFormularContent>> records;
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        auto r = std::make_unique<CFormularContent>();
        if (!Parse(argv[i], *r) || !Verify(argv[i], *r, bars)) {
            // Keeps going after a failure so one run reports the broken sources all together;
            // nothing is written unless each passed.
            ok = false;
            continue;
        }
        records.push_back(std::move(r));
    }
    if (!ok) return 1;
    std::vector<const CFormularContent*> list;
    // Borrowed pointers in argument order; records must stay alive until the bytes are built.
    for (const auto& r : records) list.push_back(r.get());
    const auto bytes = WriteFormularLibrary(list, 0);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the test below also catches a write error that shows only
    // then.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s cannot be written\n", argv[1]);
        return 1;
    }
    CTextRes::DestroyInstance();
    return 0;
}
