#include "InfoDialog.h"

#include "ConversionOwner.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/Help.h"
#include "ui/common/MessageDialogIds.h"
#include "ui/common/RememberedFolder.h"
#include "ui/common/VantirDialog.h"
#include "ui/common/YesNoDialog.h"
#include "ui/editors/SampleOptDialog.h"

#include "engine/driver/ConversionErrorText.h"
#include "player/VantirLoader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korven::ui {

namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleFilter = "XM modules (*.xm)|*.xm|All files (*)|*|";
constexpr const char* kSaveAsTitle = "Save the XM Module As";
constexpr const char* kSaveElsewhereText = "\n\nThe conversion is kept: Save As writes the module to another folder.";

// A value label's template text is read into a buffer of 20 characters.
constexpr qsizetype kTemplateTextChars = 19;

// Program names come from patch set files of many origins: UTF-8 when they
// are valid UTF-8, else the bytes as Latin-1.
QString itemText(const std::string& bytes) {
    const QString utf8 = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                                                      : utf8;
}

void fillList(MyList* list, const char* heading, const std::vector<std::string>& items) {
    if (!list) return;
    list->clear();
    list->addItem(QString::fromLatin1(heading));
    for (const std::string& item : items) list->addItem(itemText(item));
}

bool playerIsUsable() { return vantir::HasGenericThunks() && !vantir::OutputDevices().empty(); }

} // namespace

InfoDialog::InfoDialog(ConversionOwner& owner, Settings& settings, const MidiFileInfo& midiFileInfo,
                       ConversionStats& conversionStats)
    : TemplateDialog(kTemplate, nullptr), owner_(owner), settings_(settings), midiFileInfo_(midiFileInfo),
      conversionStats_(conversionStats) {
    setHelpContext(this, kHelpContext);
    attach<MyList>(kProgramList);
    attach<MyList>(kDrumList);
    attachFigureLabels();
    playerUsable_ = playerIsUsable() ? 1 : 0;
    const ConversionResults results = collectResults(midiFileInfo_, conversionStats_, settings_);
    showMidiFileFigures(results.midi);
    showModuleFigures(results);
    fillLists(results);
    connectButtons();
    stabilize();
}

QString InfoDialog::labelText(int id) const {
    const auto* label = control<QLabel>(id);
    return label ? label->text() : QString();
}

// One line each, their colons in one column: the longest name and a
// five-digit value fit every label.
void InfoDialog::attachFigureLabels() {
    std::vector<FigureLabel*> labels;
    for (int id : kFigureLabels)
        if (auto* label = attach<FigureLabel>(id)) {
            label->setWordWrap(false); // the template asks for wrapping, which would hide the value
            labels.push_back(label);
        }
    alignFigureTabs(labels);
}

void InfoDialog::showMidiFileFigures(const MidiFileInfo& m) {
    setValue(kFormat, m.format);
    setValue(kTracks, m.tracks);
    setValue(kMidiChannels, m.channels);
    setValue(kBars, m.bars);
    setValue(kMidiNotes, m.notes);
    setValue(kPan, m.pan);
    setValue(kVolume, m.volume);
    setValue(kExpression, m.expression);
    setValue(kModulation, m.modulation);
    setValue(kPitch, m.pitch);
    setValue(kTempo, m.tempo);
    setValue(kHold, m.hold);
}

void InfoDialog::showModuleFigures(const ConversionResults& r) {
    setValue(kChannels, r.channels); // the magnitude: an automatic count is stored negated
    setValue(kSongLength, r.songLength);
    setValue(kPatterns, r.patterns);
    setValues(kInstruments, r.instruments, r.samples);
    setValue(kNotes, r.notes);
    setValue(kLostNoChannel, r.lostNoChannel);
    setValue(kLostNoInstrument, r.lostNoInstrument);
    setValue(kLostDrums, r.lostDrums);
    setValue(kLostZeroVolume, r.lostZeroVolume);
    setValue(kLostRange, r.lostRange);
    setValue(kLostTotal, r.lostTotal);
}

void InfoDialog::fillLists(const ConversionResults& r) {
    fillList(programList(), "Instruments", undefinedProgramItems(r));
    fillList(drumList(), "Drums", undefinedDrumItems(r));
}

void InfoDialog::setValue(int id, unsigned value) {
    if (auto* label = control<QLabel>(id)) label->setText(templateText(id) + QLatin1Char(' ') + QString::number(value));
}

void InfoDialog::setValues(int id, unsigned value, unsigned inParentheses) {
    if (auto* label = control<QLabel>(id))
        label->setText(QStringLiteral("%1 %2 (%3)").arg(templateText(id)).arg(value).arg(inParentheses));
}

QString InfoDialog::templateText(int id) const {
    const ControlTemplate* c = dialogTemplate().find(id);
    return c ? c->text.left(kTemplateTextChars) : QString();
}

void InfoDialog::connectButtons() {
    connect(button(kSave), &MyButton::clicked, this, &InfoDialog::save);
    connect(button(kSaveAs), &MyButton::clicked, this, &InfoDialog::saveAs);
    connect(button(kCancel), &MyButton::clicked, this, &InfoDialog::cancel);
    connect(button(kPlay), &MyButton::clicked, this, &InfoDialog::playXm);
    connect(button(kSampleOptions), &MyButton::clicked, this, &InfoDialog::editSampleOptimizations);
    connect(button(kHelp), &MyButton::clicked, this, &InfoDialog::help);
}

void InfoDialog::save() {
    if (ended_ || working_ || !owner_.conversion()) return;
    writeModule(modulePathFor(settings_.MidiFile), false);
}

// The dialog opens in the folder last saved to (else the MIDI file's) and
// offers the module's name; a name without an extension gets ".XM".
void InfoDialog::saveAs() {
    if (ended_ || working_ || !owner_.conversion()) return;
    const fs::path module(modulePathFor(settings_.MidiFile));
    const std::string folder = rememberedFolder(settings_.ModuleFolder, module.parent_path().string());
    std::optional<std::string> chosen =
        fileDialogs().save({this, kModuleFilter, folder, module.filename().string(), kSaveAsTitle, {}});
    if (!chosen || chosen->empty()) return;
    if (fs::path(*chosen).extension().empty()) *chosen += ".XM";
    rememberFolderOf(settings_.ModuleFolder, *chosen);
    writeModule(*chosen, true);
}

// A failed save keeps the conversion: the user can choose another folder
// with Save As, or Cancel.
void InfoDialog::writeModule(const std::string& path, bool chosen) {
    Conversion* conversion = owner_.conversion();
    if (!conversion || !replaceConfirmed(path)) return;
    beginWork();
    const bool saved = (chosen ? conversion->SaveAs(path) : conversion->Save()) != 0;
    if (!saved) {
        ErrorDialog(this, QString::fromStdString(ConversionErrorText()) + QLatin1String(kSaveElsewhereText),
                    QStringLiteral("File Error"), 1)
            .Execute();
        endWork();
        if (MyButton* other = button(kSaveAs)) other->setFocus(Qt::OtherFocusReason);
        return;
    }
    owner_.moduleSaved(path);
    endConversion();
}

// An existing module (not the MIDI file itself, which the save refuses
// anyway) is replaced only after YES.
bool InfoDialog::replaceConfirmed(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return true;
    if (fs::equivalent(path, settings_.MidiFile, error)) return true;
    const QFileInfo info(QFile::decodeName(path.c_str()));
    const QString question = QStringLiteral("The module %1 already exists (last changed %2).\nReplace it?")
                                 .arg(QFile::decodeName(path.c_str()),
                                      QLocale::c().toString(info.lastModified(), QStringLiteral("yyyy-MM-dd HH:mm")));
    return YesNoDialog(this, question, QStringLiteral("Replace the Module?"), 0).Execute() == message::kYes;
}

void InfoDialog::cancel() {
    if (ended_ || working_) return;
    endConversion();
}

// The playback dialog releases the compiled image however it ends.
void InfoDialog::playXm() {
    Conversion* conversion = owner_.conversion();
    if (ended_ || working_ || !playerUsable_ || !conversion) return;
    beginWork();
    if (conversion->Compile()) {
        VantirDialog(this, *conversion).Execute();
    } else {
        conversion->ReleaseImage();
        ErrorDialog(this, QString::fromStdString(ConversionErrorText()), QStringLiteral("XM Compilation Error"), 1)
            .Execute();
    }
    endWork();
}

// The options chosen are used by the next compile (SAVE or Play XM).
void InfoDialog::editSampleOptimizations() {
    if (ended_ || working_) return;
    if (conversionStats_.samples == 0) {
        ErrorDialog(this, QStringLiteral("There are no samples to optimize!"), QStringLiteral("Sample Optimizations"), 0)
            .Execute();
        return;
    }
    SampleOptDialog(this, settings_, conversionStats_).Execute();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    update();
}

void InfoDialog::help() { showHelpTopic(kHelpContext); }

void InfoDialog::reject() { cancel(); }

void InfoDialog::beginWork() {
    working_ = 1;
    stabilize();
    setCursor(Qt::WaitCursor);
}

void InfoDialog::endWork() {
    working_ = 0;
    stabilize();
    unsetCursor();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    update();
}

// Every control is disabled while SAVE or Play XM works; Play XM stays
// disabled, and is drawn dimmed, without a usable player.
void InfoDialog::stabilize() {
    for (QWidget* c : controls()) c->setEnabled(working_ == 0);
    if (MyButton* play = button(kPlay)) {
        play->setDimmed(playerUsable_ == 0);
        play->setEnabled(working_ == 0 && playerUsable_ != 0);
    }
}

// The conversion, and with it what this dialog shows, is gone afterwards;
// the main dialog deletes this dialog once the current handler has returned.
void InfoDialog::endConversion() {
    ended_ = true;
    owner_.endConversion();
}

} // namespace korven::ui
