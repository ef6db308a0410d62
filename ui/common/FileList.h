// The list of a file browser: roots, the open path, subdirectories and
// files as one indented tree, each with its small picture. It is filled by
// FileLister in the order it chooses (never sorted by the list itself);
// double-clicking an entry or pressing the space bar on it asks the owner to
// open it (OpenFileListEntry).
#pragma once

#include "FileListEntry.h"

#include <QListWidget>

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
    // Selects the first row whose coded text equals `text`; with none, clears
    // the selection. Returns the row or -1.
    int selectText(const QString& text);

signals:
    // Double-click, or the space bar (delivered through the event queue).
    void openRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace korven::ui
