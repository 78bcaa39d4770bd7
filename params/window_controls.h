#pragma once
// The main window's controls under their design names, built from the design tables by the
// window and handed, whole or in part, to the controllers that work them.

#include <QString>

#include <array>
#include <map>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QTimer;
class QWidget;

namespace pulmora {

class ImageBox;
class StringGrid;
class TForm4;
class TrackBar;

struct MainWindowControls {
    QWidget* client = nullptr; // the client area every control lies on
    ImageBox *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr; // picture, loop, volume-time
    StringGrid *StringGrid1 = nullptr; // the indices table
    StringGrid *StringGrid2 = nullptr, *StringGrid3 = nullptr; // the history and its option column
    StringGrid* tparm = nullptr;                               // the hot-spot table, hidden
    QFrame *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr,
           *Panel5 = nullptr, *Panel6 = nullptr, *Panel7 = nullptr;
    std::array<TrackBar*, 10> TrackBars{}; // TrackBar1 ... TrackBar9 at 1 ... 9
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button6 = nullptr,
                *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr, *Button11 = nullptr,
                *Button12 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTextEdit* RichEdit1 = nullptr; // the comment box
    QLabel* Memo1 = nullptr;        // the picture's caption
    QComboBox* ComboBox1 = nullptr; // hidden; measured for the layout
    QTimer* Timer1 = nullptr;       // the caption's time-out
    QMenu* PopupMenu1 = nullptr;    // the history table's pop-up menu
    TForm4* Form4 = nullptr;        // the help window
    std::map<QString, QLabel*> labels;   // Label1 ... Label56
    std::map<QString, QAction*> actions; // menu items by their handlers' names

    QLabel* label(const QString& name) const {
        const auto it = labels.find(name);
        return it == labels.end() ? nullptr : it->second;
    }
    QAction* menuItem(const QString& name) const {
        const auto it = actions.find(name);
        return it == actions.end() ? nullptr : it->second;
    }
};

} // namespace pulmora
