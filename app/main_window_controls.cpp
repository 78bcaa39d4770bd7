/*
 * Builds the main window's menu bar, pop-up menu and client controls from the design tables, and
 * later places them by a computed layout. buildMainWindowControls makes every widget once and
 * records each by its design name in the MainWindowControls maps and pointers.
 * applyMainWindowLayout reads those widgets back, scales the fonts to the target screen and
 * measures the labels. It lays the window out, shrinking the fonts of crowded panels until their
 * labels fit, then moves every control and fits the button and table fonts to their final sizes.
 * scaleMenus and prepareLaidOutControls finish the menus and the freshly sized pictures, tables
 * and comment box.
 */
#include "app/main_window_controls.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTimer>

#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "app/help_window.h"
#include "app/image_box.h"
#include "app/window_style.h"
#include "params/design_tables.h"
#include "toolkit/string_grid.h"
#include "toolkit/track_bar.h"

namespace pulmora {

namespace {

using namespace style;

// The tables' and the frame's design sizes.
constexpr int kIndicesGridColumns = 5;
// One of these rows is the fixed header row set below, which leaves fifteen rows for values.
constexpr int kIndicesGridRows = 16;
constexpr int kHistoryGridColumns = 11;
// Both history tables share this row count, and the layout loops set the same number of row
// heights on each.
constexpr int kHistoryGridRows = 5;
constexpr int kHotSpotGridColumns = 5;
constexpr int kHotSpotGridRows = 40;
// Every parameter slider runs from this minimum to its own design maximum, with a tick mark every
// 100.
constexpr int kSliderMinimum = 100;
constexpr int kSliderTickFrequency = 100;
constexpr int kSliderThumbLength = 15;
// With ticks every 100, the option slider's 0 to 400 range shows five marks.
constexpr int kOptionSliderMaximum = 400;
// Scaled by the screen width before the layout receives it as the option slider's height.
constexpr int kOptionSliderDesignHeight = 33;
// The interval Timer1 gets; the timer does not run until something starts it.
constexpr int kCaptionTimeoutMs = 2000;
constexpr int kLargeTableFontPoints = 10;

// A raised panel filled with `colour`; without auto-fill the palette's Window colour would not be
// painted behind its children.
QFrame* makePanel(QWidget* parent, const char* name, const QColor& colour) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
    return panel;
}

// setPalette takes a whole palette, so the widget's current one is copied and only `role` changed,
// keeping every other role.
void colour(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

// The rectangle is in the coordinates of the widget's parent, as the layout gives them.
void place(QWidget* w, const LayoutRect& r) {
    w->setGeometry(r.left, r.top, r.width, r.height);
}

// Each item is registered under its design name, both as object name (for findChild) and in
// c.actions (for menuItem); a repeated name would replace the earlier map entry.
QAction* addItem(MainWindowControls& c, QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    c.actions[name] = a;
    return a;
}

// Top-level commands such as "ref.Default", Help, About and Quit are plain actions on the bar
// itself, not menus, so they act on a single click.
void buildMenus(QMainWindow& window, MainWindowControls& c) {
    QMenuBar* bar = window.menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu("File");
    file->setObjectName("File1");
    addItem(c, file, "Open1", "Open")->setShortcut(QKeySequence::Open);
    addItem(c, file, "Save1", "Save")->setShortcut(QKeySequence::Save);
    addItem(c, file, "Saveas1", "Save as")->setShortcut(QKeySequence("Ctrl+Shift+S"));
    addItem(c, file, "ExportRunCsv1", "Export run as CSV…");
    addItem(c, file, "SavePlotsImage1", "Save plots as image…");
    addItem(c, file, "ExportReportPdf1", "Export report as PDF…");
    addItem(c, file, "Print1", "Print…")->setShortcut(QKeySequence::Print);
    auto command = [&](const char* name, const char* caption) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(name);
        c.actions[name] = a;
        return a;
    };
    command("Reset1", "ref.Default");

    QMenu* variable = bar->addMenu("Variable");
    variable->setObjectName("Variable1");
    // A QActionGroup is exclusive by default, so checking one display variable unchecks the one
    // checked before.
    auto* variables = new QActionGroup(&window);
    for (int i = 0; i < kDisplayVariableCount; ++i) {
        QAction* a = addItem(c, variable, design::kDisplayVariableActions[i],
                             kDisplayVariableNames[i].caption);
        a->setCheckable(true);
        variables->addAction(a);
    }
    // The first display variable is the one checked at start.
    c.menuItem(design::kDisplayVariableActions[0])->setChecked(true);
    addItem(c, variable, "help3", "help");

    QMenu* lobes = bar->addMenu("Lobes");
    lobes->setObjectName("Lobes1");
    auto* parts = new QActionGroup(&window);
    for (const design::LungPartItem& item : design::kLungPartItems) {
        // An entry without an action name stands for a separator line in the menu.
        if (!item.action) {
            lobes->addSeparator();
            continue;
        }
        QAction* a = addItem(c, lobes, item.action, lungPartName(item.lungPart));
        a->setCheckable(true);
        parts->addAction(a);
    }
    // "Both lungs" is the lung part checked at start.
    c.menuItem("Bothlungs1")->setChecked(true);
    // The resection items get no design names, so they stay out of c.actions; the items and their
    // submenu are disabled.
    QMenu* resection = lobes->addMenu("Resekcja płatów");
    resection->setObjectName("Resekcjaplatow1");
    for (const char* item :
         {"Upper left", "Lower left", "Upper right", "Middle right", "Lower right"})
        resection->addAction(item)->setEnabled(false);
    resection->setEnabled(false);
    addItem(c, lobes, "parametry2", "Settings");

    QMenu* options = bar->addMenu("Options");
    options->setObjectName("Options1");
    auto* optionGroup = new QActionGroup(&window);
    for (int i = 0; i < kNamedOptions; ++i) {
        QAction* a = addItem(c, options, design::kOptionActions[i], kOptionNames[i]);
        a->setCheckable(true);
        optionGroup->addAction(a);
    }
    // N11 is the option checked at start.
    c.menuItem("N11")->setChecked(true);
    // Mediastinum compliance and scoliosis are not offered in this version.
    c.menuItem("N51")->setEnabled(false);
    c.menuItem("N61")->setEnabled(false);
    addItem(c, options, "help4", "help");

    QMenu* patient = bar->addMenu("Patient");
    patient->setObjectName("PatientMenu1");
    addItem(c, patient, "Patient1", "Patient…");
    addItem(c, patient, "Interpretation1", "Interpretation…");

    command("Help2", "Help");
    command("About1", "About");
    command("Quit1", "Quit")->setShortcut(QKeySequence("Ctrl+Q"));

    // The history table's pop-up menu is parented to the window, not the bar, so scaleMenus sets
    // its font separately.
    c.PopupMenu1 = new QMenu(&window);
    c.PopupMenu1->setObjectName("PopupMenu1");
    addItem(c, c.PopupMenu1, "DE1", "Delete selected row");
    addItem(c, c.PopupMenu1, "Useasref1", "Use as reference");
    addItem(c, c.PopupMenu1, "parametry1", "Settins");
    addItem(c, c.PopupMenu1, "HELP1", "Pomoc");
}

// A history table without a header row or vertical scroll bar, kHistoryGridRows high; used for the
// eleven-column StringGrid2 and the one-column StringGrid3.
StringGrid* historyGrid(QWidget* parent, const char* name, int columns) {
    auto* g = new StringGrid(parent);
    g->setObjectName(name);
    g->setColCount(columns);
    g->setRowCount(kHistoryGridRows);
    g->setFixedRows(0);
    g->setColor(kMenuColour);
    g->setVerticalScrollBar(false);
    return g;
}

// Every control except the timer, the help window and the menus lies on `client`, so designControl
// looks there first.
void buildControls(QMainWindow& window, MainWindowControls& c) {
    c.client = new QWidget(&window);
    c.client->setObjectName("client");
    c.client->setAutoFillBackground(true);
    colour(c.client, QPalette::Window, kSilver);
    c.client->setFont(windowFont(design::kWindowFontPixels));
    // Below its designed size the window scrolls instead of cropping its controls.
    auto* area = new QScrollArea(&window);
    area->setObjectName("ClientScroll");
    area->setFrameShape(QFrame::NoFrame);
    // With a non-resizable widget the client keeps the size the layout gives it, and the area
    // shows scroll bars when the window is smaller.
    area->setWidgetResizable(false);
    area->setWidget(c.client);
    window.setCentralWidget(area);

    auto image = [&](const char* name) {
        auto* i = new ImageBox(c.client);
        i->setObjectName(name);
        return i;
    };
    c.Image1 = image("Image1");
    c.Image1->setCursor(Qt::PointingHandCursor);
    c.Image2 = image("Image2");
    c.Image3 = image("Image3");

    // The indices table has one aqua header row and its own vertical scroll bar.
    c.StringGrid1 = new StringGrid(c.client);
    c.StringGrid1->setObjectName("StringGrid1");
    c.StringGrid1->setColCount(kIndicesGridColumns);
    c.StringGrid1->setRowCount(kIndicesGridRows);
    c.StringGrid1->setFixedRows(1);
    c.StringGrid1->setColor(kSilver);
    c.StringGrid1->setFixedColor(kAqua);
    c.StringGrid1->setVerticalScrollBar(true);

    // The frames, bottom first so that the panels lie over them.
    c.Panel6 = makePanel(c.client, "Panel6", kDarkGrey);
    // The dark frame draws no border line; its visible outline comes from the rounded mask set
    // when it is laid out.
    c.Panel6->setFrameShape(QFrame::NoFrame);
    c.Panel5 = makePanel(c.client, "Panel5", kSilver);
    c.Panel7 = makePanel(c.client, "Panel7", kSilver);
    c.Panel1 = makePanel(c.client, "Panel1", kSilver);
    c.Panel2 = makePanel(c.client, "Panel2", kSilver);
    c.Panel3 = makePanel(c.client, "Panel3", kSilver);
    c.Panel4 = makePanel(c.client, "Panel4", kSilver);
    // Frames are looked up by object name, so the label table can name a label's parent frame or
    // the client as text.
    auto panel = [&](const QString& name) { return c.client->findChild<QFrame*>(name); };

    // A label whose design font size is zero takes the window font; the disabled text colour makes
    // labels grey when their panel is disabled.
    for (const design::LabelDesign& d : design::kLabels) {
        auto* l = new QLabel(d.text, panel(d.parent));
        l->setObjectName(d.name);
        QFont f = windowFont(d.pixels ? d.pixels : design::kWindowFontPixels);
        f.setBold(d.bold);
        l->setFont(f);
        QPalette lp = l->palette();
        lp.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledText);
        l->setPalette(lp);
        // applyMainWindowLayout finds these labels again through this map to measure, refont and
        // place them.
        c.labels[d.name] = l;
    }
    colour(c.label("Label26"), QPalette::WindowText, kLime);
    colour(c.label("Label56"), QPalette::WindowText, kYellow);
    c.label("Label27")->hide();

    // Parameter sliders are numbered from 1, as in their design names TrackBar1 onwards, and each
    // sits on the panel its design row names.
    for (int k = 1; k <= design::kParameterSliders; ++k) {
        const design::SliderDesign& d = design::kSliders[k];
        auto* t = new TrackBar(Qt::Vertical, panel(d.panel));
        t->setObjectName(QString("TrackBar%1").arg(k));
        t->setRange(kSliderMinimum, d.maximum);
        t->setPosition(d.initial);
        t->setFrequency(kSliderTickFrequency);
        t->setTickMarks(d.ticks);
        t->setThumbLength(kSliderThumbLength);
        c.TrackBars[k] = t;
    }
    // Stiff is not edited in this version; the panels' sliders open with their panel.
    c.TrackBars[4]->hide();
    c.TrackBars[4]->setEnabled(false);
    for (int k = 5; k <= design::kParameterSliders; ++k) c.TrackBars[k]->setEnabled(false);

    auto button = [](const char* name, const char* caption, QWidget* parent) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        return b;
    };
    c.Button2 = button("Button2", "START", c.client);
    c.Button1 = button("Button1", "reset", c.client);
    c.Button11 = button("Button11", "reset all", c.client);
    c.Button9 = button("Button9", "pause", c.client);
    c.Button10 = button("Button10", "3", c.client);
    c.Button8 = button("Button8", "animation", c.client);
    // The group's three buttons are its children, so their layout rectangles are relative to the
    // group box.
    c.GroupBox1 = new QGroupBox("Selected row", c.client);
    c.GroupBox1->setObjectName("GroupBox1");
    c.Button3 = button("Button3", "Delete row", c.GroupBox1);
    c.Button6 = button("Button6", "Use as ref.", c.GroupBox1);
    c.Button12 = button("Button12", "Settings", c.GroupBox1);

    c.StringGrid2 = historyGrid(c.client, "StringGrid2", kHistoryGridColumns);
    c.StringGrid3 = historyGrid(c.client, "StringGrid3", 1);

    // The option slider shares the TrackBars array with the parameter sliders, at
    // kOptionSliderIndex.
    auto* t9 = new TrackBar(Qt::Horizontal, c.client);
    t9->setObjectName("TrackBar9");
    t9->setRange(0, kOptionSliderMaximum);
    t9->setPosition(design::kOptionSliderInitial);
    t9->setFrequency(kSliderTickFrequency);
    t9->setTickMarks(TickMarks::BottomRight);
    c.TrackBars[design::kOptionSliderIndex] = t9;

    // Read-only plain text in the silver of the window, with no frame, so it reads as part of the
    // panel.
    c.RichEdit1 = new QTextEdit(c.client);
    c.RichEdit1->setObjectName("RichEdit1");
    c.RichEdit1->setReadOnly(true);
    c.RichEdit1->setFrameShape(QFrame::NoFrame);
    c.RichEdit1->setAcceptRichText(false);
    colour(c.RichEdit1, QPalette::Base, kSilver);
    c.RichEdit1->setFont(windowFont(design::kCommentFontPixels));

    // Memo1 starts hidden; the layout raises it above the other controls only while it is visible.
    c.Memo1 = new QLabel(c.client);
    c.Memo1->setObjectName("Memo1");
    c.Memo1->setAutoFillBackground(true);
    colour(c.Memo1, QPalette::Window, kYellow);
    c.Memo1->setFont(windowFont(design::kCommentFontPixels));
    c.Memo1->hide();
    c.tparm = new StringGrid(c.client);
    c.tparm->setObjectName("tparm");
    c.tparm->setColCount(kHotSpotGridColumns);
    c.tparm->setRowCount(kHotSpotGridRows);
    c.tparm->hide();
    // The combo box stays hidden, but its size hint's height is one of the layout's inputs.
    c.ComboBox1 = new QComboBox(c.client);
    c.ComboBox1->setObjectName("ComboBox1");
    c.ComboBox1->hide();

    // Parented to the window rather than the client, so designControl finds it in its second
    // search.
    c.Timer1 = new QTimer(&window);
    c.Timer1->setObjectName("Timer1");
    c.Timer1->setInterval(kCaptionTimeoutMs);

    // Parented to the window, so it is deleted with it; the layout rescales it with the screen.
    c.Form4 = new TForm4(&window);
}

// Where the layout put each label that lies on a slider panel or names a frame, by design
// name, in its panel's coordinates.
std::vector<std::pair<const char*, LayoutRect>> panelLabels(const MainWindowLayout& L) {
    // The three frame headers, then each slider's title and its named scale labels, each paired
    // with the rectangle the layout gave it.
    std::vector<std::pair<const char*, LayoutRect>> out = {
        {"Label11", L.Label11}, {"Label16", L.Label16}, {"Label21", L.Label21}};
    for (int k = 1; k <= design::kParameterSliders; ++k) {
        const design::SliderDesign& d = design::kSliders[k];
        out.emplace_back(d.title, L.TrackTitle[k]);
        for (std::size_t i = 0; i < d.scaleLabels.size(); ++i)
            if (d.scaleLabels[i]) out.emplace_back(d.scaleLabels[i], L.ScaleLabel[k][i]);
    }
    return out;
}

// A linear search of the seven frames by name; a name that matches none returns a default-made
// rectangle.
LayoutRect panelRect(const MainWindowLayout& L, std::string_view panel) {
    const std::pair<std::string_view, LayoutRect> panels[] = {
        {"Panel1", L.Panel1}, {"Panel2", L.Panel2}, {"Panel3", L.Panel3}, {"Panel4", L.Panel4},
        {"Panel5", L.Panel5}, {"Panel7", L.Panel7}, {"Panel6", L.Panel6}};
    for (const auto& [name, r] : panels)
        if (name == panel) return r;
    return {};
}

// The panels whose labels, in the fonts they have now, do not fit: a label reaches out of its
// panel, or a scale label left of its slider reaches into the slider.
std::set<std::string_view> panelsTooSmall(const MainWindowLayout& L) {
    // Lets a scale label overlap its slider's left edge by up to two pixels before the panel
    // counts as crowded.
    constexpr int kTouch = 2; // a title sits this far down on its slider
    std::set<std::string_view> out;
    // A label's panel is found by scanning the label table for its design name; if a name appeared
    // twice, the last row would win.
    for (const auto& [name, r] : panelLabels(L)) {
        std::string_view panel;
        for (const design::LabelDesign& d : design::kLabels)
            if (std::string_view(d.name) == name) panel = d.parent;
        const LayoutRect p = panelRect(L, panel);
        // Label rectangles are in panel coordinates, so the checks compare against zero and the
        // panel's own width and height, not its position.
        if (r.left < 0 || r.top < 0 || r.right() > p.width || r.bottom() > p.height)
            out.insert(panel);
    }
    // Only slider 5's scale labels are tested against their slider, and any overlap marks Panel3;
    // entries of zero width are scale labels that slider does not have.
    const LayoutRect& slider = L.TrackBar[5];
    for (const LayoutRect& r : L.ScaleLabel[5])
        if (r.width > 0 && r.right() > slider.left + kTouch) out.insert("Panel3");
    return out;
}

// The widest text a cell showing `text` may come to show: a number with the widest digits, for
// the numbers of the next runs; any other text as it is.
QString widestLike(const QString& text) {
    // Only whole text that is a signed number with an optional decimal part is widened: "-12.5"
    // becomes "-88.8" and "1,05" becomes "8,88", while "FEV1" stays as it is.
    QString out = text.trimmed();
    // Static, so the pattern is compiled once and reused on every call.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)?$"));
    if (!number.match(out).hasMatch()) return out;
    for (QChar& ch : out)
        if (ch.isDigit()) ch = '8';
    return out;
}

// The tables' font (the indices table's, in which both tables of runs are drawn too): the
// layout's, or the largest smaller one in which the tables' texts fit their cells.
void fitTableFont(const MainWindowControls& c, int pixels) {
    constexpr int kSmallestReadable = 6;
    constexpr int kInset = 2; // the cells' text starts this far into the cell
    QFont font = c.StringGrid1->font();
    // Tries one pixel size after another downwards and stops at the first that fits: from 12,
    // fitting at 10 takes three tries. If nothing fits, the loop ends with the 7-pixel font it
    // tried last; a start at 6 or below leaves the table's font unchanged.
    for (; pixels > kSmallestReadable; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics fm(font);
        bool fits = true;
        for (const StringGrid* g : {c.StringGrid1, c.StringGrid2, c.StringGrid3})
            for (int row = 0; row < g->rowCount() && fits; ++row) {
                // A row fits when the text height plus the inset is within the row height plus one
                // grid line; the `&& fits` conditions stop the scan at the first misfit.
                fits = fm.height() + kInset <= g->rowHeight(row) + StringGrid::kGridLineWidth;
                for (int col = 0; col < g->colCount() && fits; ++col)
                    fits = fm.horizontalAdvance(widestLike(g->cells(col, row))) + kInset <=
                           g->colWidth(col) + StringGrid::kGridLineWidth;
            }
        if (fits) break;
    }
    c.StringGrid1->setFont(font);
}

// The captions each command button shows in its life: the pause button turns into "go" and
// "pauza", the speed button counts 1 to 3.
struct ButtonCaptions {
    // A pointer to a member, so the table can name each button before any control exists and be
    // applied to any MainWindowControls.
    QPushButton* MainWindowControls::*button;
    std::initializer_list<const char*> captions;
};
const ButtonCaptions kButtonCaptions[] = {
    {&MainWindowControls::Button2, {"START"}},
    {&MainWindowControls::Button1, {"reset"}},
    {&MainWindowControls::Button11, {"reset all"}},
    {&MainWindowControls::Button9, {"pause", "go", "pauza"}},
    {&MainWindowControls::Button10, {"1", "2", "3"}},
    {&MainWindowControls::Button8, {"animation"}},
    {&MainWindowControls::Button3, {"Delete row"}},
    {&MainWindowControls::Button6, {"Use as ref."}},
    {&MainWindowControls::Button12, {"Settings"}},
};

// Asks the style for the button's content rectangle at its current geometry, so the result depends
// on the button having been placed first.
bool captionFits(const QPushButton* b, const QFont& font, const char* caption) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = caption;
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    const QFontMetrics fm(font);
    return fm.horizontalAdvance(QString::fromLatin1(caption)) <= room.width() &&
           fm.height() <= room.height();
}

// The buttons' font: the window's, or the largest smaller one in which every caption each
// button may show fits it (the classic face is narrower than the ones we have).
void fitButtonFont(const MainWindowControls& c, int pixels) {
    constexpr int kSmallestReadable = 6;
    QFont font = windowFont(pixels);
    // The same downward search as the table font, with the same 7-pixel floor; `fits &&` skips
    // measuring once one caption has failed.
    for (; pixels > kSmallestReadable; --pixels) {
        font.setPixelSize(pixels);
        bool fits = true;
        for (const ButtonCaptions& b : kButtonCaptions)
            for (const char* caption : b.captions)
                fits = fits && captionFits(c.*b.button, font, caption);
        if (fits) break;
    }
    for (const ButtonCaptions& b : kButtonCaptions) (c.*b.button)->setFont(font);
    // The group box takes the same font so its title matches its buttons.
    c.GroupBox1->setFont(font);
}

} // namespace

// The widgets are owned by the window through their parents; the returned struct only holds
// pointers and name maps to them.
MainWindowControls buildMainWindowControls(QMainWindow& window) {
    MainWindowControls c;
    // The menus first, so that every controller finds its items.
    buildMenus(window, c);
    // The controls must exist before any layout, which reads the labels, sliders and grids back by
    // name.
    buildControls(window, c);
    return c;
}

MainWindowLayout applyMainWindowLayout(const MainWindowControls& c, const LayoutTarget& target) {
    // Scale the design fonts, then measure the labels in them.
    const int M = target.scaleWidth;
    // Fonts are set before measuring, since each label's size depends on its font.
    c.client->setFont(windowFont(scaleByScreen(design::kWindowFontPixels, M)));
    c.RichEdit1->setFont(windowFont(scaleByScreen(design::kCommentFontPixels, M)));
    c.Memo1->setFont(windowFont(scaleByScreen(design::kCommentFontPixels, M)));
    // Only Memo1's height is set here; its width stays as it was.
    c.Memo1->resize(c.Memo1->width(), scaleByScreen(design::kCaptionHeight, M));
    for (int k = 1; k <= design::kParameterSliders; ++k)
        c.TrackBars[k]->setThumbLength(scaleByScreen(kSliderThumbLength, M));
    c.Form4->ScaleTo(M);

    LayoutInput in;
    in.screenWidth = M;
    in.screenHeight = target.screen.height;
    const LayoutSize client = LayoutClientArea(M, target.client.width(), target.client.height());
    in.clientWidth = client.width;
    in.clientHeight = client.height;
    in.comboHeight = c.ComboBox1->sizeHint().height();
    in.trackBar9Height = scaleByScreen(kOptionSliderDesignHeight, M);
    auto size = [&c](const char* name) {
        const QLabel* l = c.label(name);
        return LayoutSize{l->width(), l->height()};
    };
    // Our faces are wider than the classic one: where a panel's labels do not fit it, its
    // labels get a smaller font, a pixel at a time, and the layout is made again.
    constexpr int kFitPasses = 8;
    // operator[] yields 0 for a panel not yet crowded, so the first pass uses the scaled fonts
    // everywhere. A panel crowded on passes 0 and 1 has its labels two pixels smaller on pass 2;
    // after eight passes the last layout stands either way.
    std::map<std::string_view, int> smaller; // by panel: pixels less than the scaled font
    MainWindowLayout L;
    for (int pass = 0; pass < kFitPasses; ++pass) {
        for (const design::LabelDesign& d : design::kLabels) {
            QLabel* l = c.label(d.name);
            const int pixels = scaleByScreen(d.pixels ? d.pixels : design::kWindowFontPixels, M);
            QFont f = windowFont(pixels - smaller[d.parent]);
            f.setBold(d.bold);
            l->setFont(f);
            // adjustSize gives the label the size of its text in the new font, which `size` then
            // reads as the layout's input.
            l->adjustSize();
        }
        in.label11 = size("Label11");
        in.label16 = size("Label16");
        in.label21 = size("Label21");
        in.label30 = size("Label30");
        in.label54 = size("Label54");
        in.label55 = size("Label55");
        in.label56 = size("Label56");
        for (int k = 1; k <= design::kParameterSliders; ++k) {
            const design::SliderDesign& d = design::kSliders[k];
            in.trackTitle[k] = size(d.title);
            for (std::size_t i = 0; i < d.scaleLabels.size(); ++i)
                if (d.scaleLabels[i]) in.scaleLabels[k][i] = size(d.scaleLabels[i]);
        }
        L = LayoutMainWindow(in);
        const std::set<std::string_view> tooSmall = panelsTooSmall(L);
        if (tooSmall.empty()) break;
        for (std::string_view panel : tooSmall) ++smaller[panel];
    }

    // The client takes the layout's client size; the scroll area shows what does not fit the
    // window.
    c.client->resize(in.clientWidth, in.clientHeight);
    place(c.Image1, L.Image1);
    place(c.Image2, L.Image2);
    place(c.Image3, L.Image3);
    place(c.Panel6, L.Panel6);
    place(c.Panel5, L.Panel5);
    place(c.Panel7, L.Panel7);
    place(c.Panel1, L.Panel1);
    place(c.Panel2, L.Panel2);
    place(c.Panel3, L.Panel3);
    place(c.Panel4, L.Panel4);
    // The frame is neither drawn nor clickable outside its rounded corners.
    {
        QPainterPath path;
        // The corner radius is half the layout's corner ellipse: an ellipse of 20 rounds each
        // corner with a radius of 10.
        path.addRoundedRect(QRectF(0, 0, L.Panel6.width, L.Panel6.height),
                            L.panel6CornerEllipse / 2.0, L.panel6CornerEllipse / 2.0);
        // The path is flattened into a polygon for the mask, so the frame is neither painted nor
        // clicked outside it.
        c.Panel6->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    for (int k = 1; k <= design::kParameterSliders; ++k) {
        const design::SliderDesign& d = design::kSliders[k];
        place(c.TrackBars[k], L.TrackBar[k]);
        place(c.label(d.title), L.TrackTitle[k]);
        for (std::size_t i = 0; i < d.scaleLabels.size(); ++i)
            if (d.scaleLabels[i]) place(c.label(d.scaleLabels[i]), L.ScaleLabel[k][i]);
    }
    const std::pair<const char*, LayoutRect> headers[] = {
        {"Label5", L.Label5},   {"Label11", L.Label11}, {"Label16", L.Label16},
        {"Label21", L.Label21}, {"Label56", L.Label56}, {"Label26", L.Label26},
        {"Label54", L.Label54}, {"Label55", L.Label55}, {"Label53", L.Label53}};
    // Header labels are only moved; they keep the size adjustSize gave them in the fitting loop.
    for (const auto& [name, r] : headers) c.label(name)->move(r.left, r.top);
    place(c.Button2, L.Button2);
    place(c.Button1, L.Button1);
    place(c.Button11, L.Button11);
    place(c.Button9, L.Button9);
    place(c.Button10, L.Button10);
    place(c.Button8, L.Button8);
    place(c.GroupBox1, L.GroupBox1);
    place(c.Button3, L.Button3);
    place(c.Button6, L.Button6);
    place(c.Button12, L.Button12);
    // Runs after the buttons are placed, because captionFits measures each button at its laid-out
    // size.
    fitButtonFont(c, scaleByScreen(design::kWindowFontPixels, M));

    place(c.StringGrid1, L.StringGrid1);
    for (int col = 0; col < kIndicesGridColumns; ++col)
        c.StringGrid1->setColWidth(col, L.grid1ColumnWidths[col]);
    for (int r = 0; r < kIndicesGridRows; ++r) c.StringGrid1->setRowHeight(r, L.grid1RowHeight);
    place(c.StringGrid2, L.StringGrid2);
    for (int col = 0; col < kHistoryGridColumns; ++col)
        c.StringGrid2->setColWidth(col, L.grid2ColumnWidths[col]);
    for (int r = 0; r < kHistoryGridRows; ++r) c.StringGrid2->setRowHeight(r, L.grid2RowHeight);
    place(c.StringGrid3, L.StringGrid3);
    c.StringGrid3->setColWidth(0, L.grid3ColumnWidth);
    for (int r = 0; r < kHistoryGridRows; ++r) c.StringGrid3->setRowHeight(r, L.grid3RowHeight);
    // Runs after every column width and row height is set, since fitTableFont checks the texts
    // against them.
    fitTableFont(c, L.grid1FontPixels);
    place(c.TrackBars[design::kOptionSliderIndex], L.TrackBar9);
    place(c.RichEdit1, L.RichEdit1);

    // The stacking order of the design: frames under the panels, labels of the frame on top.
    c.Panel6->lower();
    for (QWidget* w : std::initializer_list<QWidget*>{
             c.Panel5, c.Panel7, c.Panel1, c.Panel2, c.Panel3, c.Panel4, c.Button2, c.Button1,
             c.Button11, c.Button9, c.Button10, c.Button8, c.GroupBox1, c.StringGrid2,
             c.StringGrid3, c.TrackBars[design::kOptionSliderIndex], c.RichEdit1})
        w->raise();
    if (c.Memo1->isVisible()) c.Memo1->raise();
    return L;
}

void scaleMenus(QMainWindow& window, const MainWindowControls& c, int scaleWidth) {
    // The platform's menu font, grown or shrunk with the window.
    QFont font = QApplication::font(window.menuBar());
    // QFontInfo gives the pixel size the platform font really has, even if it was given in points,
    // so it can be scaled like the design fonts.
    font.setPixelSize(scaleByScreen(QFontInfo(font).pixelSize(), scaleWidth));
    window.menuBar()->setFont(font);
    // Every submenu under the bar, the resection submenu included, gets the same font as the bar.
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) menu->setFont(font);
    c.PopupMenu1->setFont(font);
}

void prepareLaidOutControls(const MainWindowControls& c) {
    // Each picture is reset to the size the layout just gave it, so it must run after the layout.
    for (ImageBox* i : {c.Image1, c.Image2, c.Image3}) i->resetPicture(i->size());
    for (StringGrid* g : {c.StringGrid2, c.StringGrid3}) {
        // The history tables' current cell goes back to the top-left corner.
        g->setCol(0);
        g->setRow(0);
    }
    c.RichEdit1->clear();
}

} // namespace pulmora
