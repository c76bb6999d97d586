// The web engine behind the browser window, seen from the program. The engine (Qt WebEngine and
// the Chromium it carries) lives in a module of its own that is opened the first time a browser
// window is made: a program that never shows a page never loads it, and its start does not pay
// for binding the engine's libraries. When the module cannot be opened the browser window shows
// its "cannot be opened" note instead of a page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/CString.h"

class CWebBrowser;
class QWidget;

namespace platform::web {

// One engine page inside a browser window. The widget belongs to the window (it goes with it);
// the view only forgets its owner when it is deleted.
class BrowserView {
public:
    virtual ~BrowserView();

    virtual QWidget* Widget() = 0;
    virtual void SetExternalMethods(const std::vector<CString>& names) = 0;
    // An address the policy allowed; takeOverLinks when the owner hears link clicks.
    virtual void Load(const CString& url, bool takeOverLinks) = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
    virtual CString Url() const = 0;
    virtual void RunScript(const CString& script) = 0;
    virtual bool EvaluateScript(const CString& script, CString* result, int timeoutMs) = 0;
    virtual bool Print() = 0;
    virtual bool PrintToPdf(const CString& path, int timeoutMs) = 0;
    // The colour the page stands on until its content is drawn (0x00BBGGRR).
    virtual void SetBackground(std::uint32_t colour) = 0;

protected:
    // What the page reports to its window.
    static void LoadStarted(CWebBrowser& owner);
    static void LoadFinished(CWebBrowser& owner, bool ok);
    static void LoadSucceeded(CWebBrowser& owner);
    static void ShowFailure(CWebBrowser& owner, const CString& why);
};

// The engine module's side: makes the page of a browser window.
class BrowserEngine {
public:
    virtual ~BrowserEngine();
    virtual std::unique_ptr<BrowserView> CreateView(CWebBrowser& owner) = 0;
    // Engine views still alive, those of closed windows until their deferred deletion has run.
    virtual int LiveViews() const = 0;
};

// The module's one entry point, by this name, taking the interface version below.
constexpr const char* kEngineEntryName = "kvz3_web_engine";
constexpr int kEngineInterfaceVersion = 4;
using EngineEntry = BrowserEngine* (*)(int interfaceVersion);

// Whether an OpenGL renderer's name is one of the drivers that draw on the processor (Mesa's
// llvmpipe, softpipe, swr): there the engine composes pages in software.
bool IsProcessorRenderer(const std::string& renderer);

// The engine, its module opened on the first call; null (logged) when it cannot be opened. A
// failed open is tried again at the next call.
BrowserEngine* Engine();
// The engine when its module is already open, else null; never opens it.
BrowserEngine* OpenedEngine();

// The module's file: beside the library of the browser window unless set (tests name a missing
// one). An empty path goes back to the default; a module already open stays open.
void SetEngineModulePath(const CString& path);
CString EngineModulePath();

// The CA file trusted for pages beside the system's (CWebBrowser::SetTrustedCaFile); the engine
// reads it when it meets a certificate of an authority the system does not know, and trusts
// nothing else of it. Empty: none.
CString TrustedCaFile();
void SetTrustedCaFile(const CString& path);

}  // namespace platform::web
