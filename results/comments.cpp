#include "results/comments.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace pulmora {

namespace {

// "#" followed by a decimal number equal to n, and nothing else.
bool startsSection(std::string_view line, int n) {
    if (line.size() < 2 || line[0] != '#') return false;
    // strtol's reading: leading white space and a sign are allowed before the digits.
    const std::string text(line.substr(1));
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(begin, &end, 10);
    return errno == 0 && end != begin && *end == '\0' && number == n;
}

} // namespace

std::string commentSection(const std::string& fileText, int n) {
    // Lines are looked at in place: a damaged file of a million empty lines is read in one pass
    // without a string made per line.
    const std::string_view text(fileText);
    std::string section;
    bool collecting = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] == '#' && startsSection(line, n)) {
            section.clear();
            collecting = true;
        } else if (line == "*") {
            collecting = false;
        } else if (collecting) {
            section += line;
        }
        if (end == text.size()) break;
        start = end + 1;
    }
    return section;
}

CommentParagraphs splitComment(const std::string& section) {
    const std::size_t marker = section.find("+++");
    if (marker == std::string::npos) return {section, {}};
    return {section.substr(0, marker), section.substr(marker + 3)};
}

const char* const kCommentCutNote =
    " [The rest of this comment, beyond 20000 characters, is not shown.]";

namespace {

// How many continuation bytes the UTF-8 lead byte announces (0 for ASCII and stray bytes).
std::size_t continuationBytesAfter(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    if (b >= 0xF0 && b <= 0xF7) return 3;
    if (b >= 0xE0) return b <= 0xEF ? 2 : 0;
    if (b >= 0xC0) return 1;
    return 0;
}

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool isSpace(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

// Copies `text` into `out` with the word breaks, counting its characters into `shown`; stops
// before the character that would pass the cap and returns false then.
bool copyBounded(const std::string& text, std::string& out, std::size_t& shown) {
    static const char kZeroWidthSpace[] = "\xE2\x80\x8B";
    std::size_t word = 0;
    std::size_t expected = 0; // continuation bytes still owed to the current character
    for (char byte : text) {
        // A continuation byte nobody announced is a character of its own when shown (a
        // replacement mark), so a damaged file's run of them is counted and cut like any text.
        if (isContinuation(byte) && expected > 0) {
            --expected;
        } else {
            expected = isContinuation(byte) ? 0 : continuationBytesAfter(byte);
            if (shown == kMaxCommentCharacters) return false;
            ++shown;
            if (isSpace(byte)) {
                word = 0;
            } else if (++word > kLongestCommentWord) {
                out += kZeroWidthSpace;
                word = 1;
            }
        }
        out += byte;
    }
    return true;
}

} // namespace

CommentParagraphs boundedForDisplay(const CommentParagraphs& parts) {
    CommentParagraphs shown;
    std::size_t count = 0;
    if (!copyBounded(parts.first, shown.first, count)) {
        shown.first += kCommentCutNote;
        return shown;
    }
    if (!copyBounded(parts.second, shown.second, count)) shown.second += kCommentCutNote;
    return shown;
}

} // namespace pulmora
