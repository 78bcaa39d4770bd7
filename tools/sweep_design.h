#pragma once
// Sampling designs of a sweep: N points in the box of the --sweep ranges, for studies of more
// cells than a grid can cover. The random stream is our own and specified bit for bit, so that a
// seed gives the same points with every compiler and library and a study can be repeated
// exactly (the standard library's distributions are not specified to the bit).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/sim_options.h"

namespace pulmora {

// SplitMix64: a 64-bit counter through a mixing function; every seed, 0 included, is good.
class SampleStream {
public:
    explicit SampleStream(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform on [0, 1), in steps of 2^-53.
    double unit();
    // Uniform on 0 ... n - 1, without the bias of a plain modulo.
    std::uint64_t below(std::uint64_t n);

private:
    std::uint64_t state_;
};

// `points` rows of `axes` coordinates in [0, 1). A Latin hypercube cuts each axis into `points`
// equal strata and puts exactly one point in each, at a uniform place inside it; the strata are
// matched across the axes by independent random permutations. The random design draws every
// coordinate on its own.
std::vector<std::vector<double>> unitDesign(SampleDesign design, std::size_t points,
                                            std::size_t axes, std::uint64_t seed);

// A coordinate u in [0, 1) of the unit design at its place in the axis's range: linear, or
// (logarithmic) in a constant ratio, as a grid's axis is spaced.
double placeOnAxis(const SweepAxis& axis, double u);

} // namespace pulmora
