// Sampling designs of a sweep: the random stream, the Latin hypercube's strata, the points
// placed in the --sweep ranges, and the command lines of samples, shards and merges.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sweep_command_line.h"
#include "test_names.h"
#include "tools/sweep.h"
#include "tools/sweep_design.h"

using namespace pulmora;

namespace {

using testing_support::splitWords;

using testing_support::planOf;

TEST(SampleStream, IsSplitMix64) {
    // The published first outputs of SplitMix64 from seed 0: a study's points depend on them.
    SampleStream s(0);
    // Each next() call advances the stream, so the three expectations must stay in this order.
    // Checking three outputs rather than one also catches a change that only shows after the first
    // step.
    EXPECT_EQ(s.next(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(s.next(), 0x6e789e6aa1b965f4ULL);
    EXPECT_EQ(s.next(), 0x06c45d188009454fULL);
}

TEST(SampleStream, BelowCoversTheRangeAndNothingElse) {
    SampleStream s(42);
    std::vector<int> hits(7);
    // 7000 draws over 7 values give an expected 1000 hits each. The bound of 800 allows for chance
    // spread but still catches a value that is never or rarely drawn.
    for (int i = 0; i < 7000; ++i) {
        const std::uint64_t x = s.below(7);
        // ASSERT rather than EXPECT stops at the first out-of-range draw, before it is used as an
        // index into hits, which has only 7 slots.
        ASSERT_LT(x, 7u);
        ++hits[x];
    }
    for (int h : hits) EXPECT_GT(h, 800) << "each of 7 values about 1000 times";
}

// One row of the hypercube table: points is both the number of rows and the number of strata per
// axis, axes is the width of each row, and seed starts the stream.
struct HypercubeCase {
    const char* name;
    std::size_t points;
    std::size_t axes;
    std::uint64_t seed;
};

class LatinHypercube : public testing::TestWithParam<HypercubeCase> {};

TEST_P(LatinHypercube, EachStratumOfEachAxisHitExactlyOnce) {
    const auto [name, n, axes, seed] = GetParam();
    const auto rows = unitDesign(SampleDesign::LatinHypercube, n, axes, seed);
    ASSERT_EQ(rows.size(), n);
    for (std::size_t a = 0; a < axes; ++a) {
        std::vector<int> hits(n);
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), axes);
            ASSERT_GE(row[a], 0.0);
            ASSERT_LT(row[a], 1.0);
            // floor(u·n) maps a value in [0,1) to its stratum. With n = 10, u = 0.37 lands in
            // stratum 3. The range checks just above keep that index inside hits.
            ++hits[static_cast<std::size_t>(std::floor(row[a] * static_cast<double>(n)))];
        }
        // n rows fill n strata, so requiring exactly n strata hit once means no stratum is empty
        // and none is hit twice.
        EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), static_cast<long>(n)) << "axis " << a;
    }
}

// The table covers a single point, where the one stratum is all of [0,1); a seed with every bit
// set, at the top of the seed range; and 64 axes, more than the 50 points.
INSTANTIATE_TEST_SUITE_P(Table, LatinHypercube,
                         testing::Values(HypercubeCase{"one_point", 1, 3, 1},
                                         HypercubeCase{"ten_points_two_axes", 10, 2, 1},
                                         HypercubeCase{"seven_cells_of_a_lung_part", 64, 7, 2026},
                                         HypercubeCase{"large_seed", 1000, 5, ~0ULL},
                                         HypercubeCase{"every_cell", 50, 64, 0}),
                         pulmora::testing_support::caseName);

TEST(LatinHypercube, AxesAreNotMatchedInOrder) {
    // Independent permutations: the strata of two axes are not paired 1:1 in order.
    const auto rows = unitDesign(SampleDesign::LatinHypercube, 20, 2, 1);
    int sameStratum = 0;
    for (const auto& row : rows)
        sameStratum += std::floor(row[0] * 20) == std::floor(row[1] * 20) ? 1 : 0;
    // If both axes followed the same permutation, all 20 rows would share their stratum and the
    // count would reach 20. Any lower count shows that, for seed 1, the two axes are shuffled
    // differently.
    EXPECT_LT(sameStratum, 20);
}

// Pairs a design with a label for the parameterised repeat test, so the same checks run on both
// designs.
struct DesignSeeds {
    const char* name;
    SampleDesign design;
};

class SampleRepeats : public testing::TestWithParam<DesignSeeds> {};

TEST_P(SampleRepeats, SameSeedSamePointsOtherSeedOtherPoints) {
    const SampleDesign d = GetParam().design;
    // 30 points on 4 axes from seed 7 are the reference that every later call is compared with.
    const auto first = unitDesign(d, 30, 4, 7);
    EXPECT_EQ(unitDesign(d, 30, 4, 7), first);
    // Seed 8 must give other rows; equal rows would mean the seed has no effect on the points.
    EXPECT_NE(unitDesign(d, 30, 4, 8), first);
    // Another axis added after the others leaves their values as they were.
    const auto wider = unitDesign(d, 30, 5, 7);
    // The first 4 values of each 5-axis row must equal the 4-axis row, so adding an axis to a
    // study cannot move the points already drawn on the other axes.
    for (std::size_t i = 0; i < 30; ++i)
        EXPECT_EQ(std::vector<double>(wider[i].begin(), wider[i].begin() + 4), first[i]) << i;
    // The Random design must keep to the same half-open unit interval as the hypercube, so mapping
    // onto a range can rely on it.
    for (const auto& row : first)
        for (double u : row) {
            EXPECT_GE(u, 0.0);
            EXPECT_LT(u, 1.0);
        }
}

INSTANTIATE_TEST_SUITE_P(Table, SampleRepeats,
                         testing::Values(DesignSeeds{"lhs", SampleDesign::LatinHypercube},
                                         DesignSeeds{"random", SampleDesign::Random}),
                         pulmora::testing_support::caseName);

TEST(SamplePlan, PointsInTheRangesStratifiedInTheAxesOwnSpacing) {
    const SweepPlan plan =
        planOf("--set 0,0,150 --sweep 0,4,50:800:log --sweep 1,6,60:140 --sample 16 --seed 11");
    ASSERT_EQ(plan.points.size(), 16u);
    EXPECT_EQ(plan.inputColumns, (std::vector<std::string>{"part0_col4_pct", "part1_col6_pct"}));
    std::vector<int> logHits(16), linearHits(16);
    for (const SweepPoint& p : plan.points) {
        ASSERT_EQ(p.inputs.size(), 2u);
        const double resistance = p.inputs[0];
        const double compliance = p.inputs[1];
        // A double equal to its own float cast was already rounded to single precision before it
        // reached the plan.
        EXPECT_EQ(resistance, static_cast<float>(resistance)) << "as the record keeps it";
        ASSERT_GE(resistance, 50);
        ASSERT_LE(resistance, 800);
        ASSERT_GE(compliance, 60);
        ASSERT_LE(compliance, 140);
        // log(r/50)/log(16) maps 50 to 800 onto 0 to 1, and times 16 gives the stratum. For
        // example, r = 100 gives log 2 / log 16 = 0.25, which is stratum 4.
        ++logHits[static_cast<std::size_t>(std::log(resistance / 50) / std::log(16.0) * 16)];
        // (c − 60)/80·16 gives the linear stratum. For example, c = 100 gives 0.5·16, which is
        // stratum 8.
        ++linearHits[static_cast<std::size_t>((compliance - 60) / 80 * 16)];
        // The fixed cell first, the sampled cells after it, so that they win.
        ASSERT_EQ(p.options.cells.size(), 3u);
        // Cell 0 is the --set 0,0,150 of the command line, which is the same in every point.
        EXPECT_EQ(p.options.cells[0].value, 150);
        EXPECT_EQ(p.options.cells[1].value, resistance);
        EXPECT_EQ(p.options.cells[2].value, compliance);
        EXPECT_FALSE(p.options.sweep()) << "a point is a single run";
    }
    // Every stratum is hit exactly once on both axes. On the log axis a stratum covers a constant
    // ratio rather than a constant width.
    EXPECT_EQ(logHits, std::vector<int>(16, 1)) << "a constant ratio per stratum";
    EXPECT_EQ(linearHits, std::vector<int>(16, 1));
}

TEST(SamplePlan, DesignAndSeedChooseThePoints) {
    // Collects the sampled inputs of a one-axis sweep from 100 to 400 plus the given options, so
    // that two plans can be compared by their points alone.
    const auto inputs = [](const std::string& options) {
        std::vector<std::vector<double>> all;
        for (const SweepPoint& p : planOf("--sweep 0,4,100:400 " + options).points)
            all.push_back(p.inputs);
        return all;
    };
    // Omitting both --design and --seed must give exactly the points of lhs with seed 1.
    EXPECT_EQ(inputs("--sample 8"), inputs("--sample 8 --design lhs --seed 1"))
        << "a Latin hypercube with seed 1 unless told otherwise";
    EXPECT_NE(inputs("--sample 8 --seed 2"), inputs("--sample 8"));
    EXPECT_NE(inputs("--sample 8 --design random"), inputs("--sample 8"));
    // The order of the options on the command line does not change the points.
    EXPECT_EQ(inputs("--sample 8 --design random --seed 5"),
              inputs("--seed 5 --design random --sample 8"));
}

// --- Command lines ---------------------------------------------------------------------------

struct BadLine {
    const char* name;
    const char* args;
    const char* message;
};

class SampleCommandLineError : public testing::TestWithParam<BadLine> {};

// Each bad line must leave ok false with exactly the given message. The options object serves only
// as the target of the parse.
TEST_P(SampleCommandLineError, IsRefusedInOneLine) {
    SimOptions o;
    const ParseResult r = parseSimOptions(splitWords(GetParam().args), o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, GetParam().message);
}

// The messages set out the rules. A sample needs FROM:TO axes without STEPS, while a grid needs
// STEPS. --design and --seed need --sample, and --shard needs a sweep. The sample count lies from
// 1 to 100000, and the seed ranges over the whole unsigned 64-bit range. A sample axis may not
// repeat a cell even among three axes. --merge must come first and take only files.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleCommandLineError,
    testing::Values(
        BadLine{"sample_without_ranges", "--sample 10", "--sample needs the ranges of --sweep"},
        BadLine{"sample_of_a_file", "--sweep-file p.txt --sample 10",
                "--sample needs the ranges of --sweep"},
        BadLine{"sample_zero", "--sweep 0,4,100:400 --sample 0",
                "--sample: \"0\" is not a number of points from 1 to 100000"},
        BadLine{"sample_too_big", "--sweep 0,4,100:400 --sample 100001",
                "--sample: \"100001\" is not a number of points from 1 to 100000"},
        BadLine{"sample_with_steps", "--sweep 0,4,100:400:5 --sample 10",
                "--sweep: a sample's axis is FROM:TO or FROM:TO:log, without STEPS"},
        BadLine{"sample_same_cell_twice",
                "--sweep 0,4,100:400 --sweep 1,0,50:80 --sweep 0,4,1:2 "
                "--sample 10",
                "two --sweep axes sweep the same cell"},
        BadLine{"grid_without_steps", "--sweep 0,4,100:400",
                "--sweep: \"100:400\" is not FROM:TO:STEPS or FROM:TO:STEPS:log"},
        BadLine{"grid_log_without_steps", "--sweep 0,4,100:400:log",
                "--sweep: STEPS \"log\" is not a number of points from 2 to 1000"},
        BadLine{"design_without_sample", "--sweep 0,4,100:400:5 --design random",
                "--design and --seed need --sample"},
        BadLine{"seed_without_sweep", "--seed 3", "--design and --seed need --sample"},
        BadLine{"unknown_design", "--sweep 0,4,100:400 --sample 5 --design sobol",
                "--design: \"sobol\" is not lhs or random"},
        BadLine{"negative_seed", "--sweep 0,4,100:400 --sample 5 --seed -1",
                "--seed: \"-1\" is not a whole number from 0 to 18446744073709551615"},
        BadLine{"seed_too_big", "--sweep 0,4,100:400 --sample 5 --seed 18446744073709551616",
                "--seed: \"18446744073709551616\" is not a whole number from 0 to "
                "18446744073709551615"},
        BadLine{"shard_zero", "--sweep 0,4,100:400:5 --shard 0/4",
                "--shard: \"0/4\" is not K/N with 1 <= K <= N"},
        BadLine{"shard_beyond_count", "--sweep 0,4,100:400:5 --shard 5/4",
                "--shard: \"5/4\" is not K/N with 1 <= K <= N"},
        BadLine{"shard_without_count", "--sweep 0,4,100:400:5 --shard 3",
                "--shard: \"3\" is not K/N with 1 <= K <= N"},
        BadLine{"shard_without_sweep", "--shard 1/2", "--shard needs --sweep or --sweep-file"},
        BadLine{"merge_after_options", "--jobs 2 --merge out.csv p1.csv",
                "--merge comes first and alone: --merge OUT.csv PART.csv ..."},
        BadLine{"merge_without_parts", "--merge out.csv",
                "--merge needs the output and at least one part"},
        BadLine{"merge_with_an_option", "--merge out.csv p1.csv --jobs 2",
                "--merge takes no options, only files: \"--jobs\""}),
    pulmora::testing_support::caseName);

TEST(MergeCommandLine, TakesTheOutputAndEveryPart) {
    SimOptions o;
    // p1.csv is listed twice and kept twice, in the given order. The parse passes duplicates on as
    // listed, and the merge tests show that identical repeats are accepted there.
    const ParseResult r = parseSimOptions(splitWords("--merge all.csv p1.csv p2.csv p1.csv"), o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(o.mergeOut, "all.csv");
    EXPECT_EQ(o.mergeParts, (std::vector<std::string>{"p1.csv", "p2.csv", "p1.csv"}));
    // A merge is not a sweep, so none of the sweep-only checks apply to it.
    EXPECT_FALSE(o.sweep());
}

} // namespace
