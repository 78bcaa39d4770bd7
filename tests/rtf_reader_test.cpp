/*
 * Checks readRtf, which fills a QTextDocument from RTF bytes and returns an RtfResult whose status
 * and reason report any problem. The well-formed cases compare the raw text, including Qt's U+2029
 * and U+2028 separators, and the character format at chosen positions. The malformed cases expect
 * a Partial status, a fixed reason and the text read before the fault. The fuzz tests feed
 * truncated, mutated and random bytes and check only that the reader returns a consistent result
 * and a document no larger than its input. The last group builds pages near the size caps and
 * checks that the text, the format runs and the unbroken words given to the layout stay bounded.
 */
#include "app/help_window.h"
#include "app/rtf_reader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test_names.h"

namespace pulmora {
namespace {

// The character format expected at one position of the read text.
struct FormatAt {
    // This is an index into the document's raw text; formatAt reads the character at this index.
    int position;
    // Compared as fontWeight() == QFont::Bold, so any other weight counts as not bold.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    double pointSize = 0; // 0: no size of its own, the viewer's font applies
    QColor colour = {};   // invalid: the default text colour
};

struct RtfCase {
    const char* name;
    const char* rtf;
    const char16_t* text; // the document's raw text: U+2029 between paragraphs, U+2028 for \line
    std::vector<FormatAt> formats;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes when a test fails.
void PrintTo(const RtfCase& c, std::ostream* os) {
    *os << c.name;
}

QTextCharFormat formatAt(QTextDocument& document, int position) {
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1); // the format of the character before the cursor
    return cursor.charFormat();
}

class RtfFixture : public testing::TestWithParam<RtfCase> {};

TEST_P(RtfFixture, ReadsTextAndFormats) {
    const RtfCase& c = GetParam();
    QTextDocument document;
    const RtfResult result = readRtf(QByteArray(c.rtf), document);

    EXPECT_TRUE(result.ok()) << result.reason.toStdString();
    // toRawText keeps Qt's paragraph and line separators, which toPlainText would turn into
    // newlines.
    EXPECT_EQ(document.toRawText(), QString::fromUtf16(c.text));
    for (const FormatAt& expected : c.formats) {
        SCOPED_TRACE(testing::Message() << "position " << expected.position);
        const QTextCharFormat format = formatAt(document, expected.position);
        EXPECT_EQ(format.fontWeight() == QFont::Bold, expected.bold);
        EXPECT_EQ(format.fontItalic(), expected.italic);
        EXPECT_EQ(format.fontUnderline(), expected.underline);
        // The point size property must be present only where the RTF set one: an absent property,
        // not a size of 0, is what lets the viewer's font apply.
        EXPECT_EQ(format.hasProperty(QTextFormat::FontPointSize), expected.pointSize > 0);
        if (expected.pointSize > 0) {
            EXPECT_DOUBLE_EQ(format.fontPointSize(), expected.pointSize);
        }
        // Likewise, a foreground brush must be present only where a colour from the table was
        // chosen.
        EXPECT_EQ(format.hasProperty(QTextFormat::ForegroundBrush), expected.colour.isValid());
        if (expected.colour.isValid()) {
            EXPECT_EQ(format.foreground().color(), expected.colour);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfFixture,
    testing::Values(
        RtfCase{"StyleRuns",
                R"({\rtf1\ansi a{\b b}{\i c}{\ul d}\b e\b0 f\ul g\ulnone h\b\i\ul i\plain j})",
                u"abcdefghij",
                {{0},
                 {1, true},
                 {2, false, true},
                 {3, false, false, true},
                 {4, true},
                 {5},
                 {6, false, false, true},
                 {7},
                 {8, true, true, true},
                 {9}}},
        RtfCase{"FontSizeInHalfPoints",
                R"({\rtf1 {\fs40 big}\fs17 small\fs0 plain})",
                u"bigsmallplain",
                {{0, false, false, false, 20}, {3, false, false, false, 8.5}, {8}}},
        RtfCase{"HugeFontSizeIsClamped",
                R"({\rtf1\fs99999999999 a})",
                u"a",
                {{0, false, false, false, 200}}},
        RtfCase{
            "ColourTable",
            R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}\cf1 r\cf2 n\cf0 d\cf9 x})",
            u"rndx",
            {{0, false, false, false, 0, QColor(255, 0, 0)},
             {1, false, false, false, 0, QColor(0, 0, 128)},
             {2},
             {3}}},
        RtfCase{"HexCharactersWindows1252",
                R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80\'93})",
                u"caf\u00e9 \u20ac\u201c",
                {}},
        RtfCase{"HexCharactersWindows1250",
                R"({\rtf1\ansi\ansicpg1250 \'b3\'b9\'9c\'bf\'9f\'e6\'f1\'f3\'ea\'a3\'8c})",
                u"\u0142\u0105\u015b\u017c\u017a\u0107\u0144\u00f3\u0119\u0141\u015a",
                {}},
        RtfCase{"UnicodeWithStandIns",
                R"({\rtf1 \uc1\u322?a\uc2\u322xyz\uc0\u261 b\uc1\u-31?\u322\'b3c})",
                u"\u0142a\u0142z\u0105b\uffe1\u0142c",
                {}},
        RtfCase{"UnicodeOutOfRange", R"({\rtf1 a\u-65536?b\u99999?c})", u"ab\ufffdc", {}},
        RtfCase{"UnicodeSurrogatePair", R"({\rtf1 \u-10179?\u-8694?!})", u"\U0001F60A!", {}},
        RtfCase{"EscapedSymbols", R"({\rtf1 a\\b\{c\}d\~e\-f})", u"a\\b{c}d\u00a0e\u00adf", {}},
        RtfCase{
            "SkippedDestinations",
            R"({\rtf1{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red1\green2\blue3;}{\stylesheet{\s0 Normal;}})"
            R"({\info{\title Secret}}{\*\generator Hidden;}{\*\unknown zz{\b deeper}}{\pict 0123abcd}shown})",
            u"shown",
            {{0}}},
        RtfCase{"BinaryDataIsSkipped", R"({\rtf1 a\bin3 {}\b})", u"ab", {{1}}},
        RtfCase{"Paragraphs",
                "{\\rtf1 one\\par two\\line three\\tab four\\par\r\n\\pard five\\\nsix}",
                u"one\u2029two\u2028three\tfour\u2029five\u2029six",
                {}},
        RtfCase{
            "GroupRestoresFormat",
            R"({\rtf1\b a{\b0\i b{\ul c}d}e})",
            u"abcde",
            {{0, true}, {1, false, true}, {2, false, true, true}, {3, false, true}, {4, true}}}),
    pulmora::testing_support::caseName);

// Malformed input: what can be read is shown, and the result says what was wrong.
struct MalformedCase {
    const char* name;
    // This is a std::string rather than a literal pointer, so that a case can be built with
    // nested(), as TooDeep is.
    std::string rtf;
    const char16_t* text;
    const char* reason;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class RtfMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(RtfMalformed, ShowsWhatCanBeRead) {
    const MalformedCase& c = GetParam();
    QTextDocument document;
    const RtfResult result = readRtf(QByteArray::fromStdString(c.rtf), document);
    // Partial means the document keeps the text read before the fault, which the last check
    // compares.
    EXPECT_EQ(result.status, RtfStatus::Partial);
    EXPECT_EQ(result.reason, QString::fromLatin1(c.reason));
    EXPECT_EQ(document.toRawText(), QString::fromUtf16(c.text));
}

// Wraps inner in depth opening braces and depth closing braces; for example, nested(2, "x") gives
// {{x}}.
std::string nested(int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '{') + inner +
           std::string(static_cast<std::size_t>(depth), '}');
}

// TooDeep nests 1000 groups inside the document's own, so the x deep inside is dropped while the y
// after them is still read. BinaryPastEnd keeps the a before \bin999 and drops the bytes that
// cannot fill the count. An empty input reports the same missing header as plain text does.
INSTANTIATE_TEST_SUITE_P(
    Rtf, RtfMalformed,
    testing::Values(
        MalformedCase{"UnclosedGroup", R"({\rtf1 abc{\b def)", u"abcdef",
                      "the file ends inside a group"},
        MalformedCase{"MissingHeader", R"(plain {\b text}})", u"plain text",
                      "missing \\rtf header"},
        MalformedCase{"Empty", "", u"", "missing \\rtf header"},
        MalformedCase{"TextAfterEnd", R"({\rtf1 a}}b)", u"a", "text after the end of the document"},
        MalformedCase{"TruncatedControlWord", "{\\rtf1 abc\\", u"abc", "truncated control word"},
        MalformedCase{"TruncatedHexEscape", R"({\rtf1 a\'4})", u"a", "truncated \\' escape"},
        MalformedCase{"BinaryPastEnd", R"({\rtf1 a\bin999 xyz})", u"a",
                      "binary data runs past the end"},
        MalformedCase{"TooDeep", "{\\rtf1 " + nested(1000, "x") + "y}", u"y",
                      "groups nested too deeply"}),
    pulmora::testing_support::caseName);

TEST(RtfReader, NestingWithinTheCapIsRead) {
    QTextDocument document;
    // Together with the document's own group, MaxRtfGroupDepth - 1 nested groups bring the depth
    // exactly to the cap, which must still be read. Bold must also end with those groups, so y is
    // not bold.
    const RtfResult result = readRtf(
        QByteArray::fromStdString("{\\rtf1 " + nested(MaxRtfGroupDepth - 1, "\\b x") + "y}"),
        document);
    EXPECT_TRUE(result.ok()) << result.reason.toStdString();
    EXPECT_EQ(document.toRawText(), QStringLiteral("xy"));
    EXPECT_EQ(formatAt(document, 0).fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(document, 1).fontWeight(), QFont::Bold);
}

TEST(RtfReader, ReplacesEarlierContent) {
    QTextDocument document;
    readRtf(QByteArray(R"({\rtf1 first\par page})"), document);
    // The second read must replace the content, not append to it, so nothing of the first page or
    // its paragraph break remains.
    readRtf(QByteArray(R"({\rtf1 second})"), document);
    EXPECT_EQ(document.toRawText(), QStringLiteral("second"));
}

// Any bytes at all: the reader must end, and the document must be no larger than the input.
void expectSane(const QByteArray& input) {
    QTextDocument document;
    const RtfResult result = readRtf(input, document);
    // A reason must be given exactly when the result is not ok, whatever the input.
    EXPECT_EQ(result.ok(), result.reason.isEmpty());
    // A QTextDocument always has at least one block, even after a read that stopped at once.
    EXPECT_GE(document.blockCount(), 1);
    // characterCount includes the final paragraph separator that every QTextDocument has, hence
    // the + 1; an empty input therefore allows one character.
    EXPECT_LE(document.characterCount(), input.size() + 1);
}

// Reads every help page listed in HelpPageTable from the test data folder. A page that will not
// open fails the test but still adds an empty array, so the fuzz loops keep running.
std::vector<QByteArray> shippedPages() {
    std::vector<QByteArray> pages;
    for (const HelpPageEntry& entry : HelpPageTable) {
        QFile file(QStringLiteral(PULMORA_TEST_DATA "/helpfiles/") + helpPageFile(entry.page));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        pages.push_back(file.readAll());
    }
    return pages;
}

TEST(RtfFuzz, TruncatedPages) {
    for (const QByteArray& page : shippedPages()) {
        // Tries every prefix, from the empty array up to one byte short of the whole page, so the
        // reader meets the end of input at each possible point.
        for (qsizetype length = 0; length < page.size(); ++length) expectSane(page.left(length));
    }
}

TEST(RtfFuzz, MutatedPages) {
    const std::vector<QByteArray> pages = shippedPages();
    const std::vector<QByteArray> insertions = {
        "{",
        "}",
        "\\",
        "\\'",
        "\\'z",
        "\\u",
        "\\u-65536",
        "\\u99999999999",
        "\\uc99999999999",
        "\\fs99999999999",
        "\\cf-5",
        "\\bin99999999999",
        "\\bin2",
        "{\\*",
        "\\par",
        "\\'b3",
        QByteArray(5000, '{'),
        QByteArray(300, '}'),
        QByteArray("\0\xff\x80", 3),
    };
    std::mt19937 random(20240617); // fixed: a failure must be reproducible
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = pages[random() % pages.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        // The !input.isEmpty() check stops the edits before random() % input.size() would divide
        // by zero once removals have emptied the page.
        for (int e = 0; e < edits && !input.isEmpty(); ++e) {
            const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(input.size()));
            switch (random() % 4) {
            case 0:
                // Flips one randomly chosen bit of the byte.
                input[at] = static_cast<char>(input[at] ^ (1 << (random() % 8)));
                break;
            case 1:
                input[at] = static_cast<char>(random() % 256);
                break;
            case 2:
                // Inserts one of the snippets above, which aim at the reader's numeric parameters,
                // escapes and group depth, such as 5000 opening braces or \bin with a huge count.
                input.insert(at, insertions[random() % insertions.size()]);
                break;
            default:
                // Removes up to 63 bytes; QByteArray::remove stops at the end of the array.
                input.remove(at, static_cast<qsizetype>(random() % 64));
                break;
            }
        }
        // The round number in each failure lets the failing input be rebuilt from the fixed seed.
        SCOPED_TRACE(testing::Message() << "round " << round);
        expectSane(input);
    }
}

TEST(RtfFuzz, RandomBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray input(static_cast<qsizetype>(random() % 2048), '\0');
        for (char& byte : input) byte = static_cast<char>(random() % 256);
        // Half the rounds start with a valid header, so the random bytes also reach the parts of
        // the reader past the header check.
        if (round % 2 == 0) input.prepend("{\\rtf1 ");
        SCOPED_TRACE(testing::Message() << "round " << round);
        expectSane(input);
    }
}

// ---- pages near the size cap: what the layout is given stays bounded ----

struct HugePage {
    const char* name;
    // The page is built when the test runs, not when the cases are listed, so the multi-megabyte
    // inputs are not all held at once.
    QByteArray (*make)();
    bool cut; // the page is longer than the bound: read up to it, with the note at its end
};

// Wraps a body in a minimal RTF document with its header and closing brace.
QByteArray pageOf(const QByteArray& body) {
    return "{\\rtf1\\ansi " + body + "}";
}

// The number of runs of one format the layout shapes separately.
int formatRuns(const QTextDocument& document) {
    // Counts the fragments of every block; QTextDocument keeps one fragment per stretch of equal
    // format, so this is the number of format runs.
    int runs = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto f = b.begin(); !f.atEnd(); ++f) ++runs;
    return runs;
}

// The longest run of characters with neither a space nor a break opportunity.
qsizetype longestUnbrokenRun(const QString& text) {
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        // U+200B, the zero-width space, counts as a break just like whitespace and resets the run.
        run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

class HugePages : public testing::TestWithParam<HugePage> {};

TEST_P(HugePages, AreBoundedForTheLayout) {
    QTextDocument document;
    const RtfResult result = readRtf(GetParam().make(), document);
    const QString text = document.toPlainText();
    // The bound leaves room beyond MaxRtfCharacters for one extra character per MaxRtfWordLength
    // characters, which are the breaks the word-length check below allows for, plus 100 more.
    EXPECT_LE(text.size(), MaxRtfCharacters + MaxRtfCharacters / MaxRtfWordLength + 100);
    EXPECT_LE(formatRuns(document), MaxRtfFormatChanges + 10);
    EXPECT_LE(longestUnbrokenRun(text), MaxRtfWordLength);
    // A cut page, and only a cut page, ends with RtfCutNote.
    EXPECT_EQ(text.endsWith(QString::fromLatin1(RtfCutNote)), GetParam().cut);
    if (GetParam().cut) {
        EXPECT_EQ(result.reason, "the page is too long to be shown whole");
    }
}

// The 4 MB word exceeds both the character bound and the word-length bound, so it tests the cut
// and the inserted breaks at once.
INSTANTIATE_TEST_SUITE_P(
    RtfReader, HugePages,
    testing::Values(HugePage{"one_4_MB_word", [] { return pageOf(QByteArray(4'000'000, 'w')); },
                             true},
                    HugePage{"bold_toggles_377000",
                             [] {
                                 QByteArray body;
                                 // The loop appends 188500 pairs of \b x\b0 y, which makes 377000
                                 // runs of alternating weight.
                                 for (int i = 0; i < 377'000 / 2; ++i) body += "\\b x\\b0 y";
                                 return pageOf(body);
                             },
                             true},
                    HugePage{"size_changes_466000",
                             [] {
                                 QByteArray body;
                                 // The size alternates between 14 and 10 points on every
                                 // character, so each of the 466000 characters starts a new run.
                                 for (int i = 0; i < 466'000; ++i)
                                     body += i % 2 ? "\\fs20 z" : "\\fs28 z";
                                 return pageOf(body);
                             },
                             true},
                    // Format changes beyond the bound on a page short enough to be read whole.
                    HugePage{"format_changes_beyond_the_bound_in_a_short_page",
                             [] {
                                 QByteArray body;
                                 // 20000 pairs give 40000 runs but only 80000 characters, so the
                                 // runs must be bounded even though the page is not cut.
                                 for (int i = 0; i < 20'000; ++i) body += "\\i a\\i0 b";
                                 return pageOf(body);
                             },
                             false}),
    pulmora::testing_support::caseName);

// A real page keeps every format change and gets no break opportunity.
TEST(RtfReader, AnOrdinaryPageIsReadUnbounded) {
    QFile file(PULMORA_TEST_DATA "/helpfiles/H0000.rtf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextDocument document;
    const RtfResult result = readRtf(file.readAll(), document);
    EXPECT_TRUE(result.ok()) << result.reason.toStdString();
    // An ordinary page stays within every bound, so the reader must add no zero-width spaces to
    // it.
    EXPECT_FALSE(document.toPlainText().contains(QChar(0x200B)));
}

} // namespace
} // namespace pulmora
