// Printing: a document of pages drawn with a CDC, to a printer or to a PDF file, and a preview
// window over the same drawing. Each page is drawn at the job's resolution on a white page; the
// DC's coordinates are device pixels of the printable area, (0, 0) at its top left.
#pragma once

#include <functional>
#include <memory>

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/WinUser.h"

class CDC;

namespace platform {

struct PrintChoice;

class PrintJob {
public:
    PrintJob();
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // A4 pages at dpi dots per inch. False (logged) when the file or the printer cannot be used.
    bool StartPdf(const CString& path, const CString& title, bool landscape = false, int dpi = 150);
    // The printer of that name, or the default printer when the name is empty (with the PDF
    // printer standing in for it, a new PDF file in its folder).
    bool StartPrinter(const CString& printerName, const CString& title, bool landscape = false, int copies = 1);
    // What the print dialog chose: its PDF file, or its printer with the number of copies.
    bool Start(const PrintChoice& choice, const CString& title, bool landscape = false);
    bool IsStarted() const;
    // The PDF file the job writes; empty when it goes to a printer.
    CString GetPdfPath() const;

    // The printable size in device pixels and the resolution.
    CSize GetPageSize() const;
    int GetDpi() const;

    // A DC on a fresh page; valid until EndPage. Null when the job is not running.
    CDC* StartPage();
    bool EndPage();
    // Drops the page begun (it is not printed).
    void DiscardPage();
    // Finishes the document (the file is complete when this returns true).
    bool EndDoc();
    // Drops the document; a PDF begun is removed.
    void AbortDoc();
    int GetPageCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// Draws page `page` (0-based) into dc; returns false when there is no such page.
using PrintPageFn = std::function<bool(CDC* dc, int page, CSize pageSize)>;

// Prints the pages the function draws into a PDF; returns the number of pages (0 on failure).
int PrintToPdf(const CString& path, const CString& title, const PrintPageFn& drawPage, bool landscape = false);
// A modal preview of the pages with the choice to print them. Without a window system the hook is
// shown the pages in its place (without one it returns false at once).
bool ShowPrintPreview(HWND owner, const CString& title, const PrintPageFn& drawPage, bool landscape = false);
using PrintPreviewHook = std::function<bool(const CString& title, const PrintPageFn& drawPage, bool landscape)>;
void SetPrintPreviewHook(PrintPreviewHook hook);
// The default printer's name (the PDF printer's when it stands in); empty when there is none.
CString GetDefaultPrinterName();

}  // namespace platform
