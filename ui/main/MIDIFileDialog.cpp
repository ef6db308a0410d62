#include "MIDIFileDialog.h"

#include "MidiPreviewControl.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/FileLister.h"

#include "engine/midi/MidiFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace korven::ui {

namespace {

constexpr size_t kMaxMidiFilePath = sizeof(Settings{}.MidiFile) - 1;

bool convertibleMidiFile(const std::string& path) { return IsConvertibleMidiFile(path); }

// Track names are bytes of the file: UTF-8 when they decode as such, else
// the Latin-1 of older files.
QString trackNameText(const char* name) {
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
    connect(fileList_, &QListWidget::currentRowChanged, this, [this](int row) {
        const FileListEntry entry = fileList_->entry(row);
        if (!fileList_->hasEntry(row) || entry.kind != EntryKind::File) return;
        const std::string path = joinPath(fileList_->listedDirectory(), entry.name);
        if (path != settings_.MidiFile) chooseFile(path);
    });
    connect(fileBox(), &QLineEdit::returnPressed, this, &MIDIFileDialog::takeTypedPath);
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
void MIDIFileDialog::chooseFile(const std::string& file) {
    if (file.size() > kMaxMidiFilePath) {
        refuse(QStringLiteral("The path of this file is longer than %1 characters; move the file to a "
                              "directory with a shorter path to convert it.")
                   .arg(kMaxMidiFilePath));
        return;
    }
    setText(settings_.MidiFile, file);
    fileBox()->setText(chosenFileText());
    fillTrackList();
}

// A relative path is taken from the folder listed, "~" is the home folder.
// The box shows the chosen file again afterwards, unless the path was refused.
void MIDIFileDialog::takeTypedPath() {
    QString typed = fileBox()->text().trimmed();
    if (typed.isEmpty() || typed == chosenFileText()) return;
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/"))) typed = QDir::homePath() + typed.mid(1);
    namespace fs = std::filesystem;
    fs::path path(QFile::encodeName(typed).toStdString());
    if (path.is_relative()) path = fs::path(page_.directory()) / path;
    path = path.lexically_normal();
    std::string text = path.string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    std::error_code error;
    if (fs::is_directory(path, error)) {
        page_.directory() = text;
        FileLister(*fileList_, text, convertibleMidiFile);
        fileBox()->setText(chosenFileText());
        fileList_->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!fs::exists(path, error)) {
        refuse(QStringLiteral("Can't open the file %1: %2")
                   .arg(QFile::decodeName(text.c_str()), QString::fromLocal8Bit(std::strerror(ENOENT))));
        return;
    }
    if (!IsConvertibleMidiFile(text)) {
        refuse(QStringLiteral("The file %1 is not a MIDI file that can be converted (a Standard MIDI File of "
                              "format 0 or 1).")
                   .arg(QFile::decodeName(text.c_str())));
        return;
    }
    page_.directory() = path.parent_path().string();
    FileLister(*fileList_, page_.directory(), convertibleMidiFile);
    chooseFile(text);
    for (int row = 0; row < fileList_->count(); ++row)
        if (fileList_->entry(row).kind == EntryKind::File && fileList_->entry(row).name == path.filename().string())
            fileList_->setCurrentRow(row);
}

void MIDIFileDialog::fillTrackList() {
    trackList_->clear();
    trackList_->addItem(kTracksHeading);
    if (settings_.MidiFile[0] == '\0') return;
    if (!OpenTrackList(settings_.MidiFile)) {
        trackList_->addItem(kCantOpenFileEntry);
        return;
    }
    char name[64] = {};
    while (NextTrackName(name)) {
        if (name[0] != '\0') trackList_->addItem(trackNameText(name));
    }
    if (MidiError == MidiErrAllTracksRead) return;
    trackList_->clear();
    trackList_->addItem(kTracksHeading);
    trackList_->addItem(kCorruptFileEntry);
}

} // namespace korven::ui
