// Feeds arbitrary bytes to the formula library reader and the import reader, then writes every
// record read back out and reads it again, and compiles its source as the editors do.
#include <cstdint>
#include <memory>
#include <vector>

#include "formula/CFormularContent.h"
#include "formula/FormularFile.h"

namespace {

volatile std::size_t g_sink;

void Exercise(std::vector<std::unique_ptr<CFormularContent>>& records) {
    std::vector<const CFormularContent*> list;
    for (auto& r : records) {
        if (r->source.GetLength() < 2048) r->CheckFormular();
        list.push_back(r.get());
    }
    const auto bytes = WriteFormularLibrary(list, 0);
    std::vector<std::unique_ptr<CFormularContent>> again;
    if (!ReadFormularLibrary(bytes.data(), bytes.size(), again) || again.size() != records.size()) __builtin_trap();
    g_sink = bytes.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::unique_ptr<CFormularContent>> library;
    ReadFormularLibrary(data, size, library);
    Exercise(library);
    std::vector<std::unique_ptr<CFormularContent>> exchange;
    ReadFormularExchange(data, size, exchange);
    Exercise(exchange);
    return 0;
}
