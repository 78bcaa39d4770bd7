// The comments file laid out: any bytes, any section number, and the comment box's layout of what
// is shown. An input "0xFF, k, text" stands for the text with its last k bytes repeated up to 1 MB,
// so that sections near the size of a damaged file (one long word, say) are laid out too
// (libFuzzer's -timeout catches a layout that is not bounded).

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "results/comments.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

namespace {

std::string inputText(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size < 3 || data[0] != 0xFF) return text;
    text.erase(0, 2);
    const std::size_t k = std::min<std::size_t>(std::max<std::size_t>(data[1], 1), text.size());
    const std::string unit = text.substr(text.size() - k);
    while (text.size() < 1'000'000) text += unit;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(data, size);
    for (int n : {1, 2, 8, 9, 10, 11, -1, 2147483647}) {
        const std::string section = pulmora::commentSection(text, n);
        const pulmora::CommentParagraphs parts = pulmora::splitComment(section);
        if (parts.first.size() + parts.second.size() > section.size()) __builtin_trap();
        if (section.size() > text.size()) __builtin_trap();
        if (n != 1 && n != 11) continue;
        const pulmora::CommentParagraphs shown = pulmora::boundedForDisplay(parts);
        // At most four bytes a character, a three-byte break after each word's worth, the note.
        const std::size_t bound = pulmora::kMaxCommentCharacters * 5 + 200;
        if (shown.first.size() + shown.second.size() > bound) __builtin_trap();
        QTextDocument box;
        box.setTextWidth(300);
        box.setPlainText(QString::fromStdString(shown.first + "\n" + shown.second));
        box.documentLayout()->blockBoundingRect(box.lastBlock());
    }
    return 0;
}
