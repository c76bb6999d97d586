// A printer DC that prints to a PDF file: each page is drawn on a white page image of the paper
// size in device pixels and written to the file at EndPage. The page images stay available for a
// print preview.
#pragma once

#include <memory>

#include "platform/Bitmap.h"
#include "platform/Dc.h"

namespace platform::detail {
struct PdfJob;
}

class CPdfPrintDC : public CDC {
public:
    CPdfPrintDC();
    ~CPdfPrintDC() override;

    // A4 at the given resolution by default; the path may be null for a preview only.
    BOOL StartDoc(LPCWSTR pdfPath, int dpi = 150, int paperWidthMm = 210, int paperHeightMm = 297);
    BOOL StartPage();
    BOOL EndPage();
    BOOL EndDoc();
    void AbortDoc();
    bool IsPrinting() const { return m_printing; }
    int PageCount() const;
    // A copy of a finished page (preview).
    BOOL GetPageImage(int index, CBitmap* out) const;
    int GetDpi() const { return m_dpi; }

private:
    std::unique_ptr<platform::detail::PdfJob> m_job;
    CBitmap m_page;
    CBitmap* m_oldBitmap = nullptr;
    bool m_printing = false;
    bool m_inPage = false;
    int m_dpi = 150;
    CSize m_paper;
};
