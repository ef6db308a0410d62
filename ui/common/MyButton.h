// The program's owner-drawn push button: a shaded face (light at the top on
// a normal button, reversed while it is pressed), blue-tinted while it stands
// for the current choice, a black one-pixel frame, a second one inside it
// with the focus,
// and a caption with a black shadow.
#pragma once

#include <QColor>
#include <QPushButton>

#include <cstdint>

namespace korven::ui {

class MyButton : public QPushButton {
    Q_OBJECT
public:
    explicit MyButton(QWidget* parent = nullptr);

    // The button stands for the current choice (the page shown).
    bool isActive() const { return Active != 0; }
    void setActive(bool active);
    // Greyed face; the owner sets it when it disables the button.
    bool isDimmed() const { return Dimmed != 0; }
    void setDimmed(bool dimmed);

    enum class Face { Dimmed, Pressed, Normal };
    // The first state that applies, in the order of the enum.
    Face face() const;

    // Colour of face row k (1 .. height-2) on displays of more than 256 colours.
    static QColor shadedRowColor(Face face, bool active, int k, int height);
    // Colour of the whole face on displays of 256 colours or fewer.
    static QColor flatFaceColor(Face face, bool active);
    static QColor captionColor(Face face);
    // The inner frame that marks the focus, two pixels inside the border.
    static QColor focusFrameColor(Face face);
    // Where the caption may be drawn in a button of rectangle `r`: inside the
    // frame, two pixels clear of its sides, less the shadow's pixel.
    static QRect captionRect(const QRect& r);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCaption(class QPainter& painter, QColor color) const;

    int16_t Active = 0;
    int16_t Dimmed = 0;
};

} // namespace korven::ui
