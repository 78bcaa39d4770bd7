// The sounds that end a run: each is a short 16-bit mono WAV at its own pitch, found where the
// effect loads it from and loaded by it, and making them writes nothing into the shared temporary
// folder, not even through a link that another user planted there under a name the program might
// use.

#include "test_names.h"
#include "toolkit/sounds.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace pulmora {
namespace {

using testing_support::caseName;

// The bytes at a sound's source, whether in the program's resources or on disk.
QByteArray sourceBytes(const QUrl& url) {
    QFile file(url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path()
                                                    : url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint32_t le32(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

std::uint16_t le16(const QByteArray& b, int at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// A canonical 16-bit mono PCM WAV: its rate and samples.
struct Wav {
    int rate = 0;
    QByteArray samples; // little-endian 16-bit
};

// The WAV in `bytes`, or a failure that says which part of the header is wrong.
testing::AssertionResult readWav(const QByteArray& bytes, Wav& wav) {
    if (bytes.size() < 44) return testing::AssertionFailure() << bytes.size() << " bytes only";
    if (bytes.left(4) != "RIFF" || bytes.mid(8, 8) != "WAVEfmt " || bytes.mid(36, 4) != "data")
        return testing::AssertionFailure() << "no RIFF/WAVE/fmt/data chunks where expected";
    if (le32(bytes, 4) != static_cast<std::uint32_t>(bytes.size() - 8))
        return testing::AssertionFailure() << "the RIFF size is not the file's";
    if (le32(bytes, 16) != 16 || le16(bytes, 20) != 1)
        return testing::AssertionFailure() << "the format is not plain PCM";
    if (le16(bytes, 22) != 1 || le16(bytes, 34) != 16 || le16(bytes, 32) != 2)
        return testing::AssertionFailure() << "not 16-bit mono";
    wav.rate = static_cast<int>(le32(bytes, 24));
    if (wav.rate <= 0 || le32(bytes, 28) != static_cast<std::uint32_t>(wav.rate) * 2)
        return testing::AssertionFailure() << "the byte rate does not match the sample rate";
    if (le32(bytes, 40) != static_cast<std::uint32_t>(bytes.size() - 44))
        return testing::AssertionFailure() << "the data size is not what follows the header";
    wav.samples = bytes.mid(44);
    return testing::AssertionSuccess();
}

std::int16_t sample(const Wav& wav, int n) {
    return static_cast<std::int16_t>(le16(wav.samples, 2 * n));
}

struct ToneCase {
    std::string name;
    SystemSound sound;
    double frequency; // Hz
    double seconds;   // duration
};

void PrintTo(const ToneCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemSoundTone : public testing::TestWithParam<ToneCase> {};

// The pitch is counted from the sign changes: a tone crosses zero twice a period.
TEST_P(SystemSoundTone, IsAShortMonoToneAtItsPitch) {
    const ToneCase& c = GetParam();
    Wav wav;
    ASSERT_TRUE(readWav(sourceBytes(systemSoundSource(c.sound)), wav));
    const int count = static_cast<int>(wav.samples.size() / 2);
    const double seconds = count / double(wav.rate);
    EXPECT_NEAR(seconds, c.seconds, 0.001);

    int crossings = 0;
    int peak = 0;
    std::optional<bool> positive;
    for (int n = 0; n < count; ++n) {
        const int v = sample(wav, n);
        peak = std::max(peak, std::abs(v));
        if (v == 0) continue;
        if (positive && *positive != (v > 0)) ++crossings;
        positive = v > 0;
    }
    EXPECT_NEAR(crossings / 2.0 / seconds, c.frequency, c.frequency * 0.02);
    EXPECT_GT(peak, 32767 / 4) << "loud enough to be heard";
}

// The effect that plays the sound reads and decodes it from its source, with or without an
// audio device: a source it cannot read or decode ends in Error.
TEST_P(SystemSoundTone, LoadsIntoASoundEffect) {
    QSoundEffect effect;
    effect.setSource(systemSoundSource(GetParam().sound));
    const auto loaded = [&] {
        return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error;
    };
    ASSERT_TRUE(QTest::qWaitFor(loaded, 60000)) << "still loading after a minute";
    EXPECT_EQ(effect.status(), QSoundEffect::Ready);
}

INSTANTIATE_TEST_SUITE_P(Sounds, SystemSoundTone,
                         testing::Values(ToneCase{"completed_run_chime", SystemSound::Asterisk,
                                                  1320, 0.15},
                                         ToneCase{"failed_run_buzz", SystemSound::Hand, 220, 0.3}),
                         caseName);

// TMPDIR pointed at `folder` while it lives, as another user's session could share it.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const QString& folder) : had_(qEnvironmentVariableIsSet("TMPDIR")) {
        old_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TemporaryFolderAt() {
        if (had_)
            qputenv("TMPDIR", old_);
        else
            qunsetenv("TMPDIR");
    }
    TemporaryFolderAt(const TemporaryFolderAt&) = delete;
    TemporaryFolderAt& operator=(const TemporaryFolderAt&) = delete;

private:
    bool had_;
    QByteArray old_;
};

// Another user has planted a link under the name a sound file would have, pointing at a file of
// theirs; a second name stands empty. Making both sounds leaves the folder and the linked file
// exactly as they were.
TEST(SystemSoundSource, WritesNothingIntoTheSharedTemporaryFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString shared = root.filePath("shared-tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    const QString victim = root.filePath("victims-notes.txt");
    const QByteArray notes = "a file the program must neither change nor play\n";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(notes), notes.size());
    }
    ASSERT_TRUE(QFile::link(victim, QDir(shared).filePath("pulmora-asterisk.wav")));

    {
        const TemporaryFolderAt tmp(shared);
        ASSERT_EQ(QDir::tempPath().toStdString(), shared.toStdString());
        for (const SystemSound sound : {SystemSound::Asterisk, SystemSound::Hand}) {
            Wav wav;
            EXPECT_TRUE(readWav(sourceBytes(systemSoundSource(sound)), wav))
                << "the sound is the program's own, not the planted file";
        }
    }

    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), notes.toStdString());
    const QStringList entries = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries.join(", ").toStdString(), "pulmora-asterisk.wav");
}

} // namespace
} // namespace pulmora
