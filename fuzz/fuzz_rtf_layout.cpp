// The help pages' rich text laid out: any bytes become a document, never a crash or a hang, and the
// document is laid out at the help window's width. An input "0xFF, k, text" stands for the
// text with its last k bytes repeated up to the 4 MiB cap of a page, so that pages near the cap
// (a huge word, endless format changes) are laid out too (libFuzzer's -timeout catches a
// layout that is not bounded).

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/rtf_reader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (size >= 3 && data[0] == 0xFF) {
        rtf.remove(0, 2);
        const qsizetype k = std::min<qsizetype>(std::max<qsizetype>(data[1], 1), rtf.size());
        const QByteArray unit = rtf.right(k);
        while (rtf.size() + unit.size() <= 4 * 1024 * 1024) rtf += unit;
    }
    QTextDocument document;
    pulmora::readRtf(rtf, document);
    if (document.characterCount() > rtf.size() + 2 + 2 * pulmora::MaxRtfCharacters / 64 + 100)
        __builtin_trap();
    if (document.characterCount() > pulmora::MaxRtfCharacters * 2 + 200) __builtin_trap();
    document.setTextWidth(640);
    document.documentLayout()->blockBoundingRect(document.lastBlock());
    return 0;
}
