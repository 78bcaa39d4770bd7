// The help pages' rich text: any bytes become a document, never a crash or a hang.

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/rtf_reader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTextDocument document;
    pulmora::readRtf(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                     document);
    // Every character comes from at least one byte; a break opportunity is added after each
    // MaxRtfWordLength characters without a space, and a page cut at the bound gets its note.
    const auto bound = static_cast<int>(size + size / pulmora::MaxRtfWordLength + 2 +
                                        std::char_traits<char>::length(pulmora::RtfCutNote) + 1);
    if (document.characterCount() > bound) __builtin_trap();
    return 0;
}
