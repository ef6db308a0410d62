/*
 * Reads dialog templates from JSON resources and hands them out as checked DialogTemplate objects.
 * dialogTemplate() looks in a cache of its own thread first; on a miss it reads the resource and
 * passes the bytes to parseDialogTemplate(), which takes the dialog's own fields, then the
 * controls one by one, and last compares the ids across them. A check that does not pass goes
 * through fail(), which throws TemplateError, so a caller gets either a complete template or an
 * exception.
 */
#include "DialogTemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <memory>

namespace korven::ui {

namespace {

// One row per control kind: `name` is compared exactly, case included, with the "kind" string of
// the JSON, and `flags` extends the list that readControl() accepts for it.
struct KindInfo {
    const char* name;
    ControlKind kind;
    QStringList flags; // besides the flags every control may carry
};

const std::vector<KindInfo>& kindTable() {
    static const std::vector<KindInfo> table = {
        {"static", ControlKind::Static, {"left", "center", "right", "noprefix", "leftnowordwrap", "sunken"}},
        {"pushbutton", ControlKind::PushButton, {"default"}},
        {"ownerdrawbutton", ControlKind::OwnerDrawButton, {"default"}},
        {"listbox", ControlKind::ListBox,
         {"ownerdrawfixed", "hasstrings", "notify", "vscroll", "hscroll", "disablenoscroll", "sort", "multiple",
          "nointegralheight"}},
        {"edit", ControlKind::Edit,
         {"readonly", "center", "right", "autohscroll", "password", "multiline", "vscroll", "number", "uppercase",
          "lowercase"}},
        {"combobox", ControlKind::ComboBox, {"dropdown", "dropdownlist", "simple", "vscroll", "sort", "hasstrings"}},
        {"checkbox", ControlKind::CheckBox, {"auto", "lefttext", "threestate"}},
        {"radiobutton", ControlKind::RadioButton, {"auto", "lefttext"}},
        {"scrollbar", ControlKind::ScrollBar, {"horizontal", "vertical"}},
        {"groupbox", ControlKind::GroupBox, {}},
        {"borshade", ControlKind::BorShade, {"horizontaldip", "verticaldip", "horizontalbump", "verticalbump"}},
    };
    return table;
}

// A flag has to stand here or in the kind's row of kindTable() before a template may use it;
// readStyle() rejects the rest.
const QStringList kCommonControlFlags = {"disabled", "hidden", "tabstop", "notabstop", "group", "border"};
const QStringList kDialogFlags = {"popup", "child", "caption", "modalframe", "sysmenu", "minimizebox", "visible"};

// Both strings go into one arg() call, so a "%1" inside a quoted flag or kind from the template is
// left as it is and not taken for a placeholder.
[[noreturn]] void fail(const QString& origin, const QString& what) {
    throw TemplateError(QStringLiteral("dialog template %1: %2").arg(origin, what).toStdString());
}

// A missing or non-array "rect" turns into an empty array, so the size check rejects it along with
// lists of the wrong length.
QRect readRect(const QJsonValue& value, const QString& origin, const QString& where) {
    const QJsonArray a = value.toArray();
    if (a.size() != 4 || !std::all_of(a.begin(), a.end(), [](const QJsonValue& v) { return v.isDouble(); }))
        fail(origin, where + QStringLiteral(": \"rect\" must be four numbers"));
    return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
}

// A missing "style" yields an empty list. An entry that is not a string reads as an empty string,
// which none of the allowed lists contains, so it is rejected as an unknown style.
QStringList readStyle(const QJsonValue& value, const QStringList& allowed, const QString& origin,
                      const QString& where) {
    QStringList style;
    for (const QJsonValue& v : value.toArray()) {
        const QString flag = v.toString();
        if (!allowed.contains(flag)) fail(origin, where + QStringLiteral(": unknown style \"%1\"").arg(flag));
        style << flag;
    }
    return style;
}

// `index` is the control's position counted from 0; messages use it because a control need not
// have an id.
ControlTemplate readControl(const QJsonObject& o, const QString& origin, qsizetype index) {
    const QString where = QStringLiteral("control %1").arg(index);
    const QString kindName = o.value("kind").toString();
    const auto& table = kindTable();
    const auto info = std::find_if(table.begin(), table.end(), [&](const KindInfo& k) { return kindName == k.name; });
    if (info == table.end()) fail(origin, where + QStringLiteral(": unknown kind \"%1\"").arg(kindName));

    ControlTemplate c;
    c.id = o.contains("id") ? o.value("id").toInt(kNoControlId) : kNoControlId;
    c.kind = info->kind;
    c.text = o.value("text").toString();
    // The allowed set is the common flags plus those of this kind: "sort" passes for a listbox but
    // is refused for an edit, while "disabled" passes for both.
    c.style = readStyle(o.value("style"), kCommonControlFlags + info->flags, origin, where);
    c.rect = readRect(o.value("rect"), origin, where);
    return c;
}

// Sorting puts equal ids side by side: 5, 1, 5 becomes 1, 5, 5, and the neighbouring pair reports
// 5. Controls without an id are left out, as several of them may share kNoControlId.
// DialogTemplate::find() stops at its first match and relies on this uniqueness.
void checkUniqueIds(const DialogTemplate& t, const QString& origin) {
    std::vector<int> ids;
    for (const ControlTemplate& c : t.controls)
        if (c.id != kNoControlId) ids.push_back(c.id);
    std::sort(ids.begin(), ids.end());
    const auto twice = std::adjacent_find(ids.begin(), ids.end());
    if (twice != ids.end()) fail(origin, QStringLiteral("control id %1 is used twice").arg(*twice));
}

QString resourcePath(int id) { return QStringLiteral(":/templates/%1.json").arg(id); }

} // namespace

const ControlTemplate* DialogTemplate::find(int controlId) const {
    // Without this test, a search for kNoControlId would return the first control that has no id.
    if (controlId == kNoControlId) return nullptr;
    const auto it = std::find_if(controls.begin(), controls.end(),
                                 [controlId](const ControlTemplate& c) { return c.id == controlId; });
    // The pointer leads into `controls`, so it is valid only until that vector changes or the
    // template goes away.
    return it == controls.end() ? nullptr : &*it;
}

DialogTemplate parseDialogTemplate(const QByteArray& json, const QString& origin) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull()) fail(origin, error.errorString());
    // A root that is not an object gives an empty object here, which then fails at the "rect"
    // check.
    const QJsonObject root = doc.object();

    DialogTemplate t;
    t.id = root.value("id").toInt();
    t.caption = root.value("caption").toString();
    t.rect = readRect(root.value("rect"), origin, QStringLiteral("dialog"));
    // The font is optional; without it the defaults of DialogTemplate stay. When it is present,
    // both parts must be there.
    if (root.contains("font")) {
        const QJsonArray font = root.value("font").toArray();
        if (font.size() != 2 || !font[0].isString() || !font[1].isDouble())
            fail(origin, QStringLiteral("\"font\" must be a face name and a point size"));
        t.fontFace = font[0].toString();
        t.fontPoints = font[1].toInt();
    }
    t.style = readStyle(root.value("style"), kDialogFlags, origin, QStringLiteral("dialog"));
    const QJsonArray controls = root.value("controls").toArray();
    for (qsizetype i = 0; i < controls.size(); ++i) t.controls.push_back(readControl(controls[i].toObject(), origin, i));
    checkUniqueIds(t, origin);
    return t;
}

const DialogTemplate& dialogTemplate(int id) {
    // The templates are held by pointer and a loaded one is not removed, so the returned reference
    // stays good while the thread lives, even as others are added.
    thread_local std::map<int, std::unique_ptr<DialogTemplate>> cache;
    auto& slot = cache[id];
    if (!slot) {
        QFile file(resourcePath(id));
        if (!file.open(QIODevice::ReadOnly)) {
            cache.erase(id);
            throw TemplateError(QStringLiteral("dialog template %1 is missing").arg(id).toStdString());
        }
        try {
            slot = std::make_unique<DialogTemplate>(parseDialogTemplate(file.readAll(), QString::number(id)));
            if (slot->id != id) fail(QString::number(id), QStringLiteral("the file declares id %1").arg(slot->id));
        } catch (...) {
            // A file that declares a different id has already filled the slot when fail() throws;
            // left there, it would be returned by the next call as if it were right. `slot`
            // dangles after the erase, hence the immediate rethrow.
            cache.erase(id);
            throw;
        }
    }
    return *slot;
}

std::vector<int> availableDialogTemplates() {
    std::vector<int> ids;
    const QStringList names = QDir(QStringLiteral(":/templates")).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString& name : names) {
        bool ok = false;
        // Cuts off ".json": "2011.json" gives 2011, and a name that is not a number is skipped.
        const int id = name.chopped(5).toInt(&ok);
        if (ok) ids.push_back(id);
    }
    // The directory lists names as text, where "1000.json" comes before "101.json"; this sort
    // makes the order numeric.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace korven::ui
