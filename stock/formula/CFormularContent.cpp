/*
 * Holds the state behind one indicator formula and moves it to and from an archive. A record
 * starts from the constructor's defaults, is filled by loading or by CopyFrom, and gives out
 * parameter values through GetFormularParamValue. Serialize picks one of two layouts; in both, the
 * order of the calls is the file format itself, so moving a call changes what existing files mean.
 * The length of periodParams is meant to match the parameter count, and the lookup falls back to
 * the defaults where entries are missing.
 */
#include "CFormularContent.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "CFormulaArchive.h"
#include "CFormularComputeParent.h"
#include "FormulaHost.h"
#include "FormulaKeywords.h"

CFormularContent::CFormularContent() {
    std::memset(&data, 0, sizeof(data));
    // A new record has no reference lines: a zero in a slot would be a line at 0.
    std::fill(std::begin(data.referenceLines), std::end(data.referenceLines), kNoReferenceLine);
    // Byte-wide flags, so memset with 1 really sets each of the 16 to 1.
    std::memset(data.periodFlags, 1, sizeof(data.periodFlags));
    data.isSystem = 1;
}

CFormularContent::~CFormularContent() = default;

void CFormularContent::EnsureDisplayBlock() {
    if (displayBlock) return;
    displayBlock = std::make_unique<std::array<std::uint8_t, kDisplayBlockSize>>();
    displayBlock->fill(0);
    // The eight integers fill bytes 0 to 31 and the four floats bytes 40 to 55; the bytes between
    // and after them keep the zero from the fill.
    std::uint8_t* p = displayBlock->data();
    const std::int32_t ints[8] = {5, 5, 5, 5, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00};
    std::memcpy(p, ints, sizeof(ints));
    const float floats[4] = {-0.2f, 0.5f, 20.0f, 10000.0f};
    std::memcpy(p + 40, floats, sizeof(floats));
}

// Null or the record itself leaves everything as it was. The display block is copied by content
// into this record's own allocation, so two records never share one.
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

// Gives each parameter in use one entry whose 16 slots all hold its default: with three parameters
// and a default of 14 for the first, entry 0 becomes sixteen times 14. Values set per period
// before are lost.
void CFormularContent::ResetPeriodParams() {
    periodParams.assign(static_cast<std::size_t>(ParamCount()), FLOAT11{});
    for (int i = 0; i < ParamCount(); ++i)
        for (float& v : periodParams[static_cast<std::size_t>(i)].v) v = data.paramDefault[i];
}

std::uint8_t CFormularContent::CheckFormular() {
    // Lowercases a copy, so the source keeps the user's spelling.
    CString text = source;
    text.MakeLower();
    // The checker gets the address of this local bar, so the bar is declared first and outlives
    // it.
    KLineBar bar{};
    bar.field8 = 0xFFFFFFFFu;
    CFormularComputeParent check(0, 0, &bar, text);
    check.ParseFormular();
    data.usesDistribution = check.GetDeployFlag() ? 1 : 0;
    return data.usesDistribution;
}

// The sources are tried in order: currentValues when the record is switched to them, then the
// default when the parameter has no period entry, then the entry's slot for this period. A null
// record or an index outside 0 to 7 gives 0.
float GetFormularParamValue(int i, int period, const CFormularContent* record) {
    if (!record || i < 0 || i >= CFormularContent::kMaxParams) return 0;
    if (record->data.useCurrentValues == 1) return record->currentValues[static_cast<std::size_t>(i)];
    if (i >= static_cast<int>(record->periodParams.size())) return record->data.paramDefault[i];
    const auto slots = FormulaHost().GetPeriodSlots();
    // A period found in none of the 16 slots uses slot 0. If slots[5] equals the period, v[5] is
    // returned; of duplicate slots the first one counts.
    int slot = 0;
    for (int k = 0; k < 16; ++k)
        if (slots[static_cast<std::size_t>(k)] == period) {
            slot = k;
            break;
        }
    return record->periodParams[static_cast<std::size_t>(i)].v[slot];
}

int BuiltInGroupText(const CString& name) {
    static constexpr int kTexts[] = {13732, 13736, 13740, 13744, 13748, 13752, 13756, 13760};
    // Stops here so that an empty name can't match a text that loads as empty.
    if (name.IsEmpty()) return 0;
    // Found by its name in any language: libraries written by earlier versions may hold a
    // translated name in any slot.
    for (int text : kTexts)
        for (int lang = 0; lang <= 3; ++lang)
            if (FormulaHost().LoadTextIn(text, lang) == name) return text;
    return 0;
}

void ApplyGroupLanguage(CFormularContent* record) {
    if (!record) return;
    // The id must be found before group is overwritten, because the old group name is the search
    // key.
    const int text = BuiltInGroupText(record->group);
    if (!text) return;
    // The name is shown in the current language, and each slot holds its own language's name:
    // the English slot (read again after every switch to English or Vietnamese) never takes
    // the Vietnamese one, which would then stay after a switch to English.
    record->group = FormulaHost().LoadText(text);
    for (int k = 0; k < 3; ++k) record->groupByLang[static_cast<std::size_t>(k)] = FormulaHost().LoadTextIn(text, k);
}

namespace {

constexpr std::uint32_t kExtendedMagic = 0x03B71E1A;

// The direction comes from the archive, so one list of calls serves both writing and reading and
// the two can't drift apart in order.
void Text(CFormulaArchive& ar, CString& s) {
    if (ar.IsStoring())
        ar.WriteString(s);
    else
        s = ar.ReadString();
}

void Floats(CFormulaArchive& ar, float* v, int n) {
    for (int i = 0; i < n; ++i) {
        if (ar.IsStoring())
            ar.WriteFloat(v[i]);
        else
            v[i] = ar.ReadFloat();
    }
}

void U8(CFormulaArchive& ar, std::uint8_t& v) {
    if (ar.IsStoring())
        ar.WriteU8(v);
    else
        v = ar.ReadU8();
}

void I32(CFormulaArchive& ar, std::int32_t& v) {
    if (ar.IsStoring())
        ar.WriteI32(v);
    else
        v = ar.ReadI32();
}

}  // namespace

void CFormularContent::Serialize(CFormulaArchive& ar) {
    if (ar.IsExtended())
        SerializeExtended(ar);
    else
        SerializeOld(ar);
    if (ar.IsLoading()) {
        // Current values aren't read from the archive; they start again from the defaults just
        // loaded.
        for (int i = 0; i < ParamCount(); ++i) currentValues[static_cast<std::size_t>(i)] = data.paramDefault[i];
    }
}

void CFormularContent::SerializeExtended(CFormulaArchive& ar) {
    if (ar.IsStoring()) {
        // The flag always tells the truth about the block that follows, so the reader stays in step.
        data.hasDisplayBlock = displayBlock ? 1 : 0;
        ar.WriteBytes(&data, sizeof(data));
        ar.WriteU32(kExtendedMagic);
        ar.WriteU8(data.hasDisplayBlock);
        if (displayBlock) ar.WriteBytes(displayBlock->data(), kDisplayBlockSize);
        const std::size_t count = periodParams.size();
        // Entries are written only when their number equals the stored parameter count. With three
        // parameters but two entries a 0 goes out, and the reader, seeing 0 against 3, rebuilds
        // all three from the defaults.
        const std::uint8_t c = count == data.paramCount ? static_cast<std::uint8_t>(count) : 0;
        ar.WriteU8(c);
        for (std::size_t i = 0; i < c; ++i) Floats(ar, periodParams[i].v, 16);
    } else {
        ar.ReadBytes(&data, sizeof(data));
        // Read only to step past the marker; its value isn't compared.
        ar.ReadU32();
        data.hasDisplayBlock = ar.ReadU8();
        if (data.hasDisplayBlock == 1) {
            EnsureDisplayBlock();
            ar.ReadBytes(displayBlock->data(), kDisplayBlockSize);
        }
        const std::uint8_t c = ar.ReadU8();
        periodParams.assign(c, FLOAT11{});
        // All c entries are read before the count is judged, since the texts follow directly: a
        // count of 12 must still consume 12 times 16 floats.
        for (auto& entry : periodParams) Floats(ar, entry.v, 16);
        // More entries than parameters can exist (a foreign file): rebuild from the defaults.
        if (c != data.paramCount || c > kMaxParams) ResetPeriodParams();
    }
    Text(ar, name);
    Text(ar, password);
    Text(ar, description);
    Text(ar, note1);
    for (auto& p : paramNames) Text(ar, p);
    Text(ar, source);
    Text(ar, note2);
    Text(ar, lockText1);
    Text(ar, lockText2);
    Text(ar, text3);
    Text(ar, text4);
    Text(ar, group);
    Text(ar, term);
    Text(ar, text5);
    // This value and the period flags already went through inside the data block; on loading, this
    // second copy overwrites the first.
    I32(ar, data.isSystem);
    if (ar.IsStoring())
        ar.WriteBytes(data.periodFlags, sizeof(data.periodFlags));
    else
        ar.ReadBytes(data.periodFlags, sizeof(data.periodFlags));
    for (int k = 0; k < 3; ++k) {
        Text(ar, descriptionByLang[static_cast<std::size_t>(k)]);
        Text(ar, note1ByLang[static_cast<std::size_t>(k)]);
        Text(ar, note2ByLang[static_cast<std::size_t>(k)]);
        Text(ar, groupByLang[static_cast<std::size_t>(k)]);
    }
}

// This layout holds four parameters, so only the first four of the eight elements in each
// parameter array are touched. Fields not listed here keep the values they had before loading.
void CFormularContent::SerializeOld(CFormulaArchive& ar) {
    Text(ar, lockText1);
    Floats(ar, data.paramDefault, 4);
    Text(ar, description);
    Text(ar, source);
    Text(ar, note2);
    U8(ar, data.onMainChart);
    I32(ar, data.frequentlyUsed);
    I32(ar, data.passwordProtected);
    I32(ar, data.isSystem);
    Floats(ar, data.paramMin, 4);
    Floats(ar, data.paramMax, 4);
    Text(ar, name);
    for (int i = 0; i < 4; ++i) Text(ar, paramNames[static_cast<std::size_t>(i)]);
    U8(ar, data.paramCount);
    Text(ar, password);
    U8(ar, data.flagCA);
    Floats(ar, data.referenceLines, 7);
    Text(ar, lockText2);
    Floats(ar, data.paramExtra, 4);
    // The layout has no period entries; leftovers from an earlier load would otherwise hide the
    // defaults just read.
    if (ar.IsLoading()) periodParams.clear();
}
