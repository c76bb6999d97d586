// What the close, stop-loss and one-click windows share: their sounds, the result pictures, the
// time-out advice, price texts and the reload after a time-out.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/WinTypes.h"

class CDC;
class CFont;
class CGoldTraderDlg;
class CMySkinRadioButton;
namespace Gdiplus {
class Image;
}

namespace tradedlg {

// Last-sound kinds the trade facade records.
enum TradeSoundKind : int { SOUND_DEAL_BUILD = 0, SOUND_DEAL_CLOSE = 1, SOUND_PENDING = 2, SOUND_PL_SET = 3 };

// Records the sound as the last one and plays "sound/<file>" when the facade's sound switch is on.
void PlayTradeSound(int kind, const char16_t* file);
// The trade facade's sound switch and last-sound record (installed by the program; without them
// sounds play and nothing is recorded).
void SetSoundHooks(std::function<bool()> soundOn, std::function<void(int kind)> lastSound);

// The result pictures: 0 success tick, 1 failure cross, 2 attention mark; 32 x 32 at (x, y).
enum ResultIcon : int { ICON_SUCCESS = 0, ICON_FAILURE = 1, ICON_ATTENTION = 2 };
void DrawResultIcon(CDC* dc, int kind, int x, int y);

// The advice after a time-out, word-wrapped from (x, y): the warning in red, then the rest in
// yellow. Returns the bottom of the last line.
int DrawTimeoutAdvice(CDC* dc, CFont* font, int x, int y, int width);

// A colour kind of the skins (kinds 2 to 179) in the current skin.
COLORREF Colour(int kind);

// The trade windows' radio pictures, one set per window: 463 clear, 464 chosen, 461 and 462 the
// same greyed.
class RadioPictures {
public:
    RadioPictures();
    ~RadioPictures();
    RadioPictures(const RadioPictures&) = delete;
    RadioPictures& operator=(const RadioPictures&) = delete;
    std::array<Gdiplus::Image*, 4> images{};
};
// A radio in the skin's colours with the pictures: the text in kind 114 on the body's kind 109,
// a chosen one white on `highlight`.
void SkinRadio(CMySkinRadioButton& radio, const RadioPictures& pictures, COLORREF highlight);

// "%.<digits>f" of a price.
CString Fixed(double v, int digits);
double RoundTo(double v, int digits);
// The leading number of a box's text, a comma typed for the point read as the point; 0 for none.
double ParseNumber(const CString& text);
std::string Narrow(const CString& s);
CString Wide(const std::string& s);

// After a time-out the request may have been carried out: the session reconnects, which loads
// every trade list again.
void ReloadAllTradeLists(CGoldTraderDlg* trader);

// Word-wrapped lines of 20 pixels in the rectangle, as many as fit.
void DrawTextLines(CDC* dc, const CString& text, const CRect& rc);

}  // namespace tradedlg
