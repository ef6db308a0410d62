// The application started in a fresh directory: its own KORVEN.INI (no
// patch set unless a test names one), no user configuration, no audio
// output, and every message dialog it opens recorded and closed.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GuiTestHelpers.h"
#include "fixtures/TempDir.h"
#include "ui/main/korvenApp.h"

namespace korven::test {

// A preview configuration without any audio output.
ui::MidiPreviewConfig silentPreview();

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;

    // KORVEN.INI of the start directory; call before start().
    void writeSettingsFile(const std::string& configLines);
    // Starts the application in the temporary directory.
    void start(ui::MidiPreviewConfig preview = silentPreview());
    // Starts it as the command line `korven MIDI-FILE` does.
    void startWithFile(const std::string& midiFile);
    // Ends it: the frame and the main dialog are destroyed, the settings saved.
    void stop();

    ui::korvenApp& app() { return *app_; }
    ui::korvenDialog& dialog() { return app_->mainDialog(); }
    Settings& settings() { return dialog().settings(); }
    // Clicks a button of the main dialog (a page button, CONVERT, HELP, EXIT).
    void click(int buttonId);
    // The page window shown, as its class.
    template <class W>
    W* pageWindow() {
        return qobject_cast<W*>(dialog().page(dialog().currentPage()).window());
    }
    // A MIDI file in the temporary directory.
    std::string writeMidi(const std::string& name, const std::vector<uint8_t>& bytes);

    TempDir dir_;
    MessageCatcher messages_;

private:
    std::optional<std::string> previousXdg_;
    std::unique_ptr<CurrentDirectory> cwd_;
    std::unique_ptr<ui::korvenApp> app_;
};

} // namespace korven::test
