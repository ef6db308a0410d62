// What the MIDI File page's window needs of the page: the directory it
// lists and the preview it plays. The page is that control; the window
// knows it only by this, so that it does not depend on the page.
#pragma once

#include <string>

class QWidget;

namespace korven::ui {

class MidiPreviewControl {
public:
    // The directory the window lists (kept while the window comes and goes).
    virtual std::string& directory() = 0;
    // There is an output the preview can play on.
    virtual bool previewHasOutput() = 0;
    virtual bool playing() const = 0;
    // Play when nothing plays (a failure is shown over `owner`), stop otherwise.
    virtual void playOrStop(QWidget* owner) = 0;

protected:
    ~MidiPreviewControl() = default;
};

} // namespace korven::ui
