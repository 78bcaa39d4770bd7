#include "core/fast_atan.h"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace pulmora;

namespace {

// Distance in units in the last place between two finite doubles (or infinities), counting
// across zero.
std::int64_t ulpDistance(double a, double b) {
    auto ordered = [](double v) {
        const auto bits = std::bit_cast<std::int64_t>(v);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

struct Case {
    const char* what;
    double x;
    double atanX; // correctly rounded, computed at 200 bits
};

// Edge cases: signed zeros, subnormals, the ends of the table (2^-7 and 2^7), nodes and slice
// edges, classical angles, and arguments so large that only pi/2 remains.
const Case kCases[] = {
    {"+0", 0x0.0p+0, 0x0.0p+0},
    {"-0", -0x0.0p+0, -0x0.0p+0},
    {"smallest denormal", 0x0.0000000000001p-1022, 0x0.0000000000001p-1022},
    {"negative denormal", -0x0.0123456789abdp-1022, -0x0.0123456789abdp-1022},
    {"largest denormal", 0x0.fffffffffffffp-1022, 0x0.fffffffffffffp-1022},
    {"smallest normal", 0x1.0000000000000p-1022, 0x1.0000000000000p-1022},
    {"2^-27", 0x1.0000000000000p-27, 0x1.0000000000000p-27},
    {"just below 2^-7", 0x1.fffffffffffffp-8, 0x1.fffd555bbba96p-8},
    {"2^-7", 0x1.0000000000000p-7, 0x1.fffd555bbba97p-8},
    {"just above 2^-7", 0x1.0000000000001p-7, 0x1.fffd555bbba99p-8},
    {"first node", 0x1.0400000000000p-7, 0x1.03fe9a6dca866p-7},
    {"next to a node", 0x1.3bfffffffffffp-3, 0x1.39870a13dafd4p-3},
    {"slice edge", 0x1.0800000000000p-1, 0x1.e77eb7f175a34p-2},
    {"below slice edge", 0x1.07fffffffffffp-1, 0x1.e77eb7f175a33p-2},
    {"tan(pi/8)", 0x1.a827999fcef34p-2, 0x1.921fb54442d1ap-2},
    {"just below 1", 0x1.fffffffffffffp-1, 0x1.921fb54442d18p-1},
    {"1", 0x1.0000000000000p+0, 0x1.921fb54442d18p-1},
    {"-1", -0x1.0000000000000p+0, -0x1.921fb54442d18p-1},
    {"just above 1", 0x1.0000000000001p+0, 0x1.921fb54442d19p-1},
    {"tan(3pi/8)", 0x1.3504f333f9de6p+1, 0x1.2d97c7f3321d2p+0},
    {"20", 0x1.4000000000000p+4, 0x1.8555a2787981fp+0},
    {"-20", -0x1.4000000000000p+4, -0x1.8555a2787981fp+0},
    {"just below 2^7", 0x1.fffffffffffffp+6, 0x1.901fb7eee715ep+0},
    {"2^7", 0x1.0000000000000p+7, 0x1.901fb7eee715ep+0},
    {"just above 2^7", 0x1.0000000000001p+7, 0x1.901fb7eee715ep+0},
    {"last node", 0x1.fc00000000000p+6, 0x1.901bafef076bbp+0},
    {"2^53", 0x1.0000000000000p+53, 0x1.921fb54442d18p+0},
    {"2^60", 0x1.0000000000000p+60, 0x1.921fb54442d18p+0},
    {"1e300", 1e300, 0x1.921fb54442d18p+0},
    {"-1e300", -1e300, -0x1.921fb54442d18p+0},
    {"largest double", 0x1.fffffffffffffp+1023, 0x1.921fb54442d18p+0},
    {"+infinity", std::numeric_limits<double>::infinity(), 0x1.921fb54442d18p+0},
    {"-infinity", -std::numeric_limits<double>::infinity(), -0x1.921fb54442d18p+0},
};

TEST(AccurateAtan, EdgeCasesAreCorrectlyRounded) {
    std::vector<double> args, batch(std::size(kCases));
    for (const Case& c : kCases) args.push_back(c.x);
    accurateAtanBatch(args.data(), batch.data(), static_cast<int>(args.size()));
    for (std::size_t k = 0; k < std::size(kCases); ++k) {
        const Case& c = kCases[k];
        EXPECT_TRUE(sameBits(accurateAtan(c.x), c.atanX))
            << c.what << ": " << std::hexfloat << accurateAtan(c.x) << " instead of " << c.atanX;
        EXPECT_TRUE(sameBits(batch[k], c.atanX)) << c.what << " (batch)";
    }
}

TEST(AccurateAtan, NaNGivesNaN) {
    const double nans[] = {std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::bit_cast<double>(std::uint64_t{0x7ff0000000000001})};
    double batch[std::size(nans)];
    accurateAtanBatch(nans, batch, static_cast<int>(std::size(nans)));
    for (std::size_t k = 0; k < std::size(nans); ++k) {
        EXPECT_TRUE(std::isnan(accurateAtan(nans[k])));
        EXPECT_TRUE(std::isnan(batch[k]));
    }
}

// Millions of arguments, in two populations: all finite doubles (random sign, exponent and
// mantissa bits) and the solver's working range [-20, 20] with full-precision mantissas. The
// batch is called in chunks of every length from 1 to 31 so that all loop tails are used.
TEST(AccurateAtan, MatchesStdAtanOverManyArguments) {
    struct Population {
        const char* name;
        std::vector<double> args;
    };
    std::mt19937_64 rng(0x5eed);
    Population wide{"all finite doubles", {}}, solver{"[-20, 20]", {}};
    while (wide.args.size() < 2'000'000) {
        const double x = std::bit_cast<double>(rng());
        if (std::isfinite(x)) wide.args.push_back(x);
    }
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    while (solver.args.size() < 4'000'000) {
        // Random low bits too: a uniform draw alone leaves the last mantissa bits zero.
        const double x =
            20.0 * unit(rng) + std::ldexp(static_cast<double>(rng() >> 40), -60) * unit(rng);
        if (std::fabs(x) <= 20.0) solver.args.push_back(x);
    }

    for (const Population* p : {&wide, &solver}) {
        const std::vector<double>& args = p->args;
        std::vector<double> batch(args.size());
        for (std::size_t k = 0, chunk = 1; k < args.size(); k += chunk, chunk = chunk % 31 + 1) {
            const std::size_t n = std::min(chunk, args.size() - k);
            accurateAtanBatch(args.data() + k, batch.data() + k, static_cast<int>(n));
        }
        std::size_t differ = 0, batchDiffer = 0, beyondOneUlp = 0;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const double mine = accurateAtan(args[k]);
            const double reference = std::atan(args[k]);
            if (!sameBits(mine, batch[k])) ++batchDiffer;
            if (!sameBits(mine, reference)) {
                ++differ;
                if (ulpDistance(mine, reference) > 1) {
                    if (beyondOneUlp++ < 5)
                        ADD_FAILURE() << std::hexfloat << "atan(" << args[k] << ") = " << mine
                                      << ", std::atan gives " << reference;
                }
            }
        }
        const double fraction = static_cast<double>(differ) / static_cast<double>(args.size());
        EXPECT_EQ(batchDiffer, 0u) << p->name;
        EXPECT_EQ(beyondOneUlp, 0u) << p->name;
        EXPECT_LT(fraction, 1e-3) << p->name;
        std::printf("%s: %zu of %zu results differ from std::atan (%.4f %%); std::atan is itself\n"
                    "  misrounded by up to ~0.504 ulp, and these are mostly its misroundings\n\n",
                    p->name, differ, args.size(), 100.0 * fraction);
    }
}

// ---------------------------------------------------------------------------------------------
// Against quad precision: libquadmath's __float128 atanq (113 bits) rounded to double is the
// correctly rounded atan, unless atan(x) lies within a few of its last places of a point halfway
// between two doubles.

__extension__ typedef __float128 Quad;

struct QuadReference {
    Quad exact;
    double rounded;
    bool decided; // the 113 bits leave no doubt about the rounding
};

QuadReference quadAtan(double x) {
    const Quad q = atanq(x);
    const Quad margin = fabsq(q) * static_cast<Quad>(0x1p-108); // 16 to 32 of atanq's units
    const bool decided = static_cast<double>(q - margin) == static_cast<double>(q + margin);
    return {q, static_cast<double>(q), decided};
}

// |mine - exact| in units in the last place of a double at exact.
double errorInUlps(double mine, Quad exact) {
    if (exact == 0) return mine == 0.0 ? 0.0 : std::numeric_limits<double>::infinity();
    const int last = std::max(ilogbq(exact) - 52, -1074);
    return static_cast<double>(fabsq(static_cast<Quad>(mine) - exact) / ldexpq(1, last));
}

// Sample arguments built from raw std::mt19937_64 output, which the standard pins down, so the
// sample (and hence every count below) is the same everywhere.
class ArgumentSampler {
public:
    // A double with the given sign, unbiased exponent and 52 fraction bits.
    static double normal(bool negative, int exponent, std::uint64_t fraction) {
        return std::bit_cast<double>((std::uint64_t{negative} << 63) |
                                     (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                                     (fraction & ((std::uint64_t{1} << 52) - 1)));
    }
    // Random sign and fraction, exponent in [lowest, highest].
    double between(int lowest, int highest) {
        const std::uint64_t r = rng_();
        const int span = highest - lowest + 1;
        return normal((r & 1) != 0, lowest + static_cast<int>((r >> 1) % span), rng_());
    }
    // Random sign and the lower 47 fraction bits within slice j of the binade 2^e.
    double inSlice(int e, int j) {
        const std::uint64_t r = rng_();
        return normal((r & 1) != 0, e, (static_cast<std::uint64_t>(j) << 47) | (r >> 17));
    }
    // Uniform in [-limit, limit).
    double uniform(double limit) {
        const double u = static_cast<double>(rng_() >> 11) * 0x1p-53;
        return limit * (2.0 * u - 1.0);
    }
    double anyFinite() {
        for (;;) {
            const double x = std::bit_cast<double>(rng_());
            if (std::isfinite(x)) return x;
        }
    }

private:
    std::mt19937_64 rng_{0xa7a9};
};

struct QuadPopulation {
    std::string name;
    std::vector<double> args;
};

std::vector<QuadPopulation> quadPopulations() {
    ArgumentSampler sample;
    std::vector<QuadPopulation> all;

    // Evenly over the table: the same number of arguments in each of the 448 slices.
    QuadPopulation slices{"every slice from 2^-7 to 2^7", {}};
    for (int e = -7; e <= 6; ++e)
        for (int j = 0; j < 32; ++j)
            for (int k = 0; k < 1000; ++k) slices.args.push_back(sample.inSlice(e, j));
    all.push_back(std::move(slices));

    QuadPopulation solver{"the solver's range [-20, 20]", {}};
    for (int k = 0; k < 200'000; ++k) solver.args.push_back(sample.uniform(20.0));
    all.push_back(std::move(solver));

    QuadPopulation below{"below the nodes, 2^-40 to 2^-7", {}};
    for (int k = 0; k < 50'000; ++k) below.args.push_back(sample.between(-40, -8));
    all.push_back(std::move(below));

    QuadPopulation above{"above the nodes, 2^7 to 2^64", {}};
    for (int k = 0; k < 50'000; ++k) above.args.push_back(sample.between(7, 63));
    all.push_back(std::move(above));

    QuadPopulation wide{"all finite doubles", {}};
    for (int k = 0; k < 50'000; ++k) wide.args.push_back(sample.anyFinite());
    all.push_back(std::move(wide));

    // Where the node changes (slice edges, 2^-7, 2^7), at the nodes themselves, and where the
    // argument starts to be clamped (2^60): 16 doubles either side, both signs.
    std::vector<double> points;
    for (int e = -7; e <= 6; ++e) {
        for (int j = 0; j < 32; ++j) {
            points.push_back(std::ldexp(32.0 + j, e - 5));         // slice edge
            points.push_back(std::ldexp(64.0 + 2 * j + 1, e - 6)); // node
        }
    }
    points.push_back(0x1p7);
    points.push_back(0x1p60);
    QuadPopulation edges{"within 16 ulps of a break point", {}};
    for (const double p : points) {
        double below = p, above = p;
        for (int k = 0; k < 16; ++k) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
            for (const double x : {below, above, -below, -above}) edges.args.push_back(x);
        }
        edges.args.push_back(p);
        edges.args.push_back(-p);
    }
    all.push_back(std::move(edges));

    const double inf = std::numeric_limits<double>::infinity();
    const double denormMin = std::numeric_limits<double>::denorm_min();
    const double normalMin = std::numeric_limits<double>::min();
    const double largest = std::numeric_limits<double>::max();
    QuadPopulation special{"zeros, denormals, tiny, huge, infinities", {}};
    for (const double x : {0.0, denormMin, 0x0.fffffffffffffp-1022, normalMin, 0x1p-600, 0x1p-27,
                           0x1.0000000000001p-27, 0x1p-26, 0x1p-20, 0x1p100, 0x1p600, largest, inf})
        for (const double signedX : {x, -x}) special.args.push_back(signedX);
    all.push_back(std::move(special));
    return all;
}

// The whole sample, over a million arguments, compared with the correctly rounded atan: never
// more than one ulp away, and off by that ulp for only a small fraction of arguments, which the
// header states. The batch must agree with the single calls everywhere.
TEST(AccurateAtan, MatchesQuadPrecisionOverLargeSample) {
    std::size_t total = 0, totalMisrounded = 0;
    double worstError = 0.0;
    for (const QuadPopulation& p : quadPopulations()) {
        std::vector<double> batch(p.args.size());
        accurateAtanBatch(p.args.data(), batch.data(), static_cast<int>(p.args.size()));
        std::size_t misrounded = 0, undecided = 0, beyondOneUlp = 0, batchDiffer = 0;
        double maxError = 0.0;
        for (std::size_t k = 0; k < p.args.size(); ++k) {
            const double x = p.args[k];
            const double mine = accurateAtan(x);
            const QuadReference reference = quadAtan(x);
            if (!sameBits(mine, batch[k])) ++batchDiffer;
            if (!reference.decided) {
                ++undecided;
                continue;
            }
            maxError = std::max(maxError, errorInUlps(mine, reference.exact));
            if (sameBits(mine, reference.rounded)) continue;
            ++misrounded;
            if (ulpDistance(mine, reference.rounded) > 1 && beyondOneUlp++ < 5)
                ADD_FAILURE() << p.name << std::hexfloat << ": atan(" << x << ") = " << mine
                              << " instead of " << reference.rounded;
        }
        EXPECT_EQ(beyondOneUlp, 0u) << p.name;
        EXPECT_EQ(batchDiffer, 0u) << p.name;
        EXPECT_EQ(undecided, 0u) << p.name << ": atanq leaves the rounding open";
        std::printf("%s: %zu of %zu misrounded, largest error %.6f ulp\n", p.name.c_str(),
                    misrounded, p.args.size(), maxError);
        total += p.args.size();
        totalMisrounded += misrounded;
        worstError = std::max(worstError, maxError);
    }
    // Before its final rounding the result is within about 2^-13 ulp of atan(x), by design. On
    // 224 million arguments it misrounded once, so none is expected here, and two is the
    // headroom (a fraction below one in 400,000).
    EXPECT_LE(worstError, 0.5 + 0x1p-13);
    EXPECT_LE(totalMisrounded, 2u);
    std::printf("all: %zu of %zu misrounded, largest error %.6f ulp\n", totalMisrounded, total,
                worstError);
}

// Arguments that accurateAtan misrounds, found on large samples: atan(x) lies a hair beyond
// the point halfway between two doubles, and the result is the neighbour on the near side.
TEST(AccurateAtan, MisroundsOnlyNextToHalfway) {
    const double misrounded[] = {-0x1.0a987bc63a9d5p+0};
    for (const double x : misrounded) {
        const QuadReference reference = quadAtan(x);
        ASSERT_TRUE(reference.decided);
        const double mine = accurateAtan(x);
        EXPECT_EQ(ulpDistance(mine, reference.rounded), 1) << std::hexfloat << x;
        EXPECT_LT(errorInUlps(mine, reference.exact), 0.5 + 0x1p-20) << std::hexfloat << x;
    }
}

} // namespace
