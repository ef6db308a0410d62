/*
 * Measures the base units of a dialog font, picks that font from a template's face name, and
 * supplies the rounding division that DialogUnits scales with.
 */
#include "DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

#include <cstdint>

namespace korven::ui {

int mulDiv(int value, int numerator, int denominator) {
    // A zero denominator gives -1 instead of a division fault.
    if (denominator == 0) return -1;
    int64_t product = int64_t(value) * numerator;
    int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Half the divisor is added to the magnitude and the sign put back afterwards: 3 * 6 / 4 is
    // (18 + 2) / 4 = 5, and -3 gives -5.
    const int64_t half = divisor / 2;
    return int(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, so the halving can round: 390 pixels give 15,
    // then 16 / 2 = 8.
    width_ = (alphabetWidth / 26 + 1) / 2;
    height_ = metrics.height();
}

QFont dialogFont(const QString& face, int points) {
    static const QStringList sansFaces = {"MS Sans Serif", "MS Shell Dlg", "Arial", "Helv", "Helvetica", "System"};
    static const QStringList fixedFaces = {"Courier", "Courier New", "Fixedsys", "Terminal"};
    QFont font;
    if (sansFaces.contains(face, Qt::CaseInsensitive)) {
        font.setFamily(QStringLiteral("Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
    } else if (fixedFaces.contains(face, Qt::CaseInsensitive)) {
        font.setFamily(QStringLiteral("Monospace"));
        font.setStyleHint(QFont::Monospace);
    } else {
        font.setFamily(face);
        font.setStyleHint(QFont::SansSerif);
    }
    font.setPointSize(points);
    return font;
}

} // namespace korven::ui
