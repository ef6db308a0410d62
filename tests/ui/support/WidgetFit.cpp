/*
 * Measures whether the texts of a window fit their controls and whether controls are drawn over
 * each other's texts, and computes colour contrast. visibleControls() collects the widgets with
 * their place in the window; clippedTexts() sends each to the check for its class, while
 * overlappedTexts() compares the text area of one with the drawn parts of the others. fitReport()
 * joins both lists into one string that is empty when nothing was found. The geometry comes from
 * the same style and font metrics the widgets use, so the results depend on the current font and
 * scale.
 */
#include "WidgetFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ui/common/FigureLabel.h"
#include "ui/common/MyButton.h"
#include "ui/common/ProgressGadget.h"
#include "ui/common/TemplateGroupBox.h"

namespace korven::test {

namespace {

// Names a widget in a report by class, control id if it has one, and text, for example: QLabel 12
// "Name". Other kinds of widget get an empty pair of quotes.
std::string describe(const QWidget* w) {
    std::ostringstream out;
    out << w->metaObject()->className();
    const QVariant id = w->property("controlId");
    if (id.isValid()) out << " " << id.toInt();
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    else if (auto* edit = qobject_cast<const QLineEdit*>(w)) text = edit->text();
    else if (auto* box = qobject_cast<const QGroupBox*>(w)) text = box->title();
    // A tab is written out as \t, so that it can be seen in the report.
    out << " \"" << text.replace(QLatin1Char('\t'), QLatin1String("\\t")).toStdString() << "\"";
    return out.str();
}

// The template controls and other visible widgets below `window` that show a
// text or a frame, with their geometry in the window's coordinates.
struct Control {
    // Not owned; valid only as long as the window keeps its children.
    const QWidget* widget;
    QRect geometry;
};

std::vector<Control> visibleControls(const QWidget& window) {
    std::vector<Control> controls;
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // isVisibleTo() tells whether the widget would show with the window, so the window itself
        // need not be on screen. Children that are windows of their own have other coordinates and
        // are left out.
        if (!w->isVisibleTo(&window) || w->isWindow()) continue;
        const bool shown = qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QGroupBox*>(w) ||
                           qobject_cast<const ui::ProgressGadget*>(w) || w->property("controlId").isValid();
        if (!shown) continue;
        // Parts of a composite widget (a combo box's line edit, a list's
        // scroll bars) are its own business: controls sit on dialogs.
        bool onDialogs = true;
        // Every parent between the widget and the window has to be a dialog; a direct child of the
        // window has none in between and passes. The line edit of a combo box fails on the combo
        // box, and a control placed inside a group box is left out in the same way.
        for (const QWidget* p = w->parentWidget(); p && p != &window; p = p->parentWidget())
            onDialogs = onDialogs && qobject_cast<const QDialog*>(p) != nullptr;
        if (!onDialogs) continue;
        controls.push_back({w, QRect(w->mapTo(&window, QPoint(0, 0)), w->size())});
    }
    return controls;
}

QString shownText(const QString& text) {
    QString t = text;
    // The ampersand marks the shortcut letter and takes no room on screen, so captions are
    // measured without it.
    return t.remove(QLatin1Char('&'));
}

// Where a label's text is drawn, in its own coordinates.
QRect labelTextRect(const QLabel& label) {
    const QRect contents =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    if (label.text().isEmpty()) return {};
    const QFontMetrics metrics = label.fontMetrics();
    // A FigureLabel reports the width of its text itself; the font metrics of the plain string are
    // not used for it.
    if (auto* figure = qobject_cast<const ui::FigureLabel*>(&label))
        return {contents.left(), contents.top(), figure->textWidth(), metrics.height()};
    int flags = int(label.alignment()) | Qt::TextExpandTabs;
    if (label.wordWrap()) flags |= Qt::TextWordWrap;
    // The rectangle is placed by the alignment and may be larger than the contents, which is how a
    // text that is too long shows up.
    return metrics.boundingRect(contents, flags, label.text());
}

int figureOrLabelWidth(const QLabel& label) {
    if (auto* figure = qobject_cast<const ui::FigureLabel*>(&label)) return figure->textWidth();
    // Measured in an empty rectangle without word wrap, which gives the natural width of the text.
    return label.fontMetrics().boundingRect(QRect(), int(Qt::TextExpandTabs), label.text()).width();
}

void checkLabel(const QLabel& label, std::vector<std::string>& problems) {
    // The text() of a rich text label holds markup, whose width says nothing about what is drawn.
    if (label.text().isEmpty() || label.textFormat() == Qt::RichText) return;
    const QRect contents =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    const QFontMetrics metrics = label.fontMetrics();
    // A label with room for less than two lines has to hold its text on one, even with word wrap
    // on. With a font 15 pixels high, contents of 29 pixels count as one line and contents of 30
    // as more.
    const bool oneLine = contents.height() < 2 * metrics.height() && !label.text().contains(QLatin1Char('\n'));
    if (oneLine) {
        const int width = figureOrLabelWidth(label);
        if (width > contents.width())
            problems.push_back(describe(&label) + ": text " + std::to_string(width) + " px wide in " +
                               std::to_string(contents.width()) + " px");
        if (metrics.height() > contents.height())
            problems.push_back(describe(&label) + ": text " + std::to_string(metrics.height()) + " px high in " +
                               std::to_string(contents.height()) + " px");
        return;
    }
    // Here the text may wrap, so width and height are judged together for the whole block.
    const QRect needed = labelTextRect(label);
    if (needed.height() > contents.height() || needed.width() > contents.width())
        problems.push_back(describe(&label) + ": text needs " + std::to_string(needed.width()) + "x" +
                           std::to_string(needed.height()) + " px in " + std::to_string(contents.width()) + "x" +
                           std::to_string(contents.height()));
}

// The room a line edit leaves for its text: the style's contents rectangle
// less the edit's own margins of 2 pixels on each side.
QRect lineEditTextArea(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    // Without a frame the style must not take off a border, hence the width 0.
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit.isReadOnly()) option.state |= QStyle::State_ReadOnly;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    // The 2 pixels come off left and right only: contents 100 pixels wide with no text margins
    // leave 96 for the text.
    return contents.adjusted(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
}

// An editable box scrolls its text as the cursor moves; one that only shows
// a value has to show it whole.
void checkLineEdit(const QLineEdit& edit, std::vector<std::string>& problems) {
    if (edit.text().isEmpty() || !edit.isReadOnly()) return;
    const QRect area = lineEditTextArea(edit);
    const QFontMetrics metrics = edit.fontMetrics();
    const int width = metrics.horizontalAdvance(edit.text());
    if (width > area.width())
        problems.push_back(describe(&edit) + ": text " + std::to_string(width) + " px wide in " +
                           std::to_string(area.width()) + " px");
    if (metrics.height() > area.height())
        problems.push_back(describe(&edit) + ": text " + std::to_string(metrics.height()) + " px high in " +
                           std::to_string(area.height()) + " px");
}

// Check boxes and radio buttons: the indicator, the spacing, then the text.
int indicatorRoom(const QAbstractButton& button) {
    // Styles keep separate sizes and spacings for radio buttons and check boxes.
    const bool radio = qobject_cast<const QRadioButton*>(&button) != nullptr;
    const QStyle* style = button.style();
    return style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr,
                              &button) +
           style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr,
                              &button);
}

void checkButton(const QAbstractButton& button, std::vector<std::string>& problems) {
    const QString text = shownText(button.text());
    if (text.isEmpty()) return;
    const QFontMetrics metrics = button.fontMetrics();
    // A MyButton wraps its caption inside captionRect(), so the wrapped block is compared with
    // that rectangle instead of a single line with the button's width.
    if (qobject_cast<const ui::MyButton*>(&button)) {
        const QRect room = ui::MyButton::captionRect(button.rect());
        const QRect needed = metrics.boundingRect(room, Qt::AlignHCenter | Qt::TextWordWrap, text);
        if (needed.width() > room.width() || needed.height() > room.height())
            problems.push_back(describe(&button) + ": caption needs " + std::to_string(needed.width()) + "x" +
                               std::to_string(needed.height()) + " px in " + std::to_string(room.width()) + "x" +
                               std::to_string(room.height()));
        return;
    }
    int room = button.width();
    if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button)) {
        // The indicator and its spacing come off the full width; what is left is for the text.
        room -= indicatorRoom(button);
    } else {
        QStyleOptionButton option;
        option.initFrom(&button);
        option.rect = button.rect();
        option.text = button.text();
        // For other buttons the style says how much remains inside the border and padding. Only
        // the width is taken; the height is compared with the whole button below.
        room = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    }
    const int width = metrics.horizontalAdvance(text);
    if (width > room)
        problems.push_back(describe(&button) + ": caption " + std::to_string(width) + " px wide in " +
                           std::to_string(room) + " px");
    if (metrics.height() > button.height())
        problems.push_back(describe(&button) + ": caption " + std::to_string(metrics.height()) + " px high in " +
                           std::to_string(button.height()) + " px");
}

// The bottom bar's notice: one centred line.
void checkGadget(const ui::ProgressGadget& gadget, std::vector<std::string>& problems) {
    const QFontMetrics metrics = gadget.fontMetrics();
    // Two pixels of the height are kept free, while the text may use the full width.
    if (metrics.height() > gadget.height() - 2 || metrics.horizontalAdvance(gadget.text()) > gadget.width())
        problems.push_back(std::string("ProgressGadget \"") + gadget.text().toStdString() +
                           "\": " + std::to_string(metrics.horizontalAdvance(gadget.text())) + "x" +
                           std::to_string(metrics.height()) + " px in " + std::to_string(gadget.width()) + "x" +
                           std::to_string(gadget.height()));
}

// Both rectangles are in the group box's own coordinates; the title is empty when the box has
// none.
struct GroupShape {
    QRect title;
    QRect frame;
};

GroupShape groupShape(const QGroupBox& box) {
    // A TemplateGroupBox knows its own layout. Any other group box is asked through its style,
    // with the option filled in here by hand.
    if (auto* own = qobject_cast<const ui::TemplateGroupBox*>(&box)) return {own->titleRect(), own->frameRect()};
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box.alignment();
    const QStyle* style = box.style();
    return {box.title().isEmpty() ? QRect()
                                  : style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box),
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &box)};
}

// The four 2-pixel lines of an etched frame.
std::vector<QRect> frameLines(const QRect& f) {
    // QRect::bottom() and right() name the last row and column inside the rectangle, so the line
    // starts one before: a frame with top 0 and height 20 has bottom 19 and its lower line on rows
    // 18 and 19.
    return {QRect(f.left(), f.top(), f.width(), 2), QRect(f.left(), f.bottom() - 1, f.width(), 2),
            QRect(f.left(), f.top(), 2, f.height()), QRect(f.right() - 1, f.top(), 2, f.height())};
}

// Where a control shows text, in window coordinates; empty when it shows none.
QRect textArea(const Control& c) {
    if (auto* label = qobject_cast<const QLabel*>(c.widget)) {
        // Text beyond the label's edge is not drawn, so it cannot collide with a neighbour;
        // checkLabel() reports it as clipped instead.
        const QRect r = labelTextRect(*label).intersected(label->rect());
        return r.isEmpty() ? QRect() : r.translated(c.geometry.topLeft());
    }
    if (auto* box = qobject_cast<const QGroupBox*>(c.widget)) {
        const QRect r = groupShape(*box).title;
        return r.isEmpty() ? QRect() : r.translated(c.geometry.topLeft());
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(c.widget)) {
        // A check box without a caption has no text to cover, but a push button without one still
        // counts with its whole area.
        if (shownText(button->text()).isEmpty() && !qobject_cast<const QPushButton*>(button)) return {};
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
            // Only the indicator and the caption count, not the empty rest of a wide control, so a
            // neighbour may reach into that rest.
            const int width =
                button->fontMetrics().horizontalAdvance(shownText(button->text())) + indicatorRoom(*button);
            QRect r(0, 0, std::min(width, button->width()), button->height());
            // In a right-to-left layout the indicator and text sit at the right edge; the last
            // column is width - 1.
            if (button->layoutDirection() == Qt::RightToLeft) r.moveRight(button->width() - 1);
            return r.translated(c.geometry.topLeft());
        }
        return c.geometry;
    }
    if (qobject_cast<const QLineEdit*>(c.widget)) return c.geometry;
    return {};
}

// A parent contains its children, so comparing the two would report an overlap each time.
bool related(const QWidget* a, const QWidget* b) { return a->isAncestorOf(b) || b->isAncestorOf(a); }

// The parts of a control that are drawn over whatever lies under them: the
// whole rectangle, but only the text of a label and the title and frame
// lines of a group box (their insides show what is behind them).
std::vector<QRect> drawnParts(const Control& c) {
    if (auto* box = qobject_cast<const QGroupBox*>(c.widget)) {
        const GroupShape shape = groupShape(*box);
        std::vector<QRect> parts = frameLines(shape.frame.translated(c.geometry.topLeft()));
        // The title is a part of its own, as it may reach beyond the lines of the frame.
        if (!shape.title.isEmpty()) parts.push_back(shape.title.translated(c.geometry.topLeft()));
        return parts;
    }
    // Asked before the QFrame test below, because a QLabel is a QFrame too.
    if (qobject_cast<const QLabel*>(c.widget)) {
        const QRect t = textArea(c);
        return t.isEmpty() ? std::vector<QRect>{} : std::vector<QRect>{t};
    }
    if (auto* frame = qobject_cast<const QFrame*>(c.widget);
        frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine))
        return {}; // a shaded line is a frame itself
    return {c.geometry};
}

} // namespace

std::vector<std::string> clippedTexts(const QWidget& window) {
    std::vector<std::string> problems;
    for (const Control& c : visibleControls(window)) {
        // The first matching class decides. Group boxes and widgets collected only for their
        // control id are not measured here; they matter for the overlaps.
        if (auto* label = qobject_cast<const QLabel*>(c.widget)) checkLabel(*label, problems);
        else if (auto* edit = qobject_cast<const QLineEdit*>(c.widget)) checkLineEdit(*edit, problems);
        else if (auto* button = qobject_cast<const QAbstractButton*>(c.widget)) checkButton(*button, problems);
        else if (auto* gadget = qobject_cast<const ui::ProgressGadget*>(c.widget)) checkGadget(*gadget, problems);
    }
    return problems;
}

std::vector<std::string> overlappedTexts(const QWidget& window) {
    std::vector<std::string> problems;
    const std::vector<Control> controls = visibleControls(window);
    for (const Control& text : controls) {
        const QRect area = textArea(text);
        // A control without text cannot have it covered, but it still takes part as `other` in the
        // inner loop.
        if (area.isEmpty()) continue;
        for (const Control& other : controls) {
            // A widget is not compared with itself, its parents or its children.
            if (other.widget == text.widget || related(other.widget, text.widget)) continue;
            for (const QRect& part : drawnParts(other)) {
                if (!part.intersects(area)) continue;
                // Stacking order is not looked at, so two labels whose texts cross are reported
                // twice, once from each side.
                problems.push_back(describe(other.widget) + " is drawn over the text of " + describe(text.widget));
                // One report per pair is enough, even when several lines of a frame cross the
                // text.
                break;
            }
        }
    }
    return problems;
}

std::string fitReport(const QWidget& window) {
    // One line per problem, each with its kind in front; callers compare the result with "".
    std::string report;
    for (const std::string& p : clippedTexts(window)) report += "  clipped: " + p + "\n";
    for (const std::string& p : overlappedTexts(window)) report += "  overlap: " + p + "\n";
    return report;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The order of the arguments does not matter, since the lighter one always goes on top.
double contrastRatio(QColor a, QColor b) {
    auto luminance = [](QColor c) {
        // Turns an sRGB value from 0 to 1 into linear light, which the weights below need.
        auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double renderedTextContrast(QWidget& widget) {
    // One fixed format without transparency, so that equal colours give equal pixel values and
    // count as one.
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    // Starts below any count, so that the first colour is taken. The most frequent colour is held
    // to be the background, which expects the text to cover less of the widget than the surface
    // behind it.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    // The frame is not text: only the inner part counts.
    const QRect inner = image.rect().adjusted(3, 3, -3, -3);
    // Smoothed edges of letters blend into the background, so the strongest contrast found stands
    // for the text. A widget of one colour, or one too small to have an inner part, gives 1.
    double best = 1.0;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            best = std::max(best, contrastRatio(QColor(background), QColor(image.pixel(x, y))));
    return best;
}

// Keeps pictures taken at different display settings apart. A device pixel ratio of 1.5 gives
// "@scale1.5"; at ratio 1 a font resolution of 120 dpi gives "@font120"; ratio 1 with 96 dpi gives
// nothing. The ratio is asked first, so the font resolution is not named when both differ.
QString scaleSuffix() {
    const qreal ratio = qApp->devicePixelRatio();
    if (std::abs(ratio - 1.0) > 0.01) return QStringLiteral("@scale%1").arg(ratio);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the usual 96 dpi is assumed, which adds no suffix.
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    if (dpi != 96) return QStringLiteral("@font%1").arg(dpi);
    return {};
}

QString screenshotName(const QString& name) { return name + scaleSuffix(); }

} // namespace korven::test
