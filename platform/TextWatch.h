// What the text output draws, for tests that check every text fits its place: each line drawn
// while a watch is on, where it went and whether it shows whole. A line is cut when the output
// shortened it with "...", when it runs past the box it was drawn into (DrawText without
// DT_NOCLIP, ExtTextOut with ETO_CLIPPED), or when part of it falls outside the area the device
// context may draw in. Turned text is not watched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

struct DrawnLine {
    std::u16string text;       // the whole line, as asked for (mnemonic marks removed)
    std::uint64_t target = 0;  // the picture drawn on (NewPictureId): lines of different pictures never meet
    CRect box;                 // where the whole line lies, in the picture's pixels
    CRect shown;               // the part of box that can show (box inside the clip)
    int needed = 0;            // the whole line's width in the font it was drawn with
    int room = 0;              // the width its box or the visible area leaves
    bool cut = false;
    bool edgeOnly = false;     // cut only where the visible area ends (a list scrolled sideways)
};

// An id no picture of the process had before. A picture's address is no name for it: the next
// picture made after one is freed often gets the same address (a window's paint buffer after
// another's), and lines of the two would seem to meet.
std::uint64_t NewPictureId();

// One watch at a time, on the UI thread; lines are collected from creation to Take.
class TextWatch {
public:
    TextWatch();
    ~TextWatch();
    TextWatch(const TextWatch&) = delete;
    TextWatch& operator=(const TextWatch&) = delete;

    // The lines drawn since the last Take (or the watch's start).
    std::vector<DrawnLine> Take();
    // Called by the text output.
    static bool On();
    static void Note(DrawnLine line);

private:
    std::vector<DrawnLine> lines_;
};

}  // namespace platform
