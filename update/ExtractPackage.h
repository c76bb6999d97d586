// Extraction of a release package (a ZIP archive) into a folder. Entry names are checked before
// anything is written: a name that is absolute, carries a drive, or climbs out with ".." makes
// the whole package refused, and so does any entry that cannot be read or written, so a package
// is either extracted whole or reported as failed.
#pragma once

#include <string>

#include "platform/CString.h"

// Creates the folder and every missing folder above it; errors of single folders are ignored.
void CreateFolderPath(const CString& folder);

// The relative path an archive entry name stands for ('\\' read as '/', "." parts dropped), or
// false when the name must be refused. A folder entry keeps its trailing '/'.
bool NormaliseEntryName(const std::string& name, std::string& relative);

// Extracts the package into the destination folder (made when missing). False, with the reason in
// *error, when the package is missing or not a readable archive, or an entry is refused or cannot
// be written.
bool ExtractPackage(const CString& packageFile, const CString& destFolder, CString* error = nullptr);
