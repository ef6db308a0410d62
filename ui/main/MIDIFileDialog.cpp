/*
 * Keeps the path box and the track list in step with settings_.MidiFile, the one place where the
 * choice is stored. A row that becomes current, an opened entry and a typed path all end in
 * chooseFile, which stores the path and then refreshes both views from it. The folder listed and
 * the state of the preview belong to the page, which calls updateControls when a preview starts or
 * ends.
 */
#include "MIDIFileDialog.h"

#include "MidiPreviewControl.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/FileLister.h"

#include "engine/midi/MidiFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace korven::ui {

namespace {

// One byte of the settings' buffer is kept for the terminating zero.
constexpr size_t kMaxMidiFilePath = sizeof(Settings{}.MidiFile) - 1;

bool convertibleMidiFile(const std::string& path) { return IsConvertibleMidiFile(path); }

// Track names are bytes of the file: UTF-8 when they decode as such, else
// the Latin-1 of older files.
QString trackNameText(const char* name) {
    // A lone byte E9, for example, is not valid UTF-8 and decodes to the replacement character, so
    // the whole name is read again as Latin-1 and shows an é.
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
    // Connected only after the lists are filled, so that a row made current by the first listing
    // does not choose a file.
    connect(fileList_, &FileList::openRequested, this, &MIDIFileDialog::openEntry);
    connect(fileList_, &QListWidget::currentRowChanged, this, [this](int row) {
        const FileListEntry entry = fileList_->entry(row);
        // The row is -1 when the list has no current row, and moving over a folder with the keys
        // must not choose anything.
        if (!fileList_->hasEntry(row) || entry.kind != EntryKind::File) return;
        const std::string path = joinPath(fileList_->listedDirectory(), entry.name);
        // Landing on the file already chosen would only read its tracks again.
        if (path != settings_.MidiFile) chooseFile(path);
    });
    new PathBox(*fileBox(), *fileList_, page_.directory(), convertibleMidiFile, // owned by the box
                {[this] { return chosenFileText(); }, [this](const std::string& f) { return chooseFile(f); },
                 [this](PathBox::Refusal why, const std::string& path) { refuseTypedPath(why, path); }});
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

void MIDIFileDialog::openEntry() {
    if (const std::optional<std::string> file = OpenFileListEntry(*fileList_, page_.directory(), convertibleMidiFile))
        chooseFile(*file);
}

QString MIDIFileDialog::chosenFileText() const { return QFile::decodeName(settings_.MidiFile); }

void MIDIFileDialog::refuse(const QString& text) {
    ErrorDialog(this, text, QStringLiteral("MIDI File Error"), 0).Execute();
}

// A file becomes the MIDI file to convert; a preview that plays goes on.
bool MIDIFileDialog::chooseFile(const std::string& file) {
    // Tested before anything is stored: after a refusal the settings, the box and the track list
    // still agree on the previous file.
    if (file.size() > kMaxMidiFilePath) {
        refuse(QStringLiteral("The path of this file is longer than %1 characters; move the file to a "
                              "directory with a shorter path to convert it.")
                   .arg(kMaxMidiFilePath));
        return false;
    }
    // Stored first, because the box's text and the track list are both read back from the
    // settings.
    setText(settings_.MidiFile, file);
    fileBox()->setText(chosenFileText());
    fillTrackList();
    return true;
}

void MIDIFileDialog::refuseTypedPath(PathBox::Refusal why, const std::string& path) {
    const QString file = QFile::decodeName(path.c_str());
    // The text comes from a fixed error code, not from errno, which later calls may have changed.
    if (why == PathBox::Refusal::Missing)
        refuse(QStringLiteral("Can't open the file %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(ENOENT))));
    else
        refuse(QStringLiteral("The file %1 is not a MIDI file that can be converted (a Standard MIDI File of "
                              "format 0 or 1).")
                   .arg(file));
}

// OpenTrackList starts a reading that NextTrackName continues without a handle, so the two belong
// together in this order. With no file chosen only the heading is shown.
void MIDIFileDialog::fillTrackList() {
    trackList_->clear();
    trackList_->addItem(kTracksHeading);
    if (settings_.MidiFile[0] == '\0') return;
    if (!OpenTrackList(settings_.MidiFile)) {
        trackList_->addItem(kCantOpenFileEntry);
        return;
    }
    char name[64] = {};
    // Tracks without a name get no entry, so a row's number is not a track number.
    while (NextTrackName(name)) {
        if (name[0] != '\0') trackList_->addItem(trackNameText(name));
    }
    // The loop ends both after the last track and on an error, and only MidiError tells them
    // apart. If two names were read before an error, both are dropped and the list shows just the
    // heading and the corrupt entry.
    if (MidiError == MidiErrAllTracksRead) return;
    trackList_->clear();
    trackList_->addItem(kTracksHeading);
    trackList_->addItem(kCorruptFileEntry);
}

} // namespace korven::ui
