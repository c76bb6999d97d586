#include "CFormularContent.h"

#include <cstring>

#include "CFormularComputeParent.h"
#include "FormulaHost.h"
#include "FormulaKeywords.h"

CFormularContent::CFormularContent() {
    std::memset(&data, 0, sizeof(data));
    std::memset(data.periodFlags, 1, sizeof(data.periodFlags));
    data.isSystem = 1;
}

CFormularContent::~CFormularContent() = default;

void CFormularContent::EnsureDisplayBlock() {
    if (displayBlock) return;
    displayBlock = std::make_unique<std::array<std::uint8_t, kDisplayBlockSize>>();
    displayBlock->fill(0);
    std::uint8_t* p = displayBlock->data();
    const std::int32_t ints[8] = {5, 5, 5, 5, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00};
    std::memcpy(p, ints, sizeof(ints));
    const float floats[4] = {-0.2f, 0.5f, 20.0f, 10000.0f};
    std::memcpy(p + 40, floats, sizeof(floats));
}

void CFormularContent::CopyFrom(const CFormularContent* other) {
    if (!other || other == this) return;
    data = other->data;
    if (other->displayBlock) {
        EnsureDisplayBlock();
        std::memcpy(displayBlock->data(), other->displayBlock->data(), 68);
    }
    periodParams = other->periodParams;
    name = other->name;
    password = other->password;
    description = other->description;
    note1 = other->note1;
    paramNames = other->paramNames;
    source = other->source;
    note2 = other->note2;
    lockText1 = other->lockText1;
    lockText2 = other->lockText2;
    text3 = other->text3;
    text4 = other->text4;
    group = other->group;
    term = other->term;
    text5 = other->text5;
}

void CFormularContent::ResetPeriodParams() {
    periodParams.assign(static_cast<std::size_t>(ParamCount()), FLOAT11{});
    for (int i = 0; i < ParamCount(); ++i)
        for (float& v : periodParams[static_cast<std::size_t>(i)].v) v = data.paramDefault[i];
}

std::uint8_t CFormularContent::CheckFormular() {
    CString text = source;
    text.MakeLower();
    KLineBar bar{};
    bar.field8 = 0xFFFFFFFFu;
    CFormularComputeParent check(0, 0, &bar, text);
    check.ParseFormular();
    data.usesDistribution = check.GetDeployFlag() ? 1 : 0;
    return data.usesDistribution;
}

float GetFormularParamValue(int i, int period, const CFormularContent* record) {
    if (!record || i < 0 || i >= CFormularContent::kMaxParams) return 0;
    if (record->data.useCurrentValues == 1) return record->currentValues[static_cast<std::size_t>(i)];
    if (i >= static_cast<int>(record->periodParams.size())) return record->data.paramDefault[i];
    const auto slots = FormulaHost().GetPeriodSlots();
    int slot = 0;
    for (int k = 0; k < 16; ++k)
        if (slots[static_cast<std::size_t>(k)] == period) {
            slot = k;
            break;
        }
    return record->periodParams[static_cast<std::size_t>(i)].v[slot];
}

void ApplyGroupLanguage(CFormularContent* record) {
    if (!record) return;
    const int lang = FormulaHost().GetLangType();
    if (lang < 2) return;
    static const struct {
        const char16_t* name;
        int text;
    } groups[] = {{u"1.趋向指标", 13732}, {u"2.反趋向指标", 13736}, {u"3.能量指标", 13740},   {u"4.量价指标", 13744},
                  {u"5.压力支撑指标", 13748}, {u"6.成交量指标", 13752}, {u"7.摆动指标", 13756}, {u"8.特色指标", 13760}};
    for (const auto& g : groups) {
        if (record->group == g.name) {
            record->group = FormulaHost().LoadText(g.text);
            record->groupByLang[2] = record->group;
            return;
        }
    }
}
