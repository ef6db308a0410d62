/*
 * Owns the MIDI preview, the playing flag and the listed folder, so that they do not depend on the
 * page's window. playOrStop starts or stops the preview, and its finished signal leads to
 * previewEnded; both changes reach the button through updateControls if a window exists.
 */
#include "MidiFilePage.h"

#include "ui/common/RememberedFolder.h"

#include "MIDIFileDialog.h"

#include "ui/common/ErrorDialog.h"

#include "platform/CurrentDirectory.h"

namespace korven::ui {

namespace {

inline constexpr const char* kPlaybackErrorTitle = "MIDI playback error";

} // namespace

MidiFilePage::MidiFilePage(Settings& settings, MidiPreviewConfig previewConfig)
    : Page(kHelpContext), settings_(settings), directory_(rememberedFolder(settings.MidiFolder, currentDirectory())),
      preview_(std::move(previewConfig)) {
    connect(&preview_, &MidiPreview::finished, this, &MidiFilePage::previewEnded);
}

// The preview ends with the page object, silently.
void MidiFilePage::rememberDirectory() { setText(settings_.MidiFolder, directory_); }

// preview_ is destroyed after this body has run; a finished signal sent then would call
// previewEnded on a page already half gone.
MidiFilePage::~MidiFilePage() { disconnect(&preview_, nullptr, this, nullptr); }

TemplateDialog* MidiFilePage::buildWindow(QWidget* parent) { return new MIDIFileDialog(parent, settings_, *this); }

// Null when there is no window, so callers test the result.
MIDIFileDialog* MidiFilePage::shownWindow() const { return qobject_cast<MIDIFileDialog*>(window()); }

void MidiFilePage::playOrStop(QWidget* owner) {
    if (playing_) {
        preview_.stop(); // previewEnded resets the flag and the button
        return;
    }
    std::string error;
    if (!preview_.play(settings_.MidiFile, error)) {
        ErrorDialog(owner, QString::fromStdString(error), kPlaybackErrorTitle, 0).Execute();
        return;
    }
    // Set only once play has succeeded; after an error the next press tries to play again.
    playing_ = 1;
    if (MIDIFileDialog* w = shownWindow()) w->updateControls();
}

void MidiFilePage::previewEnded() {
    playing_ = 0;
    if (MIDIFileDialog* w = shownWindow()) w->updateControls();
}

} // namespace korven::ui
