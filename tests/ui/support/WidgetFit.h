// Measurements of what a user sees in a window: texts cut off or wrapped out
// of sight, controls drawn over another control's text, and the contrast of
// a control's text in its rendered image.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace korven::test {

// One line per text that does not fit: a label whose one-line text wraps or
// runs past its contents, a read-only box whose text runs past its text
// area (an editable one scrolls), a button
// or check box whose caption runs past it. Only visible controls count.
std::vector<std::string> clippedTexts(const QWidget& window);

// One line per text something is drawn over: a control (or a group box's
// frame line) that meets a label's text, a check box's caption, a box, a
// button or a group box's title.
std::vector<std::string> overlappedTexts(const QWidget& window);

// Both of the above, for a failure message.
std::string fitReport(const QWidget& window);

// The contrast ratio of two colours as WCAG defines it (1 to 21).
double contrastRatio(QColor a, QColor b);
// Rendered with grab(): the contrast between the image's background (its
// commonest colour) and the pixel that differs from it most, its text.
double renderedTextContrast(QWidget& widget);

// "name", or "name@scale2" / "name@font192" when the screen's pixel ratio or
// font resolution is not the plain one, so that runs at several scales keep
// their own pictures.
QString screenshotName(const QString& name);
// The suffix alone ("" at scale 1).
QString scaleSuffix();

} // namespace korven::test
