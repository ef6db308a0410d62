/*
 * Owns the Settings record and the six pages, shows one page window at a time and runs the
 * conversion. Construction loads the settings and patch set, builds the pages on that record and
 * opens the first; destruction saves the settings. A conversion or the drum editor makes the
 * dialog busy and puts its view in the frame in place of this dialog, and returnAsClient undoes
 * both.
 */
#include "korvenDialog.h"

#include "BusyFlag.h"
#include "ChannelsDialog.h"
#include "EventsDialog.h"
#include "InfoDialog.h"
#include "MainDialogIds.h"
#include "MainFrame.h"
#include "MidiFilePage.h"
#include "OptimizDialog.h"
#include "PatchesDialog.h"
#include "PreviewSettings.h"
#include "QuantizDialog.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/Help.h"

#include "engine/midi/MidiFile.h"
#include "platform/CurrentDirectory.h"
#include "settings/DefaultPatchSet.h"
#include "settings/PatchSetFile.h"
#include "settings/SettingsFile.h"

#include <filesystem>

namespace korven::ui {

using namespace main_dialog;

namespace {

// Each thread has its own pointer, so inPlaceHost() gives nullptr on a thread that did not create
// the dialog.
thread_local korvenDialog* tMainDialog = nullptr;

void showMessage(QWidget* owner, const Message& message) {
    ErrorDialog(owner, QString::fromStdString(message.text), QString::fromStdString(message.title),
                message.showHelp ? 1 : 0)
        .Execute();
}

} // namespace

InPlaceHost* inPlaceHost() { return tMainDialog; }

korvenDialog::korvenDialog(Options options, QWidget* parent)
    : TemplateDialog(kTemplate, parent), settings_(std::make_unique<Settings>(zeroSettings())),
      startDirectory_(currentDirectory()) {
    tMainDialog = this;
    setCurrentSettings(settings_.get());
    setApplicationBusy(false);
    loadSettings();
    buildPages(options);
    chooseStartFile(options.midiFile);
    connectButtons();
    selectPage(MidiFile);
}

korvenDialog::~korvenDialog() {
    // Saving comes first, while the record still exists.
    end();
    // The pages' windows go before the record they show.
    for (auto& page : pages_) page.reset();
    // Cleared only if it still names this record, so that another one set since then stays
    // current.
    if (&currentSettings() == settings_.get()) setCurrentSettings(nullptr);
    if (tMainDialog == this) tMainDialog = nullptr;
}

void korvenDialog::loadSettings() {
    LoadSettings(*settings_, [this](const Message& m) { showMessage(this, m); });
    // Placed between the two loads so that the patch set is read under the file name this call
    // leaves in the record.
    useBundledPatchSetWhenAbsent(*settings_);
    StartupPatchLoad(*settings_, [this](const Message& m) { showMessage(this, m); });
}

void korvenDialog::buildPages(const Options& options) {
    MidiPreviewConfig preview = options.preview.value_or(MidiPreviewConfig{});
    if (!options.preview) preview.soundFont = readSoundFontSetting();
    // Copied before preview is moved into the page; end() saves this copy.
    soundFont_ = preview.soundFont;
    pages_[MidiFile - 1] = std::make_unique<MidiFilePage>(*settings_, std::move(preview));
    pages_[Channels - 1] = std::make_unique<SettingsPage<ChannelsDialog>>(kPages[Channels - 1].helpContext, *settings_);
    pages_[Events - 1] = std::make_unique<SettingsPage<EventsDialog>>(kPages[Events - 1].helpContext, *settings_);
    pages_[Quantization - 1] =
        std::make_unique<SettingsPage<QuantizDialog>>(kPages[Quantization - 1].helpContext, *settings_);
    pages_[Optimization - 1] =
        std::make_unique<SettingsPage<OptimizDialog>>(kPages[Optimization - 1].helpContext, *settings_);
    pages_[Patches - 1] = makePatchesPage(*settings_);
}

void korvenDialog::chooseStartFile(const std::string& path) {
    if (path.empty()) return;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(path, error).lexically_normal();
    // A path as long as the field is refused as well, since the terminating zero needs a byte. A
    // refused file leaves the one from the settings in place.
    if (error || file.string().size() >= sizeof settings_->MidiFile || !IsConvertibleMidiFile(file.string())) return;
    setText(settings_->MidiFile, file.string());
    // The cast relies on buildPages having put a MidiFilePage in this slot.
    static_cast<MidiFilePage&>(page(MidiFile)).directory() = file.parent_path().string();
}

void korvenDialog::connectButtons() {
    connect(button(kConvertButton), &MyButton::clicked, this, &korvenDialog::convert);
    connect(button(kExitButton), &MyButton::clicked, this, [this] {
        // Closes the top-level window that holds the dialog, not the dialog alone.
        if (QWidget* w = window()) w->close();
    });
    connect(button(kHelpButton), &MyButton::clicked, this, &korvenDialog::help);
    for (int n = 1; n <= kPageCount; ++n)
        connect(button(kPages[n - 1].button), &MyButton::clicked, this, [this, n] { selectPage(n); });
}

void korvenDialog::selectPage(int number) {
    if (number < 1 || number > kPageCount) return;
    // Choosing the page already shown only moves the focus back to it. Otherwise the old window is
    // destroyed before the new one is created, and 0 as the current page means that none is shown
    // yet.
    if (number != currentPage_) {
        if (currentPage_ != 0) {
            page(currentPage_).destroyWindow();
            button(kPages[currentPage_ - 1].button)->setActive(false);
        }
        button(kPages[number - 1].button)->setActive(true);
        page(number).createWindow(this);
        currentPage_ = number;
    }
    page(number).focusWindow();
}

void korvenDialog::help() {
    if (currentPage_ != 0) showHelpTopic(page(currentPage_).helpContext());
}

void korvenDialog::convert() {
    beginBusy();
    conversion_ = RunConvert(*settings_, [this](const Message& m) { showMessage(this, m); });
    // After success the dialog stays busy until the results view returns; only a failure ends the
    // busy state here.
    if (conversion_) showResults();
    else cleanUpAfterFailure();
}

void korvenDialog::beginBusy() {
    setApplicationBusy(true);
    setChildrenEnabled(false);
    setCursor(Qt::WaitCursor);
}

void korvenDialog::endBusy() {
    setChildrenEnabled(true);
    unsetCursor();
    if (frame_) {
        frame_->activateWindow();
        frame_->setFocus(Qt::OtherFocusReason);
    }
    // The flag is cleared last, once the controls are usable again.
    setApplicationBusy(false);
}

// The buttons and the page shown; controls the page disabled itself stay so.
void korvenDialog::setChildrenEnabled(bool enabled) {
    for (int id : {kConvertButton, kExitButton, kHelpButton}) button(id)->setEnabled(enabled);
    for (const PageEntry& entry : kPages) button(entry.button)->setEnabled(enabled);
    if (currentPage_ != 0)
        if (TemplateDialog* w = page(currentPage_).window()) w->setEnabled(enabled);
}

void korvenDialog::showResults() {
    if (frame_) frame_->showNormal();
    // A results view set from outside replaces the standard one.
    QWidget* view = resultsView_ ? resultsView_(*this, *conversion_)
                                 : new InfoDialog(*this, *settings_, conversion_->midiInfo(), conversion_->stats());
    showInPlace(view);
}

void korvenDialog::showInPlace(QWidget* view) {
    // Remembered so that returnAsClient can remove it, with or without a frame.
    inPlace_ = view;
    if (!frame_) {
        view->show();
        return;
    }
    frame_->setClient(view);
    frame_->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

// The view may be the one asking (its own button): it is destroyed once
// its handler has returned.
void korvenDialog::returnAsClient() {
    if (frame_) frame_->setClient(this);
    if (inPlace_) {
        inPlace_->hide();
        inPlace_->deleteLater();
    }
    // With the pointer cleared, a second call does not schedule the same view for deletion again.
    inPlace_ = nullptr;
    endBusy();
}

void korvenDialog::endConversion() {
    conversion_.reset();
    returnAsClient();
}

void korvenDialog::cleanUpAfterFailure() {
    // A negative value would otherwise stay in the record, which end() saves.
    if (settings_->Channels < 0) settings_->Channels = 0;
    endBusy();
}

// The patch set is not saved here: only the Patches page's SAVE writes it.
void korvenDialog::end() {
    conversion_.reset();
    // The directory was noted at construction, so a later change of the current directory does not
    // move the settings file.
    SaveSettings(*settings_, startDirectory_);
    saveSoundFontSetting(soundFont_, startDirectory_);
}

} // namespace korven::ui
