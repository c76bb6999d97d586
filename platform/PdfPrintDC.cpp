/*
 * Collects drawing done on this DC one page at a time and keeps each finished page as an image,
 * also sending it to a PDF when a path was given. StartDoc sets the paper size in pixels and must
 * succeed before StartPage, which selects a fresh bitmap for the caller to draw on. EndPage copies
 * that bitmap into the job and, with a writer, paints it on the PDF page. EndDoc and AbortDoc
 * close the writer but keep the job, so PageCount and GetPageImage still work until the next
 * successful start replaces it.
 */
#include "platform/PdfPrintDC.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstring>
#include <vector>

#include "platform/qt/DcOnImage.h"

namespace platform::detail {
struct PdfJob {
    QString path;
    std::unique_ptr<QPdfWriter> writer;
    // Declared after the writer so that it is destroyed first; a painter must not outlive the
    // device it paints on.
    std::unique_ptr<QPainter> painter;
    std::vector<QImage> pages;
};
}  // namespace platform::detail

CPdfPrintDC::CPdfPrintDC() = default;

CPdfPrintDC::~CPdfPrintDC() { AbortDoc(); }

BOOL CPdfPrintDC::StartDoc(LPCWSTR pdfPath, int dpi, int paperWidthMm, int paperHeightMm) {
    AbortDoc();
    if (dpi <= 0 || paperWidthMm <= 0 || paperHeightMm <= 0) return FALSE;
    m_job = std::make_unique<platform::detail::PdfJob>();
    m_dpi = dpi;
    // Millimetres become pixels, rounded down: 210 mm at 150 dpi is 210 * 150 / 25.4 = 1240.2, so
    // 1240.
    m_paper = CSize(static_cast<int>(paperWidthMm * dpi / 25.4), static_cast<int>(paperHeightMm * dpi / 25.4));
    if (pdfPath) {
        m_job->path = QString::fromUtf16(pdfPath);
        m_job->writer = std::make_unique<QPdfWriter>(m_job->path);
        m_job->writer->setResolution(dpi);
        m_job->writer->setPageSize(QPageSize(QSizeF(paperWidthMm, paperHeightMm), QPageSize::Millimeter));
        m_job->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    }
    if (!CreateCompatibleDC(nullptr)) return FALSE;
    m_printing = true;
    return TRUE;
}

BOOL CPdfPrintDC::StartPage() {
    if (!m_printing || m_inPage) return FALSE;
    // The previous page's bitmap was deselected by EndPage or AbortDoc, so it can be deleted here
    // before a new one is made.
    m_page.DeleteObject();
    if (!m_page.CreateCompatibleBitmap(this, m_paper.cx, m_paper.cy)) return FALSE;
    m_oldBitmap = SelectObject(&m_page);
    FillSolidRect(0, 0, m_paper.cx, m_paper.cy, 0xFFFFFF);
    m_inPage = true;
    return TRUE;
}

BOOL CPdfPrintDC::EndPage() {
    if (!m_inPage) return FALSE;
    m_inPage = false;
    const QImage* img = platform::qt::DcTargetImage(*this);
    // A deep copy, because the bitmap behind the DC is deleted when the next page starts.
    QImage copy = img ? img->copy() : QImage();
    SelectObject(m_oldBitmap);
    m_job->pages.push_back(copy);
    if (m_job->writer) {
        // The painter is begun at the first finished page, and that already opens page one of the
        // PDF; newPage is therefore called only for later pages.
        if (!m_job->painter) {
            m_job->painter = std::make_unique<QPainter>();
            if (!m_job->painter->begin(m_job->writer.get())) return FALSE;
        } else {
            m_job->writer->newPage();
        }
        // The writer works out its own pixel size, which can differ slightly from m_paper, so the
        // image is stretched to fill it.
        const QRect target(0, 0, m_job->writer->width(), m_job->writer->height());
        m_job->painter->drawImage(target, copy);
    }
    return TRUE;
}

BOOL CPdfPrintDC::EndDoc() {
    if (!m_printing) return FALSE;
    if (m_inPage) EndPage();
    bool ok = true;
    if (m_job && m_job->painter) ok = m_job->painter->end();
    if (m_job) {
        m_job->painter.reset();
        m_job->writer.reset();
    }
    m_printing = false;
    return ok ? TRUE : FALSE;
}

void CPdfPrintDC::AbortDoc() {
    if (m_inPage) {
        // The page bitmap must leave the DC before it is deleted, also when the destructor calls
        // this.
        SelectObject(m_oldBitmap);
        m_inPage = false;
    }
    if (m_job) {
        if (m_job->painter) m_job->painter->end();
        m_job->painter.reset();
        m_job->writer.reset();
    }
    m_printing = false;
}

int CPdfPrintDC::PageCount() const { return m_job ? static_cast<int>(m_job->pages.size()) : 0; }

BOOL CPdfPrintDC::GetPageImage(int index, CBitmap* out) const {
    if (!m_job || !out || index < 0 || index >= PageCount()) return FALSE;
    const QImage img = m_job->pages[static_cast<std::size_t>(index)].convertToFormat(QImage::Format_RGB32);
    // Reached only after the checks, so a bad index leaves the caller's bitmap as it was.
    out->DeleteObject();
    if (!out->CreateBitmap(img.width(), img.height(), 1, 32, nullptr)) return FALSE;
    std::vector<unsigned char> buf(static_cast<std::size_t>(img.width()) * img.height() * 4);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(buf.data() + static_cast<std::size_t>(y) * img.width() * 4, img.constScanLine(y),
                    static_cast<std::size_t>(img.width()) * 4);
    out->SetBitmapBits(static_cast<DWORD>(buf.size()), buf.data());
    return TRUE;
}
