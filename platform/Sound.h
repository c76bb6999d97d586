// Sounds: PlaySoundW of .wav files (the program's own, under sound/). Played through the desktop's
// audio when there is one, otherwise silently; either way the call behaves the same, so the
// rules below hold in headless tests too:
// - SND_NOSTOP: while a sound plays, the new one is dropped (FALSE);
// - a null sound, or SND_PURGE, stops what plays;
// - only files are played (SND_FILENAME; aliases, resources and memory images are refused), and
//   only RIFF/WAVE files: anything else is refused with a log line;
// - SND_SYNC does not block the UI: the call returns as it starts playing.
#pragma once

#include <functional>

#include "platform/CString.h"
#include "platform/WinUser.h"

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;
constexpr DWORD SND_NOWAIT = 0x2000;
constexpr DWORD SND_ALIAS = 0x10000;
constexpr DWORD SND_FILENAME = 0x20000;
constexpr DWORD SND_RESOURCE = 0x40004;

// A relative file name is taken from the program folder; '\' separators are accepted.
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags);
inline BOOL PlaySound(LPCWSTR sound, HMODULE module, DWORD flags) { return PlaySoundW(sound, module, flags); }
BOOL sndPlaySoundW(LPCWSTR sound, UINT flags);

namespace platform {
// Whether a sound is playing now (by the length its WAVE header gives).
bool IsSoundPlaying();
// Tests see each sound that starts (its full path); nullptr removes the hook.
void SetSoundHook(std::function<void(const CString& path)> hook);
}  // namespace platform
