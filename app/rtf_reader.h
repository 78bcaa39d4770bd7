// A small reader for the rich text of the help pages. Qt reads HTML and Markdown but not RTF, so
// the subset our pages use is turned into a QTextDocument here: groups, paragraphs and line
// breaks, bold/italic/underline, font sizes, the colour table, Windows-1252/1250 characters and
// Unicode escapes. Everything else is skipped. The reader is meant for any bytes at all: it never
// reads outside the buffer, always terminates, and shows whatever text it could make sense of.
#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace pulmora {

enum class RtfStatus {
    Ok,      // the whole input was well-formed RTF of the subset we read
    Partial, // something was malformed; the document holds what could be read
};

struct RtfResult {
    RtfStatus status = RtfStatus::Ok;
    QString reason; // empty when Ok; otherwise a short description of the first problem met

    bool ok() const { return status == RtfStatus::Ok; }
};

// Groups nested deeper than this are skipped whole: real pages need a handful of levels, and a
// bound keeps hostile input from growing the state stack without limit.
inline constexpr int MaxRtfGroupDepth = 100;

// Bounds that keep the layout of any page under the help page's size cap to about a second
// (real pages hold a few thousand characters and a few hundred format changes): characters
// beyond MaxRtfCharacters are not read, and a note says so; format changes beyond
// MaxRtfFormatChanges are not honoured (the text goes on in the last format); a run of more
// than MaxRtfWordLength characters without a space gets an invisible break opportunity
// (U+200B) after every MaxRtfWordLength.
inline constexpr qsizetype MaxRtfCharacters = 100000;
inline constexpr int MaxRtfFormatChanges = 5000;
inline constexpr qsizetype MaxRtfWordLength = 64;
inline constexpr const char* RtfCutNote =
    "[The rest of this page, beyond 100000 characters, is not shown.]";

// Replaces the content of `document` by the rich text read from `rtf`. The document's default
// font is left alone, so text without an explicit size takes the viewer's font. On a Partial
// result the document holds the text read up to and around the problem (a page cut at the
// bound is Partial too, with the note at its end).
RtfResult readRtf(const QByteArray& rtf, QTextDocument& document);

} // namespace pulmora
