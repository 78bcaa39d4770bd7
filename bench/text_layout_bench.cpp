// The layout of damaged text at its size cap: a comments section of one long word, and help
// pages under the 4 MiB cap that hold one 4 MB word, 377,000 bold toggles or 466,000 font size
// changes. Each is read and laid out at the width of its box, as the window shows it.

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>

#include <string>

#include "app/help_window.h"
#include "app/rtf_reader.h"
#include "results/comments.h"

namespace {

// A large document is laid out lazily, a step at a time; asking for its last block's place
// lays it out to the end.
QRectF laidOutWhole(QTextDocument& document) {
    return document.documentLayout()->blockBoundingRect(document.lastBlock());
}

// The comment box: a section of one word of state.range(0) bytes, as ShowComment appends it.
void BM_CommentOfOneLongWord(benchmark::State& state) {
    const std::string section(static_cast<std::size_t>(state.range(0)), 'w');
    QTextEdit box;
    box.resize(300, 150);
    box.show();
    for (auto _ : state) {
        const pulmora::CommentParagraphs parts =
            pulmora::boundedForDisplay(pulmora::splitComment(section));
        box.clear();
        box.append(QString::fromStdString(parts.first));
        box.append(QString::fromStdString(parts.second));
        benchmark::DoNotOptimize(laidOutWhole(*box.document()));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CommentOfOneLongWord)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

QByteArray helpPage(const char* kind) {
    constexpr int kBytes = 4'000'000;
    QByteArray page = "{\\rtf1\\ansi ";
    const std::string which = kind;
    if (which == "word") {
        page += QByteArray(kBytes, 'w');
    } else if (which == "words") {
        while (page.size() < kBytes) page += "ordinary words of a page\\par ";
    } else if (which == "bold") {
        for (int i = 0; i < 377'000 / 2; ++i) page += "\\b x\\b0 y";
    } else {
        for (int i = 0; i < 466'000; ++i) page += (i % 2 ? "\\fs20 z" : "\\fs28 z");
    }
    return page + "}";
}

// The help window: read, then laid out at the viewer's width.
void helpPageLayout(benchmark::State& state, const char* kind) {
    const QByteArray page = helpPage(kind);
    pulmora::TForm4 form;
    form.show();
    for (auto _ : state) {
        pulmora::readRtf(page, *form.RichEdit1->document());
        benchmark::DoNotOptimize(laidOutWhole(*form.RichEdit1->document()));
        QApplication::processEvents();
    }
    state.counters["bytes"] = static_cast<double>(page.size());
}
BENCHMARK_CAPTURE(helpPageLayout, one_4_MB_word, "word")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(helpPageLayout, paragraphs_of_words_4_MB, "words")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(helpPageLayout, bold_toggles_377000, "bold")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(helpPageLayout, size_changes_466000, "size")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
