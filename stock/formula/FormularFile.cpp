#include "FormularFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string_view>

#include "CFormulaArchive.h"
#include "CFormularContent.h"
#include "CFormularList.h"
#include "FormulaHost.h"
#include "FormularGroup.h"
#include "FormularRules.h"
#include "core/TraceLog.h"
#include "platform/AppDir.h"
#include "platform/DamagedFiles.h"
#include "platform/FileReplace.h"
#include "platform/Utf.h"

namespace {

constexpr std::uint32_t kExtendedMarker = 0xFFFFFFFFu;
constexpr int kOtherGroupText = 18436;
constexpr int kProtectedText = 18440;
constexpr int kReplaceQuestionText = 18608;
constexpr int kLockedNotExportedText = 18612;
constexpr int kExportedCountText1 = 18616;
constexpr int kExportedCountText2 = 18620;
constexpr int kFileMissingText = 20376;
constexpr int kDamagedText = 20380;
constexpr int kImportedCountText1 = 20384;
constexpr int kImportedCountText2 = 20388;
constexpr int kRefusedText = 47512;
constexpr int kShownNameLength = 20;  // of a refused name in the message

// The editor's prompts for a bad name ask the user to type again; an import says what is wrong.
int ImportReasonText(int fault) {
    switch (fault) {
    case 18648: return 47912;  // empty or reserved
    case 18812: return 47916;  // longer than the editor takes
    default: return fault;
    }
}

std::atomic<CFormularList*> g_working{nullptr};
std::atomic<CFormularList*> g_copies{nullptr};
std::atomic<std::uint32_t> g_header{0};

// What a save of a list loaded from the shipped library would have written right after the load:
// while it would write the same, the user has changed nothing and gets no copy of their own.
struct ShippedLoad {
    const CFormularList* list = nullptr;
    std::size_t fingerprint = 0;
};
std::mutex g_shippedMutex;
ShippedLoad g_shipped;

std::filesystem::path FsPath(const CString& path) { return std::filesystem::path(platform::Utf16ToUtf8(platform::NativePath(path).view())); }

bool ReadWholeFile(const CString& path, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    const auto p = FsPath(path);
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteWholeFile(const CString& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return out.good();
}

// Keeps the process-wide format switch for the length of one file operation and puts it back.
class FormatSwitch {
public:
    explicit FormatSwitch(bool on) : m_old(IsFormularExtendedFormat()) { SetFormularExtendedFormat(on); }
    ~FormatSwitch() { SetFormularExtendedFormat(m_old); }
    void Set(bool on) { SetFormularExtendedFormat(on); }

private:
    bool m_old;
};

void ReadRecords(CFormulaArchive& ar, std::uint32_t count, std::vector<std::unique_ptr<CFormularContent>>& out) {
    for (std::uint32_t i = 0; i < count; ++i) {
        ar.ReadObjectTag();
        auto record = std::make_unique<CFormularContent>();
        record->Serialize(ar);
        out.push_back(std::move(record));
    }
}

// A user's library saved by an earlier version holds 0 in the system formulas' empty reference
// slots (a line and a label at 0 on their panes): a system formula whose lines are the shipped
// library's with 0 in each of its empty slots takes the empty slots back. Lines the user changed
// are kept as they are.
void MendSavedReferenceLines(std::vector<std::unique_ptr<CFormularContent>>& records, const CString& libraryPath) {
    // Such a copy has 0 in a system formula's last slot (no shipped formula has seven lines): a
    // file saved since is not read against the library again.
    if (std::none_of(records.begin(), records.end(),
                     [](const auto& r) { return r->data.isSystem && r->data.referenceLines[6] == 0.0f; }))
        return;
    std::vector<std::uint8_t> bytes;
    std::vector<std::unique_ptr<CFormularContent>> shipped;
    if (!ReadWholeFile(libraryPath, bytes) || !ReadFormularLibrary(bytes.data(), bytes.size(), shipped, nullptr, nullptr)) return;
    const auto empty = [](float v) { return !CFormularContent::IsReferenceLine(v); };
    for (auto& r : records) {
        if (!r->data.isSystem) continue;
        const auto lib = std::find_if(shipped.begin(), shipped.end(), [&](const auto& s) { return s->name == r->name; });
        if (lib == shipped.end()) continue;
        const float* want = (*lib)->data.referenceLines;
        float* have = r->data.referenceLines;
        bool oldCopy = true, zeros = false;
        for (int k = 0; k < 7 && oldCopy; ++k) {
            if (empty(want[k])) {
                oldCopy = have[k] == 0.0f;
                zeros = true;
            } else {
                oldCopy = have[k] == want[k];
            }
        }
        if (!oldCopy || !zeros) continue;
        for (int k = 0; k < 7; ++k)
            if (empty(want[k])) have[k] = CFormularContent::kNoReferenceLine;
    }
}

CString Reason(const std::exception& e) { return CString(std::string(e.what())); }

void Log(const CString& text) { FormulaHost().WriteLog(LOG_LEVEL_WARNING, text); }

// The library as a save writes it: the records meant to be kept, in the extended format.
std::vector<std::uint8_t> SavedBytes(CFormularList& working) {
    FormatSwitch format(true);
    std::vector<const CFormularContent*> records;
    working.ForEach([&](CFormularContent& r) {
        if (r.data.saveMark != CFormularContent::kNeverSaved) records.push_back(&r);
    });
    return WriteFormularLibrary(records, g_header.load());
}

// The library as a save would write it once the session has computed its formulas: each
// computation lower-cases the parameter names of its record, which changes nothing a user made.
std::size_t Fingerprint(CFormularList& working) {
    std::vector<std::unique_ptr<CFormularContent>> copies;
    std::vector<const CFormularContent*> records;
    working.ForEach([&](CFormularContent& r) {
        if (r.data.saveMark == CFormularContent::kNeverSaved) return;
        copies.push_back(std::make_unique<CFormularContent>());
        copies.back()->CopyFrom(&r);
        for (CString& name : copies.back()->paramNames) name.MakeLower();
        records.push_back(copies.back().get());
    });
    FormatSwitch format(true);
    const std::vector<std::uint8_t> bytes = WriteFormularLibrary(records, g_header.load());
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

void SetFormularLists(CFormularList* working, CFormularList* copies) {
    g_working.store(working);
    g_copies.store(copies);
}

CFormularList* GetFormularWorkingList() { return g_working.load(); }
CFormularList* GetFormularCopyList() { return g_copies.load(); }
std::uint32_t GetFormularHeaderValue() { return g_header.load(); }

CString GetFormularUserPath() {
    const CString name = FormulaHost().GetUserName();
    if (name.IsEmpty()) return CString();  // nobody logged in: no user folder
    const CString dir = platform::PathJoin(FormulaHost().GetAppDir(), u"UserData");
    return platform::PathJoin(platform::PathJoin(dir, platform::SafeFileComponent(name)), u"formular.dat");
}

CString GetFormularFallbackPath() {
    const CString path = platform::PathJoin(FormulaHost().GetAppDir(), u"DATA/Formular");
    if (PathIsDirectoryW(path)) return platform::PathJoin(path, u"formular.dat");
    return path;
}

bool ReadFormularLibrary(const std::uint8_t* data, std::size_t size, std::vector<std::unique_ptr<CFormularContent>>& out,
                         bool* extended, CString* reason) {
    CFormulaArchive ar(data, size, false);
    try {
        ar.ReadU32();  // header value, not used on reading
        std::uint32_t count = ar.ReadU32();
        if (count == kExtendedMarker) {
            ar.SetExtended(true);
            count = ar.ReadU32();
        }
        if (extended) *extended = ar.IsExtended();
        ReadRecords(ar, count, out);
        return true;
    } catch (const std::exception& e) {
        if (reason) *reason = Reason(e);
        return false;
    }
}

std::vector<std::uint8_t> WriteFormularLibrary(const std::vector<const CFormularContent*>& records, std::uint32_t header) {
    CFormulaArchive ar(true);
    ar.WriteU32(header);
    ar.WriteU32(kExtendedMarker);
    ar.WriteU32(static_cast<std::uint32_t>(records.size()));
    for (const CFormularContent* r : records) {
        ar.WriteObjectTag();
        const_cast<CFormularContent*>(r)->Serialize(ar);
    }
    return ar.Buffer();
}

bool ReadFormularExchange(const std::uint8_t* data, std::size_t size, std::vector<std::unique_ptr<CFormularContent>>& out,
                          CString* reason) {
    CFormulaArchive ar(data, size, false);
    try {
        const std::uint32_t count = ar.ReadU32();
        ar.ReadU32();
        ar.SetExtended(count > 0);
        ReadRecords(ar, count, out);
        return true;
    } catch (const std::exception& e) {
        if (reason) *reason = Reason(e);
        return false;
    }
}

void SerializeFormularFile(bool load) {
    CFormularList* working = GetFormularWorkingList();
    if (!working) return;
    SerializeFormularFile(load, *working, GetFormularCopyList());
}

bool SerializeFormularFile(bool load, CFormularList& working, CFormularList* copies) {
    const CString userPath = GetFormularUserPath();
    if (load) {
        {
            std::lock_guard lock(g_shippedMutex);
            g_shipped = ShippedLoad{};
        }
        FormatSwitch format(false);
        const bool own = !userPath.IsEmpty() && PathFileExistsW(userPath) != 0;
        const CString path = own ? userPath : GetFormularFallbackPath();
        std::vector<std::uint8_t> bytes;
        if (!ReadWholeFile(path, bytes)) return true;  // no library: nothing loaded, nothing reported
        std::vector<std::unique_ptr<CFormularContent>> records;
        bool extended = false;
        CString reason;
        const bool sound = ReadFormularLibrary(bytes.data(), bytes.size(), records, &extended, &reason);
        if (own) MendSavedReferenceLines(records, GetFormularFallbackPath());
        format.Set(extended);
        ClearFormularGroups(0);
        AddFormularGroup(FormulaHost().LoadText(kOtherGroupText), 0);
        for (auto& r : records) {
            CFormularContent* record = r.release();
            ApplyGroupLanguage(record);
            working.Add(record);
            if (copies) {
                auto* copy = new CFormularContent();
                copy->CopyFrom(record);
                copies->Add(copy);
            }
            AddFormularGroup(record->group, 0);
        }
        if (!sound) {
            // The records before the damage are used; the damaged file itself is kept beside the
            // library, because the next save writes only what could be read. The user is told
            // once, when the login has done its work.
            CString line;
            line.Format(u"formular: %s damaged after %d records (%s)", path.GetString(), static_cast<int>(records.size()),
                        reason.GetString());
            Log(line);
            platform::DamagedNote note;
            note.path = path;
            if (own) note.kept = platform::KeepDamagedFile(userPath, false);
            note.soundPartUsed = true;  // the records before the damage
            platform::ReportDamaged(note);
        }
        if (own) g_header.store(2);
        UpdateFormularLanguage(working);
        ShippedLoad shipped;
        // Read before a login too (no user yet): what the user's first save would copy.
        if (!own && sound) shipped = ShippedLoad{&working, Fingerprint(working)};
        {
            std::lock_guard lock(g_shippedMutex);
            g_shipped = shipped;
        }
        return sound;
    }

    if (working.IsEmpty()) return true;
    if (userPath.IsEmpty()) {
        Log(u"formular: no user logged in, the library is not saved");
        return false;
    }
    const std::vector<std::uint8_t> bytes = SavedBytes(working);
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Nothing changed, nothing written: a user who may not write the folder hears nothing at a
    // quit with no change, and a first session that changed nothing leaves no copy of the library.
    // The header value is not read back: a file that differs only there holds the same library.
    std::vector<std::uint8_t> kept;
    if (ReadWholeFile(userPath, kept) && kept.size() == bytes.size() && bytes.size() >= 4 &&
        std::equal(bytes.begin() + 4, bytes.end(), kept.begin() + 4))
        return true;
    {
        std::lock_guard lock(g_shippedMutex);
        if (g_shipped.list == &working && g_shipped.fingerprint == Fingerprint(working) && !PathFileExistsW(userPath))
            return true;
    }
    // Written as "<file>备份" beside the library and moved over it: the library is never missing
    // or half written, and a copy that could not be written whole is not left behind. The user is
    // told once why it could not be saved.
    platform::ReplaceOptions options;
    options.temp = userPath + u"备份";
    options.makeFolder = true;
    // The new file takes the library's permission bits: the owner's reading and writing are given
    // back to a library made read-only, the rest of its mode kept (it holds no secret).
    if (struct stat st {}; ::stat(FsPath(userPath).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::chmod(FsPath(userPath).c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
    if (!platform::ReplaceFileWhole(userPath, content, options)) {
        Log(u"formular: the library could not be saved; the file as it was is kept");
        return false;
    }
    return true;
}

bool ExportFormulars(const CString& path, bool protectAll, const CString& exportPassword,
                     const std::array<std::vector<CFormularContent*>, 3>& lists) {
    std::size_t chosen = 0;
    for (const auto& l : lists) chosen += l.size();
    if (chosen == 0) return false;
    CString file = path;
    const int slash = std::max(file.ReverseFind(u'/'), file.ReverseFind(u'\\'));
    if (file.Mid(slash + 1).Find(u'.') == -1) file += u".xj";  // the kind the import lists
    if (PathFileExistsW(file) && !FormulaHost().AskYesNo(file + FormulaHost().LoadText(kReplaceQuestionText))) return false;

    FormatSwitch format(true);
    std::vector<CFormularContent*> written;
    for (const auto& l : lists)
        for (CFormularContent* r : l)
            if (r && !r->IsLocked()) written.push_back(r);
    CFormulaArchive ar(true);
    ar.WriteU32(static_cast<std::uint32_t>(written.size()));
    ar.WriteU32(0);
    for (CFormularContent* r : written) {
        ar.WriteObjectTag();
        const bool protect = protectAll && r->password.IsEmpty();
        const std::int32_t oldProtected = r->data.passwordProtected;
        if (protect) {
            // The written copy carries the export password; the library record keeps its own state.
            r->data.passwordProtected = 1;
            r->password = exportPassword;
        }
        r->Serialize(ar);
        if (protect) {
            r->data.passwordProtected = oldProtected;
            r->password.Empty();
        }
    }
    if (!WriteWholeFile(file, ar.Buffer())) {
        Log(u"formular: the export file could not be written: " + file);
        return false;
    }
    if (written.size() < chosen) FormulaHost().ShowMessage(FormulaHost().LoadText(kLockedNotExportedText));
    CString done;
    const int count = static_cast<int>(written.size());
    if (FormulaHost().GetLangType() == 2 && count == 1)
        done = u"1 indicator has been exported.";  // the catalogue's English is the plural form
    else if (FormulaHost().GetLangType() == 2)
        done.Format(u"%d%s", count, FormulaHost().LoadText(kExportedCountText2).GetString());
    else
        done.Format(u"%s%d%s", FormulaHost().LoadText(kExportedCountText1).GetString(), count,
                    FormulaHost().LoadText(kExportedCountText2).GetString());
    FormulaHost().ShowMessage(done);
    return count > 0;
}

bool ImportFormulars(const CString& path, bool askOnClash) {
    CFormularList* working = GetFormularWorkingList();
    if (!working) return false;
    return ImportFormulars(path, askOnClash, *working);
}

bool ImportFormulars(const CString& path, bool askOnClash, CFormularList& working) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        if (askOnClash) FormulaHost().ShowMessage(path + FormulaHost().LoadText(kFileMissingText));
        return false;
    }
    FormatSwitch format(true);
    std::vector<std::unique_ptr<CFormularContent>> records;
    CString reason;
    if (!ReadFormularExchange(bytes.data(), bytes.size(), records, &reason)) {
        // A damaged or foreign file brings in nothing: the library stays as it was.
        Log(u"formular: import of " + path + u" refused, the file is damaged (" + reason + u")");
        FormulaHost().ShowMessage(FormulaHost().LoadText(kDamagedText));
        return false;
    }
    int imported = 0;
    bool ask = askOnClash;
    CString refused;
    for (auto& r : records) {
        // A formula the editor would not take from a user is not taken from a file either.
        if (const int fault = FormularRecordFault(*r)) {
            const CString shown = r->name.GetLength() > kShownNameLength ? r->name.Left(kShownNameLength) + u"…" : r->name;
            const CString reason = FormulaHost().LoadText(ImportReasonText(fault));
            Log(u"formular: import of " + shown + u" from " + path + u" refused: " + reason);
            refused += u"\n" + shown + u": " + reason;
            continue;
        }
        ApplyGroupLanguage(r.get());
        r->data.frequentlyUsed = 0;
        if (ask && working.Find(r->name)) {
            const FormulaClashAnswer answer = FormulaHost().AskImportClash(r->name);
            if (answer == FormulaClashAnswer::SkipAll) break;
            if (answer == FormulaClashAnswer::Skip) continue;
            if (answer == FormulaClashAnswer::OverwriteAll) ask = false;
        }
        working.Add(r.release());
        ++imported;
    }
    if (!refused.IsEmpty()) FormulaHost().ShowMessage(FormulaHost().LoadText(kRefusedText) + refused);
    if (imported == 0) return false;
    CString done;
    done.Format(u"%s%d%s!", FormulaHost().LoadText(kImportedCountText1).GetString(), imported,
                FormulaHost().LoadText(kImportedCountText2).GetString());
    FormulaHost().ShowMessage(done);
    return true;
}

CString GetExportSourceText(const CFormularContent* record) {
    if (!record || record->IsLocked()) return CString();
    if (record->data.passwordProtected) return FormulaHost().LoadText(kProtectedText);
    return record->source;
}
