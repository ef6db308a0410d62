#include "MyButton.h"

#include "DisplayColors.h"

#include <QPainter>

namespace korven::ui {

MyButton::MyButton(QWidget* parent) : QPushButton(parent) {}

void MyButton::setActive(bool active) {
    Active = active ? 1 : 0;
    update();
}

void MyButton::setDimmed(bool dimmed) {
    Dimmed = dimmed ? 1 : 0;
    update();
}

MyButton::Face MyButton::face() const {
    // Dimmed is tested first, so a dimmed button looks the same while held down.
    if (Dimmed) return Face::Dimmed;
    if (isDown()) return Face::Pressed;
    return Face::Normal;
}

QColor MyButton::shadedRowColor(Face face, bool active, int k, int height) {
    // The whole division spreads at most 150 levels over the height, keeping every result within a
    // byte. At height 30 the step is 5, so a normal face runs from 245 at row 1 to 110 at row 28,
    // and a pressed one from 105 to 240. Above 150 pixels the step is 0 and the face is even.
    const int step = height > 0 ? 150 / height : 0;
    switch (face) {
    case Face::Dimmed: {
        const uint8_t v = uint8_t(200 - k * step);
        return QColor(v, v, v);
    }
    case Face::Pressed: {
        const uint8_t v = uint8_t(100 + k * step);
        return active ? QColor(v, v, 255) : QColor(v, v, v);
    }
    case Face::Normal:
        break;
    }
    const uint8_t v = uint8_t(250 - k * step);
    return active ? QColor(v, v, 255) : QColor(v, v, v);
}

QColor MyButton::flatFaceColor(Face face, bool active) {
    switch (face) {
    case Face::Dimmed:
        return QColor(192, 191, 0);
    case Face::Pressed:
        return active ? QColor(0, 0, 191) : QColor(0, 0, 0);
    case Face::Normal:
        break;
    }
    return active ? QColor(0, 255, 255) : QColor(192, 191, 191);
}

// Black on the shaded and light faces, white on the dark pressed face of the
// flat style, so
// that the frame stands out from the face by at least 3:1.
QColor MyButton::focusFrameColor(Face face) {
    return face == Face::Pressed && !displayUsesShadedStyle() ? QColor(Qt::white) : QColor(Qt::black);
}

QColor MyButton::captionColor(Face face) { return face == Face::Pressed ? QColor(Qt::white) : QColor(Qt::black); }

void MyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    const int h = r.height();
    const Face f = face();
    if (displayUsesShadedStyle()) {
        // The outermost rows and columns are left to the frame.
        for (int k = h - 2; k >= 1; --k) {
            painter.setPen(shadedRowColor(f, isActive(), k, h));
            painter.drawLine(r.left() + 1, r.top() + k, r.right() - 1, r.top() + k);
        }
    } else {
        painter.fillRect(r, flatFaceColor(f, isActive()));
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(focusFrameColor(f));
        painter.drawRect(r.adjusted(2, 2, -3, -3));
    }
    paintCaption(painter, captionColor(f));
}

QRect MyButton::captionRect(const QRect& r) {
    constexpr int frameAndGap = 3;
    constexpr int frame = 1;
    // An 80 by 25 button leaves 73 by 22 for the caption, starting at 3, 1.
    return r.adjusted(frameAndGap, frame, -frameAndGap - 1, -frame - 1);
}

// The caption is centred as a word-wrapped block within the caption
// rectangle (so a caption as wide as the button breaks rather than touch the
// frame), then drawn once in its colour and once more, one pixel right and
// down, in black.
void MyButton::paintCaption(QPainter& painter, QColor color) const {
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
    QRect r = captionRect(rect());
    const int measured = painter.fontMetrics().boundingRect(r, flags, text()).height();
    // The flags align to the top, so the block is centred by this shift: 22 high with text of 13
    // moves it down 4. Text taller than the rectangle gives a negative shift and overflows at both
    // ends.
    r.translate(0, (r.height() - measured) / 2);
    painter.setPen(color);
    painter.drawText(r, flags, text());
    r.translate(1, 1);
    painter.setPen(Qt::black);
    painter.drawText(r, flags, text());
}

} // namespace korven::ui
