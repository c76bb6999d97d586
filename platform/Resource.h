// Resources of the program by numeric id: bitmaps, PNG images, icons, cursors, dialog templates,
// menus, accelerators and the program's own strings.
//
// Every library ships its resources as a folder with a manifest (see cmake kvz3_resources); the
// folders are built into the program and found at first use, so registering them needs no code.
// Manifest lines: "<TYPE> <id> <file> [black|white]" for files (TYPE one of BITMAP PNG ICON CURSOR
// DIALOG MENU ACCEL GIF DATA), "STRING <id> <text>" for strings (\n and \t escapes); # comments.
// A skin variant wins over the plain entry while that skin is current. A missing id gives an
// empty result and a log line, never a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/CString.h"
#include "platform/GdiTypes.h"

namespace platform {

enum class ResType { Bitmap, Png, Icon, Cursor, Dialog, Menu, Accel, Gif, Data };

enum class Skin { Black = 0, White = 1 };

class Resource {
public:
    // The bytes of a resource, or nothing (logged) when the id has none of that type.
    static std::optional<std::vector<std::uint8_t>> Find(ResType type, UINT id);
    static bool Exists(ResType type, UINT id);
    // Program strings; nothing when the id has no string.
    static std::optional<CString> FindString(UINT id);

    // Registration from code (a library's generated table, tests). Later entries replace earlier
    // ones of the same type, id and skin.
    static void Register(ResType type, UINT id, std::vector<std::uint8_t> bytes, std::optional<Skin> skin = {});
    static void RegisterString(UINT id, const CString& text);
    // Reads a manifest from a folder of the built-in resources (":/...") or of the file system.
    // False, with a log line, when the manifest is missing; bad lines are skipped and logged.
    static bool RegisterManifest(const std::string& folder);

    static void SetSkin(Skin skin);
    static Skin GetSkin();
    // "img/black/" or "img/white/": the folder of skin images under the program folder.
    static const char* SkinImageFolder();
};

}  // namespace platform

// Windows-style entry points.
int LoadStringW(UINT id, LPWSTR buffer, int size);
