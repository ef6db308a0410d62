/*
 * Turns a dialog template into live widgets. The constructor sets font, window flags and size,
 * creates the controls, and places the window last. controls_ runs parallel to the template's
 * control list, so one index serves both; indexById_ maps ids to that index, and radioGroups_ is
 * keyed by widget. Replacing a control keeps its index, so the id lookup stays valid.
 */
#include "TemplateDialog.h"

#include "ControlFactory.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>

namespace korven::ui {

namespace {

// Without a caption the popup has no frame at all. With one, CustomizeWindowHint turns off the
// default title bar buttons, so only those the template asks for are added.
Qt::WindowFlags popupFlags(const DialogTemplate& t) {
    if (!t.has("caption")) return Qt::Dialog | Qt::FramelessWindowHint;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t.has("sysmenu")) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.has("minimizebox")) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

} // namespace

TemplateDialog::TemplateDialog(int templateId, QWidget* owner)
    : TemplateDialog(korven::ui::dialogTemplate(templateId), owner) {}

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner), template_(dialogTemplate), units_(korven::ui::dialogFont(dialogTemplate.fontFace,
                                                                              dialogTemplate.fontPoints)) {
    setFont(korven::ui::dialogFont(template_.fontFace, template_.fontPoints));
    setWindowTitle(template_.caption);
    // A QDialog is a window by default; Qt::Widget embeds a child template in its parent. This
    // comes before placeWindow(), which asks isWindow() to choose between parent and screen
    // coordinates.
    setWindowFlags(template_.has("child") ? Qt::Widget : popupFlags(template_));
    setFixedSize(units_.size(template_.rect.size()));
    build();
    placeWindow(owner);
}

QWidget* TemplateDialog::controlWidget(int id) const {
    const auto it = indexById_.find(id);
    return it == indexById_.end() ? nullptr : controls_[it->second];
}

QButtonGroup* TemplateDialog::radioGroup(int id) const {
    // An unknown id looks up nullptr, which is never stored as a key, and so ends in nullptr as
    // well.
    const auto it = radioGroups_.find(controlWidget(id));
    return it == radioGroups_.end() ? nullptr : it->second;
}

void TemplateDialog::setDialogBackground(QColor color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);
}

void TemplateDialog::reject() {
    if (isWindow()) done(2);
}

void TemplateDialog::build() {
    for (const ControlTemplate& c : template_.controls) {
        QWidget* widget = createControl(c, this);
        applyControlTemplate(widget, c, units_);
        // If an id occurs twice, the later control wins the lookup; the earlier one is still
        // reachable through controls().
        if (c.id != kNoControlId) indexById_[c.id] = controls_.size();
        controls_.push_back(widget);
    }
    groupRadioButtons();
    applyTabOrder();
    widenButtonsToTheirText();
}

// The templates were measured with a narrower font than the system's: a
// check box or radio button whose caption needs more room than the template
// gives grows to the right, as far as the next control on its line or the
// frame of the group box it sits in allows.
void TemplateDialog::widenButtonsToTheirText() {
    for (QWidget* widget : controls_) {
        if (!qobject_cast<QCheckBox*>(widget) && !qobject_cast<QRadioButton*>(widget)) continue;
        const int needed = widget->sizeHint().width();
        if (needed <= widget->width()) continue;
        const QRect r = widget->geometry();
        int limit = width();
        for (const QWidget* other : controls_) {
            if (other == widget) continue;
            const QRect o = other->geometry();
            // Controls that share no pixel row with this one cannot be in its way.
            if (o.bottom() < r.top() || o.top() > r.bottom()) continue;
            // A group box around the button limits it by its right edge, less room for the frame,
            // and not by its left edge as a neighbour would.
            if (qobject_cast<const QGroupBox*>(other) && o.contains(r.topLeft()))
                limit = std::min(limit, o.right() - 2);
            else if (o.left() > r.left()) limit = std::min(limit, o.left() - 1);
        }
        // With its left edge at 10, a needed width of 120 and a neighbour at 100, the limit is 99
        // and the button grows to 89. If the limit leaves less than the present width, the size
        // stays as it is.
        const int grown = std::min(needed, limit - r.left());
        if (grown > r.width()) widget->resize(grown, r.height());
    }
}

// A group runs from a control with the "group" flag to the next one; the
// radio buttons within it exclude each other.
void TemplateDialog::groupRadioButtons() {
    QButtonGroup* group = nullptr;
    for (size_t i = 0; i < controls_.size(); ++i) {
        const ControlTemplate& c = template_.controls[i];
        // Only ends the previous group. The next QButtonGroup is created at the first radio
        // button, so a run without any gets none.
        if (c.has("group")) group = nullptr;
        auto* radio = qobject_cast<QRadioButton*>(controls_[i]);
        if (!radio) continue;
        if (!group) {
            group = new QButtonGroup(this);
            group->setExclusive(true);
        }
        radio->setAutoExclusive(false);
        // Registered under the template's id, so the group's checked id can be compared with
        // control ids.
        group->addButton(radio, c.id);
        radioGroups_[radio] = group;
    }
}

void TemplateDialog::applyTabOrder() {
    QWidget* previous = nullptr;
    for (QWidget* widget : controls_) {
        // Controls that take no focus are left out of the chain, which links each remaining one to
        // its predecessor in template order.
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous) setTabOrder(previous, widget);
        previous = widget;
    }
}

void TemplateDialog::placeWindow(QWidget* owner) {
    const QPoint offset = units_.point(template_.rect.topLeft());
    if (!isWindow()) {
        move(offset);
        return;
    }
    QPoint origin;
    if (owner) {
        // The top left corner of the client area, below any title bar, of the window that contains
        // the owner.
        origin = owner->window()->mapToGlobal(QPoint(0, 0));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        origin = screen->geometry().topLeft();
    }
    move(origin + offset);
}

void TemplateDialog::replaceControl(int id, QWidget* replacement) {
    // at() throws for an unknown id; attach() has already ruled that out.
    const size_t index = indexById_.at(id);
    QWidget* old = controls_[index];
    applyControlTemplate(replacement, template_.controls[index], units_);
    // isHidden() reports an explicit hide. isVisible() would be false for every control while the
    // dialog itself is not yet shown.
    replacement->setHidden(old->isHidden());
    replacement->stackUnder(old);
    // The key is the old widget's address, so the entry goes before the widget is deleted.
    radioGroups_.erase(old);
    controls_[index] = replacement;
    // Pointers obtained earlier for this id dangle from here on; callers must fetch the control
    // again.
    delete old;
    // The replacement was created last and would otherwise come at the end of the tab order.
    applyTabOrder();
}

} // namespace korven::ui
