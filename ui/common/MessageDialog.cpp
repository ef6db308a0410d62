/*
 * Fills a dialog template with a heading and a message and fits the box to the message. The
 * constructor sets the texts and then grows the box: the template's size is tried first, then more
 * width, then more height, and at last a scroll area. The original text is kept apart from the
 * shown one, so that line breaks can be worked out afresh for each width.
 */
#include "MessageDialog.h"

#include "MessageDialogIds.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace korven::ui {

namespace {

constexpr QChar kBreak(0x200B); // zero-width space: a line may break here

constexpr int kTextFlags = Qt::TextWordWrap | Qt::TextExpandTabs;

QRect availableArea(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The height of `text` word-wrapped in `width` pixels.
int wrappedHeight(const QFontMetrics& metrics, int width, const QString& text) {
    // The rectangle's height is only a generous bound; the width decides where lines wrap.
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), kTextFlags, text).height();
}

QString breakAnywhere(const QString& piece) {
    QString out;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        out += piece[i];
        // No break may fall between the two halves of a surrogate pair, which would split one
        // character.
        const bool pair = piece[i].isHighSurrogate() && i + 1 < piece.size();
        if (!pair && i + 1 < piece.size()) out += kBreak;
    }
    return out;
}

// A word that fits is left alone. A longer one, such as a path, may break after each '/', and
// between characters only in those pieces that are themselves too wide.
QString breakableWord(const QString& word, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(word) <= width) return word;
    QString out;
    const QStringList pieces = word.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        out += metrics.horizontalAdvance(piece) > width ? breakAnywhere(piece) : piece;
        if (i + 1 < pieces.size()) out += QLatin1Char('/') + QString(kBreak);
    }
    return out;
}

} // namespace

QString breakableText(const QString& text, const QFontMetrics& metrics, int width) {
    QString out;
    // The words and the white space between them, in turn.
    static const QRegularExpression words(QStringLiteral("(\\s+)|(\\S+)"));
    for (QRegularExpressionMatchIterator it = words.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Each match is either white space (group 1) or a word (group 2), so nothing is dropped
        // and line ends in the message survive.
        out += m.capturedLength(1) ? m.captured(1) : breakableWord(m.captured(2), metrics, width);
    }
    return out;
}

MessageDialog::MessageDialog(int templateId, QWidget* owner, const QString& text, const QString& title,
                             int16_t showHelp)
    : TemplateDialog(templateId, owner), text_(text), title_(title), showHelp_(showHelp) {
    setDialogBackground(QColor(192, 192, 192));
    if (auto* label = control<QLabel>(message::kTitleControl)) label->setText(title);
    if (auto* label = control<QLabel>(message::kTextControl)) {
        label->setText(text);
        growToText(label);
    }
}

// The id of the clicked button becomes the dialog's result.
void MessageDialog::closeOnClick(int id) {
    if (auto* button = control<QAbstractButton>(id))
        connect(button, &QAbstractButton::clicked, this, [this, id] { done(id); });
}

// The controls beside the text move by half the growth in width (they stay
// centred), the ones below it by the growth in height; the heading and the
// text widen with the box.
void MessageDialog::growToText(QLabel* label) {
    const QRect area = availableArea(this);
    const QRect textRect = label->geometry();
    const QFontMetrics metrics = label->fontMetrics();
    const int margin = width() - textRect.width();
    // The whole box may take half the screen's width: with 1920 pixels and a margin of 60 the text
    // gets up to 900. The template's width is the lower limit, which also keeps the bounds of the
    // clamp below in order.
    const int widest = std::max(textRect.width(), area.width() / 2 - margin);
    QString shown = breakableText(text_, metrics, textRect.width());
    int textWidth = textRect.width();
    int textHeight = wrappedHeight(metrics, textWidth, shown);
    if (textHeight <= textRect.height()) {
        if (shown != text_) label->setText(shown);
        return;
    }
    // Wider first: as wide as the longest line needs, up to `widest`.
    const int oneLine = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs, text_).width();
    textWidth = std::clamp(oneLine + 1, textRect.width(), widest);
    // Worked out again from the original text, because a word broken at the old width may fit the
    // new one.
    shown = breakableText(text_, metrics, textWidth);
    textHeight = std::max(textRect.height(), wrappedHeight(metrics, textWidth, shown));
    // The box may take three quarters of the screen's height: with 1000 pixels, and 120 of the box
    // outside the text, that leaves 630 for the text.
    const int tallest = area.height() * 3 / 4 - (height() - textRect.height());
    const int shownHeight = std::min(textHeight, std::max(textRect.height(), tallest));
    const int dw = textWidth - textRect.width(), dh = shownHeight - textRect.height();
    label->setText(shown);
    for (QWidget* c : controls()) {
        if (c == label) continue;
        const QRect g = c->geometry();
        if (g.top() >= textRect.bottom()) c->move(g.x() + dw / 2, g.y() + dh);
        else c->resize(g.width() + dw, g.height()); // the heading and the shaded line
    }
    setFixedSize(width() + dw, height() + dh);
    grownHeight_ = dh;
    if (shownHeight >= textHeight) {
        label->setGeometry(textRect.x(), textRect.y(), textWidth, textHeight);
        return;
    }
    // Too long for the screen: the text scrolls in the place it would fill.
    scrolls_ = true;
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setGeometry(textRect.x(), textRect.y(), textWidth, shownHeight);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    label->setParent(nullptr);
    // The scroll bar takes width from the text, which may then need more lines, so the height is
    // measured again.
    label->setFixedSize(textWidth - bar, wrappedHeight(metrics, textWidth - bar, shown));
    // The scroll area owns the label from here on.
    scroll->setWidget(label);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setBackgroundRole(QPalette::Window);
    scroll->show();
}

void MessageDialog::keepOnScreen() {
    const QRect area = availableArea(this);
    // right() is the last pixel inside the area, hence the 1: an area of 0 to 1919 and a box of
    // 400 allow x up to 1520. For a box larger than the area the inner maximum keeps the clamp
    // valid and the top left corner in view.
    move(std::clamp(x(), area.left(), std::max(area.left(), area.right() + 1 - width())),
         std::clamp(y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
}

} // namespace korven::ui
