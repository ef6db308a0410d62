// The MIDI File page object: the directory the page lists and the MIDI
// preview, both kept while the page's window comes and goes, so that the
// page returns to the same directory and a preview plays on while other
// pages are shown.
#pragma once

#include "MidiPreview.h"
#include "MidiPreviewControl.h"
#include "Page.h"

#include <string>

namespace korven::ui {

class MIDIFileDialog;

class MidiFilePage : public Page, public MidiPreviewControl {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 10010;

    // The page directory starts in the folder the page listed last (the
    // settings' MidiFolder), else the process's current directory.
    MidiFilePage(Settings& settings, MidiPreviewConfig previewConfig);
    ~MidiFilePage() override;

    std::string& directory() override { return directory_; }
    // Remembers the directory shown in the settings (MidiFolder).
    void rememberDirectory();
    MidiPreview& preview() { return preview_; }
    bool previewHasOutput() override { return preview_.hasOutputDevice(); }
    bool playing() const override { return playing_ != 0; }

    // Play when nothing plays (a failure is shown over `owner`), stop otherwise.
    void playOrStop(QWidget* owner) override;

protected:
    TemplateDialog* buildWindow(QWidget* parent) override;

private:
    void previewEnded();
    MIDIFileDialog* shownWindow() const;

    Settings& settings_;
    std::string directory_;
    int16_t playing_ = 0;
    MidiPreview preview_;
};

} // namespace korven::ui
