// The trade summary log: "output.txt" in the current folder holds a short report of the latest
// trading event and of the trade pane's newest rows after it. It is off unless "openoutput.txt"
// is in the program folder when the session window first asks.
#include <cstdio>
#include <ctime>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "Gold/GoldTrader/TradeData.h"
#include "Gold/GoldTrader/TradeWindows.h"
#include "platform/AppDir.h"
#include "platform/Utf.h"

namespace {

constexpr const char* kTradeLogFile = "output.txt";

}  // namespace

// The field holds three states: -1 off, 1 on, and any other value not asked yet. The file is
// looked for once and the answer kept, so adding or deleting it later changes nothing while the
// field holds that answer.
bool CGoldTraderDlg::IsTradeLogOn() {
    if (m_nTradeLogSwitch == -1) return false;
    if (m_nTradeLogSwitch == 1) return true;
    const CString path = GetAppDir() + u"openoutput.txt";
    m_nTradeLogSwitch = PathFileExistsW(path.GetString()) ? 1 : -1;
    return m_nTradeLogSwitch == 1;
}

// Appends one line and closes the file again, so no handle is held between calls. The writer keeps
// its own latch, 1000 or -1000, filled from IsTradeLogOn on first use. If the file can't be opened
// the line is dropped without notice.
void CGoldTraderDlg::WriteTradeLog(const CString& text, bool withPrefix) {
    if (m_nTradeLogWriter != 1000 && m_nTradeLogWriter != -1000) m_nTradeLogWriter = IsTradeLogOn() ? 1000 : -1000;
    if (m_nTradeLogWriter != 1000) return;
    CString line;
    if (withPrefix) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32] = {};
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        // stamp is a char array, so it takes %S; %s in these formats takes UTF-16 text.
        line.Format(u"[%S] 交易简述：", stamp);
    }
    line += text;
    line += u"\r\n";
    // Binary mode keeps the "\r\n" added above as it is on every platform.
    std::FILE* f = std::fopen(kTradeLogFile, "ab");
    if (!f) return;
    const std::string bytes = platform::Utf16ToUtf8(line.view());
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Opening with "wb" cuts the file to zero length. The latch is tested first, so with the log off
// no empty file is created.
void CGoldTraderDlg::ClearTradeLog() {
    if (m_nTradeLogWriter != 1000 && m_nTradeLogWriter != -1000) m_nTradeLogWriter = IsTradeLogOn() ? 1000 : -1000;
    if (m_nTradeLogWriter != 1000) return;
    if (std::FILE* f = std::fopen(kTradeLogFile, "wb")) std::fclose(f);
}

// The wording of m_strTradeSummary picks the report: market order opened, position closed or order
// cancelled, tested in that order with the first match winning. With the log off the text is left
// as it is.
void CGoldTraderDlg::WriteTradeSummary() {
    if (!IsTradeLogOn()) return;
    const CString account = m_store->GetLoginAccount();
    // Reads the given column of row 1, at the moment of the call.
    auto cell = [&](int grid, int col) { return m_windows->GetPaneCellText(grid, 1, col); };
    auto dealsLine = [&] {
        CString s;
        s.Format(u"仓位动态-当日成交,交易账号=\"%s\",单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",价格=\"%s\",类别=\"%s\"",
                 account.GetString(), cell(PANE_GRID_DEALS, 0).GetString(), cell(PANE_GRID_DEALS, 5).GetString(),
                 cell(PANE_GRID_DEALS, 6).GetString(), cell(PANE_GRID_DEALS, 2).GetString(),
                 cell(PANE_GRID_DEALS, 8).GetString(), cell(PANE_GRID_DEALS, 4).GetString());
        return s;
    };
    auto eventsLine = [&] {
        CString s;
        s.Format(u"仓位动态-实时动态,交易账号=\"%s\",时间=\"%s\",状态=\"%s\",信息=\"%s\"", account.GetString(),
                 cell(PANE_GRID_EVENTS, 0).GetString(), cell(PANE_GRID_EVENTS, 1).GetString(),
                 cell(PANE_GRID_EVENTS, 2).GetString());
        return s;
    };
    if (m_strTradeSummary.Find(u"市价开仓成功") >= 0) {
        ClearTradeLog();
        WriteTradeLog(m_strTradeSummary, true);
        CString s;
        s.Format(u"仓位动态-持仓,交易账号=\"%s\",单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",价格=\"%s\",止盈=\"%s\",止损=\"%s\"",
                 account.GetString(), cell(PANE_GRID_POSITIONS, 11).GetString(), cell(PANE_GRID_POSITIONS, 1).GetString(),
                 cell(PANE_GRID_POSITIONS, 2).GetString(), cell(PANE_GRID_POSITIONS, 0).GetString(),
                 cell(PANE_GRID_POSITIONS, 3).GetString(), cell(PANE_GRID_POSITIONS, 6).GetString(),
                 cell(PANE_GRID_POSITIONS, 5).GetString());
        WriteTradeLog(s, true);
        WriteTradeLog(dealsLine(), true);
        WriteTradeLog(eventsLine(), true);
    } else if (m_strTradeSummary.Find(u"平仓成功") >= 0) {
        ClearTradeLog();
        WriteTradeLog(m_strTradeSummary, true);
        CString s;
        s.Format(u"仓位动态-当日盈亏,交易账号=\"%s\",持仓单号=\"%s\",方向=\"%s\",手数=\"%s\",产品=\"%s\",开仓价=\"%s\",平仓价=\"%s\",盈亏=\"%s\"",
                 account.GetString(), cell(PANE_GRID_PROFIT, 9).GetString(), cell(PANE_GRID_PROFIT, 1).GetString(),
                 cell(PANE_GRID_PROFIT, 2).GetString(), cell(PANE_GRID_PROFIT, 0).GetString(),
                 cell(PANE_GRID_PROFIT, 3).GetString(), cell(PANE_GRID_PROFIT, 4).GetString(),
                 cell(PANE_GRID_PROFIT, 7).GetString());
        WriteTradeLog(s, true);
        WriteTradeLog(dealsLine(), true);
        WriteTradeLog(eventsLine(), true);
    } else if (m_strTradeSummary.Find(u"撤单成功") >= 0) {
        // A cancellation is reported by the event row alone; the summary text only selects this
        // branch and is not written.
        const CString line = eventsLine();
        ClearTradeLog();
        WriteTradeLog(line, true);
    } else {
        // Text that matches none of the three is kept, and the next call tests it again.
        return;
    }
    // Emptied once reported, so a further call writes nothing until new text is set.
    m_strTradeSummary.Empty();
}
