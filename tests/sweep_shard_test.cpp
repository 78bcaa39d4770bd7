// Shards of a sweep and their merge: which points a shard holds, the line naming the sweep, and
// the merge's checks (another sweep, differing rows, missing points, a file that cannot be
// written). The rows come from a stand-in for the examination that names the point, so the
// tests run in no time.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sweep_command_line.h"
#include "test_names.h"
#include "tools/sweep.h"
#include "tools/sweep_merge.h"
#include "tools/sweep_shard.h"

using namespace pulmora;

namespace {

using testing_support::splitWords;

using testing_support::planOf;

// A result that names its point, so a row shows which point it was computed for.
PointResult fakeResult(std::size_t number) {
    // Every index cell holds number + 0.5, so point 6 reads 6.5; badMerges searches for that
    // value. flowVolumeSamples repeats the number, and volumeTimeSamples is a constant 7.
    PointResult r;
    r.status = 1;
    r.indices.assign(kSweepIndices.size(), static_cast<float>(number) + 0.5f);
    r.flowVolumeSamples = static_cast<int>(number);
    r.volumeTimeSamples = 7;
    return r;
}

// The CSV a plan gives, without running an examination.
std::string csvOf(const SweepPlan& plan, int shift = 0) {
    // shift offsets the number given to fakeResult. With the default 0, each row's results name
    // the row's own point, so the same plan always yields the same text.
    std::string csv = sweepCsvHeader(plan);
    for (std::size_t i = 0; i < plan.points.size(); ++i)
        csv += sweepCsvRow(
            plan, i,
            fakeResult(static_cast<std::size_t>(static_cast<int>(plan.points[i].number) + shift)));
    return csv;
}

// Builds the CSV of shard k of n by appending --shard k/n to the sweep's command line, for example
// shardCsv(kGrid, 2, 4) for the second of four.
std::string shardCsv(const std::string& sweep, int k, int n) {
    return csvOf(planOf(sweep + " --shard " + std::to_string(k) + "/" + std::to_string(n)));
}

// Splits on newlines. getline does not produce an empty entry after a final newline, so the count
// equals the number of written lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Column 4 of part 0 takes 5 logarithmic steps from 100 to 800, and column 5 takes 4 linear steps
// from 100 to 250. That makes 20 points, the count that badMerges' messages rely on. The --set
// fixes one other cell.
const char* const kGrid = "--set 1,7,80 --sweep 0,4,100:800:5:log --sweep 0,5,100:250:4";

// --- Which points a shard holds --------------------------------------------------------------

struct ShardCase {
    const char* name;
    const char* sweep;
    int shards;
};

class SweepShards : public testing::TestWithParam<ShardCase> {};

// For each k from 1 to n, the test plans shard k/n and checks it against the whole sweep. The
// points seen are gathered across shards so that the end can confirm none is missing.
TEST_P(SweepShards, EveryPointOnceInterleavedWithTheWholeSweepsRow) {
    const std::string sweep = GetParam().sweep;
    const int n = GetParam().shards;
    const SweepPlan whole = planOf(sweep);
    const std::vector<std::string> wholeRows = lines(csvOf(whole));
    std::set<std::size_t> seen;
    std::string sweepLine;
    for (int k = 1; k <= n; ++k) {
        SCOPED_TRACE("shard " + std::to_string(k) + "/" + std::to_string(n));
        const SweepPlan shard =
            planOf(sweep + " --shard " + std::to_string(k) + "/" + std::to_string(n));
        const std::vector<std::string> rows = lines(csvOf(shard));
        // Each shard's CSV has two lines before its points: the sweep line and then the CSV
        // header.
        ASSERT_EQ(rows.size(), shard.points.size() + 2);
        const std::optional<SweepLine> line = parseSweepLine(rows[0]);
        ASSERT_TRUE(line.has_value()) << rows[0];
        EXPECT_EQ(line->points, whole.points.size());
        EXPECT_EQ(line->shard, k);
        EXPECT_EQ(line->shards, n);
        // Every shard names the same sweep; only the shard differs.
        const std::string common = rows[0].substr(0, rows[0].rfind("shard"));
        if (k == 1) sweepLine = common;
        EXPECT_EQ(common, sweepLine);
        EXPECT_EQ(rows[1], wholeRows[0]) << "the whole sweep's header";
        for (std::size_t i = 0; i < shard.points.size(); ++i) {
            const std::size_t number = shard.points[i].number;
            // Points are dealt round-robin. With n = 3, shard 1 holds 1, 4, 7, … and shard 3 holds
            // 3, 6, 9, …, since (number − 1) mod 3 gives 0 and 2.
            EXPECT_EQ((number - 1) % n, static_cast<std::size_t>(k - 1)) << number;
            EXPECT_TRUE(seen.insert(number).second) << "point " << number << " twice";
            // wholeRows[0] is the header and points are numbered from 1, so wholeRows[number] is
            // that point's row. A shard's row must match it byte for byte.
            EXPECT_EQ(rows[i + 2], wholeRows[number]) << "the whole sweep's row " << number;
        }
    }
    // No duplicate was inserted and the set holds every point of the whole sweep, so the shards
    // partition the points exactly.
    EXPECT_EQ(seen.size(), whole.points.size());
}

// In more_shards_than_points, 3 points are dealt over 5 shards. Shards 4 and 5 then hold only the
// sweep line and the header, and they must still parse.
INSTANTIATE_TEST_SUITE_P(
    Table, SweepShards,
    testing::Values(ShardCase{"grid_in_three", kGrid, 3}, ShardCase{"grid_in_one", kGrid, 1},
                    ShardCase{"more_shards_than_points", "--sweep 0,4,100:400:3", 5},
                    ShardCase{"sample_in_four", "--sweep 0,4,100:800:log --sample 10 --seed 3", 4}),
    pulmora::testing_support::caseName);

TEST(SweepShards, SweepFileRowsKeepTheirLine) {
    const std::string path = testing::TempDir() + "shard-points.txt";
    std::ofstream(path) << "# two patients\n--set 0,4,200\n\n--set 0,4,400 --option 1,50\n"
                           "--set 0,5,150\n";
    const SweepPlan shard = planOf("--sweep-file " + path + " --shard 2/2");
    const std::vector<std::string> rows = lines(csvOf(shard));
    // The 3 lines are the sweep line, the header and the single row of point 2.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].starts_with("point,line,part0_col4_pct,option1_pct,part0_col5_pct,"))
        << rows[1];
    EXPECT_TRUE(rows[2].starts_with("2,4,400,50,100,1,")) << rows[2];
}

// --- The sweep's fingerprint -----------------------------------------------------------------

struct OtherSweep {
    const char* name;
    const char* sweep;
};

class SweepFingerprint : public testing::TestWithParam<OtherSweep> {};

// Each variant differs from kGrid in one respect, and the fingerprint must notice it.
TEST_P(SweepFingerprint, DiffersFromTheGrid) {
    EXPECT_NE(sweepFingerprint(planOf(GetParam().sweep)), sweepFingerprint(planOf(kGrid)));
}

// The cases change one thing each: a fixed value, an added option, a reference cell, the recorded
// variable, the spacing, the step count, the patient, or the order of the two axes.
INSTANTIATE_TEST_SUITE_P(
    Table, SweepFingerprint,
    testing::Values(
        OtherSweep{"another_fixed_cell",
                   "--set 1,7,81 --sweep 0,4,100:800:5:log --sweep 0,5,100:250:4"},
        OtherSweep{"an_option_more",
                   "--set 1,7,80 --option 2,90 --sweep 0,4,100:800:5:log --sweep 0,5,100:250:4"},
        OtherSweep{"a_reference_cell", "--set 1,7,80 --ref-set 0,0,90 --sweep 0,4,100:800:5:log "
                                       "--sweep 0,5,100:250:4"},
        OtherSweep{"another_recorded_variable",
                   "--set 1,7,80 --variable 2 --sweep 0,4,100:800:5:log --sweep 0,5,100:250:4"},
        OtherSweep{"linear_spacing", "--set 1,7,80 --sweep 0,4,100:800:5 --sweep 0,5,100:250:4"},
        OtherSweep{"one_step_less", "--set 1,7,80 --sweep 0,4,100:800:4:log --sweep 0,5,100:250:4"},
        OtherSweep{"with_the_patients_z_scores", "--set 1,7,80 --patient female,46,165 --sweep "
                                                 "0,4,100:800:5:log --sweep 0,5,100:250:4"},
        OtherSweep{"axes_swapped", "--set 1,7,80 --sweep 0,5,100:250:4 --sweep 0,4,100:800:5:log"}),
    pulmora::testing_support::caseName);

TEST(SweepFingerprint, AnotherPatientAnotherSweep) {
    // The same header and inputs, but other z-scores in every row.
    const char* const grid = " --sweep 0,4,100:800:5:log --sweep 0,5,100:250:4";
    // A height of 170 against 171 is the only difference, and it must change the fingerprint.
    EXPECT_NE(sweepFingerprint(planOf(std::string("--patient male,70,170") + grid)),
              sweepFingerprint(planOf(std::string("--patient male,70,171") + grid)));
}

TEST(SweepFingerprint, SameSweepSameFingerprintWhateverTheShard) {
    EXPECT_EQ(sweepFingerprint(planOf(kGrid)), sweepFingerprint(planOf(kGrid)));
    // Reads the fingerprint back from the first line of a shard's CSV, the text the merge later
    // compares.
    const auto fingerprintOfShard = [](const char* shard) {
        return parseSweepLine(lines(csvOf(planOf(std::string(kGrid) + " --shard " + shard)))[0])
            ->fingerprint;
    };
    EXPECT_EQ(fingerprintOfShard("1/2"), sweepFingerprint(planOf(kGrid)));
    // 1/2 and 5/7 cut the same sweep differently yet carry the whole sweep's fingerprint, which is
    // what lets parts of different cuts merge.
    EXPECT_EQ(fingerprintOfShard("5/7"), sweepFingerprint(planOf(kGrid)));
}

struct LineCase {
    const char* name;
    const char* text;
    bool valid;
};

class SweepLineText : public testing::TestWithParam<LineCase> {};

TEST_P(SweepLineText, OnlyTheCanonicalLine) {
    const std::optional<SweepLine> line = parseSweepLine(GetParam().text);
    EXPECT_EQ(line.has_value(), GetParam().valid);
    if (line) {
        // A valid line must format back to the same text plus a newline, so parse and format are
        // inverses on the canonical form.
        EXPECT_EQ(formatSweepLine(*line), std::string(GetParam().text) + "\n");
    }
}

// A valid line needs exactly 16 lowercase hex digits, a shard from 1 to the count, and nothing
// after the count.
INSTANTIATE_TEST_SUITE_P(
    Table, SweepLineText,
    testing::Values(
        LineCase{"canonical", "# pulmora-sim sweep 00ff00ff00ff00ff, 64 points, shard 3/8", true},
        LineCase{"short_fingerprint", "# pulmora-sim sweep 00ff00ff00ff, 64 points, shard 3/8",
                 false},
        LineCase{"upper_case_hex", "# pulmora-sim sweep 00FF00FF00FF00FF, 64 points, shard 3/8",
                 false},
        LineCase{"shard_beyond_count", "# pulmora-sim sweep 00ff00ff00ff00ff, 64 points, shard 9/8",
                 false},
        LineCase{"shard_zero", "# pulmora-sim sweep 00ff00ff00ff00ff, 64 points, shard 0/8", false},
        LineCase{"trailing_text", "# pulmora-sim sweep 00ff00ff00ff00ff, 64 points, shard 3/8 x",
                 false},
        LineCase{"a_header_instead", "point,part0_col4_pct,status", false}),
    pulmora::testing_support::caseName);

// --- Merging ---------------------------------------------------------------------------------

TEST(SweepMerge, PartsInAnyOrderWithIdenticalRepeatsGiveTheWholeSweep) {
    // The second copy of shard 2 has identical rows and is accepted. The part order does not
    // matter, because the result must equal the whole sweep's CSV, rows in point order.
    const std::string whole = csvOf(planOf(kGrid));
    // Shard 2 ran twice (a task resubmitted after it had written its part), and the parts come
    // in the order a shell lists them.
    const MergeResult r = mergeSweepParts({{"p3.csv", shardCsv(kGrid, 3, 3)},
                                           {"p2.csv", shardCsv(kGrid, 2, 3)},
                                           {"p1.csv", shardCsv(kGrid, 1, 3)},
                                           {"p2-again.csv", shardCsv(kGrid, 2, 3)}});
    ASSERT_EQ(r.status, MergeResult::Merged) << r.message;
    EXPECT_EQ(r.csv, whole);
}

TEST(SweepMerge, PartsCutDifferentlyStillMerge) {
    // A sweep cut in 2, of which shard 2 was run again cut in 3 (its points are then spread
    // over the three new shards) after the first shard 2 had written half its rows.
    const std::string half =
        shardCsv(kGrid, 2, 2).substr(0, shardCsv(kGrid, 2, 2).find("\n6,") + 1);
    // half keeps shard 2/2 up to the newline before point 6's row, so it holds the rows of points
    // 2 and 4 and ends on a complete line. The parts of the 3-way cut supply everything else.
    const MergeResult r = mergeSweepParts({{"a1.csv", shardCsv(kGrid, 1, 2)},
                                           {"a2-half.csv", half},
                                           {"b1.csv", shardCsv(kGrid, 1, 3)},
                                           {"b2.csv", shardCsv(kGrid, 2, 3)},
                                           {"b3.csv", shardCsv(kGrid, 3, 3)}});
    ASSERT_EQ(r.status, MergeResult::Merged) << r.message;
    EXPECT_EQ(r.csv, csvOf(planOf(kGrid)));
}

struct BadMerge {
    const char* name;
    std::vector<SweepPart> parts;
    MergeResult::Status status;
    const char* message;
};

class SweepMergeRefused : public testing::TestWithParam<BadMerge> {};

TEST_P(SweepMergeRefused, SaysWhyInOneLineAndWritesNothing) {
    const MergeResult r = mergeSweepParts(GetParam().parts);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.message, GetParam().message);
    // The reason must fit on one line, the form in which the tool reports it.
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    // A refused or incomplete merge produces no text, so there is nothing to write over an earlier
    // output.
    EXPECT_TRUE(r.csv.empty());
}

// Replaces only the first occurrence. The patterns used start with a newline, so they match the
// start of a row rather than a value inside one.
std::string withRowChanged(std::string csv, const std::string& from, const std::string& to) {
    const std::size_t at = csv.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return csv.replace(at, from.size(), to);
}

std::string withoutRow(std::string csv, std::size_t point) {
    const std::size_t at = csv.find("\n" + std::to_string(point) + ",");
    EXPECT_NE(at, std::string::npos) << point;
    // at + 1 is the row's first character, and find('\n', at + 1) − at is the row's length
    // including its own newline. The erase therefore removes exactly that row.
    return csv.erase(at + 1, csv.find('\n', at + 1) - at);
}

std::vector<BadMerge> badMerges() {
    // In four shards of the 20-point grid, shard k holds points k, k+4, …, k+16. For example,
    // shard 3 holds 3, 7, 11, 15 and 19.
    const std::string p1 = shardCsv(kGrid, 1, 4);
    const std::string p2 = shardCsv(kGrid, 2, 4);
    const std::string p3 = shardCsv(kGrid, 3, 4);
    const std::string p4 = shardCsv(kGrid, 4, 4);
    // The same cells, but one fixed cell set differently: another sweep with the same header.
    const std::string other =
        shardCsv("--set 1,7,90 --sweep 0,4,100:800:5:log --sweep 0,5,100:250:4", 2, 4);
    // Point 6 again from a shard run on a changed program: one index differs.
    std::string p2differs = p2;
    // Point 6 is in shard 2 and its index cells read 6.5. The first 6.5 after the start of its row
    // becomes 6.25, so that row differs.
    const std::size_t cell = p2differs.find("6.5", p2differs.find("\n6,"));
    p2differs.replace(cell, 3, "6.25");
    // Dropping the last 3 characters removes the final newline, so the last row is unfinished.
    const std::string p4cut = p4.substr(0, p4.size() - 3);
    // Shard 4 holds 4, 8, 12, 16 and 20. Relabelling its row of point 8 as 9 puts a point of shard
    // 1 into it.
    std::string p4misplaced = withRowChanged(p4, "\n8,", "\n9,");
    return {
        {"missing_point_of_a_shard",
         {{"p1.csv", p1}, {"p2.csv", p2}, {"p3.csv", p3}, {"p4.csv", withoutRow(p4, 12)}},
         MergeResult::Incomplete,
         "1 of 20 points missing: 12"},
        {"missing_shard",
         {{"p1.csv", p1}, {"p2.csv", p2}, {"p4.csv", p4}},
         MergeResult::Incomplete,
         "5 of 20 points missing: 3, 7, 11, 15, 19 (nothing of shard 3 of 4)"},
        {"point_from_another_sweep",
         {{"p1.csv", p1}, {"other.csv", other}, {"p3.csv", p3}, {"p4.csv", p4}},
         MergeResult::Refused,
         "\"other.csv\" is from another sweep than \"p1.csv\""},
        {"differing_duplicate",
         {{"p1.csv", p1},
          {"p2.csv", p2},
          {"p3.csv", p3},
          {"p4.csv", p4},
          {"p2-rerun.csv", p2differs}},
         MergeResult::Refused,
         "point 6 differs between \"p2.csv\" and \"p2-rerun.csv\": the parts do not agree"},
        {"whole_sweep_without_shard_line",
         {{"whole.csv", csvOf(planOf(kGrid))}},
         MergeResult::Refused,
         "\"whole.csv\" is not a shard of a sweep: its first line is not \"# pulmora-sim sweep "
         "...\" (run the sweep with --shard K/N)"},
        {"cut_short",
         {{"p1.csv", p1}, {"p4.csv", p4cut}},
         MergeResult::Refused,
         "\"p4.csv\" ends in the middle of a line: the shard did not finish writing"},
        {"empty", {{"p1.csv", ""}}, MergeResult::Refused, "\"p1.csv\" is empty"},
        {"row_of_another_shard",
         {{"p4.csv", p4misplaced}},
         MergeResult::Refused,
         "\"p4.csv\" line 4 holds point 9, which is not in shard 4/4"},
        {"row_with_a_cell_less",
         {{"p1.csv", withRowChanged(p1, "\n5,", "\n5")}},
         MergeResult::Refused,
         "\"p1.csv\" line 4 is not a row of this sweep"},
        {"point_beyond_the_sweep",
         {{"p1.csv", withRowChanged(p1, "\n17,", "\n21,")}},
         MergeResult::Refused,
         "\"p1.csv\" line 7 is not a row of this sweep"},
    };
}

// badMerges() runs when the suite is registered, so every case's text is built before any test
// starts.
INSTANTIATE_TEST_SUITE_P(Table, SweepMergeRefused, testing::ValuesIn(badMerges()),
                         pulmora::testing_support::caseName);

struct PointList {
    const char* name;
    std::vector<std::size_t> points;
    std::size_t maxRuns;
    const char* text;
};

class SweepMissingPoints : public testing::TestWithParam<PointList> {};

TEST_P(SweepMissingPoints, RunsOfConsecutivePoints) {
    EXPECT_EQ(listPoints(GetParam().points, GetParam().maxRuns), GetParam().text);
}

// Consecutive numbers collapse to FROM-TO, even a pair. maxRuns caps how many runs are listed.
// With 2, the runs 1-2 and 5 are shown and 9-11 is left out, and "3 more" counts its points rather
// than runs.
INSTANTIATE_TEST_SUITE_P(
    Table, SweepMissingPoints,
    testing::Values(
        PointList{"single", {7}, 50, "7"},
        PointList{"runs_and_singles", {3, 11, 19, 20, 21, 22, 30}, 50, "3, 11, 19-22, 30"},
        PointList{"pair", {4, 5}, 50, "4-5"},
        PointList{"cut_after_two_runs", {1, 2, 5, 9, 10, 11}, 2, "1-2, 5, ... (3 more)"}),
    pulmora::testing_support::caseName);

// --- Writing the merged file -----------------------------------------------------------------

class SweepMergeOutput : public testing::Test {
protected:
    // The process id in the name keeps concurrent test processes apart. The first remove_all
    // clears whatever an earlier interrupted run left behind.
    void SetUp() override {
        folder = testing::TempDir() + "merge-output-" + std::to_string(getpid());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Sorting makes the comparison independent of the order in which the directory lists its
    // entries.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string folder;
};

TEST_F(SweepMergeOutput, ReplacesTheFileWhole) {
    const std::string path = folder + "/merged.csv";
    std::ofstream(path) << "an earlier merge\n";
    std::string error;
    // The file already holds other text, and the whole of it must be replaced rather than appended
    // to.
    ASSERT_TRUE(replaceFileWith(path, "point,status\n1,1\n", error)) << error;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "point,status\n1,1\n");
    // The folder must hold only the target afterwards, with no leftover file next to it.
    EXPECT_EQ(files(), (std::vector<std::string>{"merged.csv"})) << "no temporary file left";
}

struct Unwritable {
    const char* name;
    const char* target; // inside the test's folder
    const char* error;  // after the quoted path
};

class SweepMergeUnwritable : public SweepMergeOutput,
                             public testing::WithParamInterface<Unwritable> {};

TEST_P(SweepMergeUnwritable, LeavesTheFolderAsItWas) {
    // A folder where the file should be, and a folder that does not exist: both refuse root too.
    std::filesystem::create_directories(folder + "/taken.csv/inside");
    const std::string path = folder + "/" + GetParam().target;
    std::string error;
    EXPECT_FALSE(replaceFileWith(path, "point,status\n1,1\n", error));
    // The reason follows the quoted path in the C library's wording for a directory in the way and
    // for a missing folder.
    EXPECT_EQ(error, "\"" + path + "\" cannot be written: " + GetParam().error);
    // A refused write leaves nothing new in the folder, not even a partial file.
    EXPECT_EQ(files(), (std::vector<std::string>{"taken.csv"}));
    // The directory standing in the way keeps its contents.
    EXPECT_TRUE(std::filesystem::exists(folder + "/taken.csv/inside"));
}

INSTANTIATE_TEST_SUITE_P(Table, SweepMergeUnwritable,
                         testing::Values(Unwritable{"folder_in_the_way", "taken.csv",
                                                    "Is a directory"},
                                         Unwritable{"no_such_folder", "missing/merged.csv",
                                                    "No such file or directory"}),
                         pulmora::testing_support::caseName);

} // namespace
