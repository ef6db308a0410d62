/*
 * Builds Qt widgets from control templates in two steps: createControl picks the class by kind,
 * and applyControlTemplate then sets text, flags, geometry, focus and identity. The second step
 * goes by the widget's real class, through casts in applyKindSpecific, and looks at the kind only
 * where the class is not enough. Controls that only show a value are found by isDisplayOnly, which
 * is consulted both by the helpers and by the final enabling and focus steps, so that these agree.
 */
#include "ControlFactory.h"

#include "FixedThumbScrollBar.h"
#include "MyButton.h"
#include "TemplateGroupBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

namespace korven::ui {

namespace {

// When both flags are present, center wins over right.
Qt::Alignment horizontalAlignment(const ControlTemplate& c) {
    if (c.has("center")) return Qt::AlignHCenter;
    if (c.has("right")) return Qt::AlignRight;
    return Qt::AlignLeft;
}

void applyStatic(QLabel* label, const ControlTemplate& c) {
    // Without this Qt guesses the format, and a text that looks like HTML would be shown as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(c.text);
    label->setAlignment(horizontalAlignment(c) | Qt::AlignTop);
    label->setWordWrap(!c.has("leftnowordwrap"));
    if (c.has("sunken")) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

// A disabled edit, and a disabled check box that does not check itself
// ("auto") and takes no focus, only show what the program puts there.
bool isDisplayOnly(const ControlTemplate& c) {
    // Any other disabled control gives false and is really disabled by applyControlTemplate.
    if (!c.has("disabled")) return false;
    if (c.kind == ControlKind::Edit) return true;
    return c.kind == ControlKind::CheckBox && !c.has("auto") && !c.has("tabstop");
}

Qt::ScrollBarPolicy scrollPolicy(const ControlTemplate& c, const char* flag) {
    // Without its own flag the bar stays off, whatever disablenoscroll says; that flag only
    // chooses between a permanent bar and one that appears when needed.
    if (!c.has(flag)) return Qt::ScrollBarAlwaysOff;
    return c.has("disablenoscroll") ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
}

void applyListBox(QListWidget* list, const ControlTemplate& c) {
    list->setVerticalScrollBarPolicy(scrollPolicy(c, "vscroll"));
    list->setHorizontalScrollBarPolicy(scrollPolicy(c, "hscroll"));
    list->setSortingEnabled(c.has("sort"));
    list->setSelectionMode(c.has("multiple") ? QAbstractItemView::MultiSelection
                                             : QAbstractItemView::SingleSelection);
}

// A box that only shows a value is not drawn disabled, which would leave its
// text nearly unreadable: it stays enabled, cannot be edited or focused, and
// takes the dialog's face as background with the dialog's text colour.
void makeDisplayOnly(QLineEdit* edit) {
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setProperty(kDisplayOnlyProperty, true);
    QPalette p = edit->palette();
    // All three groups get the active colours, so the box looks the same when its window loses
    // focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, p.color(QPalette::Active, QPalette::Window));
        p.setColor(group, QPalette::Text, p.color(QPalette::Active, QPalette::WindowText));
    }
    edit->setPalette(p);
}

void applyLineEdit(QLineEdit* edit, const ControlTemplate& c) {
    edit->setText(c.text);
    edit->setReadOnly(c.has("readonly"));
    // Must follow setReadOnly above, which would make the box editable again when the template
    // lacks readonly.
    if (isDisplayOnly(c)) makeDisplayOnly(edit);
    edit->setAlignment(horizontalAlignment(c) | Qt::AlignVCenter);
    if (c.has("password")) edit->setEchoMode(QLineEdit::Password);
}

void applyComboBox(QComboBox* combo, const ControlTemplate& c, QRect& geometry) {
    combo->setEditable(c.has("dropdown") || c.has("simple"));
    // The template's height is that of the dropped-down list.
    const int closedHeight = combo->sizeHint().height();
    const int itemHeight = combo->fontMetrics().height() + 2;
    // Counts the rows that fit below the closed box: a template height of 120, a closed height of
    // 24 and rows of 18 give 96 / 18 = 5. At least one row stays, even when the template is no
    // taller than the closed box.
    combo->setMaxVisibleItems(std::max(1, (geometry.height() - closedHeight) / std::max(1, itemHeight)));
    geometry.setHeight(closedHeight);
}

// A check box that only shows a flag: drawn enabled, but neither the mouse
// nor the keyboard reaches it.
void makeDisplayOnly(QCheckBox* box) {
    box->setFocusPolicy(Qt::NoFocus);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setProperty(kDisplayOnlyProperty, true);
}

void applyButton(QAbstractButton* button, const ControlTemplate& c) {
    button->setText(c.text);
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setDefault(c.has("default"));
    if (auto* check = qobject_cast<QCheckBox*>(button)) {
        check->setTristate(c.has("threestate"));
        if (isDisplayOnly(c)) makeDisplayOnly(check);
    }
    // The reversed direction puts the indicator of a check box or radio button to the right of its
    // text.
    if (c.has("lefttext")) button->setLayoutDirection(Qt::RightToLeft);
}

void applyScrollBar(QScrollBar* bar, const ControlTemplate& c) {
    bar->setOrientation(c.has("vertical") ? Qt::Vertical : Qt::Horizontal);
    bar->setRange(0, 100);
    bar->setSingleStep(1);
    bar->setPageStep(10);
}

void applyBorShade(QFrame* frame, const ControlTemplate& c) {
    // Without a flag this becomes a sunken horizontal line.
    const bool vertical = c.has("verticaldip") || c.has("verticalbump");
    const bool bump = c.has("horizontalbump") || c.has("verticalbump");
    frame->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    frame->setFrameShadow(bump ? QFrame::Raised : QFrame::Sunken);
}

void applyKindSpecific(QWidget* widget, const ControlTemplate& c, QRect& geometry) {
    // The order matters for QFrame: labels, lists and plain text edits derive from it, so it is
    // tested last. The test of kind there keeps a frame of another kind from being given a line
    // shape.
    if (auto* label = qobject_cast<QLabel*>(widget)) applyStatic(label, c);
    else if (auto* list = qobject_cast<QListWidget*>(widget)) applyListBox(list, c);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget)) applyLineEdit(edit, c);
    else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        text->setPlainText(c.text);
        text->setReadOnly(c.has("readonly"));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) applyComboBox(combo, c, geometry);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget)) applyButton(button, c);
    else if (auto* bar = qobject_cast<QScrollBar*>(widget)) applyScrollBar(bar, c);
    else if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(c.text);
    else if (auto* frame = qobject_cast<QFrame*>(widget); frame && c.kind == ControlKind::BorShade)
        applyBorShade(frame, c);
}

} // namespace

// The widget belongs to parent, and has no template text or geometry until applyControlTemplate
// runs. A kind outside the cases gives a plain QWidget, so the result is not null.
QWidget* createControl(const ControlTemplate& c, QWidget* parent) {
    switch (c.kind) {
    case ControlKind::Static:
        return new QLabel(parent);
    case ControlKind::PushButton:
        return new QPushButton(parent);
    case ControlKind::OwnerDrawButton:
        return new MyButton(parent);
    case ControlKind::ListBox:
        return new QListWidget(parent);
    case ControlKind::Edit:
        if (c.has("multiline")) return new QPlainTextEdit(parent);
        return new QLineEdit(parent);
    case ControlKind::ComboBox:
        return new QComboBox(parent);
    case ControlKind::CheckBox:
        return new QCheckBox(parent);
    case ControlKind::RadioButton:
        return new QRadioButton(parent);
    case ControlKind::ScrollBar: return new FixedThumbScrollBar(parent);
    case ControlKind::GroupBox: return new TemplateGroupBox(parent);
    case ControlKind::BorShade:
        return new QFrame(parent);
    }
    return new QWidget(parent);
}

void applyControlTemplate(QWidget* widget, const ControlTemplate& c, const DialogUnits& units) {
    QRect geometry = units.rect(c.rect);
    // Runs before setGeometry because a combo box shortens the rectangle to its closed height.
    applyKindSpecific(widget, c, geometry);
    widget->setGeometry(geometry);
    widget->setEnabled(!c.has("disabled") || isDisplayOnly(c));
    if (c.has("hidden")) widget->hide();
    if (c.has("tabstop") && !isDisplayOnly(c)) widget->setFocusPolicy(Qt::StrongFocus);
    // Comes after the tabstop step, so notabstop wins when both are set. A widget that takes no
    // focus, such as a label, is left that way instead of gaining click focus.
    if (c.has("notabstop") && widget->focusPolicy() != Qt::NoFocus) widget->setFocusPolicy(Qt::ClickFocus);
    // Id 12 gives the name control_12; the controlId property is set in either case, even to
    // kNoControlId.
    if (c.id != kNoControlId) widget->setObjectName(QStringLiteral("control_%1").arg(c.id));
    widget->setProperty("controlId", c.id);
}

} // namespace korven::ui
