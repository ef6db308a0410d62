// Turns the controls of a dialog template into widgets.
//
//   static -> QLabel            pushbutton -> QPushButton     ownerdrawbutton -> MyButton
//   listbox -> QListWidget      edit -> QLineEdit (multiline: QPlainTextEdit)
//   combobox -> QComboBox       checkbox -> QCheckBox         radiobutton -> QRadioButton
//   scrollbar -> QScrollBar     groupbox -> QGroupBox         borshade -> QFrame line
//
// An owner that needs its own class for a control (a MyList, a FileList)
// attaches it in the place of the built one (TemplateDialog::attach); the
// template's text, flags and geometry are applied to the new widget as well.
#pragma once

#include "DialogTemplate.h"
#include "DialogUnits.h"

#include <QWidget>

namespace korven::ui {

QWidget* createControl(const ControlTemplate& control, QWidget* parent);

// Geometry, text and flags of `control`, for whatever widget class holds it.
void applyControlTemplate(QWidget* widget, const ControlTemplate& control, const DialogUnits& units);

} // namespace korven::ui
