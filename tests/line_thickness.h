#pragma once
// How thick a drawing's lines are, measured on its pixels.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pulmora::testing_support {

// How thick the lines of `colour` are: for each of its pixels the shorter of its horizontal
// and vertical runs of that colour, the median over all of them (0 when there is none). A
// picture enlarged from the screen's pixels has blocks as thick as the enlargement.
inline int medianLineThickness(const QImage& picture, const QColor& colour) {
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb c = colour.rgb();
    const int W = image.width(), H = image.height();
    std::vector<int> across(std::size_t(W) * H, 0), down(std::size_t(W) * H, 0);
    auto at = [&](int x, int y) { return std::size_t(y) * W + x; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W;) {
            int end = x;
            while (end < W && image.pixel(end, y) == c) ++end;
            for (int k = x; k < end; ++k) across[at(k, y)] = end - x;
            x = end == x ? x + 1 : end;
        }
    for (int x = 0; x < W; ++x)
        for (int y = 0; y < H;) {
            int end = y;
            while (end < H && image.pixel(x, end) == c) ++end;
            for (int k = y; k < end; ++k) down[at(x, k)] = end - y;
            y = end == y ? y + 1 : end;
        }
    std::vector<int> thickness;
    for (std::size_t i = 0; i < across.size(); ++i)
        if (across[i] > 0) thickness.push_back(std::min(across[i], down[i]));
    if (thickness.empty()) return 0;
    std::nth_element(thickness.begin(), thickness.begin() + thickness.size() / 2, thickness.end());
    return thickness[thickness.size() / 2];
}

} // namespace pulmora::testing_support
