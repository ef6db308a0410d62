/*
 * Lets the user pick a MIDI file, keeps its path in the settings and shows its track names.
 * Opening a list entry stores the path first; the file box and the track list are then refilled
 * from the settings, not from the entry. The Play button hands over to the page, which calls
 * updateControls() when a preview starts or ends.
 */
#include "MIDIFileDialog.h"

#include "MidiPreviewControl.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/FileLister.h"

#include "engine/midi/MidiFile.h"

#include <QFile>


namespace korven::ui {

namespace {

// One byte of the settings field is kept for the terminating zero; a path of exactly this length
// still fits.
constexpr size_t kMaxMidiFilePath = sizeof(Settings{}.MidiFile) - 1;

bool convertibleMidiFile(const std::string& path) { return IsConvertibleMidiFile(path); }

// Track names are bytes of the file: UTF-8 when they decode as such, else
// the Latin-1 of older files.
QString trackNameText(const char* name) {
    // Bytes that aren't valid UTF-8 decode to the replacement character, which picks the fallback:
    // a lone E9 byte fails as UTF-8 and becomes "é" as Latin-1.
    const QByteArray bytes(name);
    const QString utf8 = QString::fromUtf8(bytes);
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : utf8;
}

} // namespace

MIDIFileDialog::MIDIFileDialog(QWidget* parent, Settings& settings, MidiPreviewControl& page)
    : TemplateDialog(kTemplate, parent), settings_(settings), page_(page), fileList_(attach<FileList>(kFileList)),
      trackList_(attach<MyList>(kTrackList, QColor(255, 0, 0))) {
    fileBox()->setText(QFile::decodeName(settings_.MidiFile));
    FileLister(*fileList_, page_.directory(), convertibleMidiFile);
    fillTrackList();
    updateControls();
    connect(fileList_, &FileList::openRequested, this, &MIDIFileDialog::openEntry);
    connect(playButton(), &QPushButton::clicked, this, [this] { page_.playOrStop(this); });
}

QStringList MIDIFileDialog::trackTexts() const {
    QStringList texts;
    for (int i = 0; i < trackList_->count(); ++i) texts << trackList_->item(i)->text();
    return texts;
}

void MIDIFileDialog::updateControls() {
    const bool output = page_.previewHasOutput();
    playButton()->setText(output && page_.playing() ? QStringLiteral("Stop") : QStringLiteral("Play"));
    playButton()->setEnabled(output);
}

// A file becomes the MIDI file to convert; a preview that plays goes on.
void MIDIFileDialog::openEntry() {
    const std::optional<std::string> file = OpenFileListEntry(*fileList_, page_.directory(), convertibleMidiFile);
    if (!file) return;
    // Checked before anything is stored, so a refused path leaves the earlier file, its box and
    // its track list as they were.
    if (file->size() > kMaxMidiFilePath) {
        ErrorDialog(this,
                    QStringLiteral("The path of this file is longer than %1 characters; move the file to a "
                                   "directory with a shorter path to convert it.")
                        .arg(kMaxMidiFilePath),
                    QStringLiteral("MIDI File Error"), 0)
            .Execute();
        return;
    }
    setText(settings_.MidiFile, *file);
    fileBox()->setText(QFile::decodeName(settings_.MidiFile));
    fillTrackList();
}

void MIDIFileDialog::fillTrackList() {
    trackList_->clear();
    trackList_->addItem(kTracksHeading);
    // With no file chosen the list holds just its heading.
    if (settings_.MidiFile[0] == '\0') return;
    if (!OpenTrackList(settings_.MidiFile)) {
        trackList_->addItem(kCantOpenFileEntry);
        return;
    }
    char name[64] = {};
    while (NextTrackName(name)) {
        if (name[0] != '\0') trackList_->addItem(trackNameText(name));
    }
    // The loop ends on an error as well as after the last track, and MidiError tells the two
    // apart. After an error the names read so far are dropped, so that a damaged file doesn't pass
    // for a shorter one.
    if (MidiError == MidiErrAllTracksRead) return;
    trackList_->clear();
    trackList_->addItem(kTracksHeading);
    trackList_->addItem(kCorruptFileEntry);
}

} // namespace korven::ui
