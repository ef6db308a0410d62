// The MIDI File page's window: the chosen file, the Play/Stop button, the
// file list that shows only convertible MIDI files, and the names of the
// chosen file's tracks. A file of the list is chosen by a click (or the
// keys that move to it); the box above takes a typed or pasted path: Enter
// lists a folder, or chooses a MIDI file and lists its folder.
#pragma once

#include "ui/common/FileList.h"
#include "ui/common/MyList.h"
#include "ui/common/PathBox.h"
#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

#include <QLineEdit>
#include <QPushButton>

namespace korven::ui {

class MidiPreviewControl;

class MIDIFileDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2005;
    static constexpr int kFileBox = 10, kPlayButton = 11, kTrackList = 12, kFileList = 13;

    MIDIFileDialog(QWidget* parent, Settings& settings, MidiPreviewControl& page);

    QLineEdit* fileBox() const { return control<QLineEdit>(kFileBox); }
    QString chosenFileText() const;
    QPushButton* playButton() const { return control<QPushButton>(kPlayButton); }
    FileList* fileList() const { return fileList_; }
    MyList* trackList() const { return trackList_; }
    QStringList trackTexts() const;

    // Play reads "Stop" while a preview plays; without an audio output it
    // reads "Play" and is disabled.
    void updateControls();

private:
    void openEntry();
    bool chooseFile(const std::string& path);
    void refuse(const QString& text);
    void refuseTypedPath(PathBox::Refusal why, const std::string& path);
    void fillTrackList();

    Settings& settings_;
    MidiPreviewControl& page_;
    FileList* fileList_;
    MyList* trackList_;
};

// The tracks heading and the two entries that stand for a file that can't be
// listed.
inline constexpr const char* kTracksHeading = "Tracks";
inline constexpr const char* kCantOpenFileEntry = "** CAN'T OPEN FILE **";
inline constexpr const char* kCorruptFileEntry = "** CORRUPT FILE **";

} // namespace korven::ui
