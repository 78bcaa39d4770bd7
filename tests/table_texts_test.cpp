/*
 * Tests the texts the results tables and comment box show. Numbers are rounded to significant
 * digits and written with a fixed count of decimals. Comments are cut from a numbered comments
 * text, split into two paragraphs and bounded for display. The indices table and a history row are
 * filled from a run history built in memory. The bound checks use helpers that strip zero-width
 * spaces and measure the longest run between break points.
 */
#include "results/table_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/simulation_record.h"
#include "results/comments.h"
#include "results/number_format.h"
#include "test_names.h"

using namespace pulmora;

namespace {

// precision is the count of significant digits to round to; decimals is how many digits follow the
// point. For example, 123.456 at precision 4 becomes 123.5 and is written with two decimals as
// "123.50".
struct FormatCase {
    const char* name;
    double value;
    int precision, decimals;
    const char* text;
};

class NumberFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, RoundsToTheDigitsThenWritesTheDecimals) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatFixed(c.value, c.precision, c.decimals), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormat,
    testing::Values(FormatCase{"four_digits_two_decimals", 123.456, 4, 2, "123.50"},
                    FormatCase{"three_digits_no_decimals", 95.67, 3, 0, "96"},
                    FormatCase{"small_index", 2.840267, 4, 2, "2.84"},
                    FormatCase{"rounds_up_a_digit", 9.9996, 4, 2, "10.00"},
                    FormatCase{"whole_percentage", 100.0, 5, 0, "100"},
                    FormatCase{"negative", -1.2345, 4, 2, "-1.23"},
                    FormatCase{"tiny_negative_is_zero", -0.0001, 4, 2, "0.00"},
                    FormatCase{"integer_digits_beyond_precision", 12346.0, 4, 2, "1.235E+04"},
                    FormatCase{"nan", std::nan(""), 4, 2, "NAN"},
                    FormatCase{"infinite", -INFINITY, 4, 2, "-INF"}),
    pulmora::testing_support::caseName);

TEST(NumberFormat, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(formatFixed(123.456, 4, 2, ','), "123,50");
}

// A section starts at a "#n" line and its lines are joined with no newline. A line holding only
// "*" closes it, so "#7" inside section 2 and "*nothing" after #11 are kept as text. The heading
// line before "#1" belongs to no section.
constexpr const char* kComments = "heading line\n"
                                  "#1\n"
                                  "Resistance of the main airways. \n"
                                  "+++What to look for.\n"
                                  "*\n"
                                  "#2\n"
                                  "Second, \n"
                                  "#7\n"
                                  "still second.\n"
                                  "*\n"
                                  "#11\n"
                                  "Completed.\n"
                                  "#3\n"
                                  "*nothing\n";

struct SectionCase {
    const char* name;
    int section;
    const char* text;
};

class CommentSections : public testing::TestWithParam<SectionCase> {};

TEST_P(CommentSections, AreCutFromTheFile) {
    EXPECT_EQ(commentSection(kComments, GetParam().section), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, CommentSections,
    testing::Values(SectionCase{"lines_joined_without_separator", 1,
                                "Resistance of the main airways. +++What to look for."},
                    SectionCase{"another_number_does_not_stop_it", 2, "Second, #7still second."},
                    SectionCase{"unclosed_runs_to_the_end", 11, "Completed.#3*nothing"},
                    SectionCase{"missing_is_empty", 5, ""}),
    pulmora::testing_support::caseName);

// The "+++" marker is dropped; with no marker the whole text is the first paragraph and the second
// is empty.
TEST(CommentSections, SplitAtTheMarker) {
    const CommentParagraphs two = splitComment("First part.+++Second part.");
    EXPECT_EQ(two.first, "First part.");
    EXPECT_EQ(two.second, "Second part.");
    const CommentParagraphs one = splitComment("Only one.");
    EXPECT_EQ(one.first, "Only one.");
    EXPECT_EQ(one.second, "");
}

// ---- the comment box's bound ----

const std::string kZeroWidthSpace = "\xE2\x80\x8B";

// Removes every zero-width space, so the shown text can be compared with the input it came from.
std::string withoutBreaks(std::string text) {
    for (std::size_t at; (at = text.find(kZeroWidthSpace)) != std::string::npos;)
        text.erase(at, kZeroWidthSpace.size());
    return text;
}

// The longest run of characters (UTF-8 code points) without a space or a break opportunity.
std::size_t longestUnbrokenRun(const std::string& text) {
    std::size_t longest = 0, run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A zero-width space ends the run, and i skips its remaining bytes so they are not counted
        // as characters.
        if (text.compare(i, kZeroWidthSpace.size(), kZeroWidthSpace) == 0) {
            run = 0;
            i += kZeroWidthSpace.size() - 1;
        } else if (text[i] == ' ') {
            run = 0;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            longest = std::max(longest, ++run);
        }
    }
    return longest;
}

std::string repeated(const std::string& unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text;
}

// first and second are the two paragraphs passed to boundedForDisplay.
struct BoundCase {
    const char* name;
    std::string first, second;
    bool cut;              // the text is cut, with the note at its end
    std::size_t longestIn; // the longest run of the input, for the check below
};

class CommentBound : public testing::TestWithParam<BoundCase> {};

TEST_P(CommentBound, BreaksLongWordsAndCutsWithANote) {
    const BoundCase& c = GetParam();
    const CommentParagraphs shown = boundedForDisplay({c.first, c.second});
    // No paragraph may hold a run longer than kLongestCommentWord, or 20 if that is larger.
    for (const std::string* p : {&shown.first, &shown.second})
        EXPECT_LE(longestUnbrokenRun(*p), std::max(kLongestCommentWord, std::size_t{20}));
    // Whatever the bytes: at most four a character, a break after each word, and the note.
    EXPECT_LE(shown.first.size() + shown.second.size(),
              kMaxCommentCharacters * 4 + kMaxCommentCharacters / kLongestCommentWord * 3 +
                  std::strlen(kCommentCutNote));
    if (!c.cut) {
        // Only invisible break opportunities were added, and none in ordinary text.
        EXPECT_EQ(withoutBreaks(shown.first), c.first);
        EXPECT_EQ(withoutBreaks(shown.second), c.second);
        // Only when no input word is longer than the limit must the text come back byte for byte;
        // longer words get zero-width spaces that withoutBreaks removes again.
        if (c.longestIn <= kLongestCommentWord) {
            EXPECT_EQ(shown.first, c.first);
            EXPECT_EQ(shown.second, c.second);
        }
        return;
    }
    // The note ends the last paragraph that is shown; when the cut falls in the first paragraph,
    // the second is empty.
    const std::string& last = shown.second.empty() ? shown.first : shown.second;
    ASSERT_GE(last.size(), std::strlen(kCommentCutNote));
    EXPECT_EQ(last.substr(last.size() - std::strlen(kCommentCutNote)), kCommentCutNote);
    // What is shown is the start of the text, cut after the cap's characters (one byte or more
    // each).
    const std::string all = withoutBreaks(shown.first + shown.second);
    // Everything but the note must be the start of the joined input. Each character takes at least
    // one byte, so at least kMaxCommentCharacters bytes remain.
    const std::string kept = all.substr(0, all.size() - std::strlen(kCommentCutNote));
    EXPECT_EQ(kept, (c.first + c.second).substr(0, kept.size()));
    EXPECT_GE(kept.size(), kMaxCommentCharacters);
}

// longestIn is counted in bytes here, but it is only compared with kLongestCommentWord to decide
// whether the unchanged-text check applies.
INSTANTIATE_TEST_SUITE_P(
    Comments, CommentBound,
    testing::Values(
        BoundCase{"ordinary_comment", "FEV1 is reduced.", "The loop is scooped.", false, 8},
        BoundCase{"a_200_character_word", std::string(200, 'x'), "", false, 200},
        // Two-byte characters: broken after 64 characters, never inside one.
        BoundCase{"a_word_of_two_byte_characters", repeated("\xC5\x82", 150), "tail", false, 150},
        BoundCase{"a_300_kb_word", std::string(300'000, 'w'), "", true, 300'000},
        // A damaged file: bytes that continue no character are each shown as one.
        BoundCase{"a_megabyte_of_stray_continuation_bytes", std::string(1'000'000, '\x81'), "",
                  true, 1'000'000},
        BoundCase{"a_lead_byte_with_too_many_continuations",
                  repeated("\xC5\x82\x82\x82\x82", 10'000), "", true, 50'000},
        BoundCase{"cut_in_the_second_paragraph", repeated("word ", 3000), repeated("more ", 3000),
                  true, 4}),
    pulmora::testing_support::caseName);

// A reference and a run with known indices.
std::unique_ptr<RunHistory> historyWithRun(float status, float displayVariable) {
    auto h = makeRunHistory();
    SimulationRecord& ref = h->slot(0);
    SimulationRecord& run = h->slot(1);
    // The values make the percentages easy to check: FEV1 3/4 is 75%, PEF 4/8 is 50% and ERV 1.5/1
    // is 150%. The reference sets no value for row 2, so that row's reference stays 0.
    ref.fev1 = 4.0f;
    ref.pef = 8.0f;
    ref.fet = 3.0f;
    ref.erv = 1.0f;
    ref.runStatus = 1;
    ref.displayVariableCode = 1;
    run.fev1 = 3.0f;
    run.pef = 4.0f;
    run.fet = 2.5f;
    run.erv = 1.5f;
    run.runStatus = status;
    run.displayVariableCode = displayVariable;
    // One run follows the reference in slot 0, and it is the selected one.
    h->runCount = 1;
    h->selectedRun = 1;
    return h;
}

// Cells are addressed as (column, row): column 0 holds the name, 1 the unit, 2 the reference, 3
// the observed value and 4 the percentage. Row 0 holds the headings. The returned number is the
// comment section for the run, 11 for a completed run.
TEST(IndicesTable, CompletedRunAgainstTheReference) {
    auto h = historyWithRun(1, 1);
    IndicesTableTexts t;
    EXPECT_EQ(FillIndicesTable(t, *h, 1, true), 11);
    EXPECT_EQ(t.at(0, 1), "FEV1");
    EXPECT_EQ(t.at(1, 1), "l");
    EXPECT_EQ(t.at(2, 1), "4.00");
    EXPECT_EQ(t.at(3, 1), "3.00");
    EXPECT_EQ(t.at(4, 1), "75");
    EXPECT_EQ(t.at(4, 4), "50") << "PEF of an airflow variable has a percentage";
    EXPECT_EQ(t.at(4, 2), " ") << "a reference of 0 gives no percentage";
    EXPECT_EQ(t.at(0, 11), "FET");
    EXPECT_EQ(t.at(2, 11), "") << "FET never shows a reference value";
    EXPECT_EQ(t.at(3, 11), "2.50");
    EXPECT_EQ(t.at(4, 11), " ") << "nor a percentage";
    EXPECT_EQ(t.at(0, 15), "Variable");
    EXPECT_EQ(t.at(3, 15), "1");
    EXPECT_EQ(t.at(4, 15), "");
    for (int row : {9, 10, 14}) EXPECT_EQ(t.at(0, row), "") << row;
    EXPECT_EQ(t.at(1, 0), "Unit");
    EXPECT_EQ(t.at(4, 0), "%");
}

// status goes into the run's runStatus. observed is the text expected in place of each number, and
// comment is the section number expected from FillIndicesTable.
struct StatusCase {
    const char* name;
    float status;
    const char* observed;
    int comment;
};

class IndicesStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(IndicesStatus, FailedRunsShowTheirStatusInsteadOfNumbers) {
    const StatusCase& c = GetParam();
    auto h = historyWithRun(c.status, 1);
    IndicesTableTexts t;
    EXPECT_EQ(FillIndicesTable(t, *h, 1, true), c.comment);
    for (int row : {1, 4, 8, 11, 12}) {
        EXPECT_EQ(t.at(3, row), c.observed) << row;
        EXPECT_EQ(t.at(4, row), " ") << row;
    }
}

// A status of 7 is neither completed, dead nor error. It is shown as "error" but selects comment
// 0.
INSTANTIATE_TEST_SUITE_P(Statuses, IndicesStatus,
                         testing::Values(StatusCase{"dead", 0, "dead", 9},
                                         StatusCase{"error", -1, "error", 10},
                                         StatusCase{"unknown_status", 7, "error", 0}),
                         pulmora::testing_support::caseName);

// Display variable code 6 gives percentages for the volume indices FEV1 and ERV, while PEF gets a
// blank.
TEST(IndicesTable, PressureVariableHasPercentagesOnlyForVolumeIndices) {
    auto h = historyWithRun(1, 6);
    IndicesTableTexts t;
    FillIndicesTable(t, *h, 1, true);
    EXPECT_EQ(t.at(4, 1), "75") << "FEV1";
    EXPECT_EQ(t.at(4, 8), "150") << "ERV";
    EXPECT_EQ(t.at(4, 4), " ") << "PEF of a pressure is no airflow";
    EXPECT_EQ(t.at(3, 15), "6");
}

// The second call with false clears the observed and percentage columns of every row, and leaves
// the reference column as the first call wrote it.
TEST(IndicesTable, WithoutObservedColumnsTheyAreEmptied) {
    auto h = historyWithRun(1, 1);
    IndicesTableTexts t;
    FillIndicesTable(t, *h, 1, true);
    FillIndicesTable(t, *h, 0, false);
    for (int row = 1; row < kIndicesRows; ++row) {
        EXPECT_EQ(t.at(3, row), "") << row;
        EXPECT_EQ(t.at(4, row), "") << row;
    }
    EXPECT_EQ(t.at(2, 1), "4.00");
}

// Column c holds 100 + c, so each cell shows which column it came from. Cell 3 shows column 2 and
// cell 10 shows column 7. Spacer cells 2, 4, 5 and 8 are not written, and each value is
// right-aligned in six characters.
TEST(HistoryRow, ShowsTheStoredRowOfTheSelectedLungPart) {
    auto h = makeRunHistory();
    SimulationRecord& r = h->slot(2);
    for (int c = 0; c < kColumnCount; ++c) r.parameterMatrix[lungPartRow(kRightLung)][c] = 100 + c;
    r.options[2] = 397;
    const HistoryRowTexts row = FillHistoryRow(r, kRightLung, 3);
    EXPECT_EQ(row.cells[0], "   100");
    EXPECT_EQ(row.cells[3], "   102");
    EXPECT_EQ(row.cells[10], "   107");
    for (int spacer : {2, 4, 5, 8}) EXPECT_FALSE(row.written[spacer]) << spacer;
    EXPECT_EQ(row.option, "   397");
}

} // namespace
