// Every picture the program draws for itself shows its mark: each state image, laid on the ground
// its window puts it on in each skin it is used in, has a mark that stands out from what is around
// it (the ground, or the plate the state draws) by a clear contrast, and that mark is a mark, not
// a filled blob. A contact sheet of every state on its grounds is written for a reader.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "controls/SkinImages.h"
#include "core/ColorManager.h"
#include "platform/Resource.h"

namespace {
namespace contrast {

namespace fs = std::filesystem;

enum SkinUse { kBlackSkin = 1, kWhiteSkin = 2, kBothSkins = 3 };

// A ground: a colour kind of the skin, or a fixed colour (COLORREF) where the window fills its own.
struct Ground {
    int kind = -1;
    COLORREF black = 0, white = 0;
};
constexpr Ground Kind(int k) { return Ground{k, 0, 0}; }
constexpr Ground Fixed(COLORREF black, COLORREF white) { return Ground{-1, black, white}; }

struct Picture {
    const char* what;
    platform::ResType type;  // for a resource
    unsigned id;             // 0: the file below
    const char* file;        // under the program folder
    int states;
    bool vertical;
    int skins;
    Ground ground;
    bool keyed;         // magenta is see-through (bitmaps drawn with a colour key)
    bool lastIsDimmed;  // the last state is the disabled look
};

using platform::ResType;

// Grounds: the mini window's title strip is colour kind 6 and its side buttons sit on kind 6 in the
// black skin and kind 94 in the white one; the main window's caption strip is kind 6; the chart
// title bar's tool buttons lie on kind 50 and its overflow and linkage buttons on their own face
// (white skin 0xF9F6F1, black 0x1A1A1A); the chart tool strip's on 0xFAFAFA / 0x141414; a business
// pane's maximise button on 0xFFFFFF / 0x1A1A1A.
const Picture kPictures[] = {
    // The mini window.
    {"mini close", ResType::Png, 651, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"mini close", ResType::Png, 658, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"mini minimise", ResType::Png, 650, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"mini minimise", ResType::Png, 648, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"mini back", ResType::Png, 652, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"mini back", ResType::Png, 5642, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"mini trade pane", ResType::Png, 688, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"mini trade pane", ResType::Png, 687, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"mini hide", ResType::Png, 654, nullptr, 4, true, kWhiteSkin, Kind(94), false, true},
    {"mini hide", ResType::Png, 654, nullptr, 4, true, kBlackSkin, Kind(6), false, true},
    {"mini hide", ResType::Png, 659, nullptr, 4, true, kBlackSkin, Kind(6), false, true},
    {"mini hidden", ResType::Png, 662, nullptr, 3, true, kWhiteSkin, Kind(94), false, false},
    {"mini hidden", ResType::Png, 662, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"mini deposit", ResType::Png, 653, nullptr, 4, true, kWhiteSkin, Kind(94), false, true},
    {"mini deposit", ResType::Png, 657, nullptr, 4, true, kBlackSkin, Kind(6), false, true},
    {"mini demo to real", ResType::Png, 699, nullptr, 4, true, kWhiteSkin, Kind(94), false, true},
    {"mini demo to real", ResType::Png, 698, nullptr, 4, true, kBlackSkin, Kind(6), false, true},
    {"mini fold", ResType::Png, 655, nullptr, 3, true, kBothSkins, Fixed(0x3D3D3D, 0xFFFFFF), false, false},
    {"mini fold", ResType::Png, 660, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"mini unfold", ResType::Png, 656, nullptr, 4, true, kBothSkins, Fixed(0x3D3D3D, 0xFFFFFF), false, true},
    // The main window's caption strip.
    {"caption minimise", ResType::Png, 666, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"caption maximise", ResType::Png, 667, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"caption restore", ResType::Png, 665, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"caption close", ResType::Png, 668, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"caption mini mode", ResType::Png, 663, nullptr, 3, true, kWhiteSkin, Kind(6), false, false},
    {"caption minimise", ResType::Png, 5672, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"caption maximise", ResType::Png, 5669, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"caption restore", ResType::Png, 5671, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"caption close", ResType::Png, 5670, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    {"caption mini mode", ResType::Png, 664, nullptr, 3, true, kBlackSkin, Kind(6), false, false},
    // The chart title bar (one picture for both skins).
    {"title move right", ResType::Png, 0, "img/kline-right.png", 2, true, kBothSkins, Kind(50), false, false},
    {"title move left", ResType::Png, 0, "img/kline-left.png", 2, true, kBothSkins, Kind(50), false, false},
    {"title zoom out", ResType::Png, 0, "img/zoom-in.png", 2, true, kBothSkins, Kind(50), false, false},
    {"title zoom in", ResType::Png, 0, "img/zoom-out.png", 2, true, kBothSkins, Kind(50), false, false},
    {"title crosshair", ResType::Png, 0, "img/kline-+Line.png", 2, true, kBothSkins, Kind(50), false, false},
    {"title drawing tools", ResType::Png, 0, "img/kline-linetool.png", 2, true, kBothSkins, Kind(50), false, false},
    {"title left indent", ResType::Png, 0, "img/Size_left.png", 3, false, kBothSkins, Kind(50), false, false},
    {"title right indent", ResType::Png, 0, "img/Size_right.png", 3, false, kBothSkins, Kind(50), false, false},
    // The chart tool strip, on its own face.
    {"tools switch chart", ResType::Png, 0, "img/SwichChart.png", 3, false, kBothSkins, Fixed(0x141414, 0xFAFAFA), false, false},
    {"tools deal lines", ResType::Png, 0, "img/DealLine.png", 3, false, kBothSkins, Fixed(0x141414, 0xFAFAFA), false, false},
    {"tools move to last", ResType::Png, 0, "img/KlinePos.png", 3, false, kBothSkins, Fixed(0x141414, 0xFAFAFA), false, false},
    {"tools indicators", ResType::Png, 0, "img/ZhiBiaoMgr.png", 3, false, kBothSkins, Fixed(0x141414, 0xFAFAFA), false, false},
    {"tools refresh", ResType::Png, 0, "img/refreshdata.png", 3, false, kBothSkins, Fixed(0x141414, 0xFAFAFA), false, false},
    {"title overflow", ResType::Png, 0, "img/kline-btn-list.png", 2, false, kBothSkins, Fixed(0x1A1A1A, 0xF9F6F1), false, false},
    {"title linkage", ResType::Png, 0, "img/kline-link.png", 2, true, kBothSkins, Fixed(0x1A1A1A, 0xF9F6F1), false, false},
    // A business pane's maximise and restore buttons, in the skin's folder.
    {"pane maximise", ResType::Png, 0, "img/black/BusinessWnd_Max.png", 2, false, kBlackSkin, Fixed(0x1A1A1A, 0xFFFFFF), false, false},
    {"pane maximise", ResType::Png, 0, "img/white/BusinessWnd_Max.png", 2, false, kWhiteSkin, Fixed(0x1A1A1A, 0xFFFFFF), false, false},
    {"pane restore", ResType::Png, 0, "img/black/BusinessWnd_Restore.png", 2, false, kBlackSkin, Fixed(0x1A1A1A, 0xFFFFFF), false, false},
    {"pane restore", ResType::Png, 0, "img/white/BusinessWnd_Restore.png", 2, false, kWhiteSkin, Fixed(0x1A1A1A, 0xFFFFFF), false, false},
    // The login window's minimise and close buttons: on the new background's caption band (its
    // colour at their spot) and, keyed, on the classic background's blue band.
    {"login minimise", ResType::Png, 0, "img/btn-min.png", 3, true, kBothSkins, Fixed(0x5C311D, 0x5C311D), false, false},
    {"login close", ResType::Png, 0, "img/btn-close.png", 3, true, kBothSkins, Fixed(0x5C311D, 0x5C311D), false, false},
    {"login minimise", ResType::Bitmap, 0, "img/login-min.bmp", 2, true, kBothSkins, Fixed(0xBA5F2A, 0xBA5F2A), true, false},
    {"login close", ResType::Bitmap, 0, "img/login-close.bmp", 2, true, kBothSkins, Fixed(0xBA5F2A, 0xBA5F2A), true, false},
    // The order window's details chevron, on the window's body (kind 109 of the trade windows,
    // entry 107 of the set).
    {"order details open", ResType::Png, 691, nullptr, 3, true, kBlackSkin, Kind(107), false, false},
    {"order details open", ResType::Png, 692, nullptr, 3, true, kWhiteSkin, Kind(107), false, false},
    {"order details folded", ResType::Png, 693, nullptr, 3, true, kBlackSkin, Kind(107), false, false},
    {"order details folded", ResType::Png, 694, nullptr, 3, true, kWhiteSkin, Kind(107), false, false},
    // The chart title bar's overflow-menu pictures, keyed, on the darkest menu a kit style gives
    // (0x2E2E2E) and on a white one: a menu's ground follows the kit style, not the skin.
    {"menu drawing tools", ResType::Bitmap, 606, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu move left", ResType::Bitmap, 607, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu move right", ResType::Bitmap, 608, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu zoom out", ResType::Bitmap, 609, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu zoom in", ResType::Bitmap, 610, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu crosshair", ResType::Bitmap, 670, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu move to last", ResType::Bitmap, 53200, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu left indent", ResType::Bitmap, 53201, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    {"menu right indent", ResType::Bitmap, 53202, nullptr, 1, true, kBothSkins, Fixed(0x2E2E2E, 0xFFFFFF), true, false},
    // The trade lists' cell buttons, over the lists' rows.
    // The network tip's close button on its bubble (the tip's colour kind 21).
    {"network tip close", ResType::Bitmap, 440, nullptr, 3, true, kBothSkins, Kind(19), true, false},
    {"list cell close", ResType::Bitmap, 1671, nullptr, 1, true, kBlackSkin, Kind(94), true, false},
    {"list cell close", ResType::Bitmap, 582, nullptr, 1, true, kWhiteSkin, Kind(94), true, false},
};

fs::path ProgramDir() { return fs::canonical("/proc/self/exe").parent_path(); }

QImage Load(const Picture& p) {
    QImage img;
    if (p.id) {
        const auto bytes = platform::Resource::Find(p.type, p.id);
        if (bytes) img.loadFromData(bytes->data(), static_cast<int>(bytes->size()));
    } else {
        img.load(QString::fromStdString((ProgramDir() / p.file).string()));
    }
    img = img.convertToFormat(QImage::Format_ARGB32);
    if (p.keyed)
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFFu) == 0xFF00FFu) img.setPixel(x, y, 0);
    return img;
}

QColor GroundOf(const Picture& p, bool white) {
    COLORREF c = white ? p.ground.white : p.ground.black;
    if (p.ground.kind >= 0) {
        CColorManager* colours = CColorManager::GetInstance();
        const int before = colours->m_nSkin;
        colours->m_nSkin = white ? 1 : 0;
        c = colours->GetColor(p.ground.kind);
        colours->m_nSkin = before;
    }
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// One state laid on the ground: what the window shows.
QImage StateOnGround(const QImage& strip, const Picture& p, int state, const QColor& ground) {
    const int w = p.vertical ? strip.width() : strip.width() / p.states;
    const int h = p.vertical ? strip.height() / p.states : strip.height();
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(ground);
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), strip, QRect(p.vertical ? 0 : state * w, p.vertical ? state * h : 0, w, h));
    return out;
}

double Luminance(QRgb c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is wrong with one state as shown, or nothing. The state's own face is its most common
// colour (the ground, or the plate it draws); the mark is what differs from it by the contrast
// asked for. A mark that fills its box is a blob (a thin bar is a mark).
std::string Fault(const QImage& shown, double contrast) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) ++counts[shown.pixel(x, y) | 0xFF000000u];
    const QRgb face = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    int marks = 0, l = shown.width(), t = shown.height(), r = -1, b = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (Contrast(shown.pixel(x, y), face) >= contrast) {
                ++marks;
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }
    if (marks < 6) return "no mark stands out from its face (" + std::to_string(marks) + " pixels)";
    const int bw = r - l + 1, bh = b - t + 1;
    if (std::min(bw, bh) > 3 && marks * 4 > bw * bh * 3)
        return "its mark is a filled blob (" + std::to_string(marks) + " of " + std::to_string(bw * bh) + " pixels)";
    return {};
}

std::string ArtefactPath(const std::string& name) {
    const char* dir = std::getenv("KVZ3_TEST_ARTEFACTS");
    const fs::path folder = fs::path(dir ? dir : "artefacts") / "pictures";
    fs::create_directories(folder);
    return (folder / (name + ".png")).string();
}

TEST(PictureContrast, EveryStateShowsItsMarkOnItsGroundInEachSkin) {
    RegisterSkinImages();
    // Rows of a picture in one skin, its states side by side, enlarged; the rows in four columns.
    constexpr int kScale = 2, kCell = 40 * kScale, kLabel = 150, kColumns = 4;
    constexpr int kColumnWidth = kLabel + 4 * (kCell + 6) + 20;
    int rows = 0;
    for (const Picture& p : kPictures) rows += (p.skins & kBlackSkin ? 1 : 0) + (p.skins & kWhiteSkin ? 1 : 0);
    const int perColumn = (rows + kColumns - 1) / kColumns;
    QImage sheet(kColumns * kColumnWidth, perColumn * (kCell + 6), QImage::Format_RGB32);
    sheet.fill(QColor(128, 128, 128));
    QPainter paint(&sheet);
    int row = 0;
    for (const Picture& p : kPictures) {
        const std::string name = std::string(p.what) + " (" + (p.id ? std::to_string(p.id) : std::string(p.file)) + ")";
        const QImage strip = Load(p);
        if (strip.isNull()) {
            ADD_FAILURE() << name << " is not there";
            continue;
        }
        for (bool white : {false, true}) {
            if (!(p.skins & (white ? kWhiteSkin : kBlackSkin))) continue;
            const QColor ground = GroundOf(p, white);
            const int x0 = row / perColumn * kColumnWidth, y = row % perColumn * (kCell + 6);
            ++row;
            paint.setPen(Qt::black);
            paint.drawText(QRect(x0 + 4, y, kLabel - 8, kCell), Qt::AlignVCenter | Qt::TextWordWrap,
                           QString::fromStdString(name + (white ? " white" : " black")));
            for (int s = 0; s < p.states; ++s) {
                const QImage shown = StateOnGround(strip, p, s, ground);
                // A disabled look is meant to be dimmer, but still seen.
                const bool dimmed = p.lastIsDimmed && s == p.states - 1;
                const std::string fault = Fault(shown, dimmed ? 2.0 : 3.0);
                EXPECT_EQ(fault, "") << name << ", state " << s << ", " << (white ? "white" : "black") << " skin";
                const QRect at(x0 + kLabel + s * (kCell + 6), y, shown.width() * kScale, shown.height() * kScale);
                paint.drawImage(at, shown);
                if (!fault.empty()) {
                    paint.setPen(QPen(Qt::red, 3));
                    paint.drawRect(at.adjusted(-2, -2, 2, 2));
                }
            }
        }
    }
    paint.end();
    sheet.save(QString::fromStdString(ArtefactPath("contrast_sheet")));
}

// The check itself: a filled plate, a mark too pale for its ground and a blank state are caught;
// a thin bar and a cross are marks.
TEST(PictureContrast, TheCheckTellsAMarkFromABlobAndFromNothing) {
    auto canvas = [](QColor ground) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(ground);
        return img;
    };
    QImage blob = canvas(QColor(0x3D, 0x3D, 0x3D));
    QPainter(&blob).fillRect(QRect(4, 5, 12, 10), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_NE(Fault(blob, 3.0).find("blob"), std::string::npos);
    QImage pale = canvas(QColor(0xF9, 0xF6, 0xF1));
    QPainter(&pale).fillRect(QRect(4, 9, 12, 2), QColor(0x9A, 0xA4, 0xB4));
    EXPECT_NE(Fault(pale, 3.0).find("no mark"), std::string::npos);
    EXPECT_NE(Fault(canvas(Qt::white), 3.0).find("no mark"), std::string::npos);
    QImage bar = canvas(QColor(0xF9, 0xF6, 0xF1));
    QPainter(&bar).fillRect(QRect(4, 9, 12, 2), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(Fault(bar, 3.0), "");
    QImage cross = canvas(QColor(0x1A, 0x1A, 0x1A));
    {
        QPainter p(&cross);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(4, 4, 15, 15);
        p.drawLine(15, 4, 4, 15);
    }
    EXPECT_EQ(Fault(cross, 3.0), "");
}

}  // namespace contrast
}  // namespace
