// The formula library file (formular.dat, per user with a program-wide fallback), the export and
// import files (*.xj; *.fnc of earlier versions is read alike), and the registration of the
// K-line store's two formula lists.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CString.h"

class CFormularContent;
class CFormularList;

// The working list and the list of copies as loaded; the K-line store registers its own.
void SetFormularLists(CFormularList* working, CFormularList* copies);
CFormularList* GetFormularWorkingList();
CFormularList* GetFormularCopyList();

// <program folder>/UserData/<user>/formular.dat; empty while nobody is logged in.
CString GetFormularUserPath();
// <program folder>/DATA/Formular, or the formular.dat inside it when that is a folder.
CString GetFormularFallbackPath();

// Loads (true) or saves (false) the library with the registered lists.
void SerializeFormularFile(bool load);
// The same with explicit lists; copies may be null. Returns false when a load met damage or a
// save could not be written.
bool SerializeFormularFile(bool load, CFormularList& working, CFormularList* copies);

// Parses a library image. Records read before any damage stay in out; false and a reason on
// damage. extended reports the record format the file uses.
bool ReadFormularLibrary(const std::uint8_t* data, std::size_t size, std::vector<std::unique_ptr<CFormularContent>>& out,
                         bool* extended = nullptr, CString* reason = nullptr);
// A library image of the records in the extended format.
std::vector<std::uint8_t> WriteFormularLibrary(const std::vector<const CFormularContent*>& records, std::uint32_t header);
// Parses an export file image, as the import does.
bool ReadFormularExchange(const std::uint8_t* data, std::size_t size, std::vector<std::unique_ptr<CFormularContent>>& out,
                          CString* reason = nullptr);

// Writes the records of the three lists that are not locked. With protectAll, a written copy of
// a record without its own password carries exportPassword. True when one record was written.
bool ExportFormulars(const CString& path, bool protectAll, const CString& exportPassword,
                     const std::array<std::vector<CFormularContent*>, 3>& lists);
// Imports into the registered working list (or the given one). True when one record came in; a
// damaged or foreign file brings in nothing.
bool ImportFormulars(const CString& path, bool askOnClash);
bool ImportFormulars(const CString& path, bool askOnClash, CFormularList& working);

// What the export dialog shows as a record's source.
CString GetExportSourceText(const CFormularContent* record);

// The library header value: 2 once this run loaded the user's own file, else 0.
std::uint32_t GetFormularHeaderValue();
