// Picture files: re-encoding a downloaded picture as BMP and making a scaled copy.
#pragma once

#include "platform/CString.h"

namespace platform {

// Reads a picture file (any format the image reader knows) and writes it as BMP; false when it
// cannot be read or written. *width and *height receive its size (0 when unreadable).
bool ReencodeAsBmp(const CString& source, const CString& dest, int* width = nullptr, int* height = nullptr);
// Scales the whole picture into a width x height 32-bit ARGB picture with smooth filtering and
// writes it as BMP; false for an unreadable or empty picture or a failed write.
bool ScaleToBmp(const CString& source, const CString& dest, int width, int height);
// The size of a picture file; false when unreadable.
bool ImageFileSize(const CString& path, int* width, int* height);

}  // namespace platform
