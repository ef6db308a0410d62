// The list of a file browser: roots, the open path, subdirectories and
// files as one indented tree, each with its small picture. It is filled by
// FileLister in the order it chooses (never sorted by the list itself);
// double-clicking an entry or pressing the space bar or Enter on it asks
// the owner to open it (OpenFileListEntry). Typing the start of a name goes
// to the next entry of that name. F5, and any change to the directory
// listed, lists it again (the selection stays on the same entry).
#pragma once

#include "FileListEntry.h"

#include <QFileSystemWatcher>
#include <QListWidget>

#include <functional>
#include <string>

namespace korven::ui {

class FileList : public QListWidget {
    Q_OBJECT
public:
    explicit FileList(QWidget* parent = nullptr);

    void addEntry(const FileListEntry& entry);
    // The entry of a row; a default entry for a row that does not exist.
    FileListEntry entry(int row) const;
    bool hasEntry(int row) const { return row >= 0 && row < count(); }
    // The selected row, -1 when none is selected.
    int selectedRow() const;
    // The coded text of a row ("<kind><depth><name>"), empty for none.
    QString codedText(int row) const;
    // Selects the first row whose coded text equals `text`; with none, clears
    // the selection. Returns the row or -1.
    int selectText(const QString& text);

    // What FileLister listed last, so that the list can list it again:
    // the directory is watched for changes from then on.
    void setListing(const std::string& directory, std::function<void()> relist);
    const std::string& listedDirectory() const { return listedDirectory_; }
    // Lists the directory again, as F5 does.
    void refresh();

signals:
    // Double-click, the space bar (delivered through the event queue) or Enter
    // (at once; on a file in a dialog window Enter then presses the default
    // button).
    void openRequested();
    // The directory was listed again (F5 or a change in it).
    void refreshed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string listedDirectory_;
    std::function<void()> relist_;
    QFileSystemWatcher watcher_;
};

} // namespace korven::ui
