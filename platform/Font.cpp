/*
 * Turns a LOGFONTW into a registered font object backed by a QFont. The create functions gather
 * their arguments into a LOGFONTW and end in NewFont, which has MakeQFont choose families through
 * MapFace and work out the pixel size, then registers the result for a handle. The CFont methods
 * take ownership of that handle, while the free functions hand it to the caller, who must delete
 * it.
 */
#include "platform/Font.h"

#include <QFontMetrics>
#include <QHash>
#include <cmath>

#include "platform/qt/GdiData.h"

namespace platform::gdi {

namespace {
const QStringList& CjkFamilies() {
    static const QStringList l{"WenQuanYi Zen Hei", "Noto Sans CJK SC", "Droid Sans Fallback"};
    return l;
}
}  // namespace

// The one table from the Windows faces the program names to families installed on Linux. Every
// list ends with a CJK family so Chinese text never falls back to boxes.
QStringList MapFace(const QString& faceIn) {
    // The lookup ignores case, outer spaces and a leading '@': " @SimSun" is found as "simsun".
    QString face = faceIn.trimmed();
    if (face.startsWith('@')) face = face.mid(1);  // vertical variant: same glyphs here
    static const QHash<QString, int> table = {
        {"宋体", 0}, {"simsun", 0}, {"新宋体", 0}, {"nsimsun", 0}, {"微软雅黑", 0},
        {"microsoft yahei", 0}, {"黑体", 0}, {"simhei", 0}, {"楷体", 0}, {"仿宋", 0},
        {"細明體", 0}, {"新細明體", 0}, {"pmingliu", 0}, {"mingliu", 0},
        {"arial", 1}, {"microsoft sans serif", 1}, {"ms sans serif", 1}, {"ms shell dlg", 1},
        {"ms shell dlg 2", 1}, {"tahoma", 1}, {"verdana", 1}, {"segoe ui", 1}, {"system", 1},
        {"helvetica", 1}, {"", 1},
        {"courier new", 2}, {"courier", 2}, {"consolas", 2}, {"fixedsys", 2}, {"terminal", 2},
        {"times new roman", 3},
    };
    QStringList out;
    const auto it = table.find(face.toLower());
    // A face not in the table gives -1 and keeps its own name first, so an installed family of
    // that name is still used.
    switch (it == table.end() ? -1 : it.value()) {
    // Returns at once because the CJK families are appended after the switch and would otherwise
    // be listed twice.
    case 0: return CjkFamilies();
    case 1: out = {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"}; break;
    case 2: out = {"Liberation Mono", "DejaVu Sans Mono", "WenQuanYi Zen Hei Mono"}; break;
    case 3: out = {"Liberation Serif", "DejaVu Serif"}; break;
    default: out = {face, "DejaVu Sans"}; break;
    }
    out += CjkFamilies();
    return out;
}

QFont MakeQFont(const LOGFONTW& lf) {
    // The scan stops at LF_FACESIZE because a name that fills the array has no terminator.
    int len = 0;
    while (len < LF_FACESIZE && lf.lfFaceName[len]) ++len;
    const QString face = QString::fromUtf16(lf.lfFaceName, len);
    QFont f;
    f.setFamilies(MapFace(face));
    f.setStyleHint(QFont::SansSerif);
    // A weight of 0 or less means no preference and becomes normal, 400. Others are held to the 1
    // to 1000 that Qt accepts.
    const int weight = lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 1, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    // The sign chooses the meaning: 0 gives 12 pixels, -16 an em of 16. The negation is done in 64
    // bits because the lowest LONG has no positive counterpart.
    LONG h = lf.lfHeight;
    if (h == 0) {
        f.setPixelSize(12);
    } else if (h < 0) {
        // Character height: the em size.
        f.setPixelSize(std::max<int>(1, static_cast<int>(-static_cast<std::int64_t>(h))));
    } else {
        // Cell height (ascent + descent): scale the em so the cell comes out at h.
        f.setPixelSize(std::max<int>(1, h));
        const int cell = QFontMetrics(f).height();
        // The font was first set with an em of h to measure its cell. With h = 20 and a measured
        // cell of 24, the em becomes 20 * 20 / 24, rounded to 17. Working in double keeps h * h
        // from overflowing.
        if (cell > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(double(h) * h / cell))));
    }
    return f;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {
HGDIOBJ NewFont(const LOGFONTW& lf) {
    auto d = std::make_shared<FontData>();
    d->lf = lf;
    // Ends the stored name even if the caller's array was full, so readers of the stored LOGFONTW
    // get a terminated string.
    d->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    d->SetFont(MakeQFont(d->lf));
    return Register(d);
}

// Copies at most LF_FACESIZE - 1 characters and then the terminator; a null face gives an empty
// name.
void CopyFace(LOGFONTW& lf, LPCWSTR face) {
    int i = 0;
    if (face)
        for (; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    lf.lfFaceName[i] = 0;
}
}  // namespace

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf) { return lf ? Own(NewFont(*lf)) : FALSE; }

// MakeQFont reads the height, weight, style flags, quality and face. The other values stay in the
// stored LOGFONTW, from which GetLogFont returns them.
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    CopyFace(lf, faceName);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, LPCWSTR faceName, CDC* dc) {
    LOGFONTW lf{};
    // Still tenths of a point here; CreatePointFontIndirect converts it to pixels.
    lf.lfHeight = pointSize;
    lf.lfCharSet = DEFAULT_CHARSET;
    CopyFace(lf, faceName);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lf, CDC*) {
    if (!lf) return FALSE;
    // Works on a copy, so the caller's structure keeps its point size. 720 is 72 points to the
    // inch times ten: a height of 90 (9 points) gives 90 * 96 / 720 = 12, stored as -12. The sign
    // passed in does not matter.
    LOGFONTW l = *lf;
    // Tenths of a point at 96 dpi, as a character height.
    l.lfHeight = -static_cast<LONG>(std::lround(std::abs(lf->lfHeight) * 96.0 / 720.0));
    return CreateFontIndirect(&l);
}

int CFont::GetLogFont(LOGFONTW* lf) const { return GetObject(sizeof(LOGFONTW), lf); }

CFont* CFont::FromHandle(HFONT h) {
    // The kind is checked before the cast, because Wrapper returns a wrapper for any kind of
    // object.
    auto d = LookupAs<FontData>(h, Kind::Font);
    return d ? static_cast<CFont*>(Wrapper(h)) : nullptr;
}

HFONT CreateFontIndirect(const LOGFONTW* lf) { return lf ? static_cast<HFONT>(NewFont(*lf)) : nullptr; }

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // LOGFONTW holds these fields as bytes, so only the low eight bits of each DWORD are kept.
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    CopyFace(lf, faceName);
    return CreateFontIndirect(&lf);
}
