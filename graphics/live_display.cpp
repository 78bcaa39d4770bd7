/*
 * Implements the window's run observer and the helpers for animation timing and the run clock.
 * LiveDisplay keeps one Canvas on the volume-time picture for the whole run. ShowLiveStep draws
 * the next volume-time segment from the session's history, redraws the airway picture from the
 * live model and passes the sample's time to onLiveStep. ShowRunClock writes the time into the
 * plot's corner, then restores the canvas's pen position, font and brush.
 */
#include "graphics/live_display.h"

#include <QLocale>
#include <QWidget>

#include <cassert>
#include <cmath>

#include "graphics/volume_time_plot.h"
#include "results/session.h"
#include "toolkit/message_box.h"

namespace pulmora {

namespace {

const QColor kClockYellow(0xFF, 0xFF, 0x00);

} // namespace

// Speed 3 and any other value outside 1 and 2 give no wait.
int animationWaitMs(int speed) {
    switch (speed) {
    case 1:
        return 200;
    case 2:
        return 50;
    default:
        return 0;
    }
}

bool animationFrameDue(float volume, float& lastShown, float Vmax, float Vmin) {
    const double range = double{Vmax} - double{Vmin};
    // The negated test also rejects a NaN range.
    if (!(range > 0) || !std::isfinite(range)) return false;
    const double moved = std::fabs(double{volume} - double{lastShown}) / range;
    // With Vmax 6 and Vmin 1, the range is 5. From 2.0 to 2.03 the move is 0.006, so a frame is
    // due. From 2.0 to 2.02 it is 0.004, so no frame, and lastShown stays 2.0 so that small steps
    // add up.
    if (!(moved > 0.005)) return false;
    lastShown = volume;
    return true;
}

QString runClockText(double seconds, QChar decimalPoint) {
    QString text = QString::number(seconds, 'f', 2);
    // 3.5 gives "3.50", and with ',' as the decimal point "3,50    ".
    text.replace('.', decimalPoint);
    return text + "    ";
}

LiveDisplay::LiveDisplay(const Targets& targets)
    : t_(targets), volumeTime_(*targets.volumeTimePicture) {
    assert(t_.session && t_.volumeTime && t_.volumeTimeWidget && t_.lungPicture && t_.lungWidget &&
           t_.pictures && "the live display needs every target");
}

void LiveDisplay::ShowRunClock(double seconds) {
    Canvas& c = volumeTime_;
    // The next segment of the curve starts where the pen is: the clock must leave it there.
    const QPoint pen = c.penPosition();
    const QFont font = c.font();
    const QColor brush = c.brushColor();
    const BrushStyle brushStyle = c.brushStyle();
    c.setBrushColor(kClockYellow);
    c.setBrushStyle(BrushStyle::Solid);
    QFont arial = font;
    arial.setFamilies({"Arial", "Liberation Sans", "DejaVu Sans"});
    c.setFont(arial);
    // An empty locale decimal point falls back to '.'. Only its first character is used.
    const QChar point =
        QLocale().decimalPoint().isEmpty() ? QChar('.') : QLocale().decimalPoint().at(0);
    // The text's left edge sits the width of "000,00" in from the right border.
    c.textOut(c.width() - c.textWidth("000,00"), 0, runClockText(seconds, point));
    c.moveTo(pen.x(), pen.y());
    c.setFont(font);
    c.setBrushColor(brush);
    c.setBrushStyle(brushStyle);
    t_.volumeTimeWidget->repaint();
}

void LiveDisplay::ShowLiveStep(const ModelState& model, const SimulationRecord& run, int sample) {
    // Draws slot 1's next segment with the canvas's pen and advances the plot counter.
    DrawVolumeTimePoint(*t_.volumeTime, volumeTime_, *t_.session->history, 1);
    t_.volumeTimeWidget->repaint();
    Canvas picture(*t_.lungPicture);
    DrawAirwayPicture(picture, 0, 0, picture.width(), picture.height(), 2, Qt::black,
                      liveAirwayValues(model), t_.pictures->PictureBuffer,
                      t_.pictures->BackgroundPicture);
    t_.lungWidget->repaint();
    // vtTime is 0-based, so sample n's time is at n - 1. Samples outside 1 ... kVolumeTimeSamples
    // send no time.
    if (onLiveStep && sample >= 1 && sample <= kVolumeTimeSamples)
        onLiveStep(run.vtTime[sample - 1]);
}

void LiveDisplay::Beep() {
    beep();
}

} // namespace pulmora
