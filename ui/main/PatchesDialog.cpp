#include "PatchesDialog.h"
#include "InstrumentSetImport.h"

#include "InPlaceHost.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/NoteDialog.h"
#include "ui/common/RememberedFolder.h"
#include "ui/common/SampleConvInfoDialog.h"
#include "ui/common/WAVFileDialog.h"
#include "ui/common/XIFileDialog.h"
#include "ui/editors/DrumXIDialog.h"
#include "ui/editors/FixedText.h"

#include "instruments/xi/WaveToXi.h"
#include "platform/CurrentDirectory.h"
#include "platform/PathCase.h"
#include "sets/UltraSoundImport.h"
#include "settings/PatchSetFile.h"

#include <QFile>
#include <QSignalBlocker>

#include <filesystem>

namespace korven::ui {

namespace {

namespace fs = std::filesystem;

constexpr int kPrograms = 128;
constexpr int kModSensEntries = 5;   // "0" .. "4"
constexpr int kDrumChannelEntries = 17; // "--", "1" .. "16"
constexpr int kDrumKits = 6;
// One byte of the field is kept for the terminating zero.
constexpr size_t kMaxPatchFileChars = sizeof(Settings{}.PatchConfigFile) - 1;
constexpr const char* kPathErrorTitle = "File Error";
constexpr const char* kPatchSaveErrorTitle = "Patch File Save Error";

// Paths are kept as file system bytes, so they are decoded here and encoded again with
// QFile::encodeName where a box's text becomes a path.
QString pathText(const char* path) { return QFile::decodeName(path); }

// The entry that selects `value` in a box of `entries` entries numbered from
// 0, or -1 (no selection) for a value that has none.
int entryFor(int value, int entries) { return value >= 0 && value < entries ? value : -1; }

// The patch file dialogs open in the folder a patch set was last loaded
// from or saved to, else in the directory of the current patch set file, and
// offer the current file's name; with neither, in the current directory.
FileDialogRequest patchFileRequest(QWidget* owner, const Settings& settings, const char* title,
                                   FileDialogOptions options) {
    const fs::path current(settings.PatchConfigFile);
    return {owner,
            kPatchFileFilter,
            rememberedFolder(settings.PatchFolder, current.parent_path().string()),
            current.filename().string(),
            title,
            options};
}

// The numbers first..last; the box selects the first, silently.
void addEntries(QComboBox* box, int first, int last) {
    // The first item added to an empty box becomes current and raises currentIndexChanged. With
    // the handlers already connected, that would store entry 0 over the record's modulation
    // sensitivity and drum channel before they were ever shown.
    const QSignalBlocker blocker(box);
    for (int n = first; n <= last; ++n) box->addItem(QString::number(n));
    box->setCurrentIndex(0);
}

// What an import brought in: the programs (and drum kits) that now have an
// instrument file.
std::string importedText(const Settings& s, const std::string& file, bool withKits) {
    int programs = 0, kits = 0;
    for (const auto& inst : s.ProgramInst) programs += inst[0] != '\0' ? 1 : 0;
    for (const auto& kit : s.DrumInst) kits += kit[0] != '\0' ? 1 : 0;
    std::string text =
        "Imported " + file + ":\n" + std::to_string(programs) + " of the 128 programs have an instrument";
    if (withKits) text += ", " + std::to_string(kits) + " of the 6 drum kits an XI file";
    return text + ".";
}

QString tooLongText(size_t maxChars) {
    return QStringLiteral("The path of this file is longer than %1 characters; move the file to a directory with "
                          "a shorter path to use it.")
        .arg(maxChars);
}

// Everything the main dialog shows is disabled, with the wait cursor,
// while it lives.
class DisabledWhileConverting {
public:
    // The destructor enables the host again on every way out, an exception included. The host must
    // outlive this object.
    explicit DisabledWhileConverting(QWidget* host) : host_(host) {
        host_->setEnabled(false);
        host_->setCursor(Qt::WaitCursor);
    }
    ~DisabledWhileConverting() {
        host_->setEnabled(true);
        host_->unsetCursor();
    }
    // A copy would enable the host when it is destroyed, while the conversion still runs.
    DisabledWhileConverting(const DisabledWhileConverting&) = delete;
    DisabledWhileConverting& operator=(const DisabledWhileConverting&) = delete;

private:
    QWidget* host_;
};

} // namespace

PatchesDialog::PatchesDialog(QWidget* parent, Settings& settings)
    : TemplateDialog(kTemplate, parent), settings_(settings) {
    connectControls();
    fillBoxes();
}

// An empty box has index -1, which becomes program 0, so the result can index the record's arrays.
int PatchesDialog::selectedProgram() const { return std::max(0, comboBox(kProgramBox)->currentIndex()); }

// Drum numbers start at 1 and the record's array at 0: entry index 3 is drum XI 4, kept in
// DrumInst[3].
int PatchesDialog::selectedDrumNumber() const { return std::max(0, comboBox(kDrumNumberBox)->currentIndex()) + 1; }

// Connected before the boxes show the record: showing it stores what is
// shown, as when the user sets it. Adding the entries stores nothing.
void PatchesDialog::connectControls() {
    connect(button(kLoadButton), &QPushButton::clicked, this, &PatchesDialog::loadPatchSet);
    connect(button(kSaveButton), &QPushButton::clicked, this, &PatchesDialog::savePatchSet);
    connect(button(kImportButton), &QPushButton::clicked, this, &PatchesDialog::importPatchSet);
    connect(comboBox(kProgramBox), &QComboBox::currentIndexChanged, this, &PatchesDialog::showProgram);
    connect(box(kProgramNameBox), &QLineEdit::textChanged, this, &PatchesDialog::storeProgramName);
    connect(comboBox(kModSensBox), &QComboBox::currentIndexChanged, this, &PatchesDialog::storeModSens);
    connect(box(kInstrumentBox), &QLineEdit::textChanged, this, &PatchesDialog::storeInstrument);
    connect(button(kBrowseInstrumentButton), &QPushButton::clicked, this, &PatchesDialog::browseInstrument);
    connect(button(kCreateXiButton), &QPushButton::clicked, this, &PatchesDialog::createXi);
    connect(comboBox(kDrumChannelBox), &QComboBox::currentIndexChanged, this, &PatchesDialog::storeDrumChannel);
    connect(comboBox(kDrumNumberBox), &QComboBox::currentIndexChanged, this, &PatchesDialog::showDrumXi);
    connect(box(kDrumXiBox), &QLineEdit::textChanged, this, &PatchesDialog::storeDrumXi);
    connect(button(kBrowseDrumButton), &QPushButton::clicked, this, &PatchesDialog::browseDrumXi);
    connect(button(kEditDrumButton), &QPushButton::clicked, this, &PatchesDialog::editDrumXi);
}

void PatchesDialog::fillBoxes() {
    addEntries(comboBox(kProgramBox), 0, kPrograms - 1);
    addEntries(comboBox(kModSensBox), 0, kModSensEntries - 1);
    addEntries(comboBox(kDrumChannelBox), 0, kDrumChannelEntries - 1);
    // Replacing the text of entry 0 keeps index and channel number equal: entry 10 is channel 10,
    // and no conversion is needed when storing.
    comboBox(kDrumChannelBox)->setItemText(0, QStringLiteral("--"));
    addEntries(comboBox(kDrumNumberBox), 1, kDrumKits);
    // The boxes have all their entries by now; setCurrentIndex could not select a value whose
    // entry was still missing.
    showProgram();
    showDrumChannel();
    showDrumXi();
    showPatchFile();
}

// ---- showing the record ---------------------------------------------------------

// A name too long for its box shows its beginning; a path its end, the
// file's name (the tooltip holds the whole path).
void PatchesDialog::showText(int id, const QString& text) {
    QLineEdit* shown = box(id);
    shown->setText(text);
    const bool path = id == kPatchFileBox || id == kInstrumentBox || id == kDrumXiBox;
    shown->setCursorPosition(path ? int(text.size()) : 0);
    if (path) shown->setToolTip(text);
}

// No store method is connected to this box, so showing the name never writes to the record.
void PatchesDialog::showPatchFile() { showText(kPatchFileBox, pathText(settings_.PatchConfigFile)); }

void PatchesDialog::showProgram() {
    // The selection has already moved when currentIndexChanged arrives, so the texts set below are
    // stored back under the new program and not under the one left.
    const int p = selectedProgram();
    showText(kProgramNameBox, fixedFieldText(settings_.ProgramName[p], sizeof settings_.ProgramName[p]));
    showText(kInstrumentBox, pathText(settings_.ProgramInst[p]));
    // A sensitivity of 9 has no entry and clears the selection. storeModSens ignores index -1, so
    // the 9 stays in the record until the user picks an entry.
    comboBox(kModSensBox)->setCurrentIndex(entryFor(settings_.ModSens[p], kModSensEntries));
}

void PatchesDialog::showDrumChannel() {
    comboBox(kDrumChannelBox)->setCurrentIndex(entryFor(settings_.DrumChan, kDrumChannelEntries));
}

void PatchesDialog::showDrumXi() { showText(kDrumXiBox, pathText(settings_.DrumInst[selectedDrumNumber() - 1])); }

// ---- storing the boxes ------------------------------------------------------------

// A name shown unchanged keeps its bytes, whatever their encoding.
void PatchesDialog::storeProgramName() {
    // The reference binds only to an array of exactly 30 chars, so a change of the field's size
    // stops the build here. kMaxNameChars, 29, leaves one byte for the terminating zero.
    char(&name)[30] = settings_.ProgramName[selectedProgram()];
    const QString text = box(kProgramNameBox)->text();
    if (text != fixedFieldText(name, sizeof name)) setText(name, fixedFieldBytes(text, kMaxNameChars));
}

void PatchesDialog::storeModSens() {
    const int entry = comboBox(kModSensBox)->currentIndex();
    if (entry >= 0) settings_.ModSens[selectedProgram()] = int16_t(entry);
}

void PatchesDialog::storeInstrument() {
    const int p = selectedProgram();
    const std::string path = fixedPathBytes(box(kInstrumentBox)->text(), kMaxPathChars);
    if (path == settings_.ProgramInst[p]) return; // showing the program, not changing it
    setText(settings_.ProgramInst[p], path);
    // A key table and a velocity depth belong to the instrument they came with.
    clearInstrumentTables(settings_, p);
}

// "--" is entry 0: no drum channel.
void PatchesDialog::storeDrumChannel() {
    const int entry = comboBox(kDrumChannelBox)->currentIndex();
    if (entry >= 0) settings_.DrumChan = int16_t(entry);
}

void PatchesDialog::storeDrumXi() {
    setText(settings_.DrumInst[selectedDrumNumber() - 1], fixedPathBytes(box(kDrumXiBox)->text(), kMaxPathChars));
}

// ---- patch set files ------------------------------------------------------------------

void PatchesDialog::showMessage(const std::string& text, const std::string& title, bool showHelp) {
    // Messages can contain paths in file system bytes, so the text is decoded as a file name,
    // while the title is read as UTF-8.
    ErrorDialog(this, QFile::decodeName(text.c_str()), QString::fromStdString(title), showHelp ? 1 : 0).Execute();
}

void PatchesDialog::loadPatchSet() {
    const std::optional<std::string> chosen = fileDialogs().open(
        patchFileRequest(this, settings_, kLoadPatchTitle, {.hideReadOnly = true, .fileMustExist = true}));
    if (!chosen) return;
    // The field could not hold the path, and a cut path names another file.
    if (chosen->size() > kMaxPatchFileChars) {
        showMessage(tooLongText(kMaxPatchFileChars).toStdString(), kPatchLoadErrorTitle, false);
        return;
    }
    // Any other file would empty every program: the set in use stays.
    std::error_code error;
    if (std::filesystem::is_regular_file(*chosen, error) && !hasPatchSection(*chosen)) {
        showMessage("The file " + *chosen +
                        " is not a patch set: it has no [Patches] section.\n"
                        "The patch set in use is kept.",
                    kPatchLoadErrorTitle, false);
        return;
    }
    const auto report = [this](const Message& m) { showMessage(m.text, m.title, m.showHelp); };
    if (!LoadPatchSetFile(settings_, *chosen, report)) return;
    rememberFolderOf(settings_.PatchFolder, *chosen);
    showLoadedPatchSet();
    emit patchSetStored();
}

void PatchesDialog::showLoadedPatchSet() {
    showPatchFile();
    showProgram();
    showDrumChannel();
    // The drum number must be back at 1 before the path is shown, because showDrumXi reads the
    // selection. The explicit call is needed too: with 1 already selected no signal would come,
    // and the box would keep the path of the previous set. The blocker avoids showing it twice
    // when the number does change.
    const QSignalBlocker blocker(comboBox(kDrumNumberBox));
    comboBox(kDrumNumberBox)->setCurrentIndex(0);
    showDrumXi();
}

// A patch set that could not be written is reported, and the record goes on
// naming the file it came from.
void PatchesDialog::savePatchSet() {
    const std::optional<std::string> chosen =
        fileDialogs().save(patchFileRequest(this, settings_, kSavePatchTitle, {.hideReadOnly = true}));
    if (!chosen) return;
    const std::string target = patchSavePath(*chosen);
    if (target.size() > kMaxPatchFileChars) {
        showMessage(tooLongText(kMaxPatchFileChars).toStdString(), kPatchSaveErrorTitle, false);
        return;
    }
    const std::string previous = settings_.PatchConfigFile;
    const ReplaceStatus status = SavePatchSetFile(settings_, *chosen);
    if (status != ReplaceStatus::Ok) {
        setText(settings_.PatchConfigFile, previous);
        showMessage("Can't write patch file - " + target + "\n" + replaceStatusText(status), kPatchSaveErrorTitle,
                    false);
    } else {
        rememberFolderOf(settings_.PatchFolder, target);
        emit patchSetStored();
    }
    showPatchFile();
}

void PatchesDialog::importPatchSet() {
    const std::optional<std::string> chosen = fileDialogs().open({this,
                                                                  kInstrumentSetImportFilter,
                                                                  rememberedFolder(settings_.PatchFolder, ""),
                                                                  "",
                                                                  kImportTitle,
                                                                  {.hideReadOnly = true, .fileMustExist = true}});
    if (!chosen) return;
    const auto report = [this](const Message& m) { showMessage(m.text, m.title, m.showHelp); };
    // A SoundFont or TiMidity++ set becomes a whole patch set, loaded as LOAD loads one.
    if (isInstrumentSetFile(*chosen)) {
        if (ImportInstrumentSet(settings_, *chosen, report)) {
            rememberFolderOf(settings_.PatchFolder, *chosen);
            showLoadedPatchSet();
            emit patchSetStored();
            showMessage(importedText(settings_, *chosen, true), kImportedTitle, false);
        }
        return;
    }
    if (ImportUltraSound(settings_, *chosen, report) == ImportResult::Imported) {
        rememberFolderOf(settings_.PatchFolder, *chosen);
        showProgram();
        showMessage(importedText(settings_, *chosen, false), kImportedTitle, false);
    }
}

// ---- instruments ----------------------------------------------------------------------

std::optional<std::string> PatchesDialog::browse(QLineEdit* pathBox, const QString& caption, int16_t xiOnly) {
    std::string file = QFile::encodeName(pathBox->text()).toStdString();
    if (file.empty()) file = rememberedFolder(settings_.XiFolder, currentDirectory()) + "/";
    if (XIFileDialog(this, file, caption, xiOnly).Execute() != 1) return std::nullopt;
    file = chosenPathCase(file);
    rememberFolderOf(settings_.XiFolder, file);
    if (file.size() > kMaxPathChars) {
        showMessage(tooLongText(kMaxPathChars).toStdString(), kPathErrorTitle, false);
        return std::nullopt;
    }
    return file;
}

void PatchesDialog::browseInstrument() {
    const QString caption = QStringLiteral("Select an instrument for MIDI Prog %1").arg(selectedProgram());
    // Setting the text is what stores the choice, through textChanged and storeInstrument. Picking
    // the file already shown raises no signal, and the record holds it anyway.
    if (const std::optional<std::string> file = browse(box(kInstrumentBox), caption, 0))
        showText(kInstrumentBox, pathText(file->c_str()));
}

void PatchesDialog::browseDrumXi() {
    const QString caption = QStringLiteral("Select an instrument for DRUM XI %1").arg(selectedDrumNumber());
    // The last argument of browse is 1 here and 0 for program instruments. The new text reaches
    // the record through storeDrumXi.
    if (const std::optional<std::string> file = browse(box(kDrumXiBox), caption, 1))
        showText(kDrumXiBox, pathText(file->c_str()));
}

// The XI is written beside the WAVE; the user picks it with browse.
void PatchesDialog::createXi() {
    std::string wave = rememberedFolder(settings_.WaveFolder, currentDirectory()) + "/";
    WaveReadOptions options;
    if (WAVFileDialog(this, wave, options, QStringLiteral("Select a WAVE to convert into a XI")).Execute() != 1 ||
        wave.empty())
        return;
    rememberFolderOf(settings_.WaveFolder, wave);
    int16_t key = 0;
    if (NoteDialog(this, QStringLiteral("Select the key of this sample"), key).Execute() != 1) return;
    InPlaceHost* main = inPlaceHost();
    QWidget* host = main ? main->hostWidget() : this;
    const DisabledWhileConverting disabled(host);
    if (ConvertWaveToXi(wave, options, key, waveToXiDialogs(this)) && main)
        main->showStatus(QStringLiteral("Created ") + QFile::decodeName(xiPathForWave(wave).c_str()));
}

// The editor takes the main dialog's place, which keeps the application
// busy until the editor asks to be closed.
void PatchesDialog::editDrumXi() {
    const std::string path = QFile::encodeName(box(kDrumXiBox)->text()).toStdString();
    if (path.empty()) return;
    InPlaceHost* main = inPlaceHost();
    if (!main) return;
    // From here each way out must end the busy state: endBusy when the editor closes during
    // construction, returnAsClient otherwise.
    main->beginBusy();
    auto* editor = new DrumXIDialog(main->hostWidget(), path);
    // An editor that wants to close while it is being constructed does so before closeRequested is
    // connected, so it has to be asked here and deleted directly.
    if (editor->isClosing()) {
        delete editor;
        main->endBusy();
        return;
    }
    // The host widget is the connection's context, so the lambda, which holds a plain pointer to
    // the main dialog, is dropped when that widget is destroyed.
    connect(editor, &DrumXIDialog::closeRequested, main->hostWidget(), [main] { main->returnAsClient(); });
    main->showInPlace(editor);
}

// The page keeps a reference to the settings and hands it to each window it builds, so the record
// must outlive the page.
std::unique_ptr<Page> makePatchesPage(Settings& settings) {
    return std::make_unique<SettingsPage<PatchesDialog>>(kPatchesHelpContext, settings);
}

} // namespace korven::ui
