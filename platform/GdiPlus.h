// The few GDI+ calls the program makes, on Qt images: images from files or memory (PNG, JPEG,
// BMP, multi-frame GIF with its frame delays), drawn with alpha onto a CDC.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CString.h"
#include "platform/GdiTypes.h"

class CDC;

namespace Gdiplus {

enum Status { Ok = 0, GenericError = 1, InvalidParameter = 2, OutOfMemory = 3, FileNotFound = 10,
              UnknownImageFormat = 13 };
enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };

struct GUID {
    std::uint32_t data1 = 0;
    bool operator==(const GUID&) const = default;
};
// The one frame dimension of our images (time, for GIF and still pictures alike).
inline constexpr GUID FrameDimensionTime{0x6AEDBD6D};

using PROPID = std::uint32_t;
constexpr PROPID PropertyTagFrameDelay = 0x5100;
constexpr std::uint16_t PropertyTagTypeLong = 4;
struct PropertyItem {
    PROPID id;
    std::uint32_t length;  // bytes of value
    std::uint16_t type;
    void* value;
};

struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
    Rect() = default;
    Rect(int x, int y, int w, int h) : X(x), Y(y), Width(w), Height(h) {}
};

struct GdiplusStartupInput {
    std::uint32_t GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    int SuppressBackgroundThread = 0;
    int SuppressExternalCodecs = 0;
};
inline Status GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput*, void*) {
    if (token) *token = 1;
    return Ok;
}
inline void GdiplusShutdown(std::uintptr_t) {}

class Image {
public:
    // An image object also when decoding fails: it then carries the failure status.
    static Image* FromFile(LPCWSTR path);
    static Image* FromMemory(const void* data, std::size_t size);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Status GetLastStatus() const { return m_status; }
    unsigned GetWidth() const;
    unsigned GetHeight() const;
    unsigned GetFrameDimensionsCount() const { return m_frames.empty() ? 0u : 1u; }
    Status GetFrameDimensionsList(GUID* ids, unsigned count) const;
    unsigned GetFrameCount(const GUID* dimension) const;
    Status SelectActiveFrame(const GUID* dimension, unsigned index);
    unsigned ActiveFrame() const { return m_active; }
    // Frame delays (hundredths of a second, one 32-bit value per frame) for multi-frame images.
    unsigned GetPropertyItemSize(PROPID id) const;
    Status GetPropertyItem(PROPID id, unsigned size, PropertyItem* buffer) const;
    // Test hook: replaces the type of the frame-delay property.
    void SetDelayPropertyType(std::uint16_t type) { m_delayType = type; }

    struct Frame;

private:
    Image() = default;
    void Decode(const std::vector<std::uint8_t>& bytes);
    Status m_status = GenericError;
    std::vector<std::shared_ptr<Frame>> m_frames;
    std::vector<std::uint32_t> m_delays;  // hundredths of a second
    std::uint16_t m_delayType = PropertyTagTypeLong;
    unsigned m_active = 0;
    friend class Graphics;
    friend struct ImageFrames;
};

class Graphics {
public:
    explicit Graphics(HDC dc);
    explicit Graphics(CDC* dc);
    Status DrawImage(Image* image, int x, int y);
    Status DrawImage(Image* image, int x, int y, int width, int height);
    Status DrawImage(Image* image, const Rect& dest, int srcx, int srcy, int srcwidth, int srcheight, Unit unit);
    Status GetLastStatus() const { return m_dc ? Ok : InvalidParameter; }

private:
    CDC* m_dc = nullptr;
};

}  // namespace Gdiplus
