#include "app/lung_picture_controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "app/help_routing.h"
#include "app/image_box.h"
#include "app/main_window_layout.h"
#include "graphics/flow_volume_plot.h"
#include "graphics/hot_spots.h"
#include "params/design_tables.h"
#include "params/parameter_editor.h"
#include "toolkit/canvas.h"
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"

namespace pulmora {

namespace {

// Caption of each region picture; slot 1 and the empty slots have none.
constexpr const char* kCaptions[kPictureSlots + 1] = {nullptr,       nullptr,   " main", " middle",
                                                      " peripheral", " lungs ", nullptr, nullptr,
                                                      nullptr,       nullptr,   nullptr, nullptr};

constexpr int kCaptionPixelsPerCharacter = 10;

// A panel's region picture is captioned this far above the picture's bottom centre.
constexpr int kRegionCaptionRise = 60;

// Hands the picture's mouse and paint events, the caption's mouse moves and the window's close
// to the window's own handlers.
class PictureEvents : public QObject {
public:
    PictureEvents(QObject* parent, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> handler_;
};

// What pulmora-shot saves for --at: the picture taken during the run, or the window itself.
class ShotView : public QWidget {
public:
    ShotView(QWidget* form, const ShotRequest& shot)
        : QWidget(form, Qt::Window), form_(form), shot_(shot) {}
    void sync() { resize(shot_.image.isNull() ? form_->size() : shot_.image.size()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (shot_.image.isNull())
            form_->render(&p);
        else
            p.drawImage(0, 0, shot_.image);
    }

private:
    QWidget* form_;
    const ShotRequest& shot_;
};

// Waits without leaving the window dead: pending events are handled meanwhile.
void waitProcessingEvents(int ms) {
    if (ms <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

LungPictureController::LungPictureController(ProgramState& state,
                                             const MainWindowControls& controls,
                                             QMainWindow& window, ParameterEditor& editor,
                                             HelpRouting& help)
    : program_(state), c_(controls), window_(window), editor_(editor), help_(help),
      state_(std::make_unique<LungPictureState>()) {}

LungPictureController::~LungPictureController() {
    // The picture's event filter calls back into this controller: it must not outlive it while
    // the window tears down the controls.
    delete pictureFilter_;
}

void LungPictureController::connectControls() {
    pictureFilter_ = new PictureEvents(
        &window_, [this](QObject* watched, QEvent* event) { return pictureEvent(watched, event); });
    c_.Image1->setMouseTracking(true);
    c_.Image1->installEventFilter(pictureFilter_);
    c_.Memo1->setMouseTracking(true);
    c_.Memo1->installEventFilter(pictureFilter_);
    window_.installEventFilter(pictureFilter_);

    QObject* context = &window_;
    QObject::connect(c_.Timer1, &QTimer::timeout, context, [this] { Timer1Timer(); });
    QObject::connect(c_.Button8, &QPushButton::clicked, context, [this] { Button8Click(); });
    QObject::connect(c_.Button9, &QPushButton::clicked, context, [this] { Button9Click(); });
    QObject::connect(c_.Button10, &QPushButton::clicked, context, [this] { Button10Click(); });
    for (int code = 1; code <= kDisplayVariableCount; ++code)
        QObject::connect(c_.menuItem(design::kDisplayVariableActions[code - 1]),
                         &QAction::triggered, context, [this, code] { SetDisplayVariable(code); });
}

void LungPictureController::followLayout() {
    FitPicturesToArea(state_->pictures, c_.Image1->size(), c_.Image1->devicePixelRatioF());
    if (liveDisplay_) liveDisplay_->setTextScale(textScale(program_.layoutScaleWidth));
}

void LungPictureController::startUp() {
    ProgramState& s = program_;
    LungPictureState& st = *state_;
    LoadHotSpotTable(s.ProgramFolder + "datfiles1/F000.dat", *c_.tparm);
    const QString error = LoadPictureResources(s.ProgramFolder, c_.Image1->size(), st.pictures,
                                               c_.Image1->devicePixelRatioF());
    if (!error.isEmpty()) {
        // The window cannot show its pictures: say why, and end the program.
        showError(&window_, error);
        requestProgramEnd();
    }
    // The buffer must exist even without pictures, so that a run can still be drawn.
    if (st.pictures.PictureBuffer.isNull()) {
        st.pictures.PictureBuffer =
            QImage(c_.Image1->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        st.pictures.PictureBuffer.fill(Qt::white);
    }
    LiveDisplay::Targets targets;
    targets.session = &s.session;
    targets.volumeTime = &s.volumeTime;
    targets.volumeTimePicture = &c_.Image3->picture();
    targets.volumeTimeWidget = c_.Image3;
    targets.lungPicture = &c_.Image1->picture();
    targets.lungWidget = c_.Image1;
    targets.pictures = &st.pictures;
    liveDisplay_ = std::make_unique<LiveDisplay>(targets);
    liveDisplay_->setTextScale(textScale(s.layoutScaleWidth));
    liveDisplay_->onLiveStep = [this](double seconds) {
        if (shot_.atSeconds < 0 || seconds < shot_.atSeconds) return;
        shot_.image = window_.grab().toImage();
        shot_.atSeconds = -1; // one picture, of the first run that gets there
    };
}

QWidget* LungPictureController::shotWidget() {
    if (!shotWidget_) shotWidget_ = new ShotView(&window_, shot_);
    static_cast<ShotView*>(shotWidget_)->sync();
    return shotWidget_;
}

void LungPictureController::ShowPicture(int request, int x, int y) {
    LungPictureState& st = *state_;
    // -2 must redraw slot 1 even when it is the one shown.
    if (request == -2) {
        request = 1;
        st.ShownPicture = 2;
    }
    if (request == st.ShownPicture || request == -1) return;
    bool caption = true;
    if (request == -3) {
        request = st.ShownPicture == -2 ? 1 : st.ShownPicture;
        caption = false;
    }
    if (request >= -6 && request <= -4) {
        showMessage(&window_, "Bad num. " + QString::number(request));
        return;
    }
    // The table has slots 1 ... 11 only; any other number is a caller's mistake.
    if (request < 1 || request > kPictureSlots) return;
    if (caption) {
        if (const char* text = kCaptions[request]) {
            const QString t = QString::fromLatin1(text);
            c_.Memo1->setText(t);
            c_.Memo1->setGeometry(
                c_.Image1->x() + x + 5, c_.Image1->y() + y - c_.Memo1->height() - 5,
                scaleByScreen(kCaptionPixelsPerCharacter, program_.layoutScaleWidth) *
                    static_cast<int>(t.size()),
                c_.Memo1->height());
            c_.Memo1->show();
            c_.Memo1->raise();
            // Like switching a timer on that is on already: the running count goes on.
            if (!c_.Timer1->isActive()) c_.Timer1->start();
        } else {
            c_.Memo1->hide();
        }
    }
    Canvas canvas(c_.Image1->picture());
    canvas.stretchDraw(0, 0, canvas.width(), canvas.height(), st.pictures.ShownPictures[request]);
    c_.Image1->update();
    st.ShownPicture = request;
}

void LungPictureController::ShowRegionPicture(int picture) {
    ShowPicture(picture, c_.Image1->width() / 2, c_.Image1->height() - kRegionCaptionRise);
}

void LungPictureController::FormPaint() {
    ShowPicture(-3);
}

void LungPictureController::Timer1Timer() {
    c_.Memo1->hide();
    if (program_.session.parameters.activePanel == 0) ShowPicture(-2);
}

void LungPictureController::SetDisplayVariable(int code) {
    if (code < 1 || code > kDisplayVariableCount) return;
    program_.session.parameters.displayVariable = code;
    for (int c = 1; c <= kDisplayVariableCount; ++c)
        c_.menuItem(design::kDisplayVariableActions[c - 1])->setChecked(c == code);
}

void LungPictureController::Button8Click() {
    AnimationState& a = state_->animation;
    if (a.AnimationBusy) return;
    a.AnimationBusy = true;
    a.framesShown = 0;
    a.stopRequested = false;
    a.lastShownVolume = 0;

    // Everything that could change the history or start another drawing waits; pause and
    // speed stay usable.
    const QList<QWidget*> locked = {c_.Button1, c_.Button2,  c_.Button3,  c_.Button6,
                                    c_.Button8, c_.Button11, c_.Button12, c_.StringGrid2,
                                    c_.Panel1,  c_.Panel2,   c_.Panel3,   c_.Panel4};
    const QList<QAction*> menus = window_.menuBar()->actions();
    for (QWidget* w : locked) w->setEnabled(false);
    for (QAction* m : menus) m->setEnabled(false);
    c_.Timer1->stop();

    a.AnimationOn = true;
    {
        bool curveStarted = false;
        const FlowVolumeSampleHook hook = [this, &curveStarted](int slot, int i, float Vmax,
                                                                float Vmin) {
            if (!state_->animation.AnimationOn) return true;
            // Each curve starts counting its frames from its smallest volume.
            if (!curveStarted) state_->animation.lastShownVolume = Vmin;
            curveStarted = true;
            return animationStep(slot, i, Vmax, Vmin);
        };
        Canvas canvas(c_.Image2->picture());
        canvas.setTextScale(textScale(program_.layoutScaleWidth));
        pulmora::DrawFlowVolumePlot(canvas, *program_.session.history,
                                    program_.session.parameters.displayVariable, hook,
                                    program_.session.parameters.selectedLungPart);
        c_.Image2->update();
    }
    a.AnimationOn = false;

    c_.Timer1->start();
    for (QWidget* w : locked) w->setEnabled(true);
    for (QAction* m : menus) m->setEnabled(true);
    a.AnimationBusy = false;
    // A close asked for during the animation happens now that nothing runs inside the window.
    if (a.stopRequested) QTimer::singleShot(0, &window_, &QWidget::close);
}

bool LungPictureController::animationStep(int slot, int i, float Vmax, float Vmin) {
    AnimationState& a = state_->animation;
    const SimulationRecord& r = program_.session.history->slot(slot);
    if (i < 1 || i >= kLobeTableRows || a.stopRequested) return false;
    // An empty lobe row: the run's stored samples are over.
    if (r.lobeIntermediateR[i][0] == 0) return false;
    a.AnimationFrame = i;
    if (!animationFrameDue(r.volumeCurve[i - 1], a.lastShownVolume, Vmax, Vmin)) return true;

    Canvas picture(c_.Image1->picture());
    DrawAirwayPicture(picture, 0, 0, picture.width(), picture.height(), 2, Qt::black,
                      recordAirwayValues(r, a.AnimationFrame), state_->pictures.PictureBuffer,
                      state_->pictures.BackgroundPicture);
    state_->airwayFrameShown = true;
    c_.Image1->repaint();
    ++a.framesShown;
    c_.Image2->repaint();
    // The caption's time-out would put the prepared picture back over the frame.
    c_.Timer1->stop();
    processPendingEvents();
    waitProcessingEvents(animationWaitMs(a.AnimationSpeed));
    while (a.AnimationPaused && !a.stopRequested)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return !a.stopRequested;
}

void LungPictureController::Button9Click() {
    AnimationState& a = state_->animation;
    a.AnimationPaused = !a.AnimationPaused;
    c_.Button9->setText(a.AnimationPaused ? "go" : "pauza");
}

void LungPictureController::Button10Click() {
    AnimationState& a = state_->animation;
    a.AnimationSpeed = a.AnimationSpeed >= 3 ? 1 : a.AnimationSpeed + 1;
    c_.Button10->setText(QString::number(a.AnimationSpeed));
}

void LungPictureController::FindHotSpot(int X, int Y) {
    LungPictureState& st = *state_;
    // The picture does not follow the mouse while the user edits a region.
    if (program_.session.parameters.activePanel != 0) {
        st.HoveredHotSpot = -1;
        return;
    }
    const int xp = positionPercent(X, c_.Image1->width());
    const int yp = positionPercent(Y, c_.Image1->height());
    st.HoveredHotSpot = findHotSpotRow(*c_.tparm, xp, yp);
    const int group =
        st.HoveredHotSpot < 0 ? 1 : hoverGroup(c_.tparm->cells(3, st.HoveredHotSpot).toStdString());
    ShowPicture(HotSpotGroups[group].slot, X, Y);
}

void LungPictureController::HotSpotClick(Qt::MouseButton button, int, int) {
    const int r = state_->HoveredHotSpot;
    ParameterSet& p = program_.session.parameters;
    if (r == -1) {
        p.activePanel = 0;
        editor_.ApplyEnableRules();
    }
    if (button == Qt::LeftButton && r != -1) {
        const QString text = c_.tparm->cells(3, r);
        for (int g = 1; g <= 5; ++g)
            if (text == QString::number(g)) {
                p.activePanel = HotSpotGroups[g].panel;
                editor_.ApplyEnableRules();
            }
    } else if (button == Qt::RightButton) {
        // A group the pictures do not have opens the general page rather than an empty window.
        int group = 0;
        if (r != -1) {
            const std::optional<int> g = parseWholeNumber(c_.tparm->cells(3, r).toStdString());
            if (g && *g >= 1 && *g <= 5) group = *g;
        }
        help_.ShowHelpPage(HotSpotGroups[group].helpPage);
    }
}

bool LungPictureController::pictureEvent(QObject* watched, QEvent* event) {
    const ProgramState& s = program_;
    const AnimationState& a = state_->animation;
    if (watched == &window_) {
        // Closing while the animation pumps events: end the animation first, then close.
        if (event->type() == QEvent::Close && a.AnimationBusy) {
            state_->animation.stopRequested = true;
            event->ignore();
            return true;
        }
        return false;
    }
    if (watched == c_.Memo1) {
        if (event->type() == QEvent::MouseMove) ShowPicture(-3);
        return false;
    }
    switch (event->type()) {
    case QEvent::Paint:
        if (state_->ShownPicture == -2) FormPaint();
        // The airway frame lasts until the next paint once the animation is over; during a run
        // or an animation the frames themselves are being painted.
        if (state_->airwayFrameShown && !s.RunInProgress && !a.AnimationBusy) {
            state_->airwayFrameShown = false;
            FormPaint();
        }
        return false;
    case QEvent::MouseMove: {
        if (s.RunInProgress || a.AnimationBusy) return true;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        FindHotSpot(pos.x(), pos.y());
        return true;
    }
    case QEvent::MouseButtonPress: {
        if (s.RunInProgress || a.AnimationBusy) return true;
        const auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pos = me->position().toPoint();
        HotSpotClick(me->button(), pos.x(), pos.y());
        return true;
    }
    default:
        return false;
    }
}

} // namespace pulmora
