/*
 * Builds the main window and hands its work to separate controllers: help routing, result views,
 * the parameter editor, the lung picture, runs, files, export and interpretation, all sharing one
 * ProgramState and one set of controls. The constructor creates them in dependency order, wires
 * the callbacks that cross between them, connects every control, and computes a first layout from
 * the screen size before the window manager has placed the window. After that, LayOut recomputes
 * the scale and geometry on each resize, window-state change or screen change, and redraws the
 * pictures when their size or scale changed. The remaining members forward design-named handlers
 * to the controller that owns them.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "app/export_commands.h"
#include "app/help_routing.h"
#include "app/image_box.h"
#include "app/interpretation_view.h"
#include "app/lung_picture_controller.h"
#include "app/main_window_controls.h"
#include "app/result_views.h"
#include "app/run_commands.h"
#include "app/window_files.h"
#include "files/file_commands.h"
#include "params/parameter_editor.h"
#include "toolkit/message_box.h"
#include "toolkit/string_grid.h"

namespace pulmora {

TForm1::TForm1(const QString& programFolder, ScreenSize screen, UserInteraction interaction,
               QWidget* parent)
    : QMainWindow(parent), state_(std::make_unique<ProgramState>()) {
    // Installed first, so it is already in place when the controllers are built and when start-up
    // shows its messages.
    setUserInteraction(*this, std::move(interaction));
    ProgramState& s = *state_;
    // A folder such as "/opt/pulmora" becomes "/opt/pulmora/", so paths like
    // "datfiles1/standard.dat" can be appended directly.
    s.ProgramFolder = programFolder.endsWith('/') ? programFolder : programFolder + '/';
    // toLatin1 gives 0 for a separator outside Latin-1, and the next line falls back to '.' in
    // that case.
    const char separator = QLocale().decimalPoint().at(0).toLatin1();
    s.decimalSeparator = separator != 0 ? separator : '.';
    setObjectName("TForm1");
    setWindowTitle("Pulmora");

    controls_ = buildMainWindowControls(*this);
    const MainWindowControls& c = controls_;
    // These lambdas read editor_, views_ and picture_ only when they are called, so they may name
    // controllers that are not yet built at this point.
    help_ = std::make_unique<HelpRouting>(s, c, *this, [this](QFrame* p) { PanelClick(p); });
    views_ = std::make_unique<ResultViews>(s, c, *help_, *this);
    ParameterEditor::Views shown;
    shown.fillHistoryRow = [this](int row, int slot) { views_->FillHistoryRow(row, slot); };
    shown.showComment = [this](int section) { views_->ShowComment(section); };
    shown.clearComment = [this] { views_->ClearComment(); };
    shown.showRegionPicture = [this](int picture) { picture_->ShowRegionPicture(picture); };
    editor_ = std::make_unique<ParameterEditor>(s.session, c, s.decimalSeparator, shown);
    // The construction order matters: the picture controller needs the editor and help, and the
    // run commands need the picture controller.
    picture_ = std::make_unique<LungPictureController>(s, c, *this, *editor_, *help_);
    runs_ = std::make_unique<RunCommands>(s, c, *this, *views_, *editor_, *picture_);
    files_ = std::make_unique<WindowFileCommands>(s, c, *this, *views_, *editor_);
    export_ = std::make_unique<ExportCommands>(s, c, *this);
    interpretation_ = std::make_unique<InterpretationCommands>(s, c, *this);
    views_->afterRepaint = [this] { interpretation_->refresh(); };

    // Controls are connected only after every controller exists, because the handlers call across
    // controllers.
    help_->installOnControls();
    views_->connectControls();
    editor_->connectControls();
    picture_->connectControls();
    runs_->connectControls();
    files_->connectControls();
    export_->connectControls();
    interpretation_->connectControls();

    // Until the window manager has placed the window, its client area is taken to be the
    // screen's free part below the menu bar.
    screen_ = screen;
    // A screen that reports no free area (0) is treated as entirely free.
    const int freeWidth = screen.availableWidth > 0 ? screen.availableWidth : screen.width;
    const int freeHeight = screen.availableHeight > 0 ? screen.availableHeight : screen.height;
    resize(freeWidth, freeHeight);
    QSize client(freeWidth, freeHeight - menuBar()->sizeHint().height());
    // The scale is computed twice: once with the menu bar at its unscaled height, then again after
    // scaleMenus has enlarged the bar and so shortened the client area.
    s.layoutScaleWidth = LayoutScaleWidth(screen.width, client.width(), client.height());
    // The menu bar grows with the scale, and leaves that much less room below it.
    scaleMenus(*this, c, s.layoutScaleWidth);
    client.setHeight(freeHeight - menuBar()->sizeHint().height());
    s.layoutScaleWidth = LayoutScaleWidth(screen.width, client.width(), client.height());
    layout_ = applyMainWindowLayout(c, {screen_, s.layoutScaleWidth, client});
    prepareLaidOutControls(c);
    // Start-up runs after the layout, because the picture controller sizes its buffer and pictures
    // from Image1's laid-out size.
    startUp();
}

TForm1::~TForm1() = default;

UserInteraction& TForm1::interaction() {
    return userInteraction(this);
}

void TForm1::startUp() {
    ProgramState& s = *state_;
    RunHistory& history = *s.session.history;
    files_->startUp(layout_.scaleNumerator);
    const QString standard = s.ProgramFolder + "datfiles1/standard.dat";
    const FileResult read = openSimulationFile(standard.toStdString(), history);
    // A missing or unreadable standard file is reported but does not stop start-up.
    if (!read.ok) showError(this, QString::fromStdString(read.error));
    // The standard file fills the history, but no runs are counted and none is selected, so only
    // the reference slot is shown.
    history.runCount = 0;
    history.selectedRun = -1;
    views_->FillIndicesTable(kReferenceSlot, true);
    views_->FillHistoryRow(0, kReferenceSlot);
    views_->FillHistoryRows();
    controls_.StringGrid2->setRow(1);
    s.session.parameters.resetToDefaults();
    views_->DrawFlowVolumePlot();
    views_->DrawVolumeTimeFrame();
    // This may request the program's end when the pictures cannot be loaded; main checks that
    // request before showing the window.
    picture_->startUp();
    s.session.parameters.activePanel = kPanelNone;
    editor_->ApplyEnableRules();
    StartSession(s.session);
}

int TForm1::scaleWidth() const {
    // The client area of this window maximized on its screen: its own when it is maximized,
    // otherwise the screen's free part less the title bar and the menu bar.
    if (isMaximized() || isFullScreen())
        return LayoutScaleWidth(screen_.width, centralWidget()->width(), centralWidget()->height());
    const int freeWidth = screen_.availableWidth > 0 ? screen_.availableWidth : screen_.width;
    const int freeHeight = screen_.availableHeight > 0 ? screen_.availableHeight : screen_.height;
    // The title bar's height is the gap between the client geometry and the frame; it is 0 while
    // the window has no frame yet.
    const int title = geometry().top() - frameGeometry().top();
    // A hidden menu bar still takes room once it is shown, so its size hint stands in for its
    // height.
    const int menu = menuBar()->isVisible() ? menuBar()->height() : menuBar()->sizeHint().height();
    return LayoutScaleWidth(screen_.width, freeWidth, freeHeight - title - menu);
}

void TForm1::LayOut() {
    ProgramState& s = *state_;
    auto* area = static_cast<QScrollArea*>(centralWidget());
    // The menu bar grows with the scale, and leaves that much less room below it.
    scaleMenus(*this, controls_, scaleWidth());
    if (QLayout* frame = QWidget::layout()) frame->activate();
    const int M = scaleWidth();
    scaleMenus(*this, controls_, M);
    if (QLayout* frame = QWidget::layout()) frame->activate();
    // A scroll bar needed one way takes room from the other.
    QSize client = area->size();
    const LayoutSize designed = LayoutClientArea(M, 0, 0);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    // Each bar is subtracted from the other direction, so a vertical bar can cause a horizontal
    // one: with a designed size of 1200 x 800, a client of 1210 x 700 and a 16-pixel bar, the
    // width falls to 1194 < 1200 and the height falls to 684.
    if (client.height() < designed.height) client.rwidth() -= bar;
    if (client.width() < designed.width) client.rheight() -= bar;
    const QSize before = controls_.Image1->size();
    // Compared before storing, so a change of scale alone also triggers a redraw.
    const bool rescaled = M != s.layoutScaleWidth;
    s.layoutScaleWidth = M;
    layout_ = applyMainWindowLayout(controls_, {screen_, M, client});
    // Every frame of the airway drawing is composed whole, so its buffer can follow the picture
    // area at once, even between two frames of a run.
    picture_->followLayout();
    // The drawings are made at their control's size: draw them afresh, unless a run or the
    // animation is drawing into them right now (they are shown stretched until the next one).
    const bool drawing = s.RunInProgress || picture_->state().animation.AnimationBusy;
    // The drawings are redrawn only when Image1's size or the scale changed, which avoids a fresh
    // drawing on every resize.
    if ((controls_.Image1->size() != before || rescaled) && !drawing) {
        for (ImageBox* i : {controls_.Image1, controls_.Image2, controls_.Image3})
            i->resetPicture(i->size());
        views_->DrawFlowVolumePlot();
        views_->DrawVolumeTimeForSelection();
        picture_->FormPaint();
    }
}

void TForm1::SetScreen(ScreenSize screen) {
    screen_ = screen;
    LayOut();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayOut();
}

void TForm1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Maximizing may end without a further resize: lay out once the new state has settled.
    if (event->type() == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, [this] { LayOut(); });
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window handle may not exist before the first show, and the flag keeps the connection
    // from being made more than once.
    if (screenWatched_ || !windowHandle()) return;
    screenWatched_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen* screen) {
        if (!screen) return;
        const QRect all = screen->geometry(), free = screen->availableGeometry();
        // The new screen's sizes replace the ones passed at construction, and the window is laid
        // out again for them.
        SetScreen({all.width(), all.height(), free.width(), free.height()});
    });
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    // F1: the general help page (there is no compiled-HTML viewer here).
    if (event->key() == Qt::Key_F1) {
        ShowHelpPage("helpfiles/H0000.rtf");
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close asked for during the animation is intercepted earlier by the picture controller's
    // event filter; this only decides on unsaved work.
    if (!files_->KeepUnsavedWork()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// ---- The design-named handlers, forwarded to the controllers ----

void TForm1::FillIndicesTable(int slot, bool showObserved) {
    views_->FillIndicesTable(slot, showObserved);
}
void TForm1::FillHistoryRow(int row, int slot) {
    views_->FillHistoryRow(row, slot);
}
void TForm1::ShowComment(int section) {
    views_->ShowComment(section);
}
void TForm1::ClearComment() {
    views_->ClearComment();
}
void TForm1::DrawFlowVolumePlot() {
    views_->DrawFlowVolumePlot();
}
void TForm1::RepaintTables() {
    views_->RepaintTables();
}

void TForm1::ShowHelpPage(const QString& relativePath) {
    help_->ShowHelpPage(relativePath);
}
void TForm1::Button1MouseDown(QObject* sender, Qt::MouseButton button) {
    help_->Button1MouseDown(sender, button);
}

void TForm1::PanelClick(QFrame* panel) {
    editor_->PanelClick(panel);
}
void TForm1::ApplyEnableRules() {
    editor_->ApplyEnableRules();
}
void TForm1::SliderChanged(int column, int position) {
    editor_->SliderChanged(column, position);
}
void TForm1::PlaceSliders(int slot, bool keepMatrix) {
    editor_->PlaceSliders(slot, keepMatrix);
}
void TForm1::LungPartMenuItem(int lungPart) {
    editor_->LungPartMenuItem(lungPart);
}
void TForm1::Button1Click() {
    editor_->Reset();
}
void TForm1::Button11Click() {
    editor_->ResetAll();
}
void TForm1::OptionMenuItem(int option) {
    editor_->OptionMenuItem(option);
}
void TForm1::OptionSliderChanged(int position) {
    editor_->OptionSliderChanged(position);
}

void TForm1::SelectRun(int row) {
    runs_->SelectRun(row);
}
void TForm1::DeleteSelectedRunCommand() {
    runs_->DeleteSelectedRunCommand();
}
void TForm1::UseSelectedRunAsReference() {
    runs_->UseSelectedRunAsReference();
}
void TForm1::Button2Click() {
    runs_->Start();
}
RunObserver* TForm1::runObserver() {
    return runs_->runObserver();
}

void TForm1::ShowPicture(int request, int x, int y) {
    picture_->ShowPicture(request, x, y);
}
int TForm1::ShownPicture() const {
    return picture_->ShownPicture();
}
void TForm1::FormPaint() {
    picture_->FormPaint();
}
void TForm1::Timer1Timer() {
    picture_->Timer1Timer();
}
// These six menu entries map to display codes 1 to 6, the range the picture controller accepts.
void TForm1::wypywcakowity1Click() {
    SetDisplayVariable(1);
}
void TForm1::wypywzpuc1Click() {
    SetDisplayVariable(2);
}
void TForm1::gdysamoograniczanie1Click() {
    SetDisplayVariable(3);
}
void TForm1::oprperyferyjny1Click() {
    SetDisplayVariable(4);
}
void TForm1::oprposrednichlobesel1Click() {
    SetDisplayVariable(5);
}
void TForm1::ci1Click() {
    SetDisplayVariable(6);
}
void TForm1::SetDisplayVariable(int code) {
    picture_->SetDisplayVariable(code);
}
void TForm1::Button8Click() {
    picture_->Button8Click();
}
void TForm1::Button9Click() {
    picture_->Button9Click();
}
void TForm1::Button10Click() {
    picture_->Button10Click();
}
void TForm1::FindHotSpot(int X, int Y) {
    picture_->FindHotSpot(X, Y);
}
void TForm1::HotSpotClick(Qt::MouseButton button, int X, int Y) {
    picture_->HotSpotClick(button, X, Y);
}
RunObserver& TForm1::liveDisplay() {
    return picture_->liveDisplay();
}
LungPictureState& TForm1::lungPicture() {
    return picture_->state();
}
ShotRequest& TForm1::shot() {
    return picture_->shot();
}
QWidget* TForm1::shotWidget() {
    return picture_->shotWidget();
}

void TForm1::Open1Click() {
    files_->Open();
}
void TForm1::Save1Click() {
    files_->Save();
}
void TForm1::Saveas1Click() {
    files_->SaveAs();
}
void TForm1::Reset1Click() {
    files_->ResetReference();
}
void TForm1::Quit1Click() {
    files_->Quit();
}
void TForm1::About1Click() {
    files_->About();
}
// Both menu entries and Button12 open the same settings listing.
void TForm1::parametry1Click() {
    files_->ShowSettingsListing();
}
void TForm1::parametry2Click() {
    files_->ShowSettingsListing();
}
void TForm1::Button12Click() {
    files_->ShowSettingsListing();
}
void TForm1::ShowSettingsListing() {
    files_->ShowSettingsListing();
}
QWidget* TForm1::CreateSettingsListing() {
    return files_->CreateSettingsListing();
}
const QString& TForm1::currentFileName() const {
    return files_->currentFileName();
}
TAboutBox* TForm1::aboutBox() const {
    return files_->aboutBox();
}

void TForm1::ExportRunCsv1Click() {
    export_->ExportRunCsv();
}
void TForm1::SavePlotsImage1Click() {
    export_->SavePlotsImage();
}

InterpretationCommands& TForm1::interpretation() {
    return *interpretation_;
}

} // namespace pulmora
