/*
 * Looks up the updater's texts by id and language in one fixed table. UpdateText takes the
 * language from CUpdateSettings and leaves the lookup to UpdateTextIn, which shifts the id into
 * that language's range.
 */
#include "update/UpdateTexts.h"

#include <map>

#include "update/UpdateSettings.h"

namespace {

// All languages share one key space: base ids run from 103 to 150, so the shifted ones fall in 403
// to 450 and 803 to 850. A new base id must not land in a shifted range. Texts with %s or %d are
// returned unfilled, so translations need the same placeholders in the same order; 133, 433 and
// 833 each take two %s.
const std::map<unsigned, const char16_t*>& Table() {
    // Built on the first call and then only read. It stores pointers to string literals, which
    // last as long as the program.
    static const std::map<unsigned, const char16_t*> table = {
        {103, u"成功加载升级脚本！"},
        {403, u"成功加載升級腳本！"},
        {803, u"Successfully loaded the upgrade script！"},
        {105, u"无法下载文件，HTTP 错误码：%d"},
        {106, u"正在下载更新包..."},
        {406, u"正在下載更新包..."},
        {806, u"Downloading update packages ..."},
        {107, u"下载成功，开始解压更新包..."},
        {407, u"下載成功，開始解壓更新包..."},
        {807, u"Download successful ,start extracting update package ..."},
        {108, u"升级完成,已经更新至"},
        {408, u"升級完成,已經更新至"},
        {808, u"Upgrade Completed, Updated to"},
        {110, u"重启程序"},
        {410, u"重啟程序"},
        {810, u"Restart"},
        {111, u"取消"},
        {411, u"取消"},
        {811, u"Cancel"},
        {112, u"开始升级"},
        {412, u"開始升級"},
        {812, u"Upgrade"},
        {113, u"所有下载地址都不可用，请确保您的网络能够正常使用，再尝试一次！\n如果还是不能成功，请联系在线客服！谢谢！"},
        {413, u"所有下載地址都不可用，請確保您的網絡能夠正常使用，再嘗試一次！\n如果還是不能成功，請聯繫在線客服！謝謝！"},
        {813, u"Network Error:Retry Or Contact Customer service"},
        {114, u"正在加载升级脚本..."},
        {414, u"正在加載升級腳本..."},
        {814, u"Loading the Upgrade Script ..."},
        {115, u"自动更新程序"},
        {415, u"自動更新程序"},
        {815, u"Automatic Update"},
        {116, u"更新说明"},
        {416, u"更新說明"},
        {816, u"Update Details"},
        {118, u"重试"},
        {418, u"重試"},
        {818, u"Retry"},
        {131, u"更新包校验失败，未安装。请重试或联系在线客服！"},
        {431, u"更新包校驗失敗，未安裝。請重試或聯繫在線客服！"},
        {831, u"The update package failed its integrity check and was not installed. Retry Or Contact Customer service"},
        {132, u"更新包解压后会超出允许的大小，未安装。请重试或联系在线客服！"},
        {432, u"更新包解壓後會超出允許的大小，未安裝。請重試或聯繫在線客服！"},
        {832, u"The update package would unpack to more than it declares or than an update may take, and was not installed. Retry Or Contact Customer service"},
        {133, u"磁盘空间不足：更新包需要 %s MB，可用 %s MB。未安装，请释放空间后重试。"},
        {433, u"磁碟空間不足：更新包需要 %s MB，可用 %s MB。未安裝，請釋放空間後重試。"},
        {833, u"Not enough disk space: the update package needs %s MB and %s MB are free. It was not installed; free some space and Retry."},
        {134, u"更新包含有不允许的条目（链接或安装目录以外的路径），未安装。请联系在线客服！"},
        {434, u"更新包含有不允許的條目（鏈接或安裝目錄以外的路徑），未安裝。請聯繫在線客服！"},
        {834, u"The update package holds an entry that is not allowed (a link or a path outside the installation) and was not installed. Contact Customer service"},
        {135, u"（发布公告的版本为 %s）"},
        {435, u"（發佈公告的版本為 %s）"},
        {835, u" (the release announced %s)"},
        {136, u"程序未被更改。点击“取消”将启动原来的程序。"},
        {436, u"程序未被更改。點擊“取消”將啟動原來的程序。"},
        {836, u"Nothing was changed. Cancel starts the terminal as it was."},
        {150, u"VAZ Automatic Updates"},
        {450, u"VAZ Automatic Updates"},
        {850, u"VAZ Automatic Updates"},
    };
    return table;
}

}  // namespace

CString UpdateTextIn(unsigned id, int language) {
    // For id 106, language 0 looks up 106, language 1 looks up 406 and language 2 looks up 806.
    unsigned key = id;
    if (language == 1)
        key += 300;
    else if (language == 2)
        key += 700;
    else if (language != 0)
        return CString();
    // find leaves the table unchanged for an unknown key. Id 105 has no entry at 405 or 805, so it
    // gives an empty text in languages 1 and 2.
    const auto it = Table().find(key);
    return it == Table().end() ? CString() : CString(it->second);
}

// The language is read on each call and is 0 until RunStage has stored the one from the command
// line.
CString UpdateText(unsigned id) { return UpdateTextIn(id, CUpdateSettings::Instance().language); }
