#include "FormulaHost.h"

#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

struct TextRow {
    int id;
    const char16_t* zh;
    const char16_t* en;
};

const TextRow kTexts[] = {
    {18436, u"其他", u"Custom"},
    {18440, u"此公式被密码保护！", u"此公式被密码保护！"},
    {18608, u"文件已存在，是否替换？", u" file already exists, replace it?"},
    {18612, u"加密的公式不允许导出！", u"Encrypted indicators are not allowed to export"},
    {18616, u"一共在文件里写了", u"Exported "},
    {18620, u"个公式", u" indicators."},
    {13732, u"1.趋向指标", u"1.Trend indicators"},
    {13736, u"2.反趋向指标", u"2.Anti-trend indicators"},
    {13740, u"3.能量指标", u"3.Energy indicator"},
    {13744, u"4.量价指标", u"4.Volume indicators"},
    {13748, u"5.压力支撑指标", u"5.Pressure support indicator"},
    {13752, u"6.成交量指标", u"6.Trade Volume indicators"},
    {13756, u"7.摆动指标", u"7.Swing indicator"},
    {13760, u"8.特色指标", u"8.Characteristic indicators"},
    {19504, u"参数个数太多", u"Too many parameters"},
    {19508, u"参数名重复或是系统关键字", u"Parameter name repeat or system keyword"},
    {20232, u"非法字符", u"非法字符"},
    {20236, u"浮点数个数超出", u"浮点数个数超出"},
    {20240, u"整数个数超出", u"整数个数超出"},
    {20244, u"中间变量名不能大于36位", u"中间变量名不能大于36位"},
    {20248, u"结束字符为非法字符", u"结束字符为非法字符"},
    {20252, u"中间变量个数超出", u"中间变量个数超出"},
    {20256, u"返回变量个数超出", u"返回变量个数超出"},
    {20260, u"非法变量", u"Illegal Variable!"},
    {20264, u"变量重复定义或与参数同名", u"变量重复定义或与参数同名"},
    {20268, u"非法结束", u"非法结束"},
    {20272, u"非法运算符", u"非法运算符"},
    {20276, u"中间变量不能用系统保留字", u"中间变量不能用系统保留字"},
    {20280, u"中间变量不合法", u"中间变量不合法"},
    {20284, u"引用无匹配符", u"引用无匹配符"},
    {20288, u"无匹配符", u"无匹配符"},
    {20292, u"缺少参数", u"缺少参数"},
    {20296, u"缺少运算符", u"缺少运算符"},
    {20300, u"非法运算", u"非法运算"},
    {20304, u"括号不匹配,多)", u"括号不匹配,多)"},
    {20308, u"括号不匹配,多(", u"括号不匹配,多("},
    {20312, u"引用的指标不存在", u"引用的指标不存在"},
    {20320, u"缺括号", u"缺括号"},
    {20324, u"参数个数有误", u"参数个数有误"},
    {20328, u"返回变量名称不能用系统关键字", u"返回变量名称不能用系统关键字"},
    {20332, u"公式重新调用必须初始化", u"公式重新调用必须初始化"},
    {20336, u"运行错误", u"运行错误"},
    {20376, u"文件不存在", u"File Does Not Exist."},
    {20380, u"公式格式不对或者文件已损坏", u"The indicator form is not right,or this file has been damaged."},
    {20384, u"一共导入了", u"Imported "},
    {20388, u"个公式", u" indicators"},
};

class DefaultHost final : public IFormulaHost {};

DefaultHost g_default;
std::atomic<IFormulaHost*> g_host{nullptr};
std::atomic<int> g_timeZone{0};

}  // namespace

CString DefaultFormulaText(int id, int langType) {
    for (const auto& row : kTexts)
        if (row.id == id) return CString(langType >= 2 ? row.en : row.zh);
    return CString();
}

CString IFormulaHost::LoadText(int id) { return DefaultFormulaText(id, GetLangType()); }

std::array<int, 16> IFormulaHost::GetPeriodSlots() {
    return {35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 16, 17, 15, 8, -1};
}

void IFormulaHost::WriteLog(int level, const CString& text) {
    const std::string s = platform::Utf16ToUtf8(text.view());
    std::fprintf(stderr, "[formula %d] %s\n", level, s.c_str());
}

IFormulaHost& FormulaHost() {
    IFormulaHost* h = g_host.load();
    return h ? *h : g_default;
}

void SetFormulaHost(IFormulaHost* host) { g_host.store(host); }

int GetFormulaTimeZone() { return g_timeZone.load(); }
void SetFormulaTimeZone(int hours) { g_timeZone.store(hours); }

FormulaTimeParts SplitBarTime(std::int32_t t) {
    std::int64_t v = t;
    const int tz = GetFormulaTimeZone();
    if (tz >= -15 && tz <= 15) v += static_cast<std::int64_t>(tz) * 3600;
    const std::time_t tt = static_cast<std::time_t>(v);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    return {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_wday, tm.tm_yday};
}
