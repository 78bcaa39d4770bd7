// A whole standard run through the window, from "START" to the end sound, with the live
// display drawing: compare with BM_StandardExamination of pulmora_bench.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/main_window.h"
#include "graphics/airway_picture.h"
#include "toolkit/sounds.h"

namespace {

void BM_WindowStandardRun(benchmark::State& state) {
    pulmora::UserInteraction quiet;
    quiet.sound = [](pulmora::SystemSound) {};
    pulmora::TForm1 window(PULMORA_BIN_DIR, {1280, 1024}, quiet);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) window.Button2Click();
}
BENCHMARK(BM_WindowStandardRun)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The start-up's share for the lung pictures: the five region pictures and the background
// decoded from the delivered files, the buffer made for the picture area of a 1280 x 1024
// screen at the device pixel ratio given as the argument.
void BM_LoadPictureResources(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0));
    pulmora::PictureResources pictures;
    for (auto _ : state) {
        const QString error = pulmora::LoadPictureResources(QString(PULMORA_BIN_DIR) + "/",
                                                            QSize(486, 539), pictures, ratio);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_LoadPictureResources)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
