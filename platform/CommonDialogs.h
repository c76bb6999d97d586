// The common dialogs: choosing a file to open or save, a colour, a font. Each is modal and
// answers IDOK or IDCANCEL. Tests (and headless runs) answer them through a hook; without a
// hook and without a display they are cancelled, with a log line.
#pragma once

#include <functional>
#include <vector>

#include "platform/CString.h"
#include "platform/Dialog.h"
#include "platform/GdiTypes.h"

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_EXPLORER = 0x80000;
constexpr DWORD CC_RGBINIT = 0x1;
constexpr DWORD CC_FULLOPEN = 0x2;
constexpr DWORD CF_SCREENFONTS = 0x1;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x40;
constexpr DWORD CF_EFFECTS = 0x100;

namespace platform {

enum class CommonDialogKind { OpenFile, SaveFile, Colour, Font };

struct CommonDialogRequest {
    CommonDialogKind kind = CommonDialogKind::OpenFile;
    HWND owner = nullptr;
    CString title;
    CString initialDir;
    CString fileName;        // in: the suggested name; out: the chosen path
    CString filter;          // Windows form: "Text (*.txt)|*.txt|All (*.*)|*.*||"
    CString defaultExt;
    COLORREF colour = 0;     // in/out (colour, and the font colour)
    LOGFONTW font{};         // in/out
};

// Answers the common dialogs (tests): fill the out fields and return true for OK, false for
// Cancel. Returns the previous hook.
using CommonDialogHook = std::function<bool(CommonDialogRequest&)>;
CommonDialogHook SetCommonDialogHook(CommonDialogHook hook);

// Runs one request: through the hook, else the desktop's dialog; true for OK.
bool RunCommonDialog(CommonDialogRequest& request);

// A file dialog's "description|patterns|..." filter as the desktop's dialog lists it: one entry
// per pair, ";;" between them. A pair whose patterns are empty ("*.xj||", "*.xj;*.fnc||") filters
// by its description, as the Windows dialog does.
CString DesktopFileFilter(const CString& filter);

}  // namespace platform

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCWSTR defExt = nullptr, LPCWSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;
    virtual INT_PTR DoModal();
    CString GetPathName() const { return m_path; }
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;

    // Members callers set before DoModal, as on Windows.
    struct {
        LPCWSTR lpstrInitialDir = nullptr;
        LPCWSTR lpstrTitle = nullptr;
        DWORD Flags = 0;
    } m_ofn;

private:
    bool m_open;
    CString m_defExt, m_fileName, m_filter, m_path;
    CWnd* m_parent;
};

class CColorDialog {
public:
    explicit CColorDialog(COLORREF init = 0, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CColorDialog() = default;
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }
    struct {
        COLORREF rgbResult = 0;
        DWORD Flags = 0;
    } m_cc;

private:
    CWnd* m_parent;
};

class CFontDialog {
public:
    explicit CFontDialog(const LOGFONTW* initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS, void* printerDc = nullptr,
                         CWnd* parent = nullptr);
    virtual ~CFontDialog() = default;
    virtual INT_PTR DoModal();
    void GetCurrentFont(LOGFONTW* font) const;
    CString GetFaceName() const;
    int GetSize() const;  // tenths of a point
    COLORREF GetColor() const { return m_cf.rgbColors; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    struct {
        COLORREF rgbColors = 0;
        DWORD Flags = 0;
    } m_cf;
    LOGFONTW m_lf{};

private:
    CWnd* m_parent;
};
