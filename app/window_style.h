#pragma once
// The main window's colours and font.

#include <QColor>
#include <QFont>

namespace pulmora::style {

inline const QColor kSilver(0xC0, 0xC0, 0xC0);
inline const QColor kDarkGrey(0x80, 0x80, 0x80);
inline const QColor kAqua(0x00, 0xFF, 0xFF);
inline const QColor kLime(0x00, 0xFF, 0x00);
inline const QColor kYellow(0xFF, 0xFF, 0x00);
inline const QColor kLightGrey(0xB0, 0xB0, 0xB0);
inline const QColor kMenuColour(0xF0, 0xF0, 0xF0);
// A disabled scale stays readable: grey, as the classic toolkit draws it.
inline const QColor kDisabledText(0x70, 0x70, 0x70);

// The window font: the classic "MS Sans Serif" of `pixels` pixels, or the nearest face we have.
inline QFont windowFont(int pixels) {
    constexpr int kSmallestReadable = 6;
    QFont f;
    f.setFamilies({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"});
    f.setPixelSize(pixels < kSmallestReadable ? kSmallestReadable : pixels);
    return f;
}

} // namespace pulmora::style
