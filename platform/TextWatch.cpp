/*
 * Keeps the current watch in a global pointer, through which the static calls of the text output
 * reach it; without a watch, Note drops the line.
 */
#include "platform/TextWatch.h"

#include <atomic>
#include <utility>

namespace platform {

namespace {
TextWatch* g_watch = nullptr;
}

std::uint64_t NewPictureId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

TextWatch::TextWatch() { g_watch = this; }

TextWatch::~TextWatch() {
    // A newer watch may have replaced this one and stays registered.
    if (g_watch == this) g_watch = nullptr;
}

std::vector<DrawnLine> TextWatch::Take() { return std::exchange(lines_, {}); }

bool TextWatch::On() { return g_watch != nullptr; }

void TextWatch::Note(DrawnLine line) {
    if (g_watch) g_watch->lines_.push_back(std::move(line));
}

}  // namespace platform
