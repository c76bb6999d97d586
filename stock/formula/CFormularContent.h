// The record of one indicator formula: name, source text, up to eight parameters, per-period
// parameter values, display flags and texts in three language versions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CString.h"

class CFormulaArchive;

// The 240-byte data block, stored byte for byte by the extended file format.
#pragma pack(push, 1)
struct FormularDataBlock {
    float paramMin[8];
    float paramMax[8];
    float paramDefault[8];
    float paramExtra[8];
    float referenceLines[7];
    std::uint8_t reserved1[12];
    std::uint8_t periodFlags[16];
    std::int32_t isSystem;
    std::int32_t frequentlyUsed;
    std::int32_t passwordProtected;
    std::uint8_t onMainChart;
    std::uint8_t paramCount;
    std::uint8_t flagCA;
    std::uint8_t hasDisplayBlock;
    std::uint8_t reserved2[8];
    std::uint8_t useCurrentValues;
    std::uint8_t usesDistribution;
    std::uint8_t reserved3[2];
    std::int32_t saveMark;
    std::uint8_t reserved4[24];
};
#pragma pack(pop)
static_assert(sizeof(FormularDataBlock) == 240, "the data block is a file layout");

// One entry of periodParams: a value per slot of the settings' 16 period slots.
struct FLOAT11 {
    float v[16];
};

class CFormularContent {
public:
    static constexpr std::int32_t kNeverSaved = 33134999;
    static constexpr int kMaxParams = 8;
    static constexpr int kDisplayBlockSize = 72;
    static constexpr float kNoReferenceLine = -1.0e21f;
    // A slot holds a line unless it holds the empty mark (anything from -1e20 down reads as empty).
    static constexpr bool IsReferenceLine(float v) { return v >= -1.0e20f; }
    // The leading slots that hold lines: the lines end at the first empty slot.
    int ReferenceLineCount() const {
        int n = 0;
        while (n < static_cast<int>(std::size(data.referenceLines)) && IsReferenceLine(data.referenceLines[n])) ++n;
        return n;
    }

    CFormularContent();
    virtual ~CFormularContent();
    CFormularContent(const CFormularContent&) = delete;
    CFormularContent& operator=(const CFormularContent&) = delete;

    void CopyFrom(const CFormularContent* other);
    void ResetPeriodParams();
    FLOAT11& PeriodParamsAt(int i) { return periodParams[static_cast<std::size_t>(i)]; }
    // Parameter count as used by the engine: the stored byte, at most 8.
    int ParamCount() const { return data.paramCount > kMaxParams ? kMaxParams : data.paramCount; }
    bool IsLocked() const { return !lockText1.IsEmpty() || !lockText2.IsEmpty(); }
    // Offered by the indicator tabs in their custom mode (a user formula); kept in a reserved
    // byte of the data block so the files carry it.
    bool IsCustomShown() const { return data.reserved2[0] != 0; }
    void SetCustomShown(bool on) { data.reserved2[0] = on ? 1 : 0; }
    // Compiles the source in syntax-check mode; stores and returns the distribution flag.
    std::uint8_t CheckFormular();
    // Allocates a display block with its defaults when there is none.
    void EnsureDisplayBlock();

    // Writes or reads the record in the format the archive's switch selects.
    void Serialize(CFormulaArchive& ar);

    FormularDataBlock data{};
    std::unique_ptr<std::array<std::uint8_t, kDisplayBlockSize>> displayBlock;
    std::vector<FLOAT11> periodParams;
    CString name;
    CString password;
    CString description;
    std::array<CString, 3> descriptionByLang;
    CString note1;
    std::array<CString, 3> note1ByLang;
    std::array<CString, 8> paramNames;
    CString source;
    CString note2;
    std::array<CString, 3> note2ByLang;
    CString lockText1;
    CString lockText2;
    CString text3;
    CString text4;
    CString group;
    std::array<CString, 3> groupByLang;
    CString term;
    CString text5;
    std::array<float, 8> currentValues{};

private:
    void SerializeExtended(CFormulaArchive& ar);
    void SerializeOld(CFormulaArchive& ar);
};

// Value of parameter i for a chart period.
float GetFormularParamValue(int i, int period, const CFormularContent* record);

// The text id of one of the eight built-in groups named in any language; 0 for another group.
int BuiltInGroupText(const CString& name);
// For the eight built-in groups: group takes the name in the current language and each
// language slot its own language's name. Any other group stays as it is.
void ApplyGroupLanguage(CFormularContent* record);
