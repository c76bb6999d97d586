#include "dlg/FileNoticeText.h"

#include <cerrno>
#include <cstring>

#include "lang/TextRes.h"
#include "platform/Utf.h"

namespace {

constexpr int kDamagedText = 42700;      // damaged files, kept aside, defaults used
constexpr int kPartlyUsedText = 42724;   // damaged files, kept aside, their sound part still used
constexpr int kUnusableText = 42704;     // files or folders that cannot be read or written
constexpr int kKeptAsText = 42708;       // "Copy:"
constexpr int kNotKeptText = 42712;      // no copy could be kept
constexpr int kNotSavedText = 42800;     // files that could not be written, kept as they were

}  // namespace

CString WriteErrorText(int error) {
    switch (error) {
        case ENOSPC: return LANG_TEXT(42804);
        case EACCES:
        case EPERM: return LANG_TEXT(42808);
        case EROFS: return LANG_TEXT(42812);
        case EDQUOT: return LANG_TEXT(42816);
        case EFBIG: return LANG_TEXT(42820);
        default: break;
    }
    CString text;
    text.Format(u"%s %d (%s)", LANG_TEXT(42824).GetString(), error, platform::Utf8ToUtf16(std::strerror(error)).c_str());
    return text;
}

CString FileNotesText(const std::vector<platform::DamagedNote>& notes) {
    CString damaged, partlyUsed, unusable, notSaved;
    for (const platform::DamagedNote& n : notes) {
        CString line = u"\n" + n.path;
        if (!n.record.IsEmpty()) line += u" (" + n.record + u")";
        if (n.writeError) {
            notSaved += line + u"\n    " + WriteErrorText(n.writeError);
            continue;
        }
        if (n.unusable) {
            unusable += line;
            continue;
        }
        line += u"\n    ";
        line += n.kept.IsEmpty() ? LANG_TEXT(kNotKeptText) : LANG_TEXT(kKeptAsText) + u" " + n.kept;
        (n.soundPartUsed ? partlyUsed : damaged) += line;
    }
    CString text;
    if (!damaged.IsEmpty()) text += LANG_TEXT(kDamagedText) + damaged;
    if (!partlyUsed.IsEmpty()) text += (text.IsEmpty() ? CString() : CString(u"\n\n")) + LANG_TEXT(kPartlyUsedText) + partlyUsed;
    if (!unusable.IsEmpty()) text += (text.IsEmpty() ? CString() : CString(u"\n\n")) + LANG_TEXT(kUnusableText) + unusable;
    if (!notSaved.IsEmpty()) text += (text.IsEmpty() ? CString() : CString(u"\n\n")) + LANG_TEXT(kNotSavedText) + notSaved;
    return text;
}
