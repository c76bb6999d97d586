#include "platform/TextWatch.h"

#include <utility>

namespace platform {

namespace {
TextWatch* g_watch = nullptr;
}

TextWatch::TextWatch() { g_watch = this; }

TextWatch::~TextWatch() {
    if (g_watch == this) g_watch = nullptr;
}

std::vector<DrawnLine> TextWatch::Take() { return std::exchange(lines_, {}); }

bool TextWatch::On() { return g_watch != nullptr; }

void TextWatch::Note(DrawnLine line) {
    if (g_watch) g_watch->lines_.push_back(std::move(line));
}

}  // namespace platform
