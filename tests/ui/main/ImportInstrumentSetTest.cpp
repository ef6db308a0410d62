// Import of a SoundFont or TiMidity++ configuration from the Patches page:
// the set is imported into the cache and its patch set is loaded and shown;
// a file that is no SoundFont is reported and changes nothing.
#include "AppFixture.h"
#include "PatchesTestSupport.h"

#include <QTest>

#include <cstdlib>
#include <cstring>

#include "ui/main/MainDialogIds.h"
#include "ui/main/PatchesDialog.h"

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/Sf2Writer.h"
#include "platform/Progress.h"
#include "sets/SoundFont.h"
#include "sets/SoundFontImport.h"

using namespace korven;
using namespace korven::ui;
using namespace korven::ui::main_dialog;
using Ids = PatchesDialog;

namespace {

// Starts the application on its Patches page with the user's cache folder redirected into the
// test's own directory. The tests queue a path for the file dialog, click Import and compare the
// settings, the page's boxes and the messages.
class ImportInstrumentSet : public test::AppTest {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CACHE_HOME");
        // Copied into a string because setenv may invalidate the pointer from getenv. An empty
        // optional means the variable wasn't set, which TearDown() must tell apart from one set to
        // an empty value.
        savedCache_ = old ? std::optional<std::string>(old) : std::nullopt;
        // Set before start(), so the application sees the redirected folder from its first moment.
        setenv("XDG_CACHE_HOME", dir_.file("cache").c_str(), 1);
        start();
        // A leftover kit in the second slot, put there before the page opens. The SoundFont test
        // expects the import to clear it.
        setText(settings().DrumInst[1], "/kits/old2.xi");
        click(kPages[Patches - 1].button);
        page_ = pageWindow<PatchesDialog>();
        ASSERT_NE(page_, nullptr);
    }
    void TearDown() override {
        if (savedCache_) setenv("XDG_CACHE_HOME", savedCache_->c_str(), 1);
        else unsetenv("XDG_CACHE_HOME");
    }
    void importFile(const std::string& path) {
        // The answer must be queued first, since the click opens the file dialog and returns after
        // the import.
        fileDialogs_.answer(path);
        QTest::mouseClick(page_->button(Ids::kImportButton), Qt::LeftButton);
    }
    QString text(int id) const { return page_->box(id)->text(); }

    test::ScriptedFileDialogs fileDialogs_;
    PatchesDialog* page_ = nullptr;
    std::optional<std::string> savedCache_;
};

// Stands in for the progress window and notes the titles it was opened with.
class TitleRecorder : public ProgressSink {
public:
    void open(const ProgInt& owner) override { titles.push_back(owner.title()); }
    void invalidate(const ProgInt&, int16_t) override {}
    void close(const ProgInt&) override {}
    std::vector<std::string> titles;
};

// One sample and one instrument shared by two presets: "Grand" is program 0 of bank 0, and "Kit"
// lies in bank 128, the SoundFont percussion bank, on keys 35 to 40. An import therefore finds one
// program and one drum kit, the two counts in the message expected below.
test::Sf2Fixture pianoAndDrums() {
    test::Sf2Fixture f;
    test::Sf2FixtureSample s;
    s.frames = test::sineFrames(50, 20);
    f.samples.push_back(s);
    f.instruments.push_back({"tone", {}, {{{}, 0}}});
    f.presets.push_back({"Grand", 0, 0, {}, {{{}, 0}}});
    f.presets.push_back({"Kit", 0, 128, {}, {{{{GenKeyRange, test::sf2Range(35, 40)}}, 0}}});
    return f;
}

TEST_F(ImportInstrumentSet, ASoundFontBecomesTheLoadedPatchSet) {
    // The extension is in capitals on purpose: the file must be recognised as a SoundFont whatever
    // the case.
    const std::string sf2 = dir_.file("Set.SF2");
    test::writeFile(sf2, pianoAndDrums().bytes());
    importFile(sf2);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Patch Set Imported");
    EXPECT_EQ(messages_.seen()[0].text,
              "Imported " + sf2 + ":\n1 of the 128 programs have an instrument, 1 of the 6 drum kits an XI file.");
    EXPECT_EQ(std::string(settings().ProgramName[0]), "Grand");
    const std::string patchSet = settings().PatchConfigFile;
    // rfind with position 0 tests for a prefix: the imported patch set must lie in the redirected
    // cache.
    EXPECT_EQ(patchSet.rfind(dir_.file("cache/korven/"), 0), 0u) << patchSet;
    EXPECT_EQ(text(Ids::kPatchFileBox).toStdString(), patchSet);
    EXPECT_EQ(text(Ids::kProgramNameBox), "Grand");
    EXPECT_NE(std::string(settings().DrumInst[0]), "");
    EXPECT_EQ(std::string(settings().DrumInst[1]), "") << "the patch set's kits replace the old ones";
    EXPECT_EQ(text(Ids::kDrumXiBox).toStdString(), settings().DrumInst[0]);
}

TEST_F(ImportInstrumentSet, TheImportRunsUnderTheProgressWindow) {
    const std::string sf2 = dir_.file("set.sf2");
    test::writeFile(sf2, pianoAndDrums().bytes());
    TitleRecorder recorder;
    // The sink is global and recorder is local, so the previous sink goes back as soon as the
    // import is over.
    ProgressSink* previous = setProgressSink(&recorder);
    importFile(sf2);
    setProgressSink(previous);
    ASSERT_FALSE(recorder.titles.empty());
    EXPECT_EQ(recorder.titles[0], kSoundFontImportTitle);
}

TEST_F(ImportInstrumentSet, ATimidityConfigurationBecomesTheLoadedPatchSet) {
    test::writeFile(dir_.file("tone.pat"), test::makePat({test::patWave16(std::vector<int>(200, 5))}, "tone"));
    const std::string cfg = dir_.file("timidity.cfg");
    // The dir line lets the bare name "tone" be found as tone.pat. Program 0 of bank 0 and note 36
    // of drumset 0 both use it, so one file gives an instrument and a drum kit.
    test::writeTextFile(cfg, "dir " + dir_.path().string() + "\nbank 0\n0 tone\ndrumset 0\n36 tone\n");
    importFile(cfg);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Patch Set Imported");
    // The program refers to the patch file where it lies, while the drums get a file name of their
    // own in the first kit slot.
    EXPECT_EQ(std::string(settings().ProgramInst[0]), dir_.file("tone.pat"));
    EXPECT_EQ(text(Ids::kInstrumentBox).toStdString(), dir_.file("tone.pat"));
    EXPECT_NE(std::string(settings().DrumInst[0]), "");
}

TEST_F(ImportInstrumentSet, AFileThatIsNoSoundFontIsReportedAndChangesNothing) {
    const std::string bogus = dir_.file("bogus.sf2");
    test::writeTextFile(bogus, "not a SoundFont at all");
    // A copy of the whole structure, compared byte by byte after the failed import, so that a
    // change to a field the test doesn't name is noticed too.
    Settings before = settings();
    importFile(bogus);
    ASSERT_EQ(messages_.seen().size(), 1u);
    EXPECT_EQ(messages_.seen()[0].title, "Patch Set Import Error");
    EXPECT_NE(messages_.seen()[0].text.find("not a SoundFont"), std::string::npos);
    EXPECT_EQ(std::memcmp(&settings(), &before, sizeof(Settings)), 0);
}

} // namespace
