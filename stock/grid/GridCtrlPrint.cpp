// Printing: the steps a print host calls (begin, one call per page, end) and the hosts that print
// to a PDF file, to any started print job and to the default printer.
#include <algorithm>
#include <functional>

#include "core/TraceLog.h"
#include "grid/GridCtrl.h"
#include "lang/TextRes.h"
#include "platform/PdfPrintDC.h"
#include "platform/Pen.h"
#include "platform/PrintInfo.h"
#include "platform/PrintJob.h"
#include "platform/Printer.h"
#include "platform/Time.h"

namespace {

// The loaded text is used as a format string in PrintFooter with two ints, the current page and
// then the page count, so every wording of it must take two integers in that order.
constexpr UINT kPageFooterText = 39900;  // "Page %d of %d"
constexpr const char16_t* kAppTitle = u"KVZ3";

// The first line of every page: from the first non-fixed line, walking lines of the given size
// as the page allows (a line larger than a page gets a page of its own).
template <typename SizeOf>
std::vector<int> PageStarts(int first, int count, int pageSize, SizeOf sizeOf) {
    // The list holds at least one entry even when there are no lines after the fixed ones, so a
    // grid with headings only still yields one page.
    std::vector<int> starts{first};
    int used = 0;
    for (int i = first; i < count; ++i) {
        const int size = std::max(sizeOf(i), 0);
        if (used + size > pageSize && used > 0) {
            starts.push_back(i);
            used = 0;
        }
        used += size;
    }
    return starts;
}

// Only the non-fixed rows are counted, because the fixed rows repeat on each page and
// OnBeginPrinting has already taken their height off pageHeight.
std::vector<int> RowPageStarts(const CGridCtrl& g, int pageHeight) {
    return PageStarts(g.GetFixedRowCount(), g.GetRowCount(), pageHeight, [&g](int r) { return g.GetRowHeight(r); });
}

std::vector<int> ColumnPageStarts(const CGridCtrl& g, int pageWidth) {
    return PageStarts(g.GetFixedColumnCount(), g.GetColumnCount(), pageWidth,
                      [&g](int c) { return g.GetColumnWidth(c); });
}

}  // namespace

// Measures the layout that OnPrint and its helpers rely on: font, character size, logical page and
// page count. It must run before the first OnPrint, and OnEndPrinting releases the font. Row
// heights and column widths must stay unchanged in between, since OnPrint works out the page
// starts again from them.
void CGridCtrl::OnBeginPrinting(CDC* dc, CPrintInfo* info) {
    if (!dc || !info) return;
    m_pPrinterFont = std::make_unique<CFont>();
    m_pPrinterFont->CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 2, 1, 0, 0, u"Arial");
    CFont* old = dc->SelectObject(m_pPrinterFont.get());
    const CString sample(u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ");
    const CSize ext = dc->GetTextExtent(sample);
    // The lower bound of 1 keeps the character size usable as a unit: header, footer and gap
    // heights are counted in text lines, margins in characters.
    m_CharSize = CSize(std::max<LONG>(ext.cx / 52, 1), std::max<LONG>(ext.cy, 1));

    m_PaperSize = CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    if (m_bWysiwygPrinting) {
        const int sx = 96, sy = 96;
        const int px = std::max(dc->GetDeviceCaps(LOGPIXELSX), 1), py = std::max(dc->GetDeviceCaps(LOGPIXELSY), 1);
        // Converts device pixels to 96 per inch and takes three quarters of that. A paper 4800
        // pixels wide at 600 per inch gives 4800 * 96 / 600 = 768, then 576. Multiplying first
        // matters, because 96 / 600 in integers is 0.
        m_LogicalPageSize = CSize(m_PaperSize.cx * sx / px * 3 / 4, m_PaperSize.cy * sy / py * 3 / 4);
    } else {
        const int w = static_cast<int>(GetVirtualWidth()) + m_CharSize.cx * (m_nLeftMargin + m_nRightMargin);
        // Here the page is made as wide as the whole grid plus margins, and its height follows the
        // paper's proportions: width 1000 on 4800 x 6000 paper gives height 1250. The product is
        // taken in 64 bits so it can't overflow an int. A paper width of zero gives height 0,
        // which makes OnPrint return at once.
        m_LogicalPageSize = CSize(w, m_PaperSize.cx > 0 ? static_cast<int>(static_cast<long long>(w) * m_PaperSize.cy / m_PaperSize.cx) : 0);
    }
    // What remains for data rows after the header, the footer, a gap next to each of them and the
    // repeated fixed rows.
    m_nPageHeight = m_LogicalPageSize.cy - (m_nHeaderHeight + m_nFooterHeight + 2 * m_nGap) * m_CharSize.cy -
                    GetFixedRowHeight();
    m_nPageWidth = m_LogicalPageSize.cx - GetFixedColumnWidth() - m_CharSize.cx * (m_nLeftMargin + m_nRightMargin);
    const int rowPages = static_cast<int>(RowPageStarts(*this, m_nPageHeight).size());
    // Number of pages needed side by side to show all columns. It is 1 in the fitted layout, where
    // the logical page already spans the grid. Three row pages and two column pages make six
    // pages.
    m_nPageMultiplier = m_bWysiwygPrinting ? static_cast<int>(ColumnPageStarts(*this, m_nPageWidth).size()) : 1;
    m_nNumPages = rowPages * m_nPageMultiplier;
    info->SetMaxPage(static_cast<UINT>(m_nNumPages));
    info->m_nCurPage = 1;
    // The font is only borrowed for measuring here; OnPrint selects it again into its own DC.
    if (old) dc->SelectObject(old);
}

// Draws one page, chosen by info->m_nCurPage, which counts from 1. It returns without drawing if
// OnBeginPrinting has not set up the font and a logical page of positive size.
void CGridCtrl::OnPrint(CDC* dc, CPrintInfo* info) {
    if (!dc || !info || !m_pPrinterFont || m_LogicalPageSize.cx <= 0 || m_LogicalPageSize.cy <= 0) return;
    // The logical page is drawn at its own scale and stretched onto the paper.
    CDC page;
    page.CreateCompatibleDC(dc);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(dc, m_LogicalPageSize.cx, m_LogicalPageSize.cy);
    CBitmap* oldBmp = page.SelectObject(&bmp);
    page.FillSolidRect(0, 0, m_LogicalPageSize.cx, m_LogicalPageSize.cy, 0xFFFFFF);
    page.SelectObject(m_pPrinterFont.get());
    page.SetViewportOrg(m_nLeftMargin * m_CharSize.cx, 0);

    const int printWidth = m_LogicalPageSize.cx - m_CharSize.cx * (m_nLeftMargin + m_nRightMargin);
    PrintHeader(&page, info);
    const int bodyTop = m_nHeaderHeight * m_CharSize.cy + m_nGap * m_CharSize.cy;

    const auto rowStarts = RowPageStarts(*this, m_nPageHeight);
    const auto colStarts = ColumnPageStarts(*this, m_nPageWidth);
    const int pageIndex = static_cast<int>(info->m_nCurPage) - 1;
    // Pages go across the columns first and then down the rows. With a multiplier of 2, page 4 has
    // index 3, which gives row page 1 and column page 1, both counted from 0.
    const int rowPage = m_nPageMultiplier > 0 ? pageIndex / m_nPageMultiplier : pageIndex;
    const int colPage = m_bWysiwygPrinting && m_nPageMultiplier > 0 ? pageIndex % m_nPageMultiplier : 0;
    if (rowPage < 0 || rowPage >= static_cast<int>(rowStarts.size())) {
        // The bitmap must leave the DC before it is destroyed, and as the later local it is
        // destroyed first. The same holds at the normal end of the method.
        page.SelectObject(oldBmp);
        return;
    }
    // m_nCurrPrintRow and m_nPrintColumn tell the heading and row helpers where this page starts,
    // so both must be set before those are called.
    m_nCurrPrintRow = rowStarts[static_cast<std::size_t>(rowPage)];
    const int lastRow = rowPage + 1 < static_cast<int>(rowStarts.size()) ? rowStarts[static_cast<std::size_t>(rowPage) + 1] - 1
                                                                         : m_nRows - 1;
    m_nPrintColumn = m_bWysiwygPrinting ? colStarts[static_cast<std::size_t>(colPage)] : m_nFixedCols;

    // Moving the viewport origin lets each helper draw from y = 0, with the left margin already
    // applied.
    page.SetViewportOrg(m_nLeftMargin * m_CharSize.cx, bodyTop);
    PrintColumnHeadings(&page, info);
    page.SetViewportOrg(m_nLeftMargin * m_CharSize.cx, bodyTop + GetFixedRowHeight());
    PrintRowButtons(&page, info);

    CPen pen(PS_SOLID, 1, COLORREF{0});
    CPen* oldPen = page.SelectObject(&pen);
    int y = 0;
    for (int r = m_nCurrPrintRow; r <= lastRow; ++r) {
        const int h = GetRowHeight(r);
        // Hidden rows are skipped without moving y, so they leave no gap.
        if (h <= 0) continue;
        int x = GetFixedColumnWidth();
        for (int c = m_nPrintColumn; c < m_nCols; ++c) {
            const int w = GetColumnWidth(c);
            if (w <= 0) continue;
            // The first column of the page is drawn even if it is wider than the page, matching
            // PageStarts, which gives such a column its own page. Without that exception it would
            // never be printed.
            if (x + w > GetFixedColumnWidth() + m_nPageWidth && c != m_nPrintColumn) break;
            // Both edges are inclusive: a cell 50 wide at x = 0 ends at 49 and the next begins at
            // 50.
            CRect rect(x, y, x + w - 1, y + h - 1);
            if (CGridCellBase* cell = GetCell(r, c)) cell->PrintCell(&page, r, c, rect);
            if (m_nGridLines & (GVL_FIXEDHORZ | GVL_HORZ)) {
                page.MoveTo(rect.left, rect.bottom);
                // LineTo leaves out its end point, hence the extra 1 to reach the cell's last
                // pixel.
                page.LineTo(rect.right + 1, rect.bottom);
            }
            if (m_nGridLines & (GVL_FIXEDVERT | GVL_VERT)) {
                page.MoveTo(rect.right, rect.top);
                page.LineTo(rect.right, rect.bottom + 1);
            }
            x += w;
        }
        y += h;
    }
    page.SelectObject(oldPen);

    page.SetViewportOrg(m_nLeftMargin * m_CharSize.cx,
                        m_LogicalPageSize.cy - m_nFooterHeight * m_CharSize.cy - m_nGap * m_CharSize.cy);
    PrintFooter(&page, info);
    page.SetViewportOrg(0, 0);
    (void)printWidth;

    // The origin was set back to 0,0 just before because the source rectangle is given in the page
    // DC's logical coordinates; a leftover offset would shift the copied area.
    dc->StretchBlt(0, 0, m_PaperSize.cx, m_PaperSize.cy, &page, 0, 0, m_LogicalPageSize.cx, m_LogicalPageSize.cy, SRCCOPY);
    page.SelectObject(oldBmp);
}

void CGridCtrl::OnEndPrinting(CDC*, CPrintInfo*) { m_pPrinterFont.reset(); }

// The caller sets rect's left, top and bottom. Each visible column sets the right edge and then
// moves left past it, so a second call with the same rect continues where the first stopped. An
// empty range, with toCol below fromCol, draws nothing.
void CGridCtrl::PrintFixedRowCells(int fromCol, int toCol, int& row, CRect& rect, CDC* dc, BOOL& first) {
    for (int c = fromCol; c <= toCol; ++c) {
        const int w = GetColumnWidth(c);
        if (w <= 0) continue;
        rect.right = rect.left + w - 1;
        if (CGridCellBase* cell = GetCell(row, c)) cell->PrintCell(dc, row, c, rect);
        if (m_nGridLines & (GVL_FIXEDHORZ | GVL_HORZ)) {
            dc->MoveTo(rect.left, rect.bottom);
            dc->LineTo(rect.right + 1, rect.bottom);
        }
        if (m_nGridLines & (GVL_FIXEDVERT | GVL_VERT)) {
            dc->MoveTo(rect.right, rect.top);
            dc->LineTo(rect.right, rect.bottom + 1);
        }
        rect.left = rect.right + 1;
        first = FALSE;
    }
}

void CGridCtrl::PrintColumnHeadings(CDC* dc, CPrintInfo*) {
    CPen pen(PS_SOLID, 1, COLORREF{0});
    CPen* old = dc->SelectObject(&pen);
    int y = 0;
    for (int r = 0; r < m_nFixedRows; ++r) {
        const int h = GetRowHeight(r);
        if (h <= 0) continue;
        CRect rect(0, y, 0, y + h - 1);
        BOOL first = TRUE;
        // On column pages after the first, the headings of the fixed columns are repeated, and
        // rect.left then stands where the data columns begin.
        if (m_nPrintColumn > m_nFixedCols) PrintFixedRowCells(0, m_nFixedCols - 1, r, rect, dc, first);
        // The data columns of this page.
        int x = rect.left;
        int last = m_nPrintColumn;
        for (int c = m_nPrintColumn; c < m_nCols; ++c) {
            const int w = std::max(GetColumnWidth(c), 0);
            // The same fit test as in OnPrint's body loop, so headings and data end at the same
            // column. This pass only finds the last column; drawing follows in one call.
            if (x + w > GetFixedColumnWidth() + m_nPageWidth && c != m_nPrintColumn) break;
            x += w;
            last = c;
        }
        PrintFixedRowCells(m_nPrintColumn, last, r, rect, dc, first);
        y += h;
    }
    dc->SelectObject(old);
}

void CGridCtrl::PrintRowButtons(CDC* dc, CPrintInfo*) {
    // The fixed columns of the page's rows (the grid keeps none in this program).
    int y = 0;
    for (int r = m_nCurrPrintRow; r < m_nRows && m_nFixedCols > 0; ++r) {
        const int h = GetRowHeight(r);
        if (h <= 0) continue;
        // The end of the page is found from the heights, starting at m_nCurrPrintRow, as no last
        // row is passed in.
        if (y + h > m_nPageHeight) break;
        int x = 0;
        for (int c = 0; c < m_nFixedCols; ++c) {
            const int w = GetColumnWidth(c);
            if (w <= 0) continue;
            if (CGridCellBase* cell = GetCell(r, c)) cell->PrintCell(dc, r, c, CRect(x, y, x + w - 1, y + h - 1));
            x += w;
        }
        y += h;
    }
}

void CGridCtrl::PrintHeader(CDC* dc, CPrintInfo*) {
    LOGFONT lf{};
    // The bold font is a copy of the printer font with only the weight changed, so m_pPrinterFont
    // must exist.
    m_pPrinterFont->GetLogFont(&lf);
    lf.lfWeight = FW_BOLD;
    CFont bold;
    bold.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&bold);
    const int width = m_LogicalPageSize.cx - m_CharSize.cx * (m_nLeftMargin + m_nRightMargin);
    CRect rect(0, 0, width, m_nHeaderHeight * m_CharSize.cy);
    CString title;
    // Takes the text of the nearest ancestor window that has one. If none has, only the
    // application title is drawn.
    for (CWnd* w = GetParent(); w; w = w->GetParent()) {
        w->GetWindowText(title);
        if (!title.IsEmpty()) break;
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0);
    // DT_NOPREFIX prints an ampersand in the title as it is instead of underlining the next
    // letter.
    if (!title.IsEmpty()) dc->DrawText(title, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->DrawText(CString(kAppTitle), &rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
    CPen pen(PS_SOLID, 1, COLORREF{0});
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.bottom - 1);
    dc->LineTo(rect.right, rect.bottom - 1);
    dc->SelectObject(oldPen);
    // The local bold font must be out of the DC before it is destroyed, because the page DC lives
    // on and is drawn to again.
    dc->SelectObject(old);
}

void CGridCtrl::PrintFooter(CDC* dc, CPrintInfo* info) {
    LOGFONT lf{};
    m_pPrinterFont->GetLogFont(&lf);
    lf.lfWeight = FW_BOLD;
    CFont bold;
    bold.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&bold);
    const int width = m_LogicalPageSize.cx - m_CharSize.cx * (m_nLeftMargin + m_nRightMargin);
    CRect rect(0, 0, width, m_nFooterHeight * m_CharSize.cy);
    CString pageText;
    pageText.Format(CTextRes::GetInstance()->LoadStringW(kPageFooterText, 1).GetString(), static_cast<int>(info->m_nCurPage),
                    m_nNumPages);
    // The %c format gives the date and time of printing, read anew for each page.
    const CString when = CTime::GetCurrentTime().Format(u"%c");
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0);
    dc->DrawText(pageText, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->DrawText(when, &rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
    CPen pen(PS_SOLID, 1, COLORREF{0});
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.top);
    dc->SelectObject(oldPen);
    dc->SelectObject(old);
}

namespace {

// One print run over any page source: the layout is measured on the first page's DC (it holds
// the paper), then every page is drawn by OnPrint. The DC of a finished page may be gone, so the
// end step gets none.
int PrintPages(CGridCtrl& grid, const std::function<CDC*()>& startPage, const std::function<bool()>& endPage) {
    CDC* dc = startPage();
    if (!dc) return 0;
    CPrintInfo info;
    grid.OnBeginPrinting(dc, &info);
    int printed = 0;
    for (UINT p = 1;; ++p) {
        info.m_nCurPage = p;
        grid.OnPrint(dc, &info);
        // A page counts only once endPage accepts it, and a refusal stops the run.
        if (!endPage()) break;
        ++printed;
        if (p >= info.GetMaxPage() || p >= static_cast<UINT>(grid.GetPageCount())) break;
        if (!(dc = startPage())) break;
    }
    grid.OnEndPrinting(nullptr, &info);
    return printed;
}

}  // namespace

// The document must already be started, and ending it is left to the caller. PrintToJob works the
// same way.
int CGridCtrl::PrintToDC(CPdfPrintDC* printer) {
    if (!printer || !printer->IsPrinting()) return 0;
    return PrintPages(
        *this, [printer]() -> CDC* { return printer->StartPage() ? printer : nullptr; },
        [printer] { return printer->EndPage() != FALSE; });
}

int CGridCtrl::PrintToJob(platform::PrintJob* job) {
    if (!job || !job->IsStarted()) return 0;
    return PrintPages(*this, [job] { return job->StartPage(); }, [job] { return job->EndPage(); });
}

BOOL CGridCtrl::PrintToPdf(LPCWSTR path) {
    CPdfPrintDC printer;
    if (!printer.StartDoc(path)) return FALSE;
    const int pages = PrintToDC(&printer);
    // EndDoc stands first so that the document is closed even when no page was printed; the other
    // order would skip it. Success needs both a closed document and at least one page.
    return printer.EndDoc() && pages > 0;
}

BOOL CGridCtrl::Print(CString* pdfPath) {
    if (!platform::HasDefaultPrinter()) {
        WriteLog(LOG_LEVEL_WARNING, u"grid print: no default printer");
        return FALSE;
    }
    platform::PrintJob job;
    if (!job.StartPrinter(CString(), CString(kAppTitle))) {
        WriteLog(LOG_LEVEL_WARNING, u"grid print: the default printer could not be started");
        return FALSE;
    }
    const int pages = PrintToJob(&job);
    if (pages <= 0) {
        // With no page done, the job is aborted rather than ended as a document.
        job.AbortDoc();
        WriteLog(LOG_LEVEL_WARNING, u"grid print: no page could be printed");
        return FALSE;
    }
    if (!job.EndDoc()) {
        WriteLog(LOG_LEVEL_WARNING, u"grid print: the printer did not finish the document");
        return FALSE;
    }
    // The path is written only on success, and a caller that does not need it may pass null.
    if (pdfPath) *pdfPath = job.GetPdfPath();
    return TRUE;
}
