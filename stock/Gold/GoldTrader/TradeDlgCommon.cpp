/*
 * Provides the sound, drawing and number helpers shared by the trade windows. Sounds pass through
 * two installed callbacks held in one static object, which must be set before they have an effect.
 * The drawing helpers work on the caller's device context and put back the pens, brushes and fonts
 * they select, though not the text colour or background mode. Radio pictures are owned by one
 * object and lent to the buttons, while price texts and rounding are plain conversions.
 */
#include "Gold/GoldTrader/TradeDlgCommon.h"

#include <cmath>
#include <cstdlib>

#include "Gold/GoldTrader/GoldTraderDlg.h"
#include "controls/ImageHelpers.h"
#include "controls/MySkinRadioButton.h"
#include "core/ColorManager.h"
#include "data/PriceHelpers.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/Brush.h"
#include "platform/Dc.h"
#include "platform/DecimalText.h"
#include "platform/Font.h"
#include "platform/MessageQueue.h"
#include "platform/Pen.h"
#include "platform/Sound.h"
#include "platform/Utf.h"
#include "platform/WinUser.h"

namespace tradedlg {

namespace {

struct SoundHooks {
    std::function<bool()> on;
    std::function<void(int)> last;
};

// The static is created on first use, so the hooks can be reached without depending on the
// start-up order of other globals.
SoundHooks& Hooks() {
    static SoundHooks h;
    return h;
}

}  // namespace

void SetSoundHooks(std::function<bool()> soundOn, std::function<void(int kind)> lastSound) {
    Hooks().on = std::move(soundOn);
    Hooks().last = std::move(lastSound);
}

void PlayTradeSound(int kind, const char16_t* file) {
    // Recorded before the switch is asked, so a muted sound still becomes the last one.
    if (Hooks().last) Hooks().last(kind);
    if (Hooks().on && !Hooks().on()) return;
    const CString path = GetAppDir() + u"sound/" + file;
    // Plays in the background, does not cut off a sound already playing, and stays silent if the
    // file is missing.
    PlaySoundW(path.GetString(), nullptr, SND_FILENAME | SND_NOWAIT | SND_NOSTOP | SND_NODEFAULT | SND_ASYNC);
}

void DrawResultIcon(CDC* dc, int kind, int x, int y) {
    static const COLORREF kFill[] = {RGB(0x2E, 0xB8, 0x5C), RGB(0xE0, 0x3C, 0x3C), RGB(0xF0, 0xA0, 0x20)};
    // A kind outside 0 to 2 gets the attention colour, matching the mark drawn by the last branch.
    const COLORREF fill = kFill[kind < 0 || kind > 2 ? 2 : kind];
    CBrush brush(fill);
    CPen edge(PS_SOLID, 1, fill);
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = dc->SelectObject(&edge);
    dc->Ellipse(x, y, x + 32, y + 32);
    CPen mark(PS_SOLID, 3, RGB(255, 255, 255));
    dc->SelectObject(&mark);
    if (kind == ICON_SUCCESS) {
        dc->MoveTo(x + 8, y + 16);
        dc->LineTo(x + 14, y + 22);
        dc->LineTo(x + 24, y + 10);
    } else if (kind == ICON_FAILURE) {
        dc->MoveTo(x + 10, y + 10);
        dc->LineTo(x + 22, y + 22);
        dc->MoveTo(x + 22, y + 10);
        dc->LineTo(x + 10, y + 22);
    } else {
        dc->MoveTo(x + 16, y + 7);
        dc->LineTo(x + 16, y + 19);
        dc->MoveTo(x + 16, y + 23);
        dc->LineTo(x + 16, y + 26);
    }
    // The first pen and brush go back before the local ones are destroyed; a device context must
    // not be left holding a deleted object.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

int DrawTimeoutAdvice(CDC* dc, CFont* font, int x, int y, int width) {
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    int top = y;
    auto piece = [&](const CString& text, COLORREF colour, int gap) {
        CRect r(x, top + gap, x + width, top + gap + 20);
        // The first call only measures and stretches r to the wrapped height; the second draws in
        // it. The next piece starts below that bottom: one ending at 140 with a gap of 5 puts the
        // next at 145.
        dc->DrawText(text.GetString(), text.GetLength(), &r, DT_CALCRECT | DT_WORDBREAK);
        dc->SetTextColor(colour);
        dc->DrawText(text.GetString(), text.GetLength(), &r, DT_WORDBREAK);
        top = r.bottom;
    };
    piece(LANG_TEXT(12934), 0x0000FA, 0);
    piece(LANG_TEXT(12938) + LANG_TEXT(12942), 0xFFFF00, 5);
    piece(LANG_TEXT(12946), 0xFFFF00, 5);
    piece(LANG_TEXT(12950), 0xFFFF00, 5);
    piece(LANG_TEXT(12962) + LANG_TEXT(12966), 0xFFFF00, 10);
    if (old) dc->SelectObject(old);
    return top;
}

void DrawTextLines(CDC* dc, const CString& text, const CRect& rc) {
    CRect r = rc;
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text.GetString(), text.GetLength(), &r, DT_WORDBREAK | DT_END_ELLIPSIS | DT_LEFT);
}

// Kinds start at 2 and the manager's index at 0, so kind 114 reads index 112.
COLORREF Colour(int kind) { return CColorManager::GetInstance()->GetColor(kind - 2); }

RadioPictures::RadioPictures() {
    const UINT ids[4] = {463, 464, 461, 462};
    for (std::size_t i = 0; i < images.size(); ++i) LoadPngFromResource(ids[i], &images[i]);
}

RadioPictures::~RadioPictures() {
    for (Gdiplus::Image*& image : images) {
        delete image;
        image = nullptr;
    }
}

void SkinRadio(CMySkinRadioButton& radio, const RadioPictures& pictures, COLORREF highlight) {
    // The radio only borrows the pictures; their destructor deletes them, so they must outlive its
    // painting.
    radio.m_pImages = pictures.images;
    radio.m_crText = Colour(114);
    radio.m_crDisabledText = 0xFFFFFF;
    radio.m_crRadioBack = Colour(109);
    radio.m_crHighlight = highlight;
    if (radio.GetSafeHwnd()) radio.Invalidate(FALSE);
}

CString Fixed(double v, int digits) {
    CString f, s;
    // Builds the format first: digits 2 gives "%.2f", which turns 1.5 into "1.50". Negative digits
    // count as 0.
    f.Format(u"%%.%df", digits < 0 ? 0 : digits);
    s.Format(f.GetString(), v);
    return s;
}

double RoundTo(double v, int digits) {
    const double f = PowerOfTen(digits);
    // With 2 digits, 1.236 becomes 123.6, then 124, then 1.24; halves round away from zero.
    return std::round(v * f) / f;
}

std::string Narrow(const CString& s) { return platform::Utf16ToUtf8(s.view()); }

CString Wide(const std::string& s) { return CString(platform::Utf8ToUtf16(s).c_str()); }

double ParseNumber(const CString& text) { return platform::LeadingDecimal(text.view()); }

void ReloadAllTradeLists(CGoldTraderDlg* trader) {
    if (trader && trader->GetSafeHwnd()) trader->ReloadAllIndent();
}

}  // namespace tradedlg
