// How the terminal meets the Linux desktop: the "zpkvz3" URL scheme handled by the program (an XDG
// desktop entry for x-scheme-handler/zpkvz3), start at logon (an XDG autostart entry), and
// desktop entries standing in for shortcut files. Folders follow the XDG base-directory rules
// ($XDG_DATA_HOME, $XDG_CONFIG_HOME, defaulting under $HOME).
#pragma once

#include "platform/CString.h"

namespace platform {

// The desktop entry of the scheme handler, in the user's applications folder.
CString UrlProtocolEntryPath();
// The autostart folder (trailing '/').
CString AutostartFolder();
// The running program's full path.
CString ProgramPath();

// Writes a desktop entry that starts target (in workDir when not empty) and saves it to
// entryPath, replacing what was there. name is the entry's shown name.
bool CreateShortcut(const CString& target, const CString& workDir, const CString& entryPath,
                    const CString& name = CString());
// The program a desktop entry starts (its Exec line's first word, unquoted).
bool ResolveShortcutTarget(const CString& entryPath, CString* target);

}  // namespace platform

// Registers the program for "zpkvz3:" links: 0 failed, 1 written, 2 already present. An entry that
// starts a program which no longer exists is written again.
int RegisterUrlProtocol(const CString& programPath);

// Start at logon through the XDG autostart entry named after the run-at-logon name.
// The entry's file name (the name made safe for a file name, ".desktop" added).
CString GetRunKeyPath(const CString& name);
// Makes the entry start this program; true when it already did or was written.
bool SetRunValue(const CString& name);
bool DeleteRunValue(const CString& name);
bool AutoRunValueExists(const CString& name);
// Any autostart entry that starts this program.
bool FindStartupShortcut();
// Same folder as the run value on Linux: true when the entry exists afterwards.
bool CreateStartupShortcut(const CString& name);
void DeleteStartupShortcuts(const CString& name);
