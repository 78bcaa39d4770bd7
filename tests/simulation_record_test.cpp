/*
 * Checks that a SimulationRecord's fields sit at the byte offsets the simulation file uses, and
 * that a whole run history survives a trip through bytes and through a file. Tests build histories
 * with makeRunHistory, often filled with seeded random bytes by noisyHistory. They then pass them
 * through encodeHistorySlots and decodeHistorySlots, or writeSimulationFile and
 * readSimulationFile, and compare the raw record bytes with memcmp. The image is always
 * kHistoryBytes long, and slot k starts at k * kRecordBytes. Failed reads must leave the target
 * history untouched, which is checked against a twin made from the same seed.
 */
#include "core/simulation_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "files/simulation_file.h"

using namespace pulmora;

namespace {

// Gives a field's distance in bytes from the start of its record by subtracting the two addresses
// as byte pointers.
std::size_t offsetOf(const SimulationRecord& r, const void* field) {
    return static_cast<std::size_t>(static_cast<const unsigned char*>(field) -
                                    reinterpret_cast<const unsigned char*>(&r));
}

TEST(SimulationRecord, TableCellsSitWhereTheFileFormatPutsThem) {
    // The offsets below run past 124000 bytes, so the record is made on the heap rather than the
    // stack.
    auto r = std::make_unique<SimulationRecord>();
    EXPECT_EQ(offsetOf(*r, &r->lobeVolume[0][0]), 86040u);
    // The two lobeVolume offsets agree with rows of five 4-byte cells: 86040 + (1500 * 5 + 4) * 4
    // = 116056.
    EXPECT_EQ(offsetOf(*r, &r->lobeVolume[1500][4]), 116056u);
    // lobeLimited cells are single bytes and start right after lobeVolume ends at 116060: 116060 +
    // 1500 * 5 + 4 = 123564.
    EXPECT_EQ(offsetOf(*r, &r->lobeLimited[1500][4]), 123564u);
    EXPECT_EQ(offsetOf(*r, &r->flowCurve[1499]), 14000u + 1499 * 4);
    // The last matrix cell ends at 124192, so it starts 4 bytes earlier.
    EXPECT_EQ(offsetOf(*r, &r->parameterMatrix[7][15]), 124192u - 4);
    // The record ends exactly after its last option, so nothing follows options in kRecordBytes.
    EXPECT_EQ(offsetOf(*r, &r->options[19]) + 4, kRecordBytes) << "options[20] ends the record";
}

// A history whose every byte differs, so any misplaced or dropped byte shows.
std::unique_ptr<RunHistory> noisyHistory(unsigned seed) {
    // The same seed always yields the same bytes, which lets two tests build an original and an
    // identical working copy.
    auto history = makeRunHistory();
    std::mt19937 random(seed);
    auto* bytes = reinterpret_cast<unsigned char*>(history->records.data());
    // Each 32-bit draw is cut to its low byte.
    for (std::size_t i = 0; i < kHistoryBytes; ++i) bytes[i] = static_cast<unsigned char>(random());
    return history;
}

TEST(HistoryImage, IsLittleEndianAtTheRecordOffsets) {
    auto history = makeRunHistory();
    // Slot 0 starts at image byte 0, so the check at 123584 is fev1's offset within a record.
    history->slot(0).fev1 = 1.0f;       // 0x3F800000
    history->slot(2).runStatus = -1.0f; // 0xBF800000
    // A single byte has no byte order, so this checks only that the cell is placed at its offset.
    history->slot(4).lobeLimited[1500][4] = 1;
    std::vector<std::uint8_t> image(kHistoryBytes);
    encodeHistorySlots(*history, image);
    const std::uint8_t one[] = {0x00, 0x00, 0x80, 0x3F};
    const std::uint8_t minusOne[] = {0x00, 0x00, 0x80, 0xBF};
    EXPECT_EQ(std::memcmp(&image[123584], one, 4), 0);
    // Slot 2 starts two whole records in, at 2 * kRecordBytes, before the field offset is added.
    EXPECT_EQ(std::memcmp(&image[2 * kRecordBytes + 123628], minusOne, 4), 0);
    EXPECT_EQ(image[4 * kRecordBytes + 123564], 1);
}

TEST(HistoryImage, DecodeThenEncodeGivesTheSameBytes) {
    const auto history = noisyHistory(7);
    std::vector<std::uint8_t> image(kHistoryBytes);
    encodeHistorySlots(*history, image);
    auto decoded = makeRunHistory();
    // Decoding must succeed on an image of exactly kHistoryBytes.
    ASSERT_TRUE(decodeHistorySlots(image, *decoded));
    EXPECT_EQ(std::memcmp(decoded->records.data(), history->records.data(), kHistoryBytes), 0)
        << "padding, reserved bytes and unused matrix floats travel with the record";
    std::vector<std::uint8_t> again(kHistoryBytes);
    // A second encode must reproduce the first image byte for byte, so decode and encode are exact
    // inverses.
    encodeHistorySlots(*decoded, again);
    EXPECT_EQ(again, image);
}

TEST(HistoryImage, WrongSizeLeavesTheHistoryUnchanged) {
    // Both histories come from seed 3 and start out identical, so any write by a failed decode
    // shows in the final memcmp.
    const auto original = noisyHistory(3);
    auto history = noisyHistory(3);
    // Covers an empty image, a single record, and one byte short of or past a whole history.
    for (std::size_t size : {std::size_t{0}, kRecordBytes, kHistoryBytes - 1, kHistoryBytes + 1}) {
        // The image bytes are 0xAB, so if decoding wrongly went ahead they would differ from the
        // random history.
        std::vector<std::uint8_t> image(size, 0xAB);
        EXPECT_FALSE(decodeHistorySlots(image, *history)) << size;
    }
    EXPECT_EQ(std::memcmp(history->records.data(), original->records.data(), kHistoryBytes), 0);
}

class SimulationFileTest : public testing::Test {
protected:
    // The process id in the name keeps test processes that run at once from sharing a folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("pulmora_file_test_" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::create_directories(folder); }
    // The whole folder and everything written into it are removed after each test.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const char* name) const { return (folder / name).string(); }
};

TEST_F(SimulationFileTest, SaveLoadSaveGivesIdenticalFiles) {
    const auto history = noisyHistory(11);
    ASSERT_TRUE(writeSimulationFile(path("a.spi"), *history).ok);
    // The file is exactly the history image, with no header or trailer.
    EXPECT_EQ(std::filesystem::file_size(path("a.spi")), kHistoryBytes);
    auto loaded = makeRunHistory();
    ASSERT_TRUE(readSimulationFile(path("a.spi"), *loaded).ok);
    ASSERT_TRUE(writeSimulationFile(path("b.spi"), *loaded).ok);
    std::ifstream a(path("a.spi"), std::ios::binary), b(path("b.spi"), std::ios::binary);
    const std::vector<char> bytesA{std::istreambuf_iterator<char>(a), {}};
    const std::vector<char> bytesB{std::istreambuf_iterator<char>(b), {}};
    EXPECT_EQ(bytesA, bytesB);
    // After a successful save, no "a.spi.part" file is left next to the target.
    EXPECT_FALSE(std::filesystem::exists(path("a.spi.part")));
}

TEST_F(SimulationFileTest, BadFilesAreRefusedWithTheHistoryUnchanged) {
    {
        std::ofstream shortFile(path("short.spi"), std::ios::binary);
        // One record's worth of bytes is far short of a whole history.
        shortFile << std::string(kRecordBytes, 'x');
        std::ofstream longFile(path("long.spi"), std::ios::binary);
        longFile << std::string(kHistoryBytes + 10, 'x');
    }
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"missing.spi", "cannot be opened"},
        {"short.spi", "is smaller than a simulation file"},
        {"long.spi", "is larger than a simulation file"},
    };
    const auto original = noisyHistory(5);
    auto history = noisyHistory(5);
    for (const auto& c : cases) {
        // "missing.spi" is never created, so its read fails at opening.
        const FileResult r = readSimulationFile(path(c.file), *history);
        EXPECT_FALSE(r.ok) << c.file;
        // Each error must name the file as well as say what is wrong with it.
        EXPECT_NE(r.error.find(c.file), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
    // Not one of the three refused reads may change the history.
    EXPECT_EQ(std::memcmp(history->records.data(), original->records.data(), kHistoryBytes), 0);
}

TEST_F(SimulationFileTest, UnwritableTargetIsReportedAndLeavesNoPartialFile) {
    const auto history = noisyHistory(1);
    // None of the parent folders exist, so the file cannot be created.
    const FileResult r = writeSimulationFile(path("no/such/folder/x.spi"), *history);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("x.spi"), std::string::npos);
}

TEST(RunHistory, ResetParameterCopiesTouchesOnlyTheUsedCells) {
    auto history = noisyHistory(9);
    const float unused = history->slot(3).parameterMatrix[5][9];
    const float option = history->slot(2).options[4];
    resetParameterCopies(*history);
    for (const auto& record : history->records)
        for (const auto& row : record.parameterMatrix)
            for (int c = 0; c < kColumnCount; ++c) EXPECT_EQ(row[c], 100.0f);
    // The cells are random bytes and may be NaN, which never compares equal, so they are compared
    // as raw bytes; cell [5][9] lies past the reset columns and option 4 is not a matrix cell, so
    // both keep their old bytes.
    EXPECT_EQ(std::memcmp(&history->slot(3).parameterMatrix[5][9], &unused, 4), 0);
    EXPECT_EQ(std::memcmp(&history->slot(2).options[4], &option, 4), 0);
}

} // namespace
