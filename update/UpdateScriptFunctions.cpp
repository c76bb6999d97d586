// The native functions the updater offers to update scripts, registered before the program
// starts. The updater itself calls none of them.
#include "update/UpdateScriptFunctions.h"

#include "outside/diduvu/uiCalcFunc.h"
#include "platform/Utf.h"
#include "update/FolderCopy.h"
#include "update/UpdateSettings.h"

namespace {

std::string UpdateScriptFunctionsU8(const CString& s) {
    return platform::Utf16ToUtf8(std::u16string_view(s.GetString(), static_cast<std::size_t>(s.GetLength())));
}
CString UpdateScriptFunctionsW(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }

// Sets type and text together, since the type tells which member of the value holds the answer.
void SetText(diduvu::qvValue& result, const CString& text) {
    result.type = diduvu::kTypeText;
    result.text = UpdateScriptFunctionsU8(text);
}

// Lets a script add download addresses: the first argument picks the list, the second is the
// address. The settings lock each addition, so another thread can copy the lists meanwhile.
class update_config_script_func_cls : public diduvu::uiCalcFunc {
public:
    int ParamCount() const override { return 2; }
    // Index 0 and 1 are the parameters. Index -1, which stands for the return value in the classes
    // below, falls to kTypeNone because this function answers nothing.
    int TypeCode(int index) const override {
        return index == 0 ? diduvu::kTypeInt : index == 1 ? diduvu::kTypeText : diduvu::kTypeNone;
    }
    // Type 1 adds a package address; type 3 a resource-package address (with its "#sha256=" end),
    // only for an update with a company name.
    void Invoke(diduvu::qvValue& result, const std::vector<diduvu::qvValue>& args) override {
        CUpdateSettings& settings = CUpdateSettings::Instance();
        // Both arguments are read without a size check, so the caller must supply the two that
        // ParamCount announces. A type such as 2 adds nothing, and type 3 without a company name
        // is dropped silently.
        const int type = static_cast<int>(args[0].integer);
        if (type == 1)
            settings.AddPackageAddress(args[1].text);
        else if (type == 3 && !settings.companyName.IsEmpty())
            settings.AddResourceAddress(args[1].text);
        result.type = diduvu::kTypeNone;
        result.integer = 0;
    }
};

class update_src_folder_script_func_cls : public diduvu::uiCalcFunc {
public:
    int ParamCount() const override { return 0; }
    int TypeCode(int index) const override { return index == -1 ? diduvu::kTypeText : diduvu::kTypeNone; }
    void Invoke(diduvu::qvValue& result, const std::vector<diduvu::qvValue>&) override {
        // The getter returns a copy made under the lock, because the download job may set the
        // folder from its own thread. The text is empty until then.
        SetText(result, CUpdateSettings::Instance().GetUpdateSourceFolder());
    }
};

class update_des_folder_script_func_cls : public diduvu::uiCalcFunc {
public:
    int ParamCount() const override { return 0; }
    int TypeCode(int index) const override { return index == -1 ? diduvu::kTypeText : diduvu::kTypeNone; }
    void Invoke(diduvu::qvValue& result, const std::vector<diduvu::qvValue>&) override {
        // Read without a lock, as this value is set before the update window exists.
        SetText(result, CUpdateSettings::Instance().installFolder);
    }
};

// Gives scripts the same name that decides whether update_config accepts a type 3 address; it is
// empty when the command line had none.
class update_cmy_name_script_func_cls : public diduvu::uiCalcFunc {
public:
    int ParamCount() const override { return 0; }
    int TypeCode(int index) const override { return index == -1 ? diduvu::kTypeText : diduvu::kTypeNone; }
    void Invoke(diduvu::qvValue& result, const std::vector<diduvu::qvValue>&) override {
        SetText(result, CUpdateSettings::Instance().companyName);
    }
};

class copy_folder_script_func_cls : public diduvu::uiCalcFunc {
public:
    int ParamCount() const override { return 2; }
    int TypeCode(int index) const override {
        return index == -1 ? diduvu::kTypeInt : (index == 0 || index == 1) ? diduvu::kTypeText : diduvu::kTypeNone;
    }
    void Invoke(diduvu::qvValue& result, const std::vector<diduvu::qvValue>& args) override {
        // Scripts pass the source first, while CopyFolder takes the destination first, so the
        // order is turned round in the call below.
        const CString source = UpdateScriptFunctionsW(args[0].text), destination = UpdateScriptFunctionsW(args[1].text);
        result.type = diduvu::kTypeInt;
        // No journal is passed, unlike in InstallUpdate, so a copy that fails partway cannot be
        // rolled back from here. The script sees 1 for success and 0 for failure.
        result.integer = CopyFolder(destination, source, destination) ? 1 : 0;
    }
};

// These objects are registered by address, so they must live as long as the program. They stand
// above g_registered because objects in one file are initialised in order of definition.
update_config_script_func_cls g_updateConfig;
update_src_folder_script_func_cls g_updateSrcFolder;
update_des_folder_script_func_cls g_updateDesFolder;
update_cmy_name_script_func_cls g_updateCmyName;
copy_folder_script_func_cls g_copyFolder;

// The initialiser exists for its side effect: it registers the functions during static
// initialisation, each under the name a script calls it by.
const bool g_registered = [] {
    diduvu::RegisterNativeFunction("update_config", &g_updateConfig);
    diduvu::RegisterNativeFunction("update_src_folder", &g_updateSrcFolder);
    diduvu::RegisterNativeFunction("update_des_folder", &g_updateDesFolder);
    diduvu::RegisterNativeFunction("update_cmy_name", &g_updateCmyName);
    diduvu::RegisterNativeFunction("copy_folder", &g_copyFolder);
    return true;
}();

}  // namespace

// Keeps this file's registrations in a program that links the updater as a static library.
bool UpdateScriptFunctionsRegistered() { return g_registered; }
