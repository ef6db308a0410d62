/*
 * Turns what is typed in a line edit into a listed folder or a chosen file. Enter reaches take()
 * through the event filter, and the owner may also call it directly; typedPath() makes the text
 * absolute, and the file system decides which way it goes. Listing also rewrites the owner's
 * directory string, which is the base of the next relative path.
 */
#include "PathBox.h"

#include "FileList.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>

#include <filesystem>

namespace korven::ui {

namespace fs = std::filesystem;

PathBox::PathBox(QLineEdit& box, FileList& list, std::string& directory, FileFilter filter, Owner owner)
    : QObject(&box), box_(box), list_(list), directory_(directory), filter_(std::move(filter)),
      owner_(std::move(owner)) {
    box_.installEventFilter(this);
}

// With /a/b listed, "../c/" becomes /a/b/../c/, then /a/c/, and loses its last slash to give /a/c.
// Normalising works on the text alone, so symbolic links are not resolved.
std::string PathBox::typedPath() const {
    QString typed = box_.text().trimmed();
    if (typed.isEmpty() || typed == owner_.shownText()) return {};
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) typed = QDir::homePath() + typed.mid(1);
    fs::path path(QFile::encodeName(typed).toStdString());
    if (path.is_relative()) path = fs::path(directory_) / path;
    std::string text = path.lexically_normal().string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

void PathBox::list(const std::string& folder) {
    directory_ = folder;
    FileLister(list_, folder, filter_);
}

PathBox::Outcome PathBox::take() {
    const std::string path = typedPath();
    if (path.empty()) return Outcome::Nothing;
    std::error_code error;
    if (fs::is_directory(path, error)) {
        list(path);
        box_.setText(owner_.shownText());
        list_.setFocus(Qt::OtherFocusReason);
        return Outcome::Listed;
    }
    // exists() returns false on an error too, so a path that can't be examined counts as Missing.
    const Refusal why = fs::exists(path, error) ? Refusal::Filtered : Refusal::Missing;
    if (why == Refusal::Missing || !filter_(path)) {
        owner_.refuse(why, path);
        return Outcome::Refused;
    }
    const fs::path file(path);
    // The folder is listed before the owner is asked, so a file that choose() refuses still leaves
    // its folder on show.
    list(file.parent_path().string());
    if (!owner_.choose(path)) return Outcome::Refused;
    const std::string name = file.filename().string();
    for (int row = 0; row < list_.count(); ++row)
        if (list_.entry(row).kind == EntryKind::File && list_.entry(row).name == name) list_.setCurrentRow(row);
    return Outcome::Chosen;
}

// Enter that takes a path stops there: it must not also press the dialog's
// default button.
bool PathBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &box_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter arrives with KeypadModifier set.
    const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && take() != Outcome::Nothing)
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace korven::ui
