#pragma once
// The comment box's texts: numbered sections of the comments file "pdp.txt".

#include <cstddef>
#include <string>

namespace pulmora {

// Section n of the file's text: from the line "#n" (not included) to the next line that is
// exactly "*", lines joined with no separator. A "#" line of another number does not end it;
// a section that is never closed runs to the end of the file. Empty when there is no such
// section.
std::string commentSection(const std::string& fileText, int n);

struct CommentParagraphs {
    std::string first;  // before "+++", or the whole text
    std::string second; // after "+++", or empty
};

// The two paragraphs of a section, split at the first "+++".
CommentParagraphs splitComment(const std::string& section);

// What the comment box can lay out at once whatever a damaged file holds: the box's line
// breaking takes time growing with the square of a word's length (a 300 KB word took most of a
// minute), so a run of more than kLongestCommentWord characters without a space gets an
// invisible break opportunity (a zero-width space) after every kLongestCommentWord; and text
// beyond kMaxCommentCharacters is cut, with kCommentCutNote in its place. Characters are UTF-8
// code points, and a byte that is not part of a well-formed one counts as a character of its
// own, as it is shown (a replacement mark); a real comment is a few hundred and is returned
// unchanged.
constexpr std::size_t kLongestCommentWord = 64;
constexpr std::size_t kMaxCommentCharacters = 20000;
extern const char* const kCommentCutNote;
CommentParagraphs boundedForDisplay(const CommentParagraphs& parts);

} // namespace pulmora
