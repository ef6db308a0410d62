// The path box of a file browser: the line edit above its FileList shows the
// chosen file and takes a typed or pasted folder or file. Enter on a text
// other than the one shown goes there: a folder is listed; a file that passes
// the list's filter has its folder listed, is chosen and selected in the
// list. A path that leads nowhere, or to a file the filter refuses, is left
// to the owner to report, with the list as it is and the text kept to be
// mended. Enter on the text shown goes on as before (in a dialog window, to
// its default button). A relative path is taken from the folder listed, "~"
// is the home folder.
//
//   PathBox box(*fileBox(), *fileList_, pathBuffer_, filter_,
//               {[this] { return shownText(); }, [this](const std::string& f) { return choose(f); },
//                [this](PathBox::Refusal why, const std::string& path) { report(why, path); }});
#pragma once

#include "FileLister.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QLineEdit;

namespace korven::ui {

class FileList;

class PathBox : public QObject {
    Q_OBJECT
public:
    enum class Refusal { Missing, Filtered };
    struct Owner {
        // The text the box shows when nothing is typed: the chosen file.
        std::function<QString()> shownText;
        // Makes a file the choice (and shows it in the box); false refuses it
        // (the owner said why).
        std::function<bool(const std::string& file)> choose;
        // Says why the path (absolute, normalised) can't be taken.
        std::function<void(Refusal why, const std::string& path)> refuse;
    };

    // `directory` is the owner's folder listed, which a typed path changes.
    PathBox(QLineEdit& box, FileList& list, std::string& directory, FileFilter filter, Owner owner);

    enum class Outcome { Nothing, Listed, Chosen, Refused };
    // Goes to the path in the box, as Enter does. Nothing when the box holds
    // nothing new (empty, or the text shown). A dialog's OK takes a path
    // typed but not entered first, and stays open unless a file was chosen.
    Outcome take();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The path typed, absolute and normalised; empty for nothing new.
    std::string typedPath() const;
    void list(const std::string& folder);

    QLineEdit& box_;
    FileList& list_;
    std::string& directory_;
    const FileFilter filter_;
    const Owner owner_;
};

} // namespace korven::ui
