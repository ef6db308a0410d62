/*
 * Runs the main dialog around one Settings record, which is loaded first, handed to the pages and
 * the conversion by reference, and written back at the end. A page's window exists just while that
 * page is selected. CONVERT turns the busy state on; a failure clears it at once, while after a
 * success the results view takes the dialog's place in the frame and the state lasts until
 * returnAsClient(). A second copy of the record, taken when the patch set is loaded or saved,
 * tells the exit whether the set has unsaved changes.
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
#include "korvenApp.h"

#include "ui/common/ErrorDialog.h"
#include "ui/common/FileDialogs.h"
#include "ui/common/Help.h"
#include "ui/common/MessageDialogIds.h"
#include "ui/common/ProgressGadget.h"
#include "ui/common/RememberedFolder.h"
#include "ui/common/SaveChangesDialog.h"

#include "engine/midi/MidiFile.h"
#include "platform/CurrentDirectory.h"
#include "settings/DefaultPatchSet.h"
#include "settings/PatchSetFile.h"
#include "settings/SettingsFile.h"

#include <QFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace korven::ui {

using namespace main_dialog;

namespace {

// Set by the constructor and cleared by the destructor only if it still points to that dialog, so
// with two dialogs on a thread the later one stays reachable. It is null when there is none.
thread_local korvenDialog* tMainDialog = nullptr;

void showMessage(QWidget* owner, const Message& message) {
    ErrorDialog(owner, QString::fromStdString(message.text), QString::fromStdString(message.title),
                message.showHelp ? 1 : 0)
        .Execute();
}

// "A higher quantization value" leaves open which way is higher: the
// message goes on to say what to choose on the Quantization page.
std::string quantizationAdvice(const std::string& text, const Settings& s) {
    // Other messages get an empty string, so the caller can append the result without a check.
    // Quantize counts from the finest grid: 0 is 1/64, and 2 or more is 1/16.
    if (text.find("quantization value") == std::string::npos) return {};
    const bool finer = text.find("LOWER") != std::string::npos;
    if (finer)
        return s.Quantize == 0 ? "\nThe grid is the finest already, 1/64."
                               : "\nA lower value is a finer grid: choose 1/32 or 1/64 on the Quantization page.";
    // Tested before the grid itself: with Quantize at 1 and the box checked, advice to choose 1/16
    // or check the box would be of no use.
    if (s.AutoQuantize != 0) return "\nEven the coarsest grid, 1/16, was tried (\"Coarser grid when needed\").";
    if (s.Quantize >= 2) return "\nThe grid is the coarsest already, 1/16.";
    return "\nA higher value is a coarser grid: choose 1/32 or 1/16 on the Quantization page, or check \"Coarser "
           "grid when needed\".";
}

// Why a file named on the command line is not taken.
std::string unconvertibleFileText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "Can't open the file " + path + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "Can't open the file " + path + ": " + std::strerror(EISDIR);
    // stat() succeeds on a file the user may not read, so only opening it brings out a missing
    // permission. Directories are sorted out before, as opening one for reading can succeed.
    if (FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
    else return "Can't open the file " + path + ": " + std::strerror(errno);
    return "The file " + path + " is not a MIDI file that can be converted (a Standard MIDI File of format 0 or 1).";
}

} // namespace

InPlaceHost* inPlaceHost() { return tMainDialog; }

// The order matters: the record is loaded before the pages are built on it, and the start file is
// chosen before the first page is selected, so that the page's window is created with that file
// and directory in place. No frame is set yet during construction.
korvenDialog::korvenDialog(Options options, QWidget* parent)
    : TemplateDialog(kTemplate, parent), settings_(std::make_unique<Settings>(zeroSettings())),
      startDirectory_(currentDirectory()) {
    tMainDialog = this;
    setCurrentSettings(settings_.get());
    setApplicationBusy(false);
    loadSettings();
    patchSetStored();
    buildPages(options);
    chooseStartFile(options.midiFile);
    connectButtons();
    selectPage(MidiFile);
}

korvenDialog::~korvenDialog() {
    // Needs the MIDI File page, whose directory goes into the settings, so it runs before the
    // pages are destroyed.
    end();
    // The pages' windows go before the record they show.
    for (auto& page : pages_) page.reset();
    // Another dialog may have registered its own record since; that one is left alone.
    if (&currentSettings() == settings_.get()) setCurrentSettings(nullptr);
    if (tMainDialog == this) tMainDialog = nullptr;
}

void korvenDialog::loadSettings() {
    LoadSettings(*settings_, [this](const Message& m) { showMessage(this, m); });
    useBundledPatchSetWhenAbsent(*settings_);
    StartupPatchLoad(*settings_, [this](const Message& m) { showMessage(this, m); });
}

void korvenDialog::buildPages(const Options& options) {
    MidiPreviewConfig preview = options.preview.value_or(MidiPreviewConfig{});
    if (!options.preview) preview.soundFont = readSoundFontSetting();
    // Copied before the configuration is moved into the page. end() writes this value back, also
    // when it came from the options and not from the settings file.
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

// A file that can't be the MIDI file to convert is named with the reason,
// and none is chosen.
void korvenDialog::chooseStartFile(const std::string& path) {
    if (path.empty()) return;
    const auto refuse = [this](const std::string& text) { showMessage(this, {text, "MIDI File Error", false}); };
    std::error_code error;
    // The absolute form gives parent_path() below a full directory even for a bare file name.
    // Normalizing works on the text alone: /a/b/../c.mid becomes /a/c.mid without following links.
    const std::filesystem::path file = std::filesystem::absolute(path, error).lexically_normal();
    if (error) {
        refuse("Can't open the file " + path + ": " + error.message());
        return;
    }
    // The field also holds the terminating zero byte: in a field of 256 bytes a path of 255 would
    // fit and one of 256 is refused.
    if (file.string().size() >= sizeof settings_->MidiFile) {
        refuse("The path of the file " + path + " is too long to convert it.");
        return;
    }
    if (!IsConvertibleMidiFile(file.string())) {
        refuse(unconvertibleFileText(file.string()));
        return;
    }
    setText(settings_->MidiFile, file.string());
    static_cast<MidiFilePage&>(page(MidiFile)).directory() = file.parent_path().string();
}

void korvenDialog::connectButtons() {
    connect(button(kConvertButton), &MyButton::clicked, this, &korvenDialog::convert);
    connect(button(kExitButton), &MyButton::clicked, this, [this] {
        // Closes the window around the dialog and does not quit directly, so EXIT passes through
        // the same question about unsaved changes as the frame's close box.
        if (QWidget* w = window()) w->close();
    });
    connect(button(kHelpButton), &MyButton::clicked, this, &korvenDialog::help);
    for (int n = 1; n <= kPageCount; ++n)
        connect(button(kPages[n - 1].button), &MyButton::clicked, this, [this, n] { selectPage(n); });
}

void korvenDialog::selectPage(int number) {
    if (number < 1 || number > kPageCount) return;
    // Selecting the page already shown only moves the focus, so its window and whatever is in its
    // controls are kept.
    if (number != currentPage_) {
        if (currentPage_ != 0) {
            page(currentPage_).destroyWindow();
            button(kPages[currentPage_ - 1].button)->setActive(false);
        }
        button(kPages[number - 1].button)->setActive(true);
        TemplateDialog* window = page(number).createWindow(this);
        // The window is new on each change of page, so the connection has to be made again each
        // time; the old one ended with the old window.
        if (auto* patches = qobject_cast<PatchesDialog*>(window))
            connect(patches, &PatchesDialog::patchSetStored, this, &korvenDialog::patchSetStored);
        currentPage_ = number;
        setHelpContext(this, page(number).helpContext());
    }
    page(number).focusWindow();
}

void korvenDialog::help() {
    if (currentPage_ != 0) showHelpTopic(page(currentPage_).helpContext());
}

// A MIDI file error names the file, and for a file that can't be opened
// the system's reason.
void korvenDialog::convert() {
    // Stays in force after a success, because the results view still works on the conversion;
    // returnAsClient() ends it.
    beginBusy();
    conversion_ = RunConvert(*settings_, [this](const Message& m) {
        Message shown = m;
        if (m.title == "MIDI File Error" && settings_->MidiFile[0] != '\0') {
            const std::string file = settings_->MidiFile;
            shown.text += "\n" + file;
            // The message carries no system reason, so the file is examined again here. If stat()
            // succeeds and it is no directory, just the file name is added.
            if (MidiError == MidiErrOpen) {
                struct stat st {};
                if (::stat(file.c_str(), &st) != 0) shown.text += ": " + std::string(std::strerror(errno));
                else if (S_ISDIR(st.st_mode)) shown.text += ": " + std::string(std::strerror(EISDIR));
            }
        }
        // Searches the original text and not the extended one, so a file name containing
        // "quantization value" or "LOWER" can't bring up the wrong advice.
        shown.text += quantizationAdvice(m.text, *settings_);
        showMessage(this, shown);
    });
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
    // Cleared last, so a request to end the session is refused until the controls are usable
    // again.
    setApplicationBusy(false);
}

// The buttons and the page shown; controls the page disabled itself stay so.
void korvenDialog::setChildrenEnabled(bool enabled) {
    for (int id : {kConvertButton, kExitButton, kHelpButton}) button(id)->setEnabled(enabled);
    for (const PageEntry& entry : kPages) button(entry.button)->setEnabled(enabled);
    // The page is disabled as a whole, not control by control. Qt remembers which children were
    // disabled on their own and leaves them so when the parent is enabled again.
    if (currentPage_ != 0)
        if (TemplateDialog* w = page(currentPage_).window()) w->setEnabled(enabled);
}

// The results name the MIDI file in the bottom bar while they are shown.
void korvenDialog::showResults() {
    if (frame_) frame_->showNormal();
    // endConversion() recognizes this text by its opening words "Results of "; a change here has
    // to be made there too.
    showStatus(QStringLiteral("Results of ") + QFile::decodeName(settings_->MidiFile));
    QWidget* view = resultsView_ ? resultsView_(*this, *conversion_)
                                 : new InfoDialog(*this, *settings_, conversion_->midiInfo(), conversion_->stats());
    showInPlace(view);
}

void korvenDialog::showInPlace(QWidget* view) {
    inPlace_ = view;
    // Without a frame the view opens as it is and this dialog stays where it is; returnAsClient()
    // handles both cases.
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
    inPlace_ = nullptr;
    endBusy();
}

// A conversion left without saving gives the bar its notice back.
void korvenDialog::endConversion() {
    conversion_.reset();
    // After a save the bar reads "Saved ..." and is kept; only a text still starting with "Results
    // of " is replaced.
    if (frame_ && frame_->bottomBar()->text().startsWith(QStringLiteral("Results of ")))
        showStatus(QString::fromLatin1(kProductNotice));
    returnAsClient();
}

void korvenDialog::moduleSaved(const std::string& path) {
    showStatus(QStringLiteral("Saved ") + QFile::decodeName(path.c_str()));
}

void korvenDialog::showStatus(const QString& text) {
    if (frame_) frame_->bottomBar()->setText(text);
}

void korvenDialog::cleanUpAfterFailure() {
    // There is no conversion whose destruction could reset the count, so it is done here: -8
    // becomes 0, while 8 stays 8.
    if (settings_->Channels < 0) settings_->Channels = 0;
    endBusy();
}

// Also called after a startup load that failed: whatever the record holds then becomes the state
// to compare with, so the failure itself does not count as a change.
void korvenDialog::patchSetStored() { storedPatchSet_ = std::make_unique<Settings>(*settings_); }

bool korvenDialog::patchSetChanged() const { return storedPatchSet_ && !samePatchSet(*storedPatchSet_, *settings_); }

bool korvenDialog::confirmExit() {
    if (patchSetChanged()) {
        const QString file = settings_->PatchConfigFile[0] != '\0' ? QFile::decodeName(settings_->PatchConfigFile)
                                                                   : QStringLiteral("a new patch set file");
        const int answer = SaveChangesDialog(this,
                                             QStringLiteral("The patch set has changed since it was loaded or saved.\n"
                                                            "Save the changes to %1?")
                                                 .arg(file),
                                             QStringLiteral("Unsaved Patch Set"))
                               .Execute();
        // Any other answer counts as cancelling. A save that fails or is abandoned in the file
        // dialog also keeps the application open, so the changes are not lost.
        if (answer != message::kSave && answer != message::kDiscard) return false;
        if (answer == message::kSave && !savePatchSetForExit()) return false;
    }
    // A failure here is reported but does not stop the exit.
    reportUnsavedSettings();
    return true;
}

// To the file the set came from; a set without one, or from the bundled
// file (which belongs to the installation), is given a name first.
bool korvenDialog::savePatchSetForExit() {
    std::string path = settings_->PatchConfigFile;
    if (path.empty() || path == bundledPatchSetPath().value_or("")) {
        const std::optional<std::string> chosen = fileDialogs().save({this,
                                                                      kPatchFileFilter,
                                                                      rememberedFolder(settings_->PatchFolder, ""),
                                                                      kDefaultPatchFile,
                                                                      kSavePatchTitle,
                                                                      {.hideReadOnly = true}});
        if (!chosen) return false;
        path = *chosen;
    }
    const std::string previous = settings_->PatchConfigFile;
    const ReplaceStatus status = SavePatchSetFile(*settings_, path);
    if (status != ReplaceStatus::Ok) {
        // Puts the former name back, so the settings written later don't name a file that could
        // not be saved.
        setText(settings_->PatchConfigFile, previous);
        showMessage(this, {"Can't write patch file - " + patchSavePath(path) + "\n" + replaceStatusText(status),
                           "Patch File Save Error", false});
        return false;
    }
    // Folder and comparison copy are updated only after a successful write; from then on
    // patchSetChanged() is false until the next edit.
    rememberFolderOf(settings_->PatchFolder, path);
    patchSetStored();
    return true;
}

// The settings are written again when the dialog goes; this write is the
// one that can still tell the user.
void korvenDialog::reportUnsavedSettings() {
    static_cast<MidiFilePage&>(page(MidiFile)).rememberDirectory();
    // Cleared first so that a value found afterwards comes from this save, and copied right after
    // it because building the text can change errno. If it is still 0, the message gives no
    // reason.
    errno = 0;
    if (SaveSettings(*settings_, startDirectory_)) return;
    const int reason = errno;
    std::string text = "The settings could not be saved to " + settingsWritePath(startDirectory_);
    if (reason != 0) text += ": " + std::string(std::strerror(reason));
    text += "\nThe changes made in this session are not kept.";
    showMessage(this, {text, "Settings File Error", false});
}

// The patch set is saved only by the Patches page's SAVE and by the exit's
// question; the settings are saved here.
void korvenDialog::end() {
    // Goes before the save, because destroying the conversion sets an automatic channel count back
    // to 0 and the file should receive that value. This matters when the dialog is destroyed while
    // results are shown.
    conversion_.reset();
    if (pages_[MidiFile - 1]) static_cast<MidiFilePage&>(page(MidiFile)).rememberDirectory();
    // Uses the directory noted at construction, since the current one may have changed during the
    // session.
    SaveSettings(*settings_, startDirectory_);
    saveSoundFontSetting(soundFont_, startDirectory_);
}

} // namespace korven::ui
