#pragma once
// The main window's design, written once: every label with its text, panel and font; the
// sliders with their ranges, titles and scales; which slider panel opens which sliders and
// region picture; the menus' items by their handlers' names; and which help page each control
// opens. The controls are built from these tables, the menus and the parameter editing read
// them, and the tests look controls up by the same names.

#include <array>
#include <initializer_list>
#include <string_view>

#include "core/parameter_set.h"
#include "results/parameter_names.h"
#include "toolkit/track_bar.h"

namespace pulmora::design {

struct LabelDesign {
    const char* name;
    const char* text;
    const char* parent; // object name of the parent panel
    int pixels;         // font height; 0 for the window font
    bool bold;
};

// The font height of the window, the comment box and the caption, in design pixels.
constexpr int kWindowFontPixels = 11;
constexpr int kCommentFontPixels = 16;
// The picture's caption box holds one line of its 16-pixel font.
constexpr int kCaptionHeight = 25;

constexpr LabelDesign kLabels[] = {
    {"Label26", "Data from file:  Standard", "Panel6", 13, false},
    {"Label56", "Both lungs", "Panel6", 19, true},
    {"Label53", "expiration deepness", "Panel6", 16, false},
    {"Label54", "25%", "Panel6", 0, false},
    {"Label55", "400 %", "Panel6", 0, false},
    {"Label5", "MAIN", "Panel5", 0, true},
    {"Label11", "MIDDLE", "Panel5", 0, true},
    {"Label16", "PERIPHERAL", "Panel5", 0, true},
    {"Label21", "LUNGS", "Panel7", 0, true},
    {"Label24", "R", "Panel1", 0, false},
    {"Label33", "50%", "Panel1", 0, false},
    {"Label1", "100%", "Panel1", 0, false},
    {"Label2", "200%", "Panel1", 0, false},
    {"Label3", "400%", "Panel1", 0, false},
    {"Label4", "800%", "Panel1", 0, false},
    {"Label25", "VDc", "Panel2", 0, false},
    {"Label40", "50%", "Panel2", 0, false},
    {"Label41", "100%", "Panel2", 0, false},
    {"Label42", "150%", "Panel2", 0, false},
    {"Label43", "200%", "Panel2", 0, false},
    {"Label44", "250%", "Panel2", 0, false},
    {"Label28", " R(1/lumen)", "Panel2", 0, false},
    {"Label7", "100 (norm)", "Panel2", 0, false},
    {"Label8", "200 (mild)", "Panel2", 0, false},
    {"Label9", "400 (moder.)", "Panel2", 0, false},
    {"Label10", "800 (heavy)", "Panel2", 0, false},
    {"Label51", "1600 (v. heavy)", "Panel2", 0, false},
    {"Label27", "Stiff", "Panel2", 0, false},
    {"Label29", " R(1/lumen)", "Panel3", 0, false},
    {"Label34", "50%", "Panel3", 0, false},
    {"Label12", "100%", "Panel3", 0, false},
    {"Label13", "200%", "Panel3", 0, false},
    {"Label14", "400%", "Panel3", 0, false},
    {"Label15", "800%", "Panel3", 0, false},
    {"Label30", "CCC", "Panel3", 0, false},
    {"Label45", "50%", "Panel3", 0, false},
    {"Label46", "100%", "Panel3", 0, false},
    {"Label47", "150%", "Panel3", 0, false},
    {"Label48", "200%", "Panel3", 0, false},
    {"Label49", "250%", "Panel3", 0, false},
    {"Label31", "Size", "Panel4", 0, false},
    {"Label32", "Cm", "Panel4", 0, false},
    {"Label36", "50%", "Panel4", 0, false},
    {"Label37", "75%", "Panel4", 0, false},
    {"Label18", "100%", "Panel4", 0, false},
    {"Label38", "125%", "Panel4", 0, false},
    {"Label39", "150%", "Panel4", 0, false},
};

// The parameter sliders TrackBar1 ... 8 at 1 ... 8; slider k edits matrix column k - 1.
constexpr int kParameterSliders = 8;
constexpr int kOptionSliderIndex = 9; // TrackBar9, the option slider

struct SliderDesign {
    const char* panel;
    int maximum; // the minimum is 100 for all
    int initial;
    TickMarks ticks;
    const char* title;                      // the label over the slider
    std::array<const char*, 6> scaleLabels; // from the top; nullptr where there is none
};
constexpr std::array<SliderDesign, kParameterSliders + 1> kSliders = {{
    {},
    {"Panel1",
     500,
     200,
     TickMarks::BottomRight,
     "Label24",
     {"Label33", "Label1", "Label2", "Label3", "Label4"}},
    {"Panel2",
     500,
     200,
     TickMarks::BottomRight,
     "Label25",
     {"Label40", "Label41", "Label42", "Label43", "Label44"}},
    {"Panel2",
     600,
     200,
     TickMarks::BottomRight,
     "Label28",
     {nullptr, "Label7", "Label8", "Label9", "Label10", "Label51"}},
    {"Panel2", 500, 200, TickMarks::None, "Label27", {}},
    {"Panel3",
     500,
     200,
     TickMarks::TopLeft,
     "Label29",
     {"Label34", "Label12", "Label13", "Label14", "Label15"}},
    {"Panel3",
     500,
     200,
     TickMarks::BottomRight,
     "Label30",
     {"Label45", "Label46", "Label47", "Label48", "Label49"}},
    {"Panel4",
     500,
     300,
     TickMarks::BottomRight,
     "Label31",
     {"Label36", "Label37", "Label18", "Label38", "Label39"}},
    // TrackBar8 shares TrackBar7's scale.
    {"Panel4", 500, 300, TickMarks::TopLeft, "Label32", {}},
}};

// "reset": each slider back to its initial position, the option slider to its middle.
constexpr int kOptionSliderInitial = 200;

// Slider k's cell is shown in this history-table column (k - 1 at 0 ... 7).
constexpr int kHistoryColumnOf[kColumnCount] = {0, 1, 3, 4, 6, 7, 9, 10};

// The slider panels: the active-panel code each opens, the sliders it enables and the region
// picture it shows. Panel code 0 is "none open".
struct PanelDesign {
    const char* panel;
    int activePanel;
    std::initializer_list<int> sliders;
    int picture;
};
constexpr PanelDesign kPanels[] = {{"Panel1", kPanelMainAirways, {1}, 2},
                                   {"Panel2", kPanelMiddleBronchi, {2, 3}, 3},
                                   {"Panel3", kPanelPeripheralBronchi, {5, 6}, 4},
                                   {"Panel4", kPanelLungs, {7, 8}, 5}};

// A lobe has no main airway, collapsible dead volume or size of its own.
constexpr int kSlidersNotForLobes[] = {1, 2, 7};

// The menu "Lobes" in its order; nullptr marks the separator. Captions: lungPartName(code).
struct LungPartItem {
    const char* action;
    int lungPart;
};
constexpr LungPartItem kLungPartItems[] = {
    {"Bothlungs1", 0},      {"Leftlung1", -2},       {"Rightlung1", -1},
    {nullptr, 0},           {"Leftupperlobe1", 1},   {"Leftlowerlobe1", 2},
    {"Rightupperlobe1", 3}, {"Rightmiddlelobe1", 4}, {"Rightlowerlobe1", 5}};

// The menu "Options", options 1 ... 6 at [0 ... 5]; captions: kOptionNames.
constexpr const char* kOptionActions[kNamedOptions] = {"N11", "N21", "N31", "N41", "N51", "N61"};

// The menu "Variable", display variables 1 ... 6 at [0 ... 5]; captions: kDisplayVariableNames.
constexpr const char* kDisplayVariableActions[kDisplayVariableCount] = {
    "wypywcakowity1",        "wypywzpuc1", "gdysamoograniczanie1", "oprperyferyjny1",
    "oprposrednichlobesel1", "ci1"};

// Right-click help: which page each control opens. Controls not named here open H0000.
struct HelpGroup {
    const char* page;
    std::initializer_list<const char*> controls;
};
constexpr const char* kGeneralHelpPage = "H0000.rtf";
constexpr const char* kHistoryHelpPage = "H0005.rtf";
constexpr const char* kVariableHelpPage = "H0007.rtf";
constexpr const char* kOptionsHelpPage = "H0008.rtf";
const HelpGroup kHelpGroups[] = {
    {"H0001.rtf",
     {"Panel1", "Label5", "Label24", "Label33", "Label1", "Label2", "Label3", "Label4", "Label25",
      "Label40", "Label41", "Label42", "Label43", "Label44"}},
    {"H0002.rtf",
     {"Panel2", "Label11", "Label27", "Label28", "Label7", "Label8", "Label9", "Label10",
      "Label51"}},
    {"H0003.rtf",
     {"Panel3", "Label16", "Label29", "Label30", "Label34", "Label12", "Label13", "Label14",
      "Label15", "Label45", "Label46", "Label47", "Label48", "Label49"}},
    {"H0004.rtf",
     {"Panel4", "Label31", "Label32", "Label36", "Label37", "Label18", "Label38", "Label39"}},
    {"H0006.rtf", {"StringGrid1"}},
};

// The page a right click on the control `name` opens.
inline const char* helpPageOf(const char* name) {
    for (const HelpGroup& g : kHelpGroups)
        for (const char* control : g.controls)
            if (std::string_view(control) == name) return g.page;
    return kGeneralHelpPage;
}

} // namespace pulmora::design
