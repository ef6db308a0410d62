// Turns the controls of a dialog template into widgets.
//
//   static -> QLabel            pushbutton -> QPushButton     ownerdrawbutton -> MyButton
//   listbox -> QListWidget      edit -> QLineEdit (multiline: QPlainTextEdit)
//   combobox -> QComboBox       checkbox -> QCheckBox         radiobutton -> QRadioButton
//   scrollbar -> FixedThumbScrollBar (a small square thumb on every value bar)
//   groupbox -> TemplateGroupBox (the title on the frame's top line)
//   borshade -> QFrame line
//
// A "disabled" edit only shows a value: it is built read-only, without
// focus, and drawn in the dialog's colours (not greyed). So is a "disabled"
// check box that neither checks itself ("auto") nor takes the focus: drawn
// enabled, out of reach of mouse and keyboard. Both have the property
// kDisplayOnlyProperty set.
//
// An owner that needs its own class for a control (a MyList, a FileList)
// attaches it in the place of the built one (TemplateDialog::attach); the
// template's text, flags and geometry are applied to the new widget as well.
#pragma once

#include "DialogTemplate.h"
#include "DialogUnits.h"

#include <QWidget>

namespace korven::ui {

inline constexpr const char* kDisplayOnlyProperty = "displayOnly";

QWidget* createControl(const ControlTemplate& control, QWidget* parent);

// Geometry, text and flags of `control`, for whatever widget class holds it.
void applyControlTemplate(QWidget* widget, const ControlTemplate& control, const DialogUnits& units);

} // namespace korven::ui
