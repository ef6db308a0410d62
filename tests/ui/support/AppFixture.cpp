/*
 * Runs the application inside a temporary directory and puts the process back afterwards. The
 * constructor redirects XDG_CONFIG_HOME and writes a first KORVEN.INI, a start function changes
 * the current directory and then creates the application, and stop() undoes that in reverse. The
 * destructor stops the application before it restores the environment, so that whatever is saved
 * on the way out still goes to the temporary directory.
 */
#include "AppFixture.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>

#include "ui/common/FileLister.h"
#include "ui/common/MessageDialog.h"
#include "ui/main/BusyFlag.h"
#include "ui/main/MainFrame.h"

namespace korven::test {

namespace fs = std::filesystem;

ui::MidiPreviewConfig silentPreview() {
    ui::MidiPreviewConfig config;
    config.audioDrivers.clear();
    return config;
}

AppTest::AppTest() {
    // Copied into a string, since setenv() may invalidate the pointer; no value means that the
    // variable was not set and has to be unset again.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) previousXdg_ = xdg;
    setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
    ui::forgetRootDirectories();
    writeSettingsFile("PatchConfigFile=\r\n");
}

AppTest::~AppTest() {
    stop();
    if (previousXdg_) setenv("XDG_CONFIG_HOME", previousXdg_->c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    ui::setApplicationBusy(false);
}

void AppTest::writeSettingsFile(const std::string& configLines) {
    writeTextFile(dir_.file("KORVEN.INI"), "[Config]\r\n" + configLines);
}

void AppTest::start(ui::MidiPreviewConfig preview) {
    cwd_ = std::make_unique<CurrentDirectory>(dir_.path());
    app_ = std::make_unique<ui::korvenApp>(ui::korvenDialog::Options{std::move(preview), {}});
    app_->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app_->frame()));
}

void AppTest::startWithFile(const std::string& midiFile) {
    cwd_ = std::make_unique<CurrentDirectory>(dir_.path());
    ui::korvenDialog::Options options{silentPreview(), {}};
    options.midiFile = midiFile;
    app_ = std::make_unique<ui::korvenApp>(std::move(options));
    app_->showMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app_->frame()));
}

void AppTest::stop() {
    // May run twice, from a test and again from the destructor: resetting an empty pointer does
    // nothing.
    ui::setApplicationBusy(false);
    app_.reset();
    cwd_.reset();
}

void AppTest::click(int buttonId) {
    ui::MyButton* button = dialog().button(buttonId);
    // Leaves only click(); the calling test goes on.
    ASSERT_NE(button, nullptr) << buttonId;
    QTest::mouseClick(button, Qt::LeftButton);
}

std::string AppTest::writeMidi(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.file(name);
    writeFile(path, bytes);
    return path;
}

} // namespace korven::test
