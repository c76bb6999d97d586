// The compiled text catalogue: one UTF-16 string per string id, sorted by id.
#pragma once

#include <cstddef>
#include <string_view>

namespace lang {

struct TextEntry {
    unsigned int id;
    const char16_t* text;
    unsigned int length;
};

// Defined by the generated table source.
extern const TextEntry kTextTable[];
extern const std::size_t kTextTableSize;

// The text stored under exactly this id, or nullptr when the id holds none.
const TextEntry* FindText(unsigned int id);

}  // namespace lang
