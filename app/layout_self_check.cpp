#include "app/layout_self_check.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "app/layout_report.h"
#include "app/main_window.h"
#include "app/main_window_layout.h"

namespace pulmora {

namespace {

// The window manager places and sizes a window in several steps: a size counts as final once
// it has not changed for this long.
constexpr int kSettleMs = 700;
constexpr int kPollMs = 100;
constexpr int kSmallWidth = 900;
constexpr int kSmallHeight = 600;
constexpr int kAskAgainPolls = 20;

class LayoutSelfCheck : public QObject {
public:
    LayoutSelfCheck(TForm1& window, QString file, int timeoutMs)
        : QObject(&window), window_(window), file_(std::move(file)), timeoutMs_(timeoutMs) {
        QFile(file_).remove();
        connect(&poll_, &QTimer::timeout, this, [this] { step(); });
        poll_.start(kPollMs);
    }

private:
    enum Stage { Maximized, Small, MaximizedAgain };

    void write(const QString& text) {
        QFile f(file_);
        if (f.open(QIODevice::Append | QIODevice::Text)) f.write(text.toUtf8());
    }

    bool settled() {
        const QRect g = window_.geometry();
        if (g != lastGeometry_) {
            lastGeometry_ = g;
            stableMs_ = 0;
            return false;
        }
        stableMs_ += kPollMs;
        return stableMs_ >= kSettleMs;
    }

    // A maximized window shows the whole layout unless its screen is smaller than the designed
    // client area at the smallest scale; then it scrolls.
    bool mustShowAll() const {
        const LayoutSize smallest = LayoutClientArea(kSmallestScaleWidth, 0, 0);
        const QSize shown = window_.centralWidget()->size();
        return shown.width() >= smallest.width && shown.height() >= smallest.height;
    }

    void report(const QString& state, bool maximized) {
        const QScreen* screen = window_.screen();
        write(QString("screen %1x%2 available %3x%4 ratio %5\n")
                  .arg(screen->geometry().width())
                  .arg(screen->geometry().height())
                  .arg(screen->availableGeometry().width())
                  .arg(screen->availableGeometry().height())
                  .arg(window_.devicePixelRatioF()));
        // The window as it looks, beside the report, for whoever reads it.
        window_.grab().save(file_ + "." + state + ".png", "PNG");
        write(LayoutReportText(
            state, CheckMainWindowLayout(window_, window_.controls(), maximized && mustShowAll())));
    }

    // 900 x 600, or less on a screen that could not hold that with its frame.
    void makeSmall() {
        const QSize free = window_.screen()->availableGeometry().size() * 9 / 10;
        window_.showNormal();
        window_.resize(std::min(kSmallWidth, free.width()), std::min(kSmallHeight, free.height()));
    }

    // A window said to be maximized but not filling the screen is first made normal again,
    // and maximized at the next request, so that the window manager sees a fresh request.
    void maximize() {
        if (window_.isMaximized())
            window_.showNormal();
        else
            window_.showMaximized();
    }

    void step() {
        elapsedMs_ += kPollMs;
        if (elapsedMs_ > timeoutMs_) {
            write(QString("timeout in stage %1, window %2x%3, frame %4x%5%6\n")
                      .arg(stage_)
                      .arg(window_.width())
                      .arg(window_.height())
                      .arg(window_.frameGeometry().width())
                      .arg(window_.frameGeometry().height())
                      .arg(window_.isMaximized() ? ", said to be maximized" : ""));
            QCoreApplication::exit(3);
            return;
        }
        // Maximized means filling the screen's free part, not just being told so.
        const QRect free = window_.screen()->availableGeometry();
        const bool maximized = window_.isMaximized() &&
                               window_.frameGeometry().height() >= free.height() - 2 &&
                               window_.frameGeometry().width() >= free.width() - 2;
        if (!settled()) return;
        // A busy window manager may drop a request that came while it was still placing the
        // window, and leave the window's idea of its state behind: ask again now and then.
        const bool askAgain = (stableMs_ / kPollMs) % kAskAgainPolls == 0;
        switch (stage_) {
        case Maximized:
            if (!maximized) {
                if (askAgain) maximize();
                return;
            }
            report("maximized", true);
            makeSmall();
            stage_ = Small;
            break;
        case Small:
            if (maximized || window_.isMaximized()) {
                if (askAgain) makeSmall();
                return;
            }
            report("small", false);
            maximize();
            stage_ = MaximizedAgain;
            break;
        case MaximizedAgain:
            if (!maximized) {
                if (askAgain) maximize();
                return;
            }
            report("maximized-again", true);
            write("end\n");
            poll_.stop();
            QCoreApplication::exit(0);
            break;
        }
        stableMs_ = 0;
    }

    TForm1& window_;
    QString file_;
    int timeoutMs_;
    QTimer poll_;
    Stage stage_ = Maximized;
    QRect lastGeometry_;
    int stableMs_ = 0;
    int elapsedMs_ = 0;
};

} // namespace

void StartLayoutSelfCheck(TForm1& window, const QString& reportFile, int timeoutMs) {
    new LayoutSelfCheck(window, reportFile, timeoutMs);
}

} // namespace pulmora
