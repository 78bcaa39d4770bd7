#include "tools/sweep_design.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace pulmora {

std::uint64_t SampleStream::next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double SampleStream::unit() {
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

std::uint64_t SampleStream::below(std::uint64_t n) {
    // Draws from the largest multiple of n are uniform modulo n; the rest is drawn again.
    const std::uint64_t limit = ~0ULL - (~0ULL % n + 1) % n;
    for (;;) {
        const std::uint64_t x = next();
        if (x <= limit) return x % n;
    }
}

std::vector<std::vector<double>> unitDesign(SampleDesign design, std::size_t points,
                                            std::size_t axes, std::uint64_t seed) {
    std::vector<std::vector<double>> rows(points, std::vector<double>(axes));
    SampleStream stream(seed);
    std::vector<std::size_t> strata(points);
    // Axis by axis, so that adding an axis leaves the first axes' values as they were.
    for (std::size_t a = 0; a < axes; ++a) {
        if (design == SampleDesign::Random) {
            for (std::size_t i = 0; i < points; ++i) rows[i][a] = stream.unit();
            continue;
        }
        std::iota(strata.begin(), strata.end(), std::size_t{0});
        for (std::size_t i = points; i > 1; --i) // Fisher-Yates
            std::swap(strata[i - 1], strata[stream.below(i)]);
        for (std::size_t i = 0; i < points; ++i) {
            const double u = (static_cast<double>(strata[i]) + stream.unit()) / points;
            // (k + u) / n rounds up to the next stratum only when u is within 2^-53 of 1.
            rows[i][a] = std::min(u, std::nextafter((strata[i] + 1.0) / points, 0.0));
        }
    }
    return rows;
}

double placeOnAxis(const SweepAxis& a, double u) {
    return a.logarithmic ? a.from * std::pow(a.to / a.from, u) : a.from + (a.to - a.from) * u;
}

} // namespace pulmora
