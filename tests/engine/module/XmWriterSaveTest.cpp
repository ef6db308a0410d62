// Saving the module: the file beside the MIDI file holds exactly the image,
// the image is released in every case, and a failure to create or to write
// the file reports its own code and leaves a module already there byte for
// byte as it was, with no temporary file behind. The failures are forced in
// a child process (as an ordinary user, or under a file-size limit), so the
// test process itself is never limited.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "XmWriterTestSupport.h"
#include "engine/driver/ConversionErrorText.h"
#include "support/ModuleCheck.h"

using namespace korven;
using namespace korven::test;

namespace {

// Runs operation in a child process; its LastError on failure, kChildSucceeded on success.
int lastErrorInChild(const ChildLimits& limits, const std::function<int()>& operation) {
    return korven::test::runInChild(limits, [&] { return operation() ? kChildSucceeded : int(writerLastError()); });
}

// A conversion of one 16-bit instrument of about 40 KB, to be saved beside
// <dir>/songs/TUNE.MID.
class XmSave : public ::testing::Test {
protected:
    void SetUp() override {
        songs = rig.dir.path() / "songs";
        std::filesystem::create_directory(songs);
        rig.addProgram(0, makeXi({xiSample16(triangle(20000, 25000))}));
        setText(rig.settings.MidiFile, (songs / "TUNE.MID").string());
        ASSERT_EQ(rig.check(), 1);
        module = (songs / "TUNE.XM").string();
    }
    void TearDown() override { ::chmod(songs.c_str(), 0755); }

    std::vector<uint8_t> compiled() {
        ModuleImage image;
        EXPECT_EQ(CompileModule(rig.source(), image), 1);
        return {image.data(), image.data() + image.size()};
    }
    void placeOldModule() {
        old = std::vector<uint8_t>(1000, 0xAB);
        writeFile(module, old);
    }
    void expectOldModuleIntact() {
        EXPECT_EQ(readFile(module), old);
        EXPECT_EQ(countTempFiles(songs), 0u);
    }

    WriterRig rig;
    std::filesystem::path songs;
    std::string module;
    std::vector<uint8_t> old;
};

} // namespace

TEST_F(XmSave, WritesTheImageBesideTheMidiFileAndReleasesIt) {
    placeOldModule();
    const std::vector<uint8_t> image = compiled();
    ASSERT_EQ(SaveModule(rig.source(), rig.image), 1);
    EXPECT_FALSE(rig.image.built());
    EXPECT_EQ(rig.image.size(), 0u);
    EXPECT_EQ(readFile(module), image);
    EXPECT_EQ(countTempFiles(songs), 0u);
    expectPlayersAccept(readFile(module), {2, 1, 1, 1, 1});
    // A second save builds the image again and writes the same bytes.
    ASSERT_EQ(SaveModule(rig.source(), rig.image), 1);
    EXPECT_EQ(readFile(module), image);
}

TEST_F(XmSave, SaveToAnExplicitPath) {
    const std::string elsewhere = rig.dir.file("elsewhere.xm");
    ASSERT_EQ(SaveModuleTo(rig.source(), rig.image, elsewhere), 1);
    EXPECT_EQ(readFile(elsewhere), compiled());
    EXPECT_FALSE(std::filesystem::exists(module));
}

TEST_F(XmSave, AMissingDirectoryCantBeCreated) {
    setText(rig.settings.MidiFile, (rig.dir.path() / "no such dir" / "TUNE.MID").string());
    setLastError(0, "");
    EXPECT_EQ(SaveModule(rig.source(), rig.image), 0);
    EXPECT_EQ(writerLastError(), ConvErrCreateFile);
    EXPECT_EQ(std::string(ConversionErrorText()), "Can't create the file\n" +
                                                      (rig.dir.path() / "no such dir" / "TUNE.XM").string() +
                                                      ": No such file or directory");
    EXPECT_FALSE(rig.image.built());
}

TEST_F(XmSave, ADirectoryInTheModulesPlaceIsNamedWithTheReason) {
    std::filesystem::create_directory(module);
    setLastError(0, "");
    EXPECT_EQ(SaveModule(rig.source(), rig.image), 0);
    EXPECT_EQ(writerLastError(), ConvErrCreateFile);
    EXPECT_EQ(std::string(ConversionErrorText()), "Can't create the file\n" + module + ": Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(module));
    EXPECT_EQ(countTempFiles(songs), 0u);
}

// The module must never take the place of the MIDI file it is made from:
// a MIDI file named TUNE.XM, or a module path that reaches the MIDI file
// through a link. The files themselves are compared, not their names.
TEST_F(XmSave, TheModuleNeverReplacesItsOwnMidiFile) {
    const std::vector<uint8_t> song = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    const std::string midi = (songs / "TUNE.XM").string();
    writeFile(midi, song);
    struct Case {
        const char* what;
        std::string modulePath;
    };
    const std::string hardLink = (songs / "hard.xm").string(), softLink = (songs / "soft.xm").string();
    std::filesystem::create_hard_link(midi, hardLink);
    std::filesystem::create_symlink("TUNE.XM", softLink);
    const Case cases[] = {
        {"the MIDI file's own name", midi},
        {"another spelling of the path", (songs / "." / "TUNE.XM").string()},
        {"a hard link", hardLink},
        {"a symbolic link", softLink},
    };
    setText(rig.settings.MidiFile, midi);
    for (const Case& c : cases) {
        setLastError(0, "");
        EXPECT_EQ(SaveModuleTo(rig.source(), rig.image, c.modulePath), 0) << c.what;
        EXPECT_EQ(writerLastError(), ConvErrReplacesInput) << c.what;
        EXPECT_EQ(std::string(ConversionErrorText()),
                  "The module would replace the MIDI file it is made from - " + c.modulePath + " is " + midi)
            << c.what;
        EXPECT_FALSE(rig.image.built());
        EXPECT_EQ(readFile(midi), song) << c.what;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(softLink));
    EXPECT_EQ(countTempFiles(songs), 0u);
    // SAVE beside it, under the MIDI file's own name.
    EXPECT_EQ(SaveModule(rig.source(), rig.image), 0);
    EXPECT_EQ(readFile(midi), song);
}

TEST_F(XmSave, AReadOnlyDirectoryKeepsTheModuleThatIsThere) {
    placeOldModule();
    ::chmod(rig.dir.path().c_str(), 0755);
    ::chmod(songs.c_str(), 0555);
    const int code = lastErrorInChild({{}, true}, [&] { return SaveModule(rig.source(), rig.image); });
    ASSERT_NE(code, kChildCantDropPrivileges);
    EXPECT_EQ(code, ConvErrCreateFile);
    expectOldModuleIntact();
}

TEST_F(XmSave, AShortWriteKeepsTheModuleThatIsThere) {
    placeOldModule();
    const std::vector<uint8_t> image = compiled();
    ASSERT_GT(image.size(), 30000u);
    const int code = lastErrorInChild({rlim_t(16384), false}, [&] { return SaveModule(rig.source(), rig.image); });
    EXPECT_EQ(code, ConvErrWriteFile);
    expectOldModuleIntact();
    setLastError(ConvErrWriteFile);
    EXPECT_STREQ(ConversionErrorText(), "Can't write to file (disk full?)");
    // Within the limit the same save succeeds.
    EXPECT_EQ(lastErrorInChild({rlim_t(image.size() + 4096), false}, [&] { return SaveModule(rig.source(), rig.image); }),
              kChildSucceeded);
    EXPECT_EQ(readFile(module), image);
}

TEST_F(XmSave, ACompileFailureWritesNothing) {
    placeOldModule();
    std::filesystem::remove(rig.settings.ProgramInst[0]);
    setLastError(0, "");
    EXPECT_EQ(SaveModule(rig.source(), rig.image), 0);
    EXPECT_EQ(writerLastError(), ConvErrOpenInstrument);
    EXPECT_FALSE(rig.image.built());
    expectOldModuleIntact();
}
