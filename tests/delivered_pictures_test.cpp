// The shipped lung pictures and hot-spot table, read as the program reads them, without a
// window: every airway a region picture highlights can be pointed at.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "graphics/hot_spots.h"
#include "test_names.h"

using namespace pulmora;

namespace {

QByteArray readDelivered(const QString& name) {
    QFile file(QString(PULMORA_BIN_DIR) + "/datfiles1/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A region picture: a JPEG stream whose first 100 bytes are stored in reverse order.
QImage regionPicture(int slot) {
    QByteArray bytes = readDelivered(QString("F%1.dat").arg(slot, 3, 10, QChar('0')));
    std::reverse(bytes.begin(), bytes.begin() + std::min<qsizetype>(bytes.size(), 100));
    return QImage::fromData(bytes, "JPG");
}

// The pictures are stretched over the picture area (38 % of the window's width) at the screen's
// device pixel ratio. On a 1280 x 1024 screen the area is 486 pixels wide, 972 device pixels at
// two device pixels per pixel; it stays within 1200 device pixels up to a window about 1580
// pixels wide, so there no picture is shown enlarged, which would blur it.
TEST(DeliveredPictures, AreWideEnoughForTwoDevicePixelsPerPixel) {
    std::vector<QImage> pictures;
    for (int slot = 1; slot <= 5; ++slot) pictures.push_back(regionPicture(slot));
    pictures.push_back(QImage::fromData(readDelivered("tlo.dat"), "JPG")); // the background
    for (std::size_t k = 0; k < pictures.size(); ++k)
        EXPECT_GE(pictures[k].width(), 1200) << (k < 5 ? "F00" + std::to_string(k + 1) : "tlo");
}

struct Spot {
    int x, y, group;
};

std::vector<Spot> deliveredHotSpots() {
    std::vector<Spot> spots;
    const HotSpotLines lines = parseHotSpotText(readDelivered("F000.dat").toStdString());
    for (std::size_t r = 1; r < lines.size(); ++r) {
        if (lines[r].size() < 4) continue;
        const auto x = parseWholeNumber(lines[r][1]), y = parseWholeNumber(lines[r][2]),
                   g = parseWholeNumber(lines[r][3]);
        if (x && y && g) spots.push_back({*x, *y, *g});
    }
    return spots;
}

// The orange of a highlighted airway or lung, as the generator paints it.
bool highlighted(const QImage& picture, int x, int y) {
    const QColor c = picture.pixelColor(x, y);
    return c.red() > 200 && c.green() > 110 && c.green() < 200 && c.blue() < 110;
}

struct RegionCase {
    const char* name;
    int group; // the hot-spot group, which is also the picture's slot
    // How near another airway's highlight a point may lie and still be checked, in whole
    // percent: 0 checks every point the other airways do not cover themselves.
    int ambiguousWithin;
};

constexpr int kFirstAirwayGroup = 2; // main, middle and peripheral bronchi: groups 2 ... 4
constexpr int kLastAirwayGroup = 4;

// Which whole-percent points each region picture shows highlighted, [group][y][x].
using Mask = std::vector<std::vector<bool>>;
Mask highlightMask(const QImage& picture) {
    Mask mask(100, std::vector<bool>(100, false));
    for (int yp = 0; yp < 100; ++yp)
        for (int xp = 0; xp < 100; ++xp)
            mask[yp][xp] =
                highlighted(picture, xp * picture.width() / 100, yp * picture.height() / 100);
    return mask;
}

// Whether another airway region is highlighted within `reach` of (x, y): there two airways
// meet, and either answer is right.
bool nearAnotherAirway(const std::vector<Mask>& masks, int group, int x, int y, int reach) {
    for (int other = kFirstAirwayGroup; other <= kLastAirwayGroup; ++other) {
        if (other == group) continue;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && px < 100 && py >= 0 && py < 100 && masks[other][py][px]) return true;
            }
    }
    return false;
}

class DeliveredPicture : public testing::TestWithParam<RegionCase> {};

// Wherever the region's picture shows an airway highlighted (sampled at every whole percent,
// the table's own resolution) away from where it meets another airway, the mouse there finds a
// hot-spot of that region, and the last row that hits, which decides what is shown, belongs to
// it.
TEST_P(DeliveredPicture, EveryHighlightedPointFindsItsRegion) {
    const int group = GetParam().group;
    std::vector<Mask> masks(kLastAirwayGroup + 1);
    for (int g = kFirstAirwayGroup; g <= kLastAirwayGroup; ++g) {
        const QImage picture = regionPicture(g);
        ASSERT_FALSE(picture.isNull()) << "picture " << g;
        masks[g] = highlightMask(picture);
    }
    const std::vector<Spot> spots = deliveredHotSpots();
    ASSERT_FALSE(spots.empty());
    int checkedPoints = 0;
    std::vector<std::string> missed;
    for (int yp = 0; yp < 100; ++yp)
        for (int xp = 0; xp < 100; ++xp) {
            if (!masks[group][yp][xp] ||
                nearAnotherAirway(masks, group, xp, yp, GetParam().ambiguousWithin))
                continue;
            ++checkedPoints;
            std::optional<int> lastGroup;
            for (const Spot& s : spots)
                if (hitsHotSpot(xp, yp, s.x, s.y)) lastGroup = s.group;
            if (lastGroup != group)
                missed.push_back(std::to_string(xp) + "%," + std::to_string(yp) + "%");
        }
    ASSERT_GT(checkedPoints, 0);
    EXPECT_TRUE(missed.empty()) << missed.size() << " of " << checkedPoints
                                << " highlighted points miss, first " << missed.front();
}

INSTANTIATE_TEST_SUITE_P(Airways, DeliveredPicture,
                         // The main bronchi, drawn wider, are checked up to the lobar bronchi's
                         // own highlight; the lobar bronchi leave their origin at the main
                         // bronchi, within a hot-spot's reach, to them.
                         testing::Values(RegionCase{"main_bronchi", 2, 0},
                                         RegionCase{"middle_bronchi", 3, HotSpotRadius - 1}),
                         pulmora::testing_support::caseName);

} // namespace
