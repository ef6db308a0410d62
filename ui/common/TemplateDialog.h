// A dialog built from a dialog template: its controls are created from the
// template, placed in dialog units of the template's font, and found again by
// their numeric ids.
//
//   class ErrorDialog : public TemplateDialog {
//       ErrorDialog(QWidget* owner, ...) : TemplateDialog(2011, owner) {
//           control<QLabel>(10)->setText(text);
//           connect(control<QPushButton>(1), &QPushButton::clicked, this, [this] { done(1); });
//       }
//   };
//
// A popup template ("popup") becomes a window placed at the template position
// relative to its owner's client area (or the screen without an owner); a
// child template ("child") becomes a widget inside its parent at the template
// position. Escape closes a popup with 2, the id of the cancel command;
// a child dialog ignores it.
#pragma once

#include "DialogTemplate.h"
#include "DialogUnits.h"

#include <QButtonGroup>
#include <QDialog>

#include <map>
#include <utility>
#include <vector>

namespace korven::ui {

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    TemplateDialog(int templateId, QWidget* owner = nullptr);
    TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner = nullptr);

    const DialogTemplate& dialogTemplate() const { return template_; }
    const DialogUnits& units() const { return units_; }

    // The control with this id as a T, or nullptr when there is none or it is
    // of another class.
    template <class T = QWidget>
    T* control(int id) const {
        return qobject_cast<T*>(controlWidget(id));
    }
    QWidget* controlWidget(int id) const;
    // The controls in template order (the ones without id included).
    const std::vector<QWidget*>& controls() const { return controls_; }

    // Puts a T (constructed with this dialog as parent and `args`) in the
    // place of control `id`, with the template's text, flags and geometry,
    // and returns it. Returns nullptr when the template has no such control.
    template <class T, class... Args>
    T* attach(int id, Args&&... args) {
        if (!controlWidget(id)) return nullptr;
        T* widget = new T(this, std::forward<Args>(args)...);
        replaceControl(id, widget);
        return widget;
    }

    // The radio buttons of one group (the controls from one "group" flag to
    // the next), exclusive among themselves; nullptr for other controls.
    QButtonGroup* radioGroup(int id) const;

    // Shows the dialog modally and returns the id of the command that closed it.
    int Execute() { return exec(); }

    // Light grey and the like: the dialog's face colour, with black text on
    // static controls.
    void setDialogBackground(QColor color);

public slots:
    // Escape: closes a popup with 2, ignored by a child dialog.
    void reject() override;

private:
    void build();
    void groupRadioButtons();
    void applyTabOrder();
    void widenButtonsToTheirText();
    void placeWindow(QWidget* owner);
    void replaceControl(int id, QWidget* replacement);

    DialogTemplate template_;
    DialogUnits units_;
    std::vector<QWidget*> controls_;
    std::map<int, size_t> indexById_;
    std::map<QWidget*, QButtonGroup*> radioGroups_;
};

} // namespace korven::ui
