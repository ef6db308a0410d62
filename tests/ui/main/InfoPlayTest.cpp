// Play XM and Edit Sample Optimizations of the results dialog: the player's
// availability, playback through the real player library on SDL's dummy
// driver, a compilation failure, and sample options that change the module
// SAVE writes.
#include "InfoFixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTest>

#include <libopenmpt/libopenmpt.hpp>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <sstream>

#include "fixtures/TempDir.h"
#include "support/XmImage.h"
#include "ui/common/DeviceDialog.h"
#include "ui/common/VantirDialog.h"
#include "ui/editors/SampleOptDialog.h"
#include "ui/main/BusyFlag.h"

using namespace korven;
using namespace korven::test;
using korven::ui::DeviceDialog;
using korven::ui::InfoDialog;
using korven::ui::SampleOptDialog;
using korven::ui::VantirDialog;
namespace fs = std::filesystem;

namespace {

using Seen = std::vector<std::string>;

// Play is left out on purpose of this check's scope, because its state also depends on whether the
// player can be used.
void expectUsable(const InfoDialog& info) {
    EXPECT_FALSE(info.working());
    EXPECT_TRUE(info.button(InfoDialog::kSave)->isEnabled());
    EXPECT_TRUE(info.button(InfoDialog::kCancel)->isEnabled());
    EXPECT_TRUE(info.button(InfoDialog::kSampleOptions)->isEnabled());
    EXPECT_FALSE(info.testAttribute(Qt::WA_SetCursor)); // the arrow again
}

// Sets an environment variable while it lives.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) previous_ = old;
        setenv(name, value, 1);
    }
    ~Environment() {
        // An empty optional means the variable did not exist, which differs from an empty value,
        // so it is removed again instead of being set to "".
        if (previous_) setenv(name_, previous_->c_str(), 1);
        else unsetenv(name_);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the object; a string literal
    // does.
    const char* name_;
    std::optional<std::string> previous_;
};

// The list of dialogs comes in as a function because the fixture's method is protected, and
// because it has to be read after playXm() has been called.
void expectPlayerUnusable(InfoDialog& info, const std::function<Seen()>& dialogsSeen) {
    EXPECT_FALSE(info.playerUsable());
    EXPECT_FALSE(info.button(InfoDialog::kPlay)->isEnabled());
    EXPECT_TRUE(info.button(InfoDialog::kPlay)->isDimmed());
    info.playXm(); // the command is refused, not only the click
    EXPECT_TRUE(dialogsSeen().empty());
    EXPECT_FALSE(info.button(InfoDialog::kPlay)->isEnabled());
}

TEST_F(InfoTest, PlayXmIsDimmedAndDisabledWithoutThePlayerLibrary) {
    // Set before the application starts, so that the results dialog is created with this path
    // already in place.
    vantir::SetLibraryPath("/nonexistent/libvantir.so");
    startWithPatchSet();
    InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    expectPlayerUnusable(*info, [this] { return dialogsSeen(); });
    EXPECT_TRUE(messages_.seen().empty());
}

TEST_F(InfoTest, PlayXmIsDimmedAndDisabledWithoutAnOutputDevice) {
    // Must come before the first call that opens the audio system, since SDL reads the variable
    // when it initialises audio. The object lives to the end of the test, so the conversion runs
    // under the same setting.
    Environment noAudio("SDL_AUDIODRIVER", "no-such-driver");
    if (!vantir::OutputDevices().empty()) GTEST_SKIP() << "the audio system is already open in this process";
    startWithPatchSet();
    InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    expectPlayerUnusable(*info, [this] { return dialogsSeen(); });
}

TEST_F(InfoTest, PlayXmPlaysTheCompiledModuleAndComesBack) {
    startWithPatchSet();
    InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(info->playerUsable());
    EXPECT_TRUE(info->button(InfoDialog::kPlay)->isEnabled());
    EXPECT_FALSE(info->button(InfoDialog::kPlay)->isDimmed());
    bool workingWhilePlaying = false;
    bool imageWhilePlaying = false;
    // Both handlers are registered before the click, because the dialogs open and are answered
    // while clickInfo is still running.
    watcher_.on<DeviceDialog>([](DeviceDialog& d) { clickButton(d, DeviceDialog::kOk); });
    watcher_.on<VantirDialog>([&](VantirDialog& d) {
        // These states exist only during playback, so they are stored here and checked after the
        // click has returned.
        workingWhilePlaying = info->working() && !info->button(InfoDialog::kSave)->isEnabled();
        imageWhilePlaying = dialog().conversion()->image().built();
        // The delay lets playback run for a moment before OK ends it. With the dialog as context
        // object, the timer does not fire if the dialog is destroyed earlier.
        QTimer::singleShot(150, &d, [&d] { clickButton(d, VantirDialog::kOk); });
    });
    clickInfo(*info, InfoDialog::kPlay);

    EXPECT_EQ(dialogsSeen(), (Seen{"DeviceDialog", "VantirDialog"}));
    // The streamed text is evaluated only if the expectation fails, and then the list has an
    // element 0.
    EXPECT_TRUE(messages_.seen().empty()) << messages_.seen()[0].text;
    EXPECT_TRUE(workingWhilePlaying);
    EXPECT_FALSE(imageWhilePlaying); // the library copies it as it starts
    EXPECT_FALSE(dialog().conversion()->image().built());
    // The library must be unloaded again once playback is over, not merely stopped.
    EXPECT_FALSE(LibraryIsMapped(VANTIR_LIBRARY));
    EXPECT_EQ(shown(), info);
    expectUsable(*info);
    EXPECT_TRUE(info->button(InfoDialog::kPlay)->isEnabled());
}

TEST_F(InfoTest, ACompilationFailureIsReportedAndTheResultsStay) {
    startWithPatchSet();
    InfoDialog* info = convert(knownSong());
    ASSERT_NE(info, nullptr);
    // The conversion has already succeeded with this file present. Removing it now makes the
    // compilation that Play starts fail, because that step opens the instrument file itself.
    fs::remove(brightPath());
    clickInfo(*info, InfoDialog::kPlay);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "XM Compilation Error");
    EXPECT_EQ(messages_.seen()[0].text, "Can't open the instrument file - " + brightPath());
    EXPECT_TRUE(messages_.seen()[0].showsHelp);
    EXPECT_EQ(dialogsSeen(), Seen{}); // no playback dialog
    EXPECT_FALSE(dialog().conversion()->image().built());
    EXPECT_EQ(shown(), info);
    expectUsable(*info);
    // The application counts as busy for as long as the results dialog is the client; the flag
    // falls when the main dialog returns.
    EXPECT_TRUE(ui::applicationBusy());
}

TEST_F(InfoTest, AConversionWithoutSamplesHasNoneToOptimize) {
    start(); // no patch set: no instrument at all
    InfoDialog* info = convert(definedSong());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->labelText(InfoDialog::kInstruments), "Insts\t: 0 (0)");
    clickInfo(*info, InfoDialog::kSampleOptions);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Sample Optimizations");
    EXPECT_EQ(messages_.seen()[0].text, "There are no samples to optimize!");
    EXPECT_FALSE(messages_.seen()[0].showsHelp);
    EXPECT_EQ(dialogsSeen(), Seen{}); // no sample optimisations dialog
    EXPECT_EQ(shown(), info);
}

class SampleOptions : public InfoTest {
protected:
    // CONVERT, optionally the sample options of `edit`, SAVE: the module written.
    std::vector<uint8_t> convertAndSave(const std::function<void(SampleOptDialog&)>& edit) {
        // Can be called repeatedly within a test, since SAVE leads back to the main dialog where
        // the next CONVERT is pressed. An empty result means that no results dialog appeared.
        InfoDialog* info = convert(knownSong());
        if (info == nullptr) return {};
        if (edit) {
            // The handler stays registered after this method returns, so it holds its own copy of
            // `edit`.
            watcher_.on<SampleOptDialog>([edit](SampleOptDialog& d) {
                edit(d);
                clickButton(d, SampleOptDialog::kOk);
            });
            clickInfo(*info, InfoDialog::kSampleOptions);
            // The watcher's list covers the whole test, so this holds for one round with an edit;
            // rounds without one add no dialog.
            EXPECT_EQ(dialogsSeen(), Seen{"SampleOptDialog"});
            EXPECT_EQ(shown(), info);
        }
        // Removing a file that does not exist is no error, so the first round passes here too.
        fs::remove(dir_.file("song.XM")); // the module of the last round: SAVE would ask first
        clickInfo(*info, InfoDialog::kSave);
        EXPECT_TRUE(messages_.seen().empty()) << messages_.seen()[0].text;
        return readFile(dir_.file("song.XM"));
    }
};

// Bright Piano's 16-bit sample goes to 8 bits; nothing else changes.
void convertLowTo8Bit(SampleOptDialog& d) {
    QListWidget* instruments = d.instrumentList();
    const QList<QListWidgetItem*> found = instruments->findItems(kPianoName, Qt::MatchExactly);
    // A failed assertion leaves just this function. The handler that called it still presses OK,
    // so the dialog closes and the test can go on.
    ASSERT_EQ(found.size(), 1);
    instruments->setCurrentItem(found[0]);
    ASSERT_EQ(d.sampleList()->currentItem()->text(), "0: low");
    QTest::mouseClick(d.box(SampleOptDialog::kTo8BitBox), Qt::LeftButton);
    // The size is in bytes: 1000 values of 16 bits take 2000, and at 8 bits they take 1000.
    EXPECT_EQ(d.fieldText(SampleOptDialog::kNewSize), "1000");
}

TEST_F(SampleOptions, ChosenOptionsChangeTheModuleThatSaveWrites) {
    startWithPatchSet();
    const std::vector<uint8_t> plain = convertAndSave(nullptr);
    const std::vector<uint8_t> edited = convertAndSave(convertLowTo8Bit);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(edited.empty());
    // The whole file shrinks by exactly the bytes the one sample lost, 2000 - 1000. The
    // subtraction is unsigned, so a larger edited file would wrap to a huge number and fail as
    // well.
    EXPECT_EQ(plain.size() - edited.size(), 1000u);

    std::ostringstream log;
    // libopenmpt's constructor throws for data it can't load, so this also shows that an
    // independent reader accepts both modules.
    openmpt::module before(plain, log), after(edited, log);
    EXPECT_EQ(after.get_num_samples(), before.get_num_samples());
    EXPECT_EQ(after.get_sample_names(), before.get_sample_names());

    const XmModuleData was = parseXm(plain);
    const XmModuleData is = parseXm(edited);
    ASSERT_TRUE(was.ok) << was.error;
    ASSERT_TRUE(is.ok) << is.error;
    ASSERT_EQ(is.instruments.size(), was.instruments.size());
    for (size_t i = 0; i < is.instruments.size(); ++i) {
        ASSERT_EQ(is.instruments[i].samples.size(), was.instruments[i].samples.size());
        for (size_t s = 0; s < is.instruments[i].samples.size(); ++s) {
            const XmSampleData& a = was.instruments[i].samples[s];
            const XmSampleData& b = is.instruments[i].samples[s];
            // The branch follows the sample's type before the edit. The converted sample must have
            // changed in length and type, and the others must match byte for byte in header and
            // data.
            if (a.is16Bit()) { // only "low" is
                EXPECT_EQ(a.length, 2000u);
                EXPECT_EQ(b.length, 1000u);
                EXPECT_FALSE(b.is16Bit());
            } else {
                EXPECT_EQ(b.header, a.header) << "instrument " << i << " sample " << s;
                EXPECT_EQ(b.data, a.data) << "instrument " << i << " sample " << s;
            }
        }
    }
}

} // namespace
