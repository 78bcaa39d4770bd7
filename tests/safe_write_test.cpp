// The safe writer and the reader's refusal of what is not a regular file: links planted where a
// temporary file would go, targets that are folders, devices or FIFOs, concurrent writers.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/simulation_record.h"
#include "files/file_commands.h"
#include "files/safe_write.h"
#include "test_names.h"

using namespace pulmora;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class SafeWrite : public testing::Test {
protected:
    fs::path folder;
    void SetUp() override {
        char name[] = "/tmp/pulmora_safe_write_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string path(const char* name) const { return (folder / name).string(); }
    // Everything in the folder, so that a temporary file left behind shows.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Links planted at the names a writer might use ("FILE.part" was the old fixed one) point at a
// file of somebody else's: it must stay as it was, and the target is written.
TEST_F(SafeWrite, APlantedLinkIsNeverFollowed) {
    writeText(path("victim"), "not yours");
    fs::create_symlink(path("victim"), path("out.csv.part"));
    fs::create_symlink(path("victim"), path("out.csv.tmp"));
    ASSERT_TRUE(writeWholeFile(path("out.csv"), bytesOf("the new rows\n")).ok());
    EXPECT_EQ(readText(path("victim")), "not yours");
    EXPECT_EQ(readText(path("out.csv")), "the new rows\n");
    EXPECT_TRUE(fs::is_symlink(path("out.csv.part")));
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"out.csv", "out.csv.part", "out.csv.tmp", "victim"}));
}

TEST_F(SafeWrite, ALinkTheUserNamedIsWrittenThroughAndStaysALink) {
    writeText(path("real.csv"), "old");
    fs::create_symlink("real.csv", path("named.csv"));
    ASSERT_TRUE(writeWholeFile(path("named.csv"), bytesOf("new")).ok());
    EXPECT_TRUE(fs::is_symlink(path("named.csv")));
    EXPECT_EQ(readText(path("real.csv")), "new");
    EXPECT_EQ(entries(), (std::vector<std::string>{"named.csv", "real.csv"}));
}

TEST_F(SafeWrite, ReplacingKeepsTheFilesPermissions) {
    writeText(path("run.spi"), "old");
    fs::permissions(path("run.spi"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeWholeFile(path("run.spi"), bytesOf("new")).ok());
    EXPECT_EQ(fs::status(path("run.spi")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

struct RefusedTarget {
    const char* name;
    std::string (*make)(const fs::path& folder); // the target, made in `folder`
    const char* reason;
    fs::file_type typeAfter; // what the target still is afterwards
};

class RefusedTargets : public testing::TestWithParam<RefusedTarget> {};

// Refused before the work starts: open() fails and leaves nothing in the folder.
TEST_P(RefusedTargets, AreRefusedBeforeAnyWorkAndLeftAsTheyWere) {
    const RefusedTarget& c = GetParam();
    char name[] = "/tmp/pulmora_refused_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path folder = name;
    const std::string target = c.make(folder);
    const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    SafeFileWriter writer;
    const WriteStatus opened = writer.open(target);
    EXPECT_EQ(opened.stage, WriteStatus::Refused);
    EXPECT_EQ(opened.reason, c.reason);
    EXPECT_EQ(writer.stream(), nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);
    EXPECT_EQ(fs::symlink_status(target).type(), c.typeAfter);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    SafeWrite, RefusedTargets,
    testing::Values(RefusedTarget{"a_folder",
                                  [](const fs::path& f) {
                                      fs::create_directories(f / "out.csv" / "inside");
                                      return (f / "out.csv").string();
                                  },
                                  "Is a directory", fs::file_type::directory},
                    RefusedTarget{"a_fifo",
                                  [](const fs::path& f) {
                                      mkfifo((f / "out.csv").c_str(), 0600);
                                      return (f / "out.csv").string();
                                  },
                                  "it is not a regular file", fs::file_type::fifo},
                    RefusedTarget{"the_null_device",
                                  [](const fs::path&) { return std::string("/dev/null"); },
                                  "it is not a regular file", fs::file_type::character},
                    RefusedTarget{"a_link_to_nothing",
                                  [](const fs::path& f) {
                                      fs::create_symlink(f / "missing", f / "out.csv");
                                      return (f / "out.csv").string();
                                  },
                                  "it is a link to a missing file", fs::file_type::symlink},
                    RefusedTarget{"a_missing_folder",
                                  [](const fs::path& f) { return (f / "no" / "out.csv").string(); },
                                  "No such file or directory", fs::file_type::not_found}),
    pulmora::testing_support::caseName);

// Writers racing for one file: each leaves its whole file, so the file is one writer's
// complete content, never a mixture, and no temporary file is left.
TEST_F(SafeWrite, ConcurrentWritersEachLeaveACompleteFile) {
    constexpr int kWriters = 6;
    std::vector<std::string> contents;
    for (int w = 0; w < kWriters; ++w) contents.push_back(std::string(300'000, char('a' + w)));
    std::vector<std::thread> writers;
    std::vector<int> failures(kWriters, 0);
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int round = 0; round < 10; ++round)
                if (!writeWholeFile(path("grid.csv"), bytesOf(contents[w])).ok()) ++failures[w];
        });
    for (std::thread& t : writers) t.join();
    EXPECT_EQ(failures, std::vector<int>(kWriters, 0));
    const std::string result = readText(path("grid.csv"));
    EXPECT_NE(std::find(contents.begin(), contents.end(), result), contents.end())
        << "the file mixes writers: " << result.size() << " bytes";
    EXPECT_EQ(entries(), std::vector<std::string>{"grid.csv"});
}

TEST_F(SafeWrite, WithoutACommitTheTargetIsUntouchedAndNothingIsLeft) {
    writeText(path("run.spi"), "old");
    {
        SafeFileWriter writer;
        ASSERT_TRUE(writer.open(path("run.spi")).ok());
        std::fputs("half", writer.stream());
        EXPECT_TRUE(fs::exists(writer.temporaryPath()));
    }
    EXPECT_EQ(readText(path("run.spi")), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"run.spi"});
}

// Open does not wait on a FIFO (no writer would ever come) nor read a device that never ends.
TEST_F(SafeWrite, OpenRefusesFifosAndDevicesAtOnce) {
    ASSERT_EQ(mkfifo(path("fifo.spi").c_str(), 0600), 0);
    for (const std::string& p : {path("fifo.spi"), std::string("/dev/zero")}) {
        auto history = makeRunHistory();
        const FileResult r = openSimulationFile(p, *history);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "The file \"" + p + "\" cannot be opened: it is not a regular file.");
    }
}

} // namespace
