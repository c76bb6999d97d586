/*
 * Paints and drives a push button that has no window of its own: mouse callbacks set the hover and
 * pressed flags, ask the screen for a repaint and pass clicks to the handler with the control id.
 * Draw lays down a frame of the image strip, or else a third of the bitmap, and then the text. In
 * split mode DrawSplit takes the text apart with SplitSideCaption and SplitPriceString and sets
 * the pieces in different fonts. Repaints and tips reach the screen only after Create has stored
 * it.
 */
#include "chart/PriceButtonEx.h"

#include <algorithm>

#include "controls/VirtualScreen.h"
#include "platform/Cursor.h"
#include "platform/GdiPlus.h"

namespace {

int DecimalDigits(long long v) {
    if (v < 0) v = -v;
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

void MakeFont(CFont& f, int height) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 700;
    lf.lfCharSet = 136;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = FF_SWISS;
    const char16_t face[] = u"Microsoft Sans Serif";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    f.CreateFontIndirect(&lf);
}

}  // namespace

// When pipRatio is at least 10^digits the enlarged digits are looked for in the whole part,
// otherwise they are counted back from the end of the string. With digits 5 and ratio 10,
// "1.23456" gives head "1.23", big "45" and tail "6".
SplitPrice SplitPriceString(const CString& s, unsigned digits, unsigned pipRatio) {
    SplitPrice out;
    const int L = s.GetLength();
    long long pow10 = 1;
    for (unsigned i = 0; i < digits && i < 18; ++i) pow10 *= 10;
    const long long g = static_cast<long long>(pipRatio) / pow10;
    int headLen = L, bigLen = 0;
    if (g >= 1) {
        const long long u = 10 * g;
        long long v = 0;
        // Reads the whole part only, as the decimal point ends the loop; the bound on v stops it
        // before a long long could overflow.
        for (int i = 0; i < L && s[i] >= u'0' && s[i] <= u'9' && v < 100000000000000LL; ++i) v = v * 10 + (s[i] - u'0');
        const long long q = v / u;
        if (q > 0) {
            // With digits 2 and ratio 100, "1234.56" has g 1, u 10 and q 123, so the head is "12",
            // big is "34" and the tail is ".56".
            headLen = DecimalDigits(q) - 1;
            bigLen = 2;
        } else {
            const int d = DecimalDigits(v) - DecimalDigits(u);
            // Too few digits for a full pair: v 5 against u 10 gives d -1, so there is no head and
            // only one enlarged digit.
            headLen = std::max(d, 0);
            bigLen = std::max(d + 2, 0);
        }
    } else if (digits > 0) {
        const int k = DecimalDigits(pipRatio) - 1;
        int p = L - k - 1;
        if (p >= 0 && p < L && s[p] == u'.') --p;
        int first = p - 1;
        // A point between the two digits is stepped over and enlarged with them: digits 2 and
        // ratio 10 turn "1234.56" into "123", "4.5" and "6".
        if (first >= 0 && first < L && s[first] == u'.') --first;
        if (first <= 0) first = 0;
        if (p < 0) p = 0;
        headLen = first;
        bigLen = p - first + 1;
    }
    // Both digits and pip ratio 0 (or a string shorter than its parts): the whole text is the head.
    headLen = std::clamp(headLen, 0, L);
    bigLen = std::clamp(bigLen, 0, L - headLen);
    out.head = s.Left(headLen);
    out.big = s.Mid(headLen, bigLen);
    out.tail = s.Mid(headLen + bigLen);
    return out;
}

CPriceButtonEx::CPriceButtonEx() {
    MakeFont(m_fontBig, 30);
    MakeFont(m_fontLabel, 18);
    MakeFont(m_fontTail, 24);
}

CPriceButtonEx::~CPriceButtonEx() { delete m_pImage; }

// The old image is deleted before the new one is stored, so the caller must not pass the image
// already held.
void CPriceButtonEx::SetImage(Gdiplus::Image* image, int frames) {
    delete m_pImage;
    m_pImage = image;
    m_nFrames = frames;
    Invalidate();
}

void CPriceButtonEx::Create(CVirtualScreen* screen, int width, int height) {
    m_pScreen = screen;
    m_nWidth = width;
    m_nHeight = height;
    m_bPressed = m_bHover = 0;
}

void CPriceButtonEx::OnSize(int width, int height) {
    m_nWidth = width;
    m_nHeight = height;
}

void CPriceButtonEx::Invalidate() {
    if (m_pScreen) m_pScreen->InvalidateWnd(0, this);
}

BOOL CPriceButtonEx::OnSetCursor(int, int) {
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

void CPriceButtonEx::OnMouseEnter() {
    m_bHover = 1;
    if (m_pScreen) m_pScreen->SetTipText(m_strTip);
    Invalidate();
}

void CPriceButtonEx::OnMouseLeave() {
    m_bHover = 0;
    if (m_pScreen) m_pScreen->SetTipText(CString());
    Invalidate();
}

void CPriceButtonEx::OnLButtonDblClk(int, int) {
    m_bPressed = 0;
    Invalidate();
    if (m_bHover && m_pHandler) m_pHandler->OnPriceButtonDblClick(m_nCtrlId);
}

void CPriceButtonEx::OnLButtonDown(int, int) {
    m_bPressed = 1;
    Invalidate();
}

void CPriceButtonEx::OnLButtonUp(int, int) {
    m_bPressed = 0;
    Invalidate();
    // Hover decides whether a release counts as a click: pressing, dragging off and letting go
    // reports nothing, since OnMouseLeave has cleared m_bHover.
    if (m_bHover && m_pHandler) m_pHandler->OnPriceButtonClick(m_nCtrlId);
}

void CPriceButtonEx::Draw(int layer, CDC* dc) {
    if (layer != 0 || !dc) return;
    if (m_pImage) {
        int f = 0;
        if (!m_bEnabled)
            f = m_nFrames - 1;
        else if (m_bPressed || m_bHover)
            f = m_nFrames - 2;
        // The last frame is the disabled one and the frame before it serves hover and press. With
        // 3 frames these are 2 and 1; with 2, hover shares frame 0 with the normal state; a single
        // frame would give -1 without this floor.
        f = std::max(f, 0);
        Gdiplus::Graphics g(dc);
        // Frames are stacked vertically, each as high as the button, so f * m_nHeight is the top
        // of the chosen frame.
        g.DrawImage(m_pImage, Gdiplus::Rect(0, 0, m_nWidth, m_nHeight), 0, f * m_nHeight,
                    static_cast<int>(m_pImage->GetWidth()), m_nHeight, Gdiplus::UnitPixel);
    } else if (m_bitmap.GetSafeHandle()) {
        BITMAP bm{};
        m_bitmap.GetBitmap(&bm);
        const int third = bm.bmHeight / 3;
        const int part = !m_bHover ? 0 : m_bPressed ? 2 : 1;
        CDC mem;
        mem.CreateCompatibleDC(dc);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        dc->TransparentBlt(0, 0, m_nWidth, m_nHeight, &mem, 0, part * third, bm.bmWidth, third, RGB(0xFF, 0x00, 0xFF));
        if (old) mem.SelectObject(old);
    }
    if (m_strText.IsEmpty()) return;
    if (m_bSplit && m_strText.Find(u"---") < 0) {
        DrawSplit(dc);
        return;
    }
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = m_pFont ? dc->SelectObject(m_pFont) : nullptr;
    const COLORREF oldColour = dc->SetTextColor(m_bEnabled ? m_crText : m_crDisabledText);
    CRect rc(0, 0, m_nWidth, m_nHeight);
    dc->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(oldColour);
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
}

SideCaption SplitSideCaption(const CString& text) {
    const bool word = text.Find(u"Ask") >= 0 || text.Find(u"Bid") >= 0 || text.Find(u"Mua") >= 0 || text.Find(u"Bán") >= 0;
    // After a one-character label the next character is dropped as a separator: "S 1.25" gives "S"
    // and "1.25". After a word, Trim removes the space.
    SideCaption caption{text.Left(word ? 3 : 1), text.Mid(word ? 3 : 2)};
    caption.price.Trim();
    return caption;
}

void CPriceButtonEx::DrawSplit(CDC* dc) {
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // White on the coloured move backgrounds; before the first move there is none, and the
    // caption takes the owner's text colour so that it shows on a light strip too.
    const bool backed = m_pImage || m_bitmap.GetSafeHandle();
    const COLORREF oldColour = dc->SetTextColor(backed ? RGB(0xFF, 0xFF, 0xFF) : m_crText);
    CFont* oldFont = dc->SelectObject(&m_fontLabel);
    const SideCaption caption = SplitSideCaption(m_strText);
    const CString& label = caption.label;
    const SplitPrice parts = SplitPriceString(caption.price, m_nDigits, m_nPipRatio);
    CFont* edgeFont = m_bLargeTail ? &m_fontTail : &m_fontLabel;
    auto measure = [&](const CString& text, CFont* font) {
        // Leaves the font selected in the DC, which draw relies on for the text it puts out right
        // after measuring.
        dc->SelectObject(font);
        CRect rc(0, 0, 0, 0);
        if (!text.IsEmpty()) dc->DrawText(text, &rc, DT_CALCRECT | DT_SINGLELINE);
        return rc;
    };
    auto draw = [&](const CString& text, CFont* font, int left) {
        const CRect size = measure(text, font);
        const int top = (m_nHeight - size.Height()) / 2;
        CRect rc(left, top, left + size.Width(), top + size.Height());
        dc->DrawText(text, &rc, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
        return size.Width();
    };
    if (m_nSide == 1) {
        // The placement box keeps its last width, so an empty part still takes that room.
        int x = 5, w = 40;
        const std::pair<const CString*, CFont*> seq[] = {{&parts.head, edgeFont}, {&parts.big, &m_fontBig}, {&parts.tail, edgeFont}};
        for (const auto& [text, font] : seq) {
            if (!text->IsEmpty()) w = draw(*text, font, x);
            // An empty head advances x by the initial 40 plus 4, so the big digits start at 49; a
            // head 30 wide puts them at 39.
            x += w + 4;
        }
        const CRect l = measure(label, &m_fontLabel);
        draw(label, &m_fontLabel, m_nWidth - 5 - l.Width());
    } else {
        draw(label, &m_fontLabel, 5);
        // This layout runs from the right edge inwards, tail first, so the price keeps its right
        // margin whatever its width.
        int right = m_nWidth - 10;
        if (!parts.tail.IsEmpty()) {
            const CRect t = measure(parts.tail, edgeFont);
            draw(parts.tail, edgeFont, right - t.Width());
            right -= t.Width();
        }
        right -= 3;
        if (!parts.big.IsEmpty()) {
            const CRect b = measure(parts.big, &m_fontBig);
            draw(parts.big, &m_fontBig, right - b.Width());
            right -= b.Width();
        }
        if (!parts.head.IsEmpty()) {
            const CRect h = measure(parts.head, edgeFont);
            draw(parts.head, edgeFont, right - h.Width());
        }
    }
    dc->SelectObject(oldFont);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
