// Writes that fail part-way, as on a full disk: the file size limit of a
// child process (with SIGXFSZ ignored, so the write fails with EFBIG) stops
// each writer of a user's file in the middle of its temporary file. The file
// that was there stays byte for byte, no temporary file is left beside it,
// and the operation reports its own failure. The same write within a larger
// limit succeeds, so the limit is what made it fail.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/driver/ConversionDriver.h"
#include "engine/driver/ConversionErrorText.h"
#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"
#include "fixtures/TempDir.h"
#include "fixtures/WaveWriter.h"
#include "instruments/formats/FileErrorText.h"
#include "instruments/xi/WaveToXi.h"
#include "instruments/xi/XiOperations.h"
#include "instruments/xi/XiTestFile.h"
#include "platform/ErrorState.h"
#include "settings/PatchSetFile.h"
#include "settings/SettingsFile.h"

namespace fs = std::filesystem;
using namespace korven;
using namespace korven::test;

namespace {

// Runs operation in a child limited to files of limit bytes; its exit code
// (operation's result, which must fit in 0..255), or kChildCrashed.
int underSizeLimit(rlim_t limit, const std::function<int()>& operation) {
    return runInChild(ChildLimits{limit, false}, operation);
}

std::vector<std::string> tempFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("QZT", 0) == 0) names.push_back(name);
    }
    return names;
}

// A user's file with known content, checked after each failed write.
class KeptFile {
public:
    KeptFile(const TempDir& dir, const std::string& name, std::vector<uint8_t> content)
        : dir_(dir), path_(dir.file(name)), content_(std::move(content)) {
        writeFile(path_, content_);
    }
    const std::string& path() const { return path_; }
    void expectIntact() const {
        EXPECT_EQ(readFile(path_), content_) << path_ << " was changed";
        EXPECT_EQ(tempFiles(dir_.path()), std::vector<std::string>{}) << "a temporary file was left";
    }

private:
    const TempDir& dir_;
    std::string path_;
    std::vector<uint8_t> content_;
};

std::vector<uint8_t> textBytes(const std::string& s) { return {s.begin(), s.end()}; }

// A settings record whose every program has a long path, so that its patch
// set file is some 25 KB.
Settings longPatchSet() {
    Settings s = defaultSettings();
    for (int p = 0; p < 128; ++p) {
        setText(s.ProgramName[p], "Program number " + std::to_string(p));
        setText(s.ProgramInst[p], "/usr/share/korven/instruments/a-long-directory/program-" + std::to_string(p) + ".xi");
    }
    return s;
}

} // namespace

// ---- the settings file ------------------------------------------------------

TEST(WriteFailure, SettingsFileKeepsItsContent) {
    TempDir dir;
    const KeptFile ini(dir, kSettingsFileName, textBytes("[Config]\r\nChannels=8\r\n; the user's own note\r\n"));
    const Settings s = defaultSettings();
    EXPECT_EQ(underSizeLimit(64, [&] { return SaveSettings(s, dir.path().string()) ? 1 : 0; }), 0);
    ini.expectIntact();
    EXPECT_EQ(underSizeLimit(64, [&] { return SaveSettingsToFile(s, ini.path()) ? 1 : 0; }), 0);
    ini.expectIntact();
    ASSERT_EQ(underSizeLimit(1 << 20, [&] { return SaveSettings(s, dir.path().string()) ? 1 : 0; }), 1);
    const std::string written = readTextFile(ini.path());
    EXPECT_NE(written.find("; the user's own note"), std::string::npos);
    EXPECT_EQ(IniFile::fromText(written).getInt(kSettingsSection, "Channels", -1), s.Channels);
}

// ---- patch sets ---------------------------------------------------------------

TEST(WriteFailure, PatchSetKeepsItsContent) {
    TempDir dir;
    const KeptFile kvp(dir, "mine.kvp", textBytes("[Patches]\r\nName0=Old piano\r\n[Other]\r\nkeep=1\r\n"));
    const Settings s = longPatchSet();
    for (rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(8192)}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(underSizeLimit(limit, [&] { return int(WritePatchSet(s, kvp.path())); }),
                  int(ReplaceStatus::WriteFailed));
        kvp.expectIntact();
    }
    // SAVE from the Patches page takes the same way.
    EXPECT_EQ(underSizeLimit(4096, [&] {
                  Settings copy = s;
                  return int(SavePatchSetFile(copy, kvp.path()));
              }),
              int(ReplaceStatus::WriteFailed));
    kvp.expectIntact();
    ASSERT_EQ(underSizeLimit(1 << 20, [&] { return int(WritePatchSet(s, kvp.path())); }), int(ReplaceStatus::Ok));
    Settings back = defaultSettings();
    ReadPatchSet(back, kvp.path());
    EXPECT_STREQ(back.ProgramInst[127], s.ProgramInst[127]);
    EXPECT_NE(readTextFile(kvp.path()).find("keep=1"), std::string::npos);
}

// ---- XI operations --------------------------------------------------------------

class XiWriteFailure : public ::testing::Test {
protected:
    void SetUp() override {
        original = buildXi("kit", {{namedSampleHeader("one"), countingBytes(3000, 7)},
                                   {namedSampleHeader("two"), countingBytes(2000, 90)}});
        xi.emplace(dir, "kit.xi", original);
        wave = dir.file("long.wav");
        WaveWriter().format(1, 22050, 16).data16(countingSamples16(6000, 5)).writeTo(wave);
        info.total = info.dataLength = 12000;
        info.rate = 22050;
        info.is16Bit = info.isSigned = 1;
        info.dataOffset = 44;
    }
    // The operation's LastError in a limited child (0 when it succeeded).
    int lastErrorUnder(rlim_t limit, const std::function<int()>& operation) {
        return underSizeLimit(limit, [&] { return operation() ? 0 : int(LastError); });
    }

    TempDir dir;
    std::vector<uint8_t> original;
    std::optional<KeptFile> xi;
    std::string wave;
    WaveInfo info;
};

TEST_F(XiWriteFailure, ClearingASampleKeepsTheXi) {
    EXPECT_EQ(lastErrorUnder(1000, [&] { return ClearXiSample(xi->path(), 1); }), FileError::CantCreate);
    xi->expectIntact();
    EXPECT_EQ(lastErrorUnder(1 << 20, [&] { return ClearXiSample(xi->path(), 1); }), 0);
    const ParsedXi cleared = parseXi(readFile(xi->path()));
    ASSERT_TRUE(cleared.ok);
    // Slot 1 is the second sample: it is emptied, the first keeps its data.
    EXPECT_EQ(cleared.samples[1].length.get(), 0u);
    EXPECT_EQ(cleared.data[0], countingBytes(3000, 7));
}

TEST_F(XiWriteFailure, ReplacingASampleKeepsTheXi) {
    EXPECT_EQ(lastErrorUnder(4000, [&] { return AddSampleToXi(xi->path(), 1, wave, info, 60); }),
              FileError::CantCreate);
    xi->expectIntact();
}

TEST_F(XiWriteFailure, ANewXiDoesNotReplaceTheOldOne) {
    // An empty instrument is 338 bytes; a size limit below that stops it too.
    EXPECT_EQ(lastErrorUnder(200, [&] { return CreateXiFromWave(xi->path(), "New Drum XI", WaveInfo{}, -1); }),
              FileError::CantCreate);
    xi->expectIntact();
    EXPECT_EQ(lastErrorUnder(5000, [&] { return CreateXiFromWave(xi->path(), wave, info, 48); }),
              FileError::CantCreate);
    xi->expectIntact();
}

// The WAVE-to-XI conversion of the Patches page and the command line says why
// in an "XI Error" message, and the XI beside the WAVE stays as it was.
TEST_F(XiWriteFailure, WaveToXiReportsTheFailedWrite) {
    const KeptFile old(dir, "long.xi", countingBytes(700, 1));
    const int code = underSizeLimit(5000, [&] {
        std::string text, title;
        WaveToXiReport report;
        report.message = [&](const std::string& t, const std::string& ti) { text = t, title = ti; };
        if (ConvertWaveToXi(wave, WaveReadOptions{}, 48, report)) return 1;
        if (title != "XI Error") return 2;
        setLastError(FileError::CantCreate, old.path());
        return text == FileErrorText() ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    old.expectIntact();
}

// An update is written by the safe replace when it ends: a write that fails
// part-way is reported (code 11, naming the XI) and the XI stays byte for byte.
TEST_F(XiWriteFailure, AFailingUpdateLeavesTheXiAsItWas) {
    uint8_t noteMap[kXiNoteCount] = {};
    const int code = underSizeLimit(100, [&] {
        if (BeginXiUpdate(xi->path(), "renamed", noteMap) == 0) return 98;
        if (!WriteXiSampleHeader(namedSampleHeader("new one"))) return 97;
        if (EndXiUpdate() != 0) return 96;
        return std::string(LastErrorName) == xi->path() ? int(LastError) : 99;
    });
    EXPECT_EQ(code, FileError::UnexpectedEnd);
    xi->expectIntact();
    EXPECT_TRUE(tempFiles(dir.path()).empty());
    // Without the limit the same update is written.
    ASSERT_EQ(BeginXiUpdate(xi->path(), "renamed", noteMap), 2);
    ASSERT_EQ(WriteXiSampleHeader(namedSampleHeader("new one")), 1);
    ASSERT_EQ(EndXiUpdate(), 1);
    const ParsedXi updated = parseXi(readFile(xi->path()));
    ASSERT_TRUE(updated.ok);
    EXPECT_EQ(std::string(updated.samples[0].name, 7), "new one");
}

// ---- the module, from a conversion ------------------------------------------------

TEST(WriteFailure, SavingAModuleKeepsTheOldOne) {
    TempDir dir;
    Settings s = defaultSettings();
    const std::string piano = dir.file("piano.xi");
    std::vector<int> values(20000);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int(i % 200) * 100 - 10000;
    writeFile(piano, makeXi({xiSample16(values, "piano")}));
    for (auto& inst : s.ProgramInst) setText(inst, piano);
    MidiWriter midi(96);
    midi.track().program(1, 0).noteOn(1, 60, 100).wait(384).noteOff(1, 60);
    const std::string song = dir.file("song.mid");
    midi.save(song);
    setText(s.MidiFile, song);
    std::unique_ptr<Conversion> conversion = RunConvert(s, [](const Message&) {});
    ASSERT_NE(conversion, nullptr);
    const KeptFile module(dir, "song.xm", std::vector<uint8_t>(5000, 0x5A));
    const int code = underSizeLimit(16384, [&] { return conversion->SaveAs(module.path()) ? 0 : int(LastError); });
    EXPECT_EQ(code, ConvErrWriteFile);
    module.expectIntact();
    setLastError(int16_t(code));
    EXPECT_STREQ(ConversionErrorText(), "Can't write to file (disk full?)");
    EXPECT_EQ(underSizeLimit(1 << 22, [&] { return conversion->SaveAs(module.path()) ? 0 : int(LastError); }), 0);
    EXPECT_GT(readFile(module.path()).size(), 40000u);
}
