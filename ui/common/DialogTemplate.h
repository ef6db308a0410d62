// Dialog templates: the controls of a dialog with their numeric ids, kinds,
// texts, style flags and places in dialog units, as the program's resources
// describe them (resources/templates/<id>.json, compiled in).
//
// A template file looks like this:
//   { "id": 2011, "caption": "KORVEN", "rect": [10, 40, 170, 65],
//     "font": ["MS Sans Serif", 8], "style": ["popup", "caption", "modalframe"],
//     "controls": [
//       { "id": 1, "kind": "pushbutton", "text": "OK", "style": ["default"], "rect": [15, 47, 70, 15] },
//       { "kind": "borshade", "style": ["horizontaldip"], "rect": [20, 12, 130, 1] } ] }
// "rect" is x, y, width, height in dialog units; a control without "id" has
// none. Unknown kinds and flags are rejected, so a typing slip in a template
// fails the first time it is loaded instead of building a wrong control.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace korven::ui {

inline constexpr int kNoControlId = -1;

enum class ControlKind {
    Static,          // text; "left" (default), "center", "right", "leftnowordwrap"
    PushButton,      // "default" marks the default button
    OwnerDrawButton, // a push button that paints itself (MyButton)
    ListBox,         // "vscroll", "disablenoscroll", "sort", "ownerdrawfixed", ...
    Edit,            // "readonly", "center", "right", "password", ...
    ComboBox,        // "dropdown" (editable) or "dropdownlist"; the height is that of the open list
    CheckBox,        // "auto", "lefttext", "threestate"
    RadioButton,     // "auto", "lefttext"; "group" starts a new group of radio buttons
    ScrollBar,       // "horizontal" (default) or "vertical"
    GroupBox,        // a titled frame around other controls
    BorShade,        // a shaded line: "horizontaldip" (default), "verticaldip", "horizontalbump", ...
};

struct ControlTemplate {
    int id = kNoControlId;
    ControlKind kind = ControlKind::Static;
    QString text;
    QStringList style;
    QRect rect; // dialog units

    bool has(const QString& flag) const { return style.contains(flag); }
};

struct DialogTemplate {
    int id = 0;
    QString caption;
    QRect rect; // dialog units: the position of the window, the size of its client area
    QString fontFace = QStringLiteral("MS Sans Serif");
    int fontPoints = 8;
    QStringList style;
    std::vector<ControlTemplate> controls; // in template order: tab order and radio groups follow it

    bool has(const QString& flag) const { return style.contains(flag); }
    const ControlTemplate* find(int controlId) const;
};

class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses and checks a template; `origin` names it in error messages.
DialogTemplate parseDialogTemplate(const QByteArray& json, const QString& origin);

// The compiled-in template with this id, loaded once per thread. Throws
// TemplateError when there is none or it is malformed.
const DialogTemplate& dialogTemplate(int id);

// The ids of every compiled-in template, ascending.
std::vector<int> availableDialogTemplates();

} // namespace korven::ui
