// Extraction of a release package (a ZIP archive) into a folder. The whole listing is checked
// before anything is written: a name that is absolute, carries a drive or climbs out with "..",
// an entry that is a link or any other special file, and sizes beyond the package's bound (its
// declared sizes against an update's caps, their compression ratio and the free space) make the
// whole package refused. While writing, no entry may inflate beyond its declared size, so a
// package is either extracted whole, within its bound, or reported as failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CString.h"

// Why a package was not extracted.
enum class PackageRefusal {
    None,
    Unreadable,  // missing, not an archive, damaged, or a file could not be written
    Entry,       // a name leaving the folder, a link or another special file
    TooLarge,    // beyond the caps, too compressed, or inflating past its declared size
    NoSpace,     // the declared sizes do not fit in the free space
};

// The caps an update package is held to; the defaults fit any release with room to spare.
struct PackageBounds {
    std::uint64_t maxEntryBytes = 1ull << 30;   // one entry, unpacked
    std::uint64_t maxTotalBytes = 3ull << 30;   // the whole package, unpacked
    std::uint64_t maxEntries = 100000;
    std::uint64_t maxRatio = 200;               // unpacked per packed byte ...
    std::uint64_t ratioFloorBytes = 1ull << 20; // ... checked for entries larger than this
    std::uint64_t reserveBytes = 64ull << 20;   // left free on the destination's disk
};

// One entry of a listing as the archive declares it.
struct PackageEntrySize {
    std::uint64_t packed = 0;
    std::uint64_t unpacked = 0;
    std::string name;
};

// What a listing may unpack to and its verdict against the bounds and the free space; the
// detail names the entry and the figures for the update log.
struct PackageSizeCheck {
    PackageRefusal refusal = PackageRefusal::None;
    std::uint64_t neededBytes = 0;  // declared total plus the reserve
    std::string detail;
};
PackageSizeCheck CheckPackageSizes(const std::vector<PackageEntrySize>& entries, std::uint64_t freeBytes,
                                   const PackageBounds& bounds = PackageBounds());

// Creates the folder and every missing folder above it; errors of single folders are ignored.
void CreateFolderPath(const CString& folder);

// The relative path an archive entry name stands for ('\\' read as '/', "." parts dropped), or
// false when the name must be refused. A folder entry keeps its trailing '/'.
bool NormaliseEntryName(const std::string& name, std::string& relative);

// The outcome of an extraction: a refusal with the reason for the update log, and for a refusal
// for space the bytes needed and free.
struct ExtractResult {
    PackageRefusal refusal = PackageRefusal::None;
    CString reason;
    std::uint64_t neededBytes = 0;
    std::uint64_t freeBytes = 0;
};

// Extracts the package into the destination folder (made when missing). False, with the reason in
// *error, when the package is missing or not a readable archive, or it is refused, or an entry
// cannot be written.
bool ExtractPackage(const CString& packageFile, const CString& destFolder, CString* error = nullptr);
ExtractResult ExtractPackageChecked(const CString& packageFile, const CString& destFolder,
                                    const PackageBounds& bounds = PackageBounds());
