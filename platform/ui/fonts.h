#pragma once
// Colours as whole numbers (red + 256 green + 65536 blue) and fonts by name.
#include <QColor>
#include <QFont>
#include <QString>

#include "platform/ui/dialogs.h"

class QWidget;

namespace pui {

// Components outside 0..255 are clamped, as the classic colour constructor does.
int rgb(int r, int g, int b);
QColor toQColor(int c);
int fromQColor(const QColor& c);
// Fills the widget's background with the colour.
void setBackground(QWidget* w, int color);

// The platform's interface font and its fixed-pitch font.
QString defaultFontName();
QString fixedFontName();

// Font names of the classic desktop map to the platform's fonts: the
// proportional interface fonts to the default interface font, the
// typewriter fonts to the fixed-pitch font. Every other name is kept.
QString mapFontName(const QString& name);

// A font from a name, a size in points and the two styles (name mapped).
QFont toQFont(const FontChoice& f);

}  // namespace pui
