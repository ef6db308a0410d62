// Helpers of the Patches page and drum XI editor tests: file dialogs that
// answer from a script, answering the browsers, the WAVE dialog and the note
// dialog as a user does, the XI on disk as the access layer reads it, WAVE
// fixtures and screenshots.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/common/FileDialogs.h"
#include "ui/common/FileList.h"
#include "ui/common/NoteDialog.h"
#include "ui/common/WAVFileDialog.h"

#include "instruments/formats/XiFormat.h"

class QWidget;

namespace korven::test {

// Installed for its lifetime: every open or save dialog is recorded and
// answered with the next scripted path (nothing left: cancelled).
class ScriptedFileDialogs : public ui::FileDialogs {
public:
    struct Call {
        std::string kind; // "open" or "save"
        ui::FileDialogRequest request;
    };

    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    // The answer to the next dialog: a path, or nothing for Cancel.
    void answer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
    const std::vector<Call>& calls() const { return calls_; }

    std::optional<std::string> open(const ui::FileDialogRequest& request) override;
    std::optional<std::string> save(const ui::FileDialogRequest& request) override;

private:
    std::optional<std::string> next(const char* kind, const ui::FileDialogRequest& request);

    ui::FileDialogs* previous_;
    std::deque<std::optional<std::string>> answers_;
    std::vector<Call> calls_;
};

// Selects the first entry with this name and presses the space bar on it;
// false when there is none.
bool openEntry(ui::FileList& list, const std::string& name);

// Opens the WAVE `name` of the dialog's directory, sets both trigger levels
// and Maximize Volume, and presses OK.
void chooseWave(ui::WAVFileDialog& dialog, const std::string& name, int startLevel = 0, int endLevel = 0,
                bool maximize = false);
// Selects `note` and presses OK.
void chooseNote(ui::NoteDialog& dialog, int note);
// The notes the dialog offers.
std::vector<int> offeredNotes(const ui::NoteDialog& dialog);

// The XI at `path` as the access layer reads it.
struct XiOnDisk {
    bool isXi = false;
    std::string name;
    int sampleCount = 0;
    std::array<uint8_t, 96> noteMap{};
    std::vector<SampleHeader> samples;
};
XiOnDisk readXiOnDisk(const std::string& path);
// The name field of a sample header as text.
std::string sampleName(const SampleHeader& sample);

// A mono 16-bit WAVE of `count` samples at `rate`: a loud tone between two
// quiet stretches of `quiet` samples each.
void writeToneWave(const std::string& path, uint32_t rate, size_t count, size_t quiet = 0);

// Saves the widget as <build>/screenshots/<name>.png and checks that nothing
// in it is clipped or drawn over.
void saveScreenshot(QWidget& widget, const char* name);
// The same for a widget of its own: shown first, once its window is exposed.
void showAndSaveScreenshot(QWidget& widget, const char* name);

} // namespace korven::test
