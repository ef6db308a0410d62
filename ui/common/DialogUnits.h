// Dialog units: template coordinates scaled by the dialog font, so that a
// dialog keeps its proportions with any font. A horizontal unit is a quarter
// of the font's average character width, a vertical unit an eighth of its
// character height.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace korven::ui {

// value * numerator / denominator in 64 bits, rounded half away from zero
// (the rounding dialog-unit conversion has always used).
int mulDiv(int value, int numerator, int denominator);

class DialogUnits {
public:
    // Base units measured from a font: the average width of the 52 Latin
    // letters, rounded, and the font's height.
    explicit DialogUnits(const QFont& font);
    DialogUnits(int averageCharWidth, int charHeight) : width_(averageCharWidth), height_(charHeight) {}

    int averageCharWidth() const { return width_; }
    int charHeight() const { return height_; }

    int x(int units) const { return mulDiv(units, width_, 4); }
    int y(int units) const { return mulDiv(units, height_, 8); }
    QPoint point(QPoint units) const { return {x(units.x()), y(units.y())}; }
    QSize size(QSize units) const { return {x(units.width()), y(units.height())}; }
    // Position and size are converted on their own, as dialogs place their controls.
    QRect rect(const QRect& units) const { return {point(units.topLeft()), size(units.size())}; }

private:
    int width_;
    int height_;
};

// The font a template names, on this system: the old sans-serif faces
// ("MS Sans Serif", "Arial", "Helv", ...) become the system's sans-serif
// font, the fixed faces its monospace font, at the template's point size.
QFont dialogFont(const QString& face, int points);

} // namespace korven::ui
