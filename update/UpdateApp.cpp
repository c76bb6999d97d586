/*
 * Turns one command line into one update stage and hands the settings on from stage to stage.
 * InitInstance passes the arguments to RunStage, which loads the script library and then picks the
 * clean, first or main stage. The first stage starts a copy of the updater in a temporary folder,
 * so the main stage does not run from the folder it updates. The main stage fills CUpdateSettings,
 * shows the window and then starts the installed updater to remove that temporary folder.
 * InstallUpdate and RestartProgram, reached through DoTask, depend on the settings the main stage
 * has filled and checked.
 */
#include "update/UpdateApp.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "outside/diduvu/ScriptRuntime.h"
#include "platform/AppDir.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"
#include "platform/StartProgram.h"
#include "platform/Utf.h"
#include "update/DlgUpdate.h"
#include "update/FolderCopy.h"
#include "update/InstallJournal.h"
#include "update/MyCommandLineInfo.h"
#include "update/UpdateInfoPage.h"
#include "update/UpdateScriptFunctions.h"
#include "update/UpdateSettings.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kParamError[] = u"更新参数错误,请检查软件版本及更新地址！";
constexpr char16_t kUpdaterName[] = u"update";

std::string UpdateAppU8(const CString& s) {
    return platform::Utf16ToUtf8(std::u16string_view(s.GetString(), static_cast<std::size_t>(s.GetLength())));
}
CString UpdateAppW(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }

// The program file's name without its extension: the caption of the updater's message boxes.
CString Caption() {
    // With "/opt/kvz/update.bin" as args[0], the folder part goes first, leaving "update.bin",
    // then the extension, leaving "update".
    const auto& args = platform::CommandLineArgs();
    CString name = args.empty() ? CString(kUpdaterName) : args[0];
    const int slash = name.ReverseFind(u'/');
    if (slash >= 0) name = name.Mid(slash + 1);
    const int dot = name.ReverseFind(u'.');
    // A dot at position 0 is kept, so a name like ".update" does not shrink to an empty caption.
    if (dot > 0) name = name.Left(dot);
    return name.IsEmpty() ? CString(kUpdaterName) : name;
}

void Warn(const CString& text) { MessageBoxW(nullptr, text, Caption(), MB_OK | MB_ICONEXCLAMATION); }

// A folder handed over between stages: one pair of stray quotes and trailing separators off.
CString CleanFolderArg(CString folder) {
    // Quotes go before separators, because a separator can stand just inside the closing quote:
    // "/opt/kvz/" in quotes becomes /opt/kvz/ and then /opt/kvz. Texts of one or two characters
    // keep their quotes.
    if (folder.GetLength() > 2) {
        if (folder[0] == u'"') folder = folder.Mid(1);
        if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == u'"') folder = folder.Left(folder.GetLength() - 1);
    }
    // Stopping at one character keeps the root folder "/" from turning into an empty text.
    while (folder.GetLength() > 1 && (folder[folder.GetLength() - 1] == u'/' || folder[folder.GetLength() - 1] == u'\\'))
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// A SHA-256 written in hex has 64 digits for its 32 bytes. Both letter cases pass here;
// RunMainStage stores the lower-case form.
bool IsHex64(const CString& s) {
    if (s.GetLength() != 64) return false;
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

bool IsWebAddress(const CString& url) {
    CString lower = url;
    lower.MakeLower();
    return lower.Find(u"http://") == 0 || lower.Find(u"https://") == 0;
}

// A bare file name: no folder part, not "." or "..".
bool IsPlainName(const CString& name) {
    return !name.IsEmpty() && name.Find(u'/') < 0 && name.Find(u'\\') < 0 && name != u"." && name != u"..";
}

// The stage folder's last part: the stage's own pattern, so the clean stage deletes nothing else.
bool IsStageFolderName(const CString& folder) {
    // Expects a folder that has been through CleanFolderArg. With a trailing '/' the last part
    // would be empty and the name would be refused.
    const int slash = folder.ReverseFind(u'/');
    const CString last = slash >= 0 ? folder.Mid(slash + 1) : folder;
    // The prefix has 14 characters and MakeStageFolder adds four digits, which makes 18 the
    // shortest name. The digits are checked in lower case, as %x prints them.
    if (last.GetLength() < 18 || last.Left(14) != u"qv_update_def_") return false;
    for (int i = 14; i < last.GetLength(); ++i)
        if (!((last[i] >= u'0' && last[i] <= u'9') || (last[i] >= u'a' && last[i] <= u'f'))) return false;
    return true;
}

// Seeded once, on the first call. Later calls continue the same sequence, so each retry in
// MakeStageFolder makes a new draw.
std::mt19937& Random() {
    static std::mt19937 gen{std::random_device{}()};
    return gen;
}

// Creates "<temp>qv_update_def_<nnnn>/" for this user alone; an existing name is never reused.
CString MakeStageFolder() {
    char16_t temp[4096] = {};
    GetTempPathW(4096, temp);
    std::uniform_int_distribution<int> dist(0, 32767);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        CString folder;
        // A draw of 255 gives "qv_update_def_00ff/". IsStageFolderName accepts exactly this form,
        // so the two must change together or the clean stage will refuse the folder.
        folder.Format(u"%sqv_update_%s_%04x/", CString(temp).GetString(), u"def", dist(Random()));
        const std::string path = UpdateAppU8(folder);
        // mkdir tests and claims the name in one step, so two updaters running at once cannot take
        // the same folder. It gets the path without the trailing '/', while the returned text
        // keeps it.
        if (::mkdir(path.substr(0, path.size() - 1).c_str(), 0700) == 0) return folder;
        // Only a name already taken is worth another draw; another error, such as a missing temp
        // folder, would just repeat.
        if (errno != EEXIST) break;
    }
    return CString();
}

// Copies one file; 0 or the system error code.
int CopyStagedFile(const CString& from, const CString& to) {
    std::error_code ec;
    // The overload with an error_code reports a failed copy through ec instead of throwing, and
    // the caller shows the number in its message.
    fs::copy_file(fs::path(UpdateAppU8(from)), fs::path(UpdateAppU8(to)), fs::copy_options::overwrite_existing, ec);
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
}

}  // namespace

BOOL CUpdateApp::InitInstance() {
    // The stage's result goes into m_nExitCode because the return value is always FALSE. The main
    // stage's modal window also runs inside this call.
    m_nExitCode = RunStage(platform::CommandLineArgs());
    return FALSE;
}

int CUpdateApp::ExitInstance() { return CWinApp::ExitInstance(); }

CString CUpdateApp::GetModuleFolder() {
    char16_t buffer[4096] = {};
    const DWORD n = GetModuleFileNameW(nullptr, buffer, 4096);
    CString path(buffer, static_cast<int>(n));
    const int slash = path.ReverseFind(u'/');
    // The '/' is kept because callers append file names directly. A path without '/' gives an
    // empty folder.
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

// The names are appended to both the own folder and the stage folder. A name with a folder part,
// such as "config/zpsvr.ini", needs that folder created in RunFirstStage before the copying
// starts.
const std::vector<CString>& CUpdateApp::StagedFiles() {
    // The updater, the platform layer it runs on, its script library, the server file (the
    // window reads the version from it) and the release-notes page.
    static const std::vector<CString> files = {u"libplatform.so", u"qvslib.vrk", u"update", u"config/zpsvr.ini",
                                               u"updateInfo.html"};
    return files;
}

int CUpdateApp::RunStage(const std::vector<CString>& args) {
    CUpdateSettings& settings = CUpdateSettings::Instance();
    (void)UpdateScriptFunctionsRegistered();
    // A value that is already set stays; only an empty one is replaced by the folder of the
    // running program.
    if (settings.ownFolder.IsEmpty()) settings.ownFolder = GetModuleFolder();
    // Loaded before any stage is chosen, because the stages delete folders, create them and start
    // programs through script functions.
    if (!diduvu::LoadScriptLibrary(UpdateAppU8(settings.ownFolder + u"qvslib.vrk"))) {
        Warn(u"Unable to load the script library qvslib.vrk");
        return 1;
    }
    // args[0] is the program itself, so a start without arguments ends here with code 0 and runs
    // no stage.
    if (args.size() <= 1) return 0;
    CMyCommandLineInfo info;
    info.ParseArgs(args);
    settings.language = info.m_nLang;
    // The clean stage is tested first and wins if -first is given too. It needs no restart name,
    // whereas both other stages do: one passes it on, the other uses it.
    if (info.m_bClean) return RunCleanStage(info);
    settings.restartName = info.m_strRestartExe.IsEmpty() ? CString(kDefaultRestartName) : info.m_strRestartExe;
    if (info.m_bFirst) return RunFirstStage(info);
    return RunMainStage(info);
}

int CUpdateApp::RunCleanStage(const CMyCommandLineInfo& info) {
    const CString folder = CleanFolderArg(info.m_strPositional);
    OutputDebugStringW(folder + u" is to clean\n");
    // The folder comes from the command line, so its name is checked before del_path sees it. A
    // refusal shows no message box, only debug output and exit code 1.
    if (!IsStageFolderName(folder)) {
        OutputDebugStringW(u"Not a stage folder; nothing deleted: " + folder + u"\n");
        return 1;
    }
    diduvu::CallScript("del_path", {UpdateAppU8(folder)});
    return 0;
}

int CUpdateApp::RunFirstStage(const CMyCommandLineInfo& info) {
    CUpdateSettings& settings = CUpdateSettings::Instance();
    const CString stage = MakeStageFolder();
    if (stage.IsEmpty()) {
        CString text;
        text.Format(u"(%d)Failed to copy %s", errno, StagedFiles().front().GetString());
        Warn(text);
        return 1;
    }
    settings.stageFolder = stage;
    diduvu::CallScript("create_dir", {UpdateAppU8(stage)});
    // Copying a file does not create its folder, so "config/" has to exist before the loop reaches
    // "config/zpsvr.ini".
    diduvu::CallScript("create_dir", {UpdateAppU8(stage + u"config/")});
    for (const CString& file : StagedFiles()) {
        // The release-notes page is written only for a release with notes; without it the main
        // stage writes its own.
        std::error_code ec;
        if (file == u"updateInfo.html" && !fs::exists(fs::path(UpdateAppU8(settings.ownFolder + file)), ec)) continue;
        const int code = CopyStagedFile(settings.ownFolder + file, stage + file);
        if (code != 0) {
            CString text;
            text.Format(u"(%d)Failed to copy %s", code, file.GetString());
            Warn(text);
            // One failed file ends the stage: the folder is given to del_path and the updater is
            // not started from an incomplete copy.
            diduvu::CallScript("del_path", {UpdateAppU8(stage)});
            return 1;
        }
    }
    // The new argument list has neither -first nor -clean, which is what leads the started copy
    // into RunMainStage.
    diduvu::ScriptArgs exec = {UpdateAppU8(stage + kUpdaterName)};
    if (!info.m_strPositional.IsEmpty()) exec.push_back(UpdateAppU8(info.m_strPositional));
    exec.push_back("-lang:" + std::to_string(info.m_nLang));
    exec.push_back("-cmy:" + UpdateAppU8(info.m_strCmy));
    exec.push_back("-version:" + UpdateAppU8(info.m_strVersion));
    exec.push_back("-url:" + UpdateAppU8(info.m_strUrl));
    exec.push_back("-comment:" + UpdateAppU8(info.m_strComment));
    // Taken from the settings rather than from info, since RunStage has already put the default
    // name there when none was given.
    exec.push_back("-restart_exe:" + UpdateAppU8(settings.restartName));
    // This program still runs from the installation folder, so its own folder becomes the copy's
    // installFolder: "/opt/kvz/" is sent and CleanFolderArg makes it "/opt/kvz".
    exec.push_back("-des:" + UpdateAppU8(settings.ownFolder));
    exec.push_back("-sha256:" + UpdateAppU8(info.m_strSha256));
    diduvu::CallScript("exec", exec);
    return 0;
}

int CUpdateApp::RunMainStage(const CMyCommandLineInfo& info) {
    CUpdateSettings& settings = CUpdateSettings::Instance();
    // The check below needs an absolute path, so a relative one ends with kParamError. It tests
    // for an empty text before it reads the first character.
    settings.installFolder = CleanFolderArg(info.m_strDes);
    settings.companyName = info.m_strCmy;
    settings.packageUrl = info.m_strUrl;
    settings.releaseComment = info.m_strComment;
    settings.releaseVersion = info.m_strVersion;
    // Only a web address, a known package checksum and a plain program name go further: the
    // package is installed and started from what these say.
    if (settings.packageUrl.IsEmpty() || settings.releaseVersion.IsEmpty() || !IsWebAddress(settings.packageUrl) ||
        !IsHex64(info.m_strSha256) || !IsPlainName(settings.restartName) || settings.installFolder.IsEmpty() ||
        settings.installFolder[0] != u'/') {
        Warn(kParamError);
        return 1;
    }
    CString sha = info.m_strSha256;
    sha.MakeLower();
    settings.packageSha256 = UpdateAppU8(sha);
    // Has to follow the assignments above, because a missing page is built from releaseVersion and
    // releaseComment.
    EnsureUpdateInfoPage();
    settings.AddPackageAddress(UpdateAppU8(settings.packageUrl));

    CDlgUpdate dlg;
    // Returns only when the window has closed, so the clean stage is not started while the window
    // is still in use.
    dlg.DoModal();

    // The installed updater does the deleting because it lies outside the stage folder. ownFolder
    // is that stage folder here, as this copy runs from it. It is started whatever the outcome in
    // the window was.
    diduvu::CallScript("exec", {UpdateAppU8(settings.installFolder + u"/" + kUpdaterName), "-clean", UpdateAppU8(settings.ownFolder)});
    return 0;
}

CString CUpdateApp::DoTask(int task) {
    if (task == 2) return InstallUpdate();
    if (task == 3) RestartProgram();
    return CString();
}

CString CUpdateApp::InstallUpdate() {
    CUpdateSettings& settings = CUpdateSettings::Instance();
    const CString install = settings.installFolder;
    const CString source = settings.GetUpdateSourceFolder();
    // Created before the copy starts and handed to CopyFolder, so that Rollback has something to
    // work from if the copy fails partway.
    CInstallJournal journal(install);
    if (!CopyFolder(install, source, install, &journal)) {
        // A failed rollback only adds a log entry naming the backup folder; the caller gets the
        // same failure text either way.
        if (!journal.Rollback())
            WriteUpdateLog(install, u"Rollback incomplete, the replaced files wait in " + UpdateAppW(journal.BackupFolder()));
        return u"Failed to copy file, destination: " + install;
    }
    // Reached only after the whole copy has succeeded. The source folder is deleted after this, so
    // a failed copy leaves it in place.
    journal.Commit();
    DeleteFolder(source);
    DeleteFolder(install + u"/KData");
    return CString();
}

void CUpdateApp::RestartProgram() {
    const CUpdateSettings& settings = CUpdateSettings::Instance();
    CString program;
    // installFolder has no trailing separator, hence the '/' in the format: "/opt/kvz" and "KVZ3"
    // give "/opt/kvz/KVZ3".
    program.Format(u"%s/%s", settings.installFolder.GetString(), settings.restartName.GetString());
    platform::StartProgram(program, {});
}

CString CUpdateApp::EnsureUpdateInfoPage() {
    CUpdateSettings& settings = CUpdateSettings::Instance();
    const CString path = settings.ownFolder + u"updateInfo.html";
    std::error_code ec;
    // An existing page wins over the command line. In the main stage that is the page the first
    // stage copied along.
    if (!fs::exists(fs::path(UpdateAppU8(path)), ec)) {
        // The default text is stored in the settings, not just in the page, so later readers of
        // releaseComment get it too.
        if (settings.releaseComment.IsEmpty()) settings.releaseComment = u"平台功能优化";
        WriteUpdateInfoPage(path, settings.releaseVersion, settings.releaseComment);
    }
    return path;
}
