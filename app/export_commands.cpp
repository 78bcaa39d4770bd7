// The export commands of the main window: the shown run as CSV for a spreadsheet, and the two
// plots as a picture (PNG or SVG) for a report or a slide.

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

#include "app/export_commands.h"
#include "app/image_box.h"
#include "app/main_window_layout.h"
#include "core/simulation_record.h"
#include "graphics/flow_volume_plot.h"
#include "graphics/volume_time_plot.h"
#include "results/run_csv.h"
#include "toolkit/canvas.h"
#include "toolkit/font_size.h"
#include "toolkit/message_box.h"
#include "toolkit/save_file.h"
#include "toolkit/user_interaction.h"

namespace pulmora {

namespace {

enum class ImageFormat { Png, Svg };

struct ImageChoice {
    ImageFormat format = ImageFormat::Png;
    QSize size; // pixels of the picture; the screen's proportions
};

// The largest picture offered: 4000 pixels wide is a poster, and the picture is held whole
// while it is drawn (about 85 MB at this width).
constexpr int kMaxImageWidth = 4000;
constexpr int kMinImageWidth = 50;

// The height that keeps the screen's proportions, rounded half to even.
int heightFor(int width, QSize screen) {
    return static_cast<int>(std::nearbyint(double(width) * screen.height() / screen.width()));
}

// The format and the width of the picture; the height follows the screen's proportions, and
// "As on the screen" gives the plots' own size, pixel for pixel.
class SavePlotsDialog : public QDialog {
public:
    SavePlotsDialog(QSize screen, QWidget* parent) : QDialog(parent), screen_(screen) {
        setObjectName("SavePlotsDialog");
        setWindowTitle("Save plots as image");
        format_ = new QComboBox(this);
        format_->setObjectName("ImageFormat");
        format_->addItems({"PNG", "SVG"});
        width_ = new QSpinBox(this);
        width_->setObjectName("ImageWidth");
        width_->setRange(kMinImageWidth, kMaxImageWidth);
        width_->setSuffix(" pixels");
        width_->setValue(std::clamp(screen.width(), kMinImageWidth, kMaxImageWidth));
        height_ = new QLabel(this);
        height_->setObjectName("ImageHeight");
        auto* asOnScreen = new QPushButton("As on the screen", this);
        asOnScreen->setObjectName("AsOnScreen");
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

        auto* form = new QFormLayout(this);
        form->addRow("Format:", format_);
        form->addRow("Width:", width_);
        form->addRow("Height:", height_);
        form->addRow("", asOnScreen);
        form->addRow(buttons);

        connect(width_, &QSpinBox::valueChanged, this, [this] { showHeight(); });
        connect(asOnScreen, &QPushButton::clicked, this,
                [this] { width_->setValue(screen_.width()); });
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        showHeight();
    }

    ImageChoice choice() const {
        return {format_->currentIndex() == 1 ? ImageFormat::Svg : ImageFormat::Png,
                QSize(width_->value(), heightFor(width_->value(), screen_))};
    }

private:
    void showHeight() {
        height_->setText(QString("%1 pixels").arg(heightFor(width_->value(), screen_)));
    }

    QSize screen_;
    QComboBox* format_;
    QSpinBox* width_;
    QLabel* height_;
};

// A PNG of `picture`.
QByteArray pngBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// QSvgGenerator states the picture's size in millimetres of its resolution; a picture for a
// slide or a web page is asked for in pixels, so the root's size becomes the requested pixels
// (the view box keeps the drawing's own coordinates).
QByteArray withSizeInPixels(QByteArray svg, QSize size) {
    const qsizetype root = svg.indexOf("<svg");
    const qsizetype rootEnd = root < 0 ? -1 : svg.indexOf('>', root);
    if (rootEnd < 0) return svg;
    QString head = QString::fromUtf8(svg.mid(root, rootEnd - root));
    head.replace(QRegularExpression(R"( width="[^"]*")"),
                 QString(R"( width="%1")").arg(size.width()));
    head.replace(QRegularExpression(R"( height="[^"]*")"),
                 QString(R"( height="%1")").arg(size.height()));
    svg.replace(root, rootEnd - root, head.toUtf8());
    return svg;
}

} // namespace

ExportCommands::ExportCommands(const ProgramState& state, const MainWindowControls& controls,
                               QWidget& window)
    : state_(state), c_(controls), window_(window) {}

void ExportCommands::connectControls() {
    QObject::connect(c_.menuItem("ExportRunCsv1"), &QAction::triggered, &window_,
                     [this] { ExportRunCsv(); });
    QObject::connect(c_.menuItem("SavePlotsImage1"), &QAction::triggered, &window_,
                     [this] { SavePlotsImage(); });
}

// The path of a new file: the interaction's answer when it chooses files, else the save
// dialog's. Empty for a cancel. A name without the extension gets it.
QString ExportCommands::chooseExportFile(const QString& filter, const QString& suffix) {
    const QString folder = state_.ProgramFolder + "simulations";
    QString path;
    const UserInteraction& ui = userInteraction(&window_);
    if (ui.chooseFile) {
        path = ui.chooseFile(FileDialogKind::Save, folder);
    } else {
        QFileDialog dialog(&window_);
        dialog.setDirectory(folder);
        dialog.setNameFilter(filter);
        dialog.setDefaultSuffix(suffix);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    if (!path.isEmpty() && !path.endsWith("." + suffix, Qt::CaseInsensitive)) path += "." + suffix;
    return path;
}

QRect ExportCommands::plotsArea() const {
    return c_.Image2->geometry().united(c_.Image3->geometry());
}

void ExportCommands::ExportRunCsv() {
    const RunHistory& history = *state_.session.history;
    const int slot =
        history.selectedRun >= 1 && history.selectedRun < kHistorySlots ? history.selectedRun : 0;
    const QString path = chooseExportFile("CSV files (*.csv)", "csv");
    if (path.isEmpty()) return;
    saveWholeFile(&window_, path, QByteArray::fromStdString(runCsv(history.slot(slot), slot)));
}

// Both plots drawn afresh through `p`, each at its place in the screen's arrangement scaled to
// `size`, the window's face between them: the same drawing as on the screen, laid out anew at
// that size, so lines stay lines and text stays text at any resolution.
void ExportCommands::DrawPlots(QPainter& p, QSize size) const {
    const QRect area = plotsArea();
    const double sx = double(size.width()) / area.width();
    const double sy = double(size.height()) / area.height();
    p.fillRect(QRect(QPoint(0, 0), size), c_.client->palette().color(QPalette::Window));
    const RunHistory& history = *state_.session.history;
    for (ImageBox* plot : {c_.Image2, c_.Image3}) {
        const QRect on = plot->geometry().translated(-area.topLeft());
        const QPoint topLeft(static_cast<int>(std::nearbyint(on.left() * sx)),
                             static_cast<int>(std::nearbyint(on.top() * sy)));
        const QPoint end(static_cast<int>(std::nearbyint((on.right() + 1) * sx)),
                         static_cast<int>(std::nearbyint((on.bottom() + 1) * sy)));
        const QSize plotSize(end.x() - topLeft.x(), end.y() - topLeft.y());
        p.save();
        p.translate(topLeft);
        p.setClipRect(QRect(QPoint(0, 0), plotSize));
        Canvas canvas(p, plotSize);
        canvas.setTextScale(textScale(state_.layoutScaleWidth));
        if (plot == c_.Image2) {
            DrawFlowVolumePlot(canvas, history, state_.session.parameters.displayVariable, {},
                               state_.session.parameters.selectedLungPart);
        } else {
            // The screen's own plot keeps its counter; the picture needs only the whole curve.
            VolumeTimePlot volumeTime;
            if (history.selectedRun < 1) {
                volumeTime.VolumeTimeCounter = 1;
                DrawVolumeTimePoint(volumeTime, canvas, history, 1);
            } else {
                RedrawVolumeTimeCurve(volumeTime, canvas, history);
            }
        }
        p.restore();
    }
}

// The picture at `size` device pixels. Up to twice the screen's size the drawing is the
// screen's enlarged by the ratio, text and pen widths included (a line 1 to 2 pixels wide);
// beyond that the plots are laid out over more room at twice the screen's pen and text, which
// keeps a poster's lines fine and its text readable.
QImage ExportCommands::PlotsImage(QSize size) const {
    const QSize screen = plotsArea().size();
    const double ratio = std::clamp(double(size.width()) / screen.width(), 1.0, 2.0);
    QImage picture(size, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    QPainter p(&picture);
    DrawPlots(p, picture.deviceIndependentSize().toSize());
    return picture;
}

QByteArray ExportCommands::PlotsSvg(QSize size) const {
    const QSize screen = plotsArea().size();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(screen);
    svg.setViewBox(QRect(QPoint(0, 0), screen));
    svg.setResolution(kDesignDpi);
    svg.setTitle("Pulmora plots");
    svg.setDescription("The flow-volume loop and the volume-time curve as shown in the window");
    {
        QPainter p(&svg);
        DrawPlots(p, screen);
    }
    return withSizeInPixels(bytes, size);
}

void ExportCommands::SavePlotsImage() {
    SavePlotsDialog dialog(plotsArea().size(), &window_);
    const UserInteraction& ui = userInteraction(&window_);
    if (ui.showModal) {
        dialog.setResult(QDialog::Accepted);
        ui.showModal(dialog);
    } else {
        dialog.exec();
    }
    if (dialog.result() != QDialog::Accepted) return;
    const ImageChoice choice = dialog.choice();
    const bool svg = choice.format == ImageFormat::Svg;
    const QString path = chooseExportFile(svg ? "SVG pictures (*.svg)" : "PNG pictures (*.png)",
                                          svg ? "svg" : "png");
    if (path.isEmpty()) return;
    saveWholeFile(&window_, path, svg ? PlotsSvg(choice.size) : pngBytes(PlotsImage(choice.size)));
}

} // namespace pulmora
