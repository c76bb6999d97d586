// Copying a folder over another with the update log, and deleting a folder.
#pragma once

#include "platform/CString.h"

class CInstallJournal;

// Copies every file of source into destination, replacing files of the same name, then each
// subfolder the same way; logs each folder and file into the update log of logFolder. Stops at
// the first file that cannot be copied (logging "CopyFile error <code>") and answers false.
// With a journal, every change is recorded so the caller can undo it. Each file is written
// beside its target first and then renamed over it, so a running program's file is replaced,
// never written into.
bool CopyFolder(const CString& logFolder, const CString& source, const CString& destination,
                CInstallJournal* journal = nullptr);

// Deletes the folder and everything in it; errors are ignored.
void DeleteFolder(const CString& folder);

// Appends one line "hh:mm:ss: text" to "Update2.log" in logFolder; a log that cannot be opened
// drops the line.
void WriteUpdateLog(const CString& logFolder, const CString& text);
