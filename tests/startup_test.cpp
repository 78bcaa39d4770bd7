// Start-up and shutdown: the data-file check with its codes, the write probe, the standard
// file, the single-instance guard, and the whole program started twice.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "app/startup_checks.h"
#include "graphics/live_display.h"
#include "main_window_fixture.h"
#include "root_file_access.h"
#include "test_names.h"

using namespace pulmora;
using pulmora::testing_support::MainWindowFixture;
using pulmora::testing_support::WithoutRootFileAccess;

namespace {

// The message ends in a space because the missing-file code is appended to it.
const char* const kMissingMessage = "One of the application files is missing or corrupted ";
const char* const kReadOnlyMessage = "This application cannot work on the read only disk.";

// A failed start-up requests the end of the program; the next test wants its boxes back.
struct StartUpFixture : MainWindowFixture {
    ~StartUpFixture() { clearProgramEndRequest(); }
    // Resolves a path relative to the fixture's program folder.
    QString path(const QString& relative) const { return folder.filePath(relative); }
};

using pulmora::testing_support::readAll;
using pulmora::testing_support::writeFile;

struct MissingCase {
    const char* name;
    // Paths are relative to the program folder and are removed before start-up.
    std::set<std::string> missing; // checked files removed before start-up
    // The code the check reports; 0 means that nothing is missing.
    int code;
};

class MissingDataFiles : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingDataFiles, AreNamedByTheirCodeAndEndTheProgram) {
    const MissingCase& c = GetParam();
    StartUpFixture f;
    for (const std::string& p : c.missing)
        ASSERT_TRUE(QFile::remove(f.path(QString::fromStdString(p))));
    // The code is computed straight from the folder, which must end in a slash, before the program
    // is started.
    EXPECT_EQ(MissingDataFilesCode(f.folder.path() + "/"), c.code);
    f.start();
    // With nothing missing, start-up shows no message and does not ask the program to end.
    if (c.code == 0) {
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
        EXPECT_FALSE(programEndRequested());
    } else {
        // Only the first message is seen: the later reports close unseen.
        EXPECT_EQ(f.messages, QStringList{kMissingMessage + QString::number(c.code)});
        EXPECT_TRUE(programEndRequested());
    }
}

// Collects the path of every checked data file; a set collapses any repeated path.
std::set<std::string> allChecked() {
    std::set<std::string> all;
    for (const DataFileCode& f : kCheckedDataFiles) all.insert(f.path);
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, MissingDataFiles,
    testing::Values(MissingCase{"none", {}, 0}, MissingCase{"all_seven", allChecked(), 1111111},
                    MissingCase{"only_the_hot_spot_table", {"datfiles1/F000.dat"}, 1},
                    MissingCase{"only_the_standard_file", {"datfiles1/standard.dat"}, 1000000},
                    MissingCase{"picture_2_and_the_standard_file",
                                {"datfiles1/F002.dat", "datfiles1/standard.dat"},
                                1000100}),
    pulmora::testing_support::caseName);

struct ProbeCase {
    const char* name;
    // A captureless lambda in the cases below converts to this plain function pointer.
    void (*spoil)(const QString& simulations);
};

class WriteProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(WriteProbe, WithoutAWritableSimulationsFolderTheProgramEnds) {
    StartUpFixture f;
    // The simulations folder is spoiled before start-up so that the write probe meets it in that
    // state.
    GetParam().spoil(f.path("simulations"));
    f.start();
    EXPECT_EQ(f.messages, QStringList{kReadOnlyMessage});
    EXPECT_TRUE(programEndRequested());
}

INSTANTIATE_TEST_SUITE_P(StartUp, WriteProbe,
                         testing::Values(ProbeCase{"missing_folder",
                                                   [](const QString& s) {
                                                       QDir(s).removeRecursively();
                                                   }},
                                         ProbeCase{"a_file_in_its_place",
                                                   [](const QString& s) {
                                                       QDir(s).removeRecursively();
                                                       // Leaves an empty file where the folder was, so
                                                       // nothing can be written inside that path.
                                                       QFile(s).open(QIODevice::WriteOnly);
                                                   }}),
                         pulmora::testing_support::caseName);

TEST(StartUp, ProbeLeavesNothingBehind) {
    StartUpFixture f;
    f.start();
    // The probe removes whatever it wrote, so the folder is empty once start-up ends.
    EXPECT_TRUE(QDir(f.path("simulations")).isEmpty());
    // A normal start opens the default simulation name.
    EXPECT_EQ(f.window->currentFileName(), "data_default.spi");
}

// Installed as `cmake --install` lays it out: the program folder and its data read-only for the
// user, only "simulations" writable. Started by a user (root's power over permissions taken
// away), the program starts without a message and writes nothing beside its data.
TEST(StartUp, AReadOnlyProgramFolderStartsForAnOrdinaryUser) {
    StartUpFixture f;
    const QFileDevice::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther;
    // The data folder's entries are taken before start-up, to show later that nothing was added.
    const QStringList data =
        QDir(f.path("datfiles1")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The data folder and then the program folder are made read-only for everyone, so that only
    // "simulations" stays writable.
    QFile::setPermissions(f.path("datfiles1"), readOnly);
    QFile::setPermissions(f.folder.path(), readOnly);
    {
        // Root's power over permissions is dropped only while the program starts.
        WithoutRootFileAccess asAUser;
        f.start();
    }
    // Owner write is given back before the checks, so the folders are writable again whatever the
    // checks find.
    QFile::setPermissions(f.folder.path(), readOnly | QFile::WriteOwner);
    QFile::setPermissions(f.path("datfiles1"), readOnly | QFile::WriteOwner);
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    EXPECT_FALSE(programEndRequested());
    for (int k = 1; k <= 5; ++k)
        EXPECT_FALSE(f.window->lungPicture().pictures.PictureTable[k].isNull()) << k;
    EXPECT_EQ(
        QDir(f.path("datfiles1")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        data);
}

// A probe "test.dat" another user left behind, which this user may not write, is not in the way.
TEST(StartUp, AStaleProbeOfAnotherUserDoesNotBlockTheStart) {
    StartUpFixture f;
    writeFile(f.path("simulations/test.dat"), "test");
    // The file is left readable only, so a user without root cannot overwrite or reuse it as the
    // probe.
    QFile::setPermissions(f.path("simulations/test.dat"), QFile::ReadOwner);
    {
        WithoutRootFileAccess asAUser;
        f.start();
    }
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join("\n").toStdString();
    EXPECT_FALSE(programEndRequested());
    // The stale probe is the only file and keeps its contents, so start-up neither removed nor
    // rewrote it.
    EXPECT_EQ(QDir(f.path("simulations")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"test.dat"});
    EXPECT_EQ(readAll(f.path("simulations/test.dat")), "test");
}

TEST(StartUp, DamagedStandardFileIsReportedByNameAndEndsTheProgram) {
    StartUpFixture f;
    // The empty file exists, so the missing-file check passes and the failure comes only when its
    // contents are read.
    writeFile(f.path("datfiles1/standard.dat"), QByteArray()); // exists, so it passes the check
    f.start();
    ASSERT_EQ(f.messages.size(), 1);
    // The message quotes the full path and gives the byte count it found.
    EXPECT_TRUE(f.messages[0].contains(f.path("datfiles1/standard.dat") +
                                       "\" is not a simulation file: it holds 0 bytes"))
        << f.messages[0].toStdString();
    EXPECT_TRUE(programEndRequested());
}

TEST(SingleInstance, ASecondGuardOnTheSameLockIsRefusedUntilTheFirstEnds) {
    QTemporaryDir dir;
    const QString lock = dir.filePath("ApplicationTestMap.lock");
    {
        // The first guard holds the lock until its scope ends, and the second is refused in the
        // meantime.
        SingleInstanceGuard first(lock);
        ASSERT_TRUE(first.acquire());
        SingleInstanceGuard second(lock);
        EXPECT_FALSE(second.acquire());
    }
    // Once both guards are destroyed, the lock can be taken again.
    SingleInstanceGuard later(lock);
    EXPECT_TRUE(later.acquire());
}

TEST(SingleInstance, AGuardThatCannotBeMadeDoesNotStopTheProgram) {
    // The lock cannot be created in /proc, and acquire still returns true, so the program goes on
    // without the single-instance check.
    SingleInstanceGuard guard("/proc/no-such-folder/ApplicationTestMap.lock");
    EXPECT_TRUE(guard.acquire());
}

// The real program, copied with its data into a folder of its own and started from another
// working directory, twice at once; then the first is killed and a third one starts.
class WholeProgram : public testing::Test {
protected:
    // program holds the copied binary and data, elsewhere is the working directory and log folder,
    // and runtime stands in for the user's runtime folder.
    QTemporaryDir program, elsewhere, runtime;
    QString log;

    void SetUp() override {
        // PULMORA_BIN_DIR names the build's output folder, from which the built program and its
        // data are copied.
        ASSERT_TRUE(QFile::copy(PULMORA_BIN_DIR "/pulmora", program.filePath("pulmora")));
        QFile::setPermissions(program.filePath("pulmora"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        MainWindowFixture::copyTree(PULMORA_BIN_DIR "/datfiles1", program.filePath("datfiles1"));
        MainWindowFixture::copyTree(PULMORA_BIN_DIR "/helpfiles", program.filePath("helpfiles"));
        QDir(program.path()).mkpath("simulations");
        // The runtime folder is made owner-only, as the XDG base-directory rules ask of a runtime
        // folder.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        log = elsewhere.filePath("messages.txt");
    }

    std::unique_ptr<QProcess> launch() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Runs Qt offscreen so that no display is needed.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        // The program's messages, including "(started)", are read back from this file instead of
        // from dialogs.
        env.insert("PULMORA_MESSAGE_LOG", log);
        p->setProcessEnvironment(env);
        // Starting away from the program folder means the data is found through the program's own
        // location and not the working directory.
        p->setWorkingDirectory(elsewhere.path());
        p->start(program.filePath("pulmora"), {});
        return p;
    }

    QStringList logLines() const {
        // SkipEmptyParts drops the empty piece after the final newline.
        return QString::fromUtf8(readAll(log)).split('\n', Qt::SkipEmptyParts);
    }
    bool waitForLog(const QStringList& lines) const {
        // Waits up to 60 s for the log to match the whole list exactly, not just to begin with it.
        return QTest::qWaitFor([&] { return logLines() == lines; }, 60000);
    }
};

TEST_F(WholeProgram, SecondInstanceIsRefusedAndACrashedFirstDoesNotBlockTheNext) {
    auto first = launch();
    // The second copy is launched only after the first has logged its start, so the first surely
    // holds the lock.
    ASSERT_TRUE(waitForLog({"(started)"})) << logLines().join("|").toStdString();

    auto second = launch();
    ASSERT_TRUE(second->waitForFinished(60000));
    // A refused second copy exits with code 1 and leaves a single line in the shared log.
    EXPECT_EQ(second->exitCode(), 1);
    EXPECT_EQ(logLines(), (QStringList{"(started)", "This program is already running."}));
    EXPECT_EQ(first->state(), QProcess::Running) << "the first copy is not affected";

    // A killed first copy must not leave a lock that refuses the third.
    first->kill(); // SIGKILL: no chance to release anything
    ASSERT_TRUE(first->waitForFinished(60000));
    auto third = launch();
    EXPECT_TRUE(waitForLog({"(started)", "This program is already running.", "(started)"}))
        << logLines().join("|").toStdString();
    // The third copy would otherwise keep running, so it is killed and waited for.
    third->kill();
    third->waitForFinished(60000);
}

// A lab's shared install: the program folder is root's and read-only for everybody,
// "simulations" is writable by all (sticky, as /tmp). Two users, each in a login session of
// their own, start it sixteen times at the same moment: every start succeeds.
TEST_F(WholeProgram, SixteenSimultaneousStartsByTwoUsersAllSucceed) {
    // Changing ownership and switching user ids need root.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start the program as two other users";
    const auto allRead = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto allExecute = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(program.path(), allRead | allExecute | QFile::WriteOwner);
    QFile::setPermissions(program.filePath("pulmora"), allRead | allExecute | QFile::WriteOwner);
    for (const char* data : {"datfiles1", "helpfiles"})
        QFile::setPermissions(program.filePath(data), allRead | allExecute | QFile::WriteOwner);
    // 01777 makes the folder writable by everyone, with the sticky bit set so that only a file's
    // owner can remove it.
    ASSERT_EQ(chmod(QFile::encodeName(program.filePath("simulations")).constData(), 01777), 0);
    QTemporaryDir sessions;
    QFile::setPermissions(sessions.path(), allRead | allExecute | QFile::WriteOwner);

    constexpr int kStarts = 16;
    const uid_t users[2] = {60101, 60102};
    std::vector<std::unique_ptr<QProcess>> started;
    std::vector<QString> logs;
    for (int i = 0; i < kStarts; ++i) {
        // Starts alternate between the two users, so each user gets eight.
        const uid_t user = users[i % 2];
        const QString home = sessions.filePath(QString("session%1").arg(i));
        QDir().mkpath(home + "/runtime");
        for (const QString& d : {home, home + "/runtime"}) {
            // Each session folder and its runtime folder belong to that session's user alone.
            ASSERT_EQ(chown(QFile::encodeName(d).constData(), user, user), 0);
            ASSERT_EQ(chmod(QFile::encodeName(d).constData(), 0700), 0);
        }
        logs.push_back(home + "/messages.txt");
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("PULMORA_MESSAGE_LOG", logs.back());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(home);
        p->setChildProcessModifier([user] {
            // Runs in the child before the program is executed: supplementary groups are dropped,
            // then the group id, then the user id last, since after that the process could no
            // longer change its group.
            if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
                setresuid(user, user, user) != 0)
                _exit(127);
        });
        started.push_back(std::move(p));
    }
    // All processes are fully prepared first and then started in one loop, so the starts happen
    // close together.
    for (auto& p : started) p->start(program.filePath("pulmora"), {});
    const auto everyStartSucceeded = [&] {
        for (const QString& log : logs)
            if (!readAll(log).startsWith("(started)\n")) return false;
        return true;
    };
    // Waits up to 120 s for every log to begin with "(started)".
    const bool succeeded = QTest::qWaitFor(everyStartSucceeded, 120000);
    // Every process is killed and reaped whether or not the wait succeeded.
    for (auto& p : started) {
        p->kill();
        p->waitForFinished(60000);
    }
    for (int i = 0; i < kStarts; ++i)
        EXPECT_EQ(readAll(logs[i]).toStdString(), "(started)\n") << "start " << i;
    EXPECT_TRUE(succeeded);
    // None of the starts may leave a probe file or anything else in "simulations" or a temp file
    // among the data.
    EXPECT_EQ(QDir(program.filePath("simulations"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_EQ(QDir(program.filePath("datfiles1")).entryList({"temp*"}, QDir::Files), QStringList{});
}

TEST(Shutdown, QuitClosesTheWindowAndEndsTheProgram) {
    StartUpFixture f;
    TForm1& w = f.start();
    ASSERT_TRUE(w.isVisible());
    // The Quit menu item is found by its object name and triggered as a click would.
    w.menuItem("Quit1")->trigger();
    EXPECT_FALSE(w.isVisible());
    // Quitting hides the window, asks the program to end, and shows no message.
    EXPECT_TRUE(programEndRequested());
    EXPECT_TRUE(f.messages.isEmpty());
}

} // namespace
