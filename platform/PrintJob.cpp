/*
 * Runs print jobs by drawing each page into an image at the job's resolution and then scaling that
 * image onto a QPrinter. StartPdf and StartPrinter prepare the printer and hand it to Impl::Begin;
 * after that StartPage and EndPage alternate until EndDoc completes the document or AbortDoc drops
 * it. A non-null painter is what marks a job as running, and the other calls test it. PrintToPdf
 * drives a whole job from a page callback, and the preview feeds the same kind of callback to Qt's
 * dialog without using PrintJob.
 */
#include "platform/PrintJob.h"
#include "platform/detail/ControlClass.h"

#include <algorithm>

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

#include "platform/Dc.h"
#include "platform/Printer.h"
#include "platform/Headless.h"
#include "platform/MessageQueue.h"
#include "platform/detail/FreedMemory.h"
#include "platform/detail/MessageLoop.h"
#include "platform/detail/WndWidget.h"
#include "platform/qt/DcOnImage.h"

namespace platform {

namespace {
using detail::ToQ;
PrintPreviewHook g_previewHook;
}  // namespace

void SetPrintPreviewHook(PrintPreviewHook hook) { g_previewHook = std::move(hook); }

// Member order matters on destruction: the painter goes before the printer it paints on, and the
// DC before the image it draws into.
struct PrintJob::Impl {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    QImage page;
    std::unique_ptr<CDC> dc;
    int pages = 0;
    int dpi = 150;
    QString pdfPath;

    // Takes ownership of p whether or not it succeeds. On failure both pointers are cleared, so
    // IsStarted stays false and another start can be tried.
    bool Begin(QPrinter* p, const QString& title, bool landscape) {
        printer.reset(p);
        printer->setDocName(title);
        printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        painter = std::make_unique<QPainter>();
        if (!painter->begin(printer.get())) {
            qWarning("printing could not start");
            painter.reset();
            printer.reset();
            return false;
        }
        return true;
    }
    // The printable area in pixels at the job's dpi, not at the printer's own resolution: 7.5
    // inches at 150 dpi gives 1125. With no printer the result is an invalid QSize, -1 by -1, so
    // the size is meaningful only while a job runs.
    QSize PixelSize() const {
        if (!printer) return {};
        const QRectF r = printer->pageLayout().paintRect(QPageLayout::Inch);
        return QSize(static_cast<int>(r.width() * dpi), static_cast<int>(r.height() * dpi));
    }
};

PrintJob::PrintJob() : m_impl(std::make_unique<Impl>()) {}

PrintJob::~PrintJob() {
    // A job not closed with EndDoc is dropped, and its PDF is deleted, when the object goes out of
    // scope.
    if (IsStarted()) AbortDoc();
}

bool PrintJob::StartPdf(const CString& path, const CString& title, bool landscape, int dpi) {
    if (IsStarted() || !IsUiThread()) return false;
    auto* p = new QPrinter(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(ToQ(path));
    p->setPageSize(QPageSize(QPageSize::A4));
    p->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // The resolution is held between 36 and 600, so a request for 1200 draws at 600. It sets the
    // size of the page image and what the DC reports.
    m_impl->dpi = std::clamp(dpi, 36, 600);
    m_impl->pdfPath = ToQ(path);
    return m_impl->Begin(p, ToQ(title), landscape);
}

bool PrintJob::StartPrinter(const CString& printerName, const CString& title, bool landscape, int copies) {
    if (IsStarted() || !IsUiThread()) return false;
    // An empty name means the default printer. This test comes before the QPrinterInfo lookup,
    // which would find nothing on a desktop without printers.
    if (printerName.IsEmpty() && DefaultPrinterIsPdf()) return StartPdf(NewPdfPrinterFile(title), title, landscape, 300);
    const QPrinterInfo info = printerName.IsEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(ToQ(printerName));
    if (info.isNull()) {
        qWarning("no printer to print on");
        return false;
    }
    auto* p = new QPrinter(info, QPrinter::HighResolution);
    p->setCopyCount(std::max(1, copies));
    m_impl->dpi = 300;
    // Clears a path left by an earlier PDF job on this object; otherwise AbortDoc would delete
    // that finished file.
    m_impl->pdfPath.clear();
    return m_impl->Begin(p, ToQ(title), landscape);
}

bool PrintJob::Start(const PrintChoice& choice, const CString& title, bool landscape) {
    // A PDF path wins over a printer name when both are set.
    if (!choice.pdfPath.IsEmpty()) return StartPdf(choice.pdfPath, title, landscape);
    return StartPrinter(choice.printer, title, landscape, choice.copies);
}

bool PrintJob::IsStarted() const { return m_impl->painter != nullptr; }

CString PrintJob::GetPdfPath() const { return detail::FromQ(m_impl->pdfPath); }

CSize PrintJob::GetPageSize() const {
    const QSize s = m_impl->PixelSize();
    return CSize(s.width(), s.height());
}

int PrintJob::GetDpi() const { return m_impl->dpi; }

CDC* PrintJob::StartPage() {
    if (!IsStarted()) return nullptr;
    // A page still open is finished and printed, not dropped; call DiscardPage first to lose it.
    // The DC handed out for it is then no longer valid.
    if (m_impl->dc) EndPage();
    const QSize s = m_impl->PixelSize();
    m_impl->page = QImage(s, QImage::Format_RGB32);
    m_impl->page.fill(Qt::white);
    // The page's device context answers the printer's resolution for LOGPIXELSX/Y.
    m_impl->page.setText(QStringLiteral("kvz3-dpi"), QString::number(m_impl->dpi));
    m_impl->dc = std::make_unique<CDC>();
    // The DC draws straight into m_impl->page, so that image must not be replaced until the DC is
    // detached.
    qt::AttachDcToImage(*m_impl->dc, &m_impl->page);
    return m_impl->dc.get();
}

bool PrintJob::EndPage() {
    if (!IsStarted() || !m_impl->dc) return false;
    qt::DetachDcFromImage(*m_impl->dc);
    m_impl->dc.reset();
    // Beginning the painter already opened the first page, so a new one is requested only once a
    // page has been output.
    if (m_impl->pages > 0) m_impl->printer->newPage();
    QPainter& p = *m_impl->painter;
    const QRect target = p.viewport();
    // The image is stretched from the job's dpi to the printer's viewport, which usually has many
    // more pixels.
    p.drawImage(QRect(QPoint(0, 0), target.size()), m_impl->page);
    m_impl->page = QImage();
    ++m_impl->pages;
    return true;
}

// Nothing has reached the printer for an open page, as newPage and drawing wait for EndPage.
// Dropping the image is therefore enough, and the page count stays the same.
void PrintJob::DiscardPage() {
    if (!m_impl->dc) return;
    qt::DetachDcFromImage(*m_impl->dc);
    m_impl->dc.reset();
    m_impl->page = QImage();
}

bool PrintJob::EndDoc() {
    if (!IsStarted()) return false;
    // A page left open counts as part of the document.
    if (m_impl->dc) EndPage();
    const bool ok = m_impl->painter->end();
    m_impl->painter.reset();
    m_impl->printer.reset();
    return ok;
}

void PrintJob::AbortDoc() {
    if (!IsStarted()) return;
    if (m_impl->dc) {
        qt::DetachDcFromImage(*m_impl->dc);
        m_impl->dc.reset();
    }
    // The abort comes while the painter is still active; ending the painter first would complete
    // the document.
    m_impl->printer->abort();
    m_impl->painter->end();
    m_impl->painter.reset();
    m_impl->printer.reset();
    if (!m_impl->pdfPath.isEmpty()) QFile::remove(m_impl->pdfPath);
}

int PrintJob::GetPageCount() const { return m_impl->pages; }

int PrintToPdf(const CString& path, const CString& title, const PrintPageFn& drawPage, bool landscape) {
    if (!drawPage) return 0;
    PrintJob job;
    if (!job.StartPdf(path, title, landscape)) return 0;
    // Pages are asked for until the callback returns false. With three pages it is called for 0 to
    // 3, the fourth image is discarded and the result is 3. The limit stops a callback that never
    // returns false.
    for (int page = 0; page < 10000; ++page) {
        CDC* dc = job.StartPage();
        if (!dc) break;
        if (!drawPage(dc, page, job.GetPageSize())) {
            job.DiscardPage();
            break;
        }
        job.EndPage();
    }
    // The page begun for a page that did not exist is dropped.
    const int pages = job.GetPageCount();
    if (pages == 0) {
        // With no pages the job is aborted, so no empty PDF is left behind.
        job.AbortDoc();
        return 0;
    }
    return job.EndDoc() ? pages : 0;
}

namespace {

bool RunPrintPreview(HWND owner, const CString& title, const PrintPageFn& drawPage, bool landscape) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(ToQ(title));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QWidget* parent = detail::WidgetOf(owner) ? detail::WidgetOf(owner)->window() : nullptr;
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(ToQ(title));
    // Qt can emit this signal several times, for instance after a change of page setup and again
    // for printing. The callback must therefore be able to draw the whole document repeatedly from
    // page 0.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter* p) {
        QPainter painter(p);
        const QRectF r = p->pageLayout().paintRect(QPageLayout::Inch);
        const int dpi = 150;
        const QSize size(static_cast<int>(r.width() * dpi), static_cast<int>(r.height() * dpi));
        for (int page = 0; page < 10000; ++page) {
            QImage img(size, QImage::Format_RGB32);
            img.fill(Qt::white);
            img.setText(QStringLiteral("kvz3-dpi"), QString::number(dpi));
            CDC dc;
            qt::AttachDcToImage(dc, &img);
            const bool more = drawPage(&dc, page, CSize(size.width(), size.height()));
            qt::DetachDcFromImage(dc);
            if (!more) break;
            // The new page is requested only after the callback has confirmed that it exists,
            // which avoids a blank sheet at the end.
            if (page > 0) p->newPage();
            painter.drawImage(QRect(QPoint(0, 0), painter.viewport().size()), img);
        }
    });
    return detail::RunModal(dlg);
}

}  // namespace

bool ShowPrintPreview(HWND owner, const CString& title, const PrintPageFn& drawPage, bool landscape) {
    if (!drawPage || !IsUiThread()) return false;
    // The hook is tried before the headless test, so it also answers where no window can be shown.
    if (g_previewHook) return g_previewHook(title, drawPage, landscape);
    if (IsHeadless()) return false;
    const bool printed = RunPrintPreview(owner, title, drawPage, landscape);
    // The preview's pages and window are gone, the caller's picture of the page once its handler
    // has returned.
    QTimer::singleShot(0, [] { detail::ReturnFreedMemory(); });
    return printed;
}

CString GetDefaultPrinterName() {
    if (DefaultPrinterIsPdf()) return PdfPrinterName();
    return GetInstalledPrinters().defaultName;
}

}  // namespace platform
