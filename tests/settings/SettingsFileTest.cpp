/*
 * Checks how the settings record is read from and written to INI text. Most load tests pass a few
 * key lines to a helper that parses them in memory under a Config header and returns the filled
 * record. The save tests compare file bytes, query the stored keys, or load the result back and
 * compare records. Tests that touch the disk work inside their own temporary directory. The
 * current directory and the locale belong to the whole process, so the tests that change them put
 * them back before they end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>

#include "fixtures/TempDir.h"
#include "platform/ConfigSearch.h"
#include "settings/SettingsFile.h"

using namespace korven;
using korven::test::readTextFile;
using korven::test::TempDir;
using korven::test::writeTextFile;
namespace fs = std::filesystem;

namespace {

// Compares raw bytes, so padding and whatever follows a text's terminator count too. The loads
// compared this way therefore start from zeroSettings(), which leaves no stray bytes to differ.
bool sameRecord(const Settings& a, const Settings& b) { return std::memcmp(&a, &b, sizeof(Settings)) == 0; }

// The record is taken by value, so a caller's own record stays unchanged and can serve as the
// state before the load. Without one, the load starts from zeros, which makes a default that was
// filled in distinguishable from a field left alone.
Settings loadFromText(const std::string& configLines, Settings s = zeroSettings()) {
    LoadSettings(s, IniFile::fromText("[Config]\r\n" + configLines));
    return s;
}

// Compared byte for byte with a saved file, so key order, lower-case hex digits and CRLF endings
// all matter. Each Cflags line holds 64 digits, eight for each of its eight masks. Adjacent
// literals are joined, so the split one reads LimitBends=1.
const char* const defaultFile =
    "[Config]\r\n"
    "Quantize=0\r\nRoundDown=0\r\nChannels=0\r\nTempo=1\r\nPan=1\r\nHold=0\r\nHoldDrums=0\r\nVolume=1\r\n"
    "Expression=1\r\nPitch=1\r\nModulation=1\r\nDefTempo=120\r\nDefVolume=90\r\nDefExpression=127\r\n"
    "PitchRange=2\r\nVolumeBoost=20\r\nOptimization=3\r\nIgnoreZeroVol=0\r\nResample=100\r\n"
    "ExactTempo=1\r\nAutoQuantize=1\r\nVelocityCurve=1\r\nPruneSamples=1\r\nFitRange=1\r\nLongPatterns=1\r\nLimitBends="
    "1\r\n"
    "PatchConfigFile=gm.kvp\r\n"
    "Cflags1=ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\r\n"
    "Cflags2=ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff\r\n"
    "ChanOff=0000000000000000\r\n";

} // namespace

TEST(SettingsLoad, FirstStartWithoutAFileGivesTheDefaults) {
    TempDir dir;
    Settings s = zeroSettings();
    LoadSettings(s, dir.file("KORVEN.INI"));
    EXPECT_TRUE(sameRecord(s, defaultSettings()));
    EXPECT_EQ(s.DrumChan, 10);
    EXPECT_EQ(std::string(s.PatchConfigFile), "gm.kvp");
}

// Section and file name are in lower case and the lines end in a bare LF, so this also covers
// case-insensitive lookup and Unix line endings. Pan is not in the file and must come out as its
// default, 1.
TEST(SettingsLoad, SearchReadsTheFileInTheCurrentDirectory) {
    TempDir dir;
    writeTextFile(dir.file("korven.ini"), "[config]\nTempo=0\n");
    fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    std::optional<std::string> found = findSettingsFile();
    Settings s = zeroSettings();
    LoadSettings(s);
    // Restored before the first ASSERT, because a failing ASSERT returns at once and would leave
    // later tests running in a directory that TempDir is about to remove.
    fs::current_path(previous);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(fs::path(*found).filename(), "korven.ini");
    EXPECT_EQ(s.Tempo, 0);
    EXPECT_EQ(s.Pan, 1);
}

TEST(SettingsLoad, IntegerKeys) {
    // Every value here differs from the key's default, so a key that was not recognised would show
    // up as its default. Some keys are in lower case because key names match regardless of case.
    Settings s = loadFromText(
        "quantize=2\r\nRoundDown=1\r\nChannels=16\r\nTempo=0\r\nPan=0\r\nHold=1\r\nHoldDrums=1\r\nVolume=0\r\n"
        "Expression=0\r\nPitch=0\r\nModulation=0\r\nDefTempo=300\r\nDefVolume=1\r\nDefExpression=64\r\n"
        "PitchRange=12\r\nVolumeBoost=0\r\nOptimization=31\r\nIgnoreZeroVol=1\r\nResample=50\r\n"
        "exacttempo=0\r\nAutoQuantize=0\r\nVelocityCurve=0\r\nprunesamples=0\r\n");
    // Both arrays list the fields in the order of the text above; a new key has to go into the
    // same place in each.
    const std::array<int16_t, 23> got = {s.Quantize,     s.RoundDown,     s.Channels,    s.Tempo,
                                         s.Pan,          s.Hold,          s.HoldDrums,   s.Volume,
                                         s.Expression,   s.Pitch,         s.Modulation,  s.DefTempo,
                                         s.DefVolume,    s.DefExpression, s.PitchRange,  s.VolumeBoost,
                                         s.Optimization, s.IgnoreZeroVol, s.Resample,    s.ExactTempo,
                                         s.AutoQuantize, s.VelocityCurve, s.PruneSamples};
    const std::array<int16_t, 23> expected = {2, 1,  16, 0, 0,  1, 1,  0, 0, 0, 0, 300,
                                              1, 64, 12, 0, 31, 1, 50, 0, 0, 0, 0};
    EXPECT_EQ(got, expected);
}

TEST(SettingsLoad, UnexpectedIntegerValuesAreReadByTheRules) {
    // Reading stops at the first character that is not a digit, so 95bpm gives 95, and a value
    // with no leading digit gives 0 instead of the default. 70000 does not fit 16 bits: 70000 -
    // 65536 = 4464.
    Settings s = loadFromText("Channels=abc\r\nDefTempo=95bpm\r\nVolumeBoost=\r\nPitchRange=-3\r\nDefVolume=70000\r\n");
    EXPECT_EQ(s.Channels, 0);
    EXPECT_EQ(s.DefTempo, 95);
    EXPECT_EQ(s.VolumeBoost, 0); // present but empty
    EXPECT_EQ(s.PitchRange, 0);  // a sign is not a digit
    EXPECT_EQ(s.DefVolume, 4464); // the low 16 bits, out of range, kept as read
}

TEST(SettingsLoad, ResampleBelowTwentySixBecomesTwentyFive) {
    struct Case {
        const char* line;
        int16_t expected;
    };
    // The floor is applied to the value after it is cut to 16 bits: 40000 becomes -25536, which is
    // below 26 and so ends as 25. Text without digits reads as 0 and meets the same floor.
    const Case cases[] = {
        {"Resample=0\r\n", 25}, {"Resample=25\r\n", 25}, {"Resample=26\r\n", 26},
        {"Resample=x\r\n", 25}, {"", 100},               {"Resample=40000\r\n", 25},
    };
    for (const Case& c : cases) EXPECT_EQ(loadFromText(c.line).Resample, c.expected) << c.line;
}

namespace {

struct MaskCase {
    const char* text;
    std::array<uint32_t, 8> expected;
};

// The text is cut into groups of eight characters and each group is read as hex up to its first
// unusable character. In 0x12ffff1234567 the first group is 0x12ffff, which stops at the x and
// gives 0, and the remaining seven digits form the second group. Leading blanks in a group are
// skipped, and characters after the eighth group are dropped.
const MaskCase maskCases[] = {
    {"FF", {0xFF, 0, 0, 0, 0, 0, 0, 0}},
    {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u}},
    {"ffffffff0000ffff", {~0u, 0xFFFF, 0, 0, 0, 0, 0, 0}},
    {"  12    zz", {0x12, 0, 0, 0, 0, 0, 0, 0}},
    {"0x12ffff1234567", {0, 0x1234567, 0, 0, 0, 0, 0, 0}},
    {"12345678123456781234567812345678123456781234567812345678123456789999",
     {0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678}},
};

void checkMaskCases() {
    for (const MaskCase& c : maskCases) {
        // Loads into a zeroed record, so the groups that have no digits are expected to be 0 here.
        Settings s = loadFromText(std::string("Cflags1=") + c.text + "\r\nCflags2=" + c.text + "\r\n");
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(s.ChanMask[k], c.expected[k]) << c.text << " group " << k;
            // Cflags1 fills masks 0 to 7 and Cflags2 fills masks 8 to 15 by the same rules.
            EXPECT_EQ(s.ChanMask[k + 8], c.expected[k]) << c.text << " group " << k << " of Cflags2";
        }
    }
}

} // namespace

TEST(SettingsLoad, ChannelMaskTexts) { checkMaskCases(); }

TEST(SettingsLoad, MaskGroupWithoutADigitKeepsTheRecordsValue) {
    Settings before = zeroSettings();
    // This pattern is neither zero nor the default of all ones, so a mask that was kept can be
    // told from one that was cleared or defaulted.
    for (auto& m : before.ChanMask) m = 0xAAAAAAAAu;
    Settings s = loadFromText("Cflags1=12345678zz\r\n", before);
    EXPECT_EQ(s.ChanMask[0], 0x12345678u);
    EXPECT_EQ(s.ChanMask[1], 0xAAAAAAAAu); // no digit
    EXPECT_EQ(s.ChanMask[2], 0xAAAAAAAAu); // beyond the text
    EXPECT_EQ(s.ChanMask[8], 0xFFFFFFFFu); // Cflags2 absent: its default
}

// Hexadecimal and decimal parsing must not follow the locale.
TEST(SettingsLoad, SameMasksUnderAnotherLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer the returned
    // pointer refers to.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : {"tr_TR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    // Skipping returns from the test early, which is harmless to the locale: a failed setlocale
    // call changes nothing, so there is nothing to restore.
    if (!chosen) GTEST_SKIP() << "no second locale installed";
    checkMaskCases();
    // The comma is the decimal separator in these locales, yet the number must still end there and
    // give 1.
    EXPECT_EQ(loadFromText("DEFTEMPO=1,5\r\n").DefTempo, 1);
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(SettingsLoad, ChanOffText) {
    struct Case {
        const char* line;
        const char* expected; // one character per channel
    };
    // Characters map to channels by position and a 1 switches that channel off. Other characters
    // count as 0 but still take up a position, so x1y1 sets the second and fourth channels.
    // Anything after the sixteenth character is ignored.
    const Case cases[] = {
        {"ChanOff=1\r\n", "1000000000000000"},
        {"ChanOff=0101\r\n", "0101000000000000"},
        {"ChanOff=x1y1\r\n", "0101000000000000"},
        {"ChanOff=11111111111111111111\r\n", "1111111111111111"},
        {"", "0000000000000000"},
    };
    for (const Case& c : cases) {
        Settings s = loadFromText(c.line);
        std::string got;
        for (int16_t off : s.ChanOff) got += char('0' + off);
        EXPECT_EQ(got, c.expected) << c.line;
    }
}

// Neither the 3 in the file nor the 4 already in the record survives: loading sets the drum
// channel to 10.
TEST(SettingsLoad, DrumChanKeyIsIgnored) {
    Settings before = zeroSettings();
    before.DrumChan = 4;
    EXPECT_EQ(loadFromText("DrumChan=3\r\n", before).DrumChan, 10);
}

TEST(SettingsLoad, PatchConfigFileIsKeptWholeUpToThePlatformsLimit) {
    EXPECT_EQ(std::string(loadFromText("PatchConfigFile=" + std::string(100, 'p') + "\r\n").PatchConfigFile),
              std::string(100, 'p'));
    // One character over the limit is cut off and the rest is kept; the value is not rejected in
    // favour of the default.
    EXPECT_EQ(std::string(
                  loadFromText("PatchConfigFile=" + std::string(kMaxPathChars + 1, 'p') + "\r\n").PatchConfigFile),
              std::string(kMaxPathChars, 'p'));
    EXPECT_EQ(std::string(loadFromText("PatchConfigFile=\r\n").PatchConfigFile), "");
    // Blanks around the value are trimmed, while those inside it stay.
    EXPECT_EQ(std::string(loadFromText("PatchConfigFile= my set.kvp \r\n").PatchConfigFile), "my set.kvp");
}

TEST(SettingsSave, DefaultsGiveTheFullFile) {
    TempDir dir;
    EXPECT_TRUE(SaveSettings(defaultSettings(), dir.path().string()));
    EXPECT_EQ(readTextFile(dir.file("KORVEN.INI")), defaultFile);
}

TEST(SettingsSave, MaskOfChannelTwoIsCharactersNineToSixteen) {
    Settings s = defaultSettings();
    s.ChanMask[1] = 0x0000FFFFu;
    // Mask 15 is the last group of Cflags2, which starts at character (15 - 8) * 8 = 56.
    s.ChanMask[15] = 0x80000001u;
    s.ChanOff[0] = 1;
    s.ChanOff[15] = 1;
    s.Channels = -8; // never saved by the program, but written as signed decimal
    IniFile ini;
    storeSettings(s, ini);
    std::string cflags1 = ini.getString("Config", "Cflags1", "", 100);
    // An ASSERT, since substr throws when its start lies past the end of a shorter string.
    ASSERT_EQ(cflags1.size(), 64u);
    EXPECT_EQ(cflags1.substr(8, 8), "0000ffff");
    EXPECT_EQ(cflags1.substr(0, 8), "ffffffff");
    EXPECT_EQ(ini.getString("Config", "Cflags2", "", 100).substr(56), "80000001");
    EXPECT_EQ(ini.getString("Config", "ChanOff", "", 100), "1000000000000001");
    EXPECT_EQ(ini.getString("Config", "Channels", "", 100), "-8");
    EXPECT_FALSE(ini.value("Config", "MidiFile").has_value());
}

TEST(SettingsSave, RoundTripKeepsUnknownContent) {
    TempDir dir;
    std::string path = dir.file("KORVEN.INI");
    const std::string unknownBefore = "; written by hand\n[Other]\nx = 1\n\n";
    // The section holds one known key between two that storing does not write, and the line
    // endings are bare LF. The save has to leave all of that in place.
    writeTextFile(path, unknownBefore + "[Config]\nMidiFile=song.mid\nTempo=0\nUnknownKey=7\n");

    Settings s = zeroSettings();
    LoadSettings(s, path);
    EXPECT_EQ(s.Tempo, 0);
    s.ChanMask[3] = 0x00F0F0F0u;
    s.ChanOff[5] = 1;
    // The lowest value that the floor for Resample leaves unchanged, so it must come back as 26.
    s.Resample = 26;
    setText(s.PatchConfigFile, "/home/u/sets/piano.kvp");
    ASSERT_TRUE(SaveSettingsToFile(s, path));

    std::string text = readTextFile(path);
    // rfind with position 0 tests for a prefix. Tempo stays on its old line, and the known keys
    // the file lacked are added after the existing ones, beginning with Quantize.
    EXPECT_EQ(text.rfind(unknownBefore + "[Config]\nMidiFile=song.mid\nTempo=0\nUnknownKey=7\nQuantize=0\n", 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos); // the file's own line endings
    Settings back = zeroSettings();
    LoadSettings(back, path);
    EXPECT_TRUE(sameRecord(back, s));
}

// Saving depends on the directory it is given and not on where the settings were read, so the
// source file must keep its exact bytes.
TEST(SettingsSave, ReadFromOneDirectoryWrittenToTheStartDirectory) {
    TempDir config, start;
    std::string source = config.file("KORVEN.INI");
    writeTextFile(source, "[Config]\r\nDefTempo=90\r\n");
    Settings s = zeroSettings();
    LoadSettings(s, source);
    ASSERT_TRUE(SaveSettings(s, start.path().string()));
    EXPECT_EQ(readTextFile(source), "[Config]\r\nDefTempo=90\r\n");
    Settings back = zeroSettings();
    LoadSettings(back, start.file("KORVEN.INI"));
    EXPECT_EQ(back.DefTempo, 90);
}

TEST(SettingsSave, WritePath) {
    // The root directory already ends in a slash, and a second one must not be added.
    EXPECT_EQ(configWritePath("/", kSettingsFileName), "/KORVEN.INI");
    EXPECT_EQ(configWritePath("/home/u", kSettingsFileName), "/home/u/KORVEN.INI");
    TempDir dir;
    std::string d = dir.path().string();
    EXPECT_EQ(settingsWritePath(d), d + "/KORVEN.INI");
    EXPECT_EQ(settingsWritePath(d + "/"), d + "/KORVEN.INI");
    // Created after the checks above, which need a directory without a settings file. Once a file
    // exists under another spelling of the name, that spelling is returned.
    writeTextFile(dir.file("Korven.ini"), "");
    EXPECT_EQ(settingsWritePath(d), d + "/Korven.ini"); // updated, not doubled
}

TEST(SettingsSave, FailuresAreReportedToCallersThatCare) {
    TempDir dir;
    EXPECT_FALSE(SaveSettings(defaultSettings(), dir.file("missing")));
    // A KORVEN.INI that cannot be read is not replaced by one without its content.
    fs::create_directory(dir.file("KORVEN.INI"));
    // A directory under the settings file's name stands for a file that exists but cannot be read.
    // The file inside it shows afterwards that nothing was replaced.
    writeTextFile(dir.file("KORVEN.INI/inside"), "x");
    EXPECT_FALSE(SaveSettingsToFile(defaultSettings(), dir.file("KORVEN.INI")));
    EXPECT_EQ(readTextFile(dir.file("KORVEN.INI/inside")), "x");
}

// "Channels" is a channel count: automatic, or even from 2 to 32. A value
// out of that range is read as the nearest count the module can have.
TEST(SettingsLoad, ChannelsIsReadAsAnEvenCountFrom2To32) {
    struct Case {
        const char* value;
        int16_t channels;
    };
    // Odd counts go up to the next even one: 1 gives 2 and 31 gives 32. The range is applied
    // before the value is cut to 16 bits; otherwise 65536 would turn into 0, which means
    // automatic, instead of 32.
    const Case cases[] = {{"0", 0},   {"", 0},    {"x", 0},   {"1", 2},      {"2", 2},      {"3", 4},
                          {"31", 32}, {"32", 32}, {"33", 32}, {"40000", 32}, {"65536", 32}, {"4294967295", 32}};
    for (const Case& c : cases)
        EXPECT_EQ(loadFromText(std::string("Channels=") + c.value + "\r\n").Channels, c.channels) << c.value;
    EXPECT_EQ(loadFromText("Quantize=1\r\n").Channels, 0); // absent: automatic
}

TEST(SettingsLoad, AFileOverOneMegabyteIsRefusedWithAMessage) {
    TempDir dir;
    const std::string path = dir.file("KORVEN.INI");
    // The two lines take 10 + 12 = 22 bytes, so the padding brings the file to 22 bytes over the
    // limit. Quantize=2 comes first, so a load that used even the start of the file would be
    // noticed.
    writeTextFile(path, "[Config]\r\nQuantize=2\r\n" + std::string(size_t(kMaxIniFileBytes), '\n'));
    std::vector<Message> messages;
    Settings s = zeroSettings();
    LoadSettings(s, path, [&messages](const Message& m) { messages.push_back(m); });
    // Must be an ASSERT, because the lines below index the first message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Settings File Error");
    EXPECT_NE(messages[0].text.find(path), std::string::npos) << messages[0].text;
    EXPECT_EQ(s.Quantize, 0); // the defaults
    EXPECT_STREQ(s.PatchConfigFile, "gm.kvp");
    // Saving the settings leaves such a file alone.
    EXPECT_FALSE(SaveSettingsToFile(defaultSettings(), path));
    EXPECT_EQ(fs::file_size(path), kMaxIniFileBytes + 22);
}

// Quotes protect the blanks inside them, which would be trimmed from an unquoted value. They are
// removed for the ChanOff flags as well as for paths.
TEST(SettingsLoad, QuotedValuesReadWithoutTheirQuotes) {
    EXPECT_STREQ(loadFromText("PatchConfigFile=\"/x/my set.kvp\"\r\n").PatchConfigFile, "/x/my set.kvp");
    EXPECT_STREQ(loadFromText("PatchConfigFile=\" spaced.kvp \"\r\n").PatchConfigFile, " spaced.kvp ");
    EXPECT_EQ(loadFromText("ChanOff=\"1\"\r\n").ChanOff[0], 1);
}

// The folders the desktop application's file dialogs remember: read back as
// written, after the option keys; a folder never used is not written (the
// defaults' file above has none).
TEST(SettingsSave, TheRememberedFoldersComeLastAndOnlyOnceUsed) {
    Settings s = defaultSettings();
    setText(s.MidiFolder, "/home/u/songs");
    setText(s.PatchFolder, "/home/u/sets with spaces");
    setText(s.ModuleFolder, "/media/usb/modules");
    IniFile ini;
    storeSettings(s, ini);
    const std::string text = ini.text();
    // The search text starts at ChanOff, the last option key, to pin down that the folders follow
    // it directly and in this order. ModuleFolder is stored under the key XmFolder.
    EXPECT_NE(text.find("ChanOff=0000000000000000\r\nMidiFolder=/home/u/songs\r\nPatchFolder=/home/u/sets with "
                        "spaces\r\nXmFolder=/media/usb/modules\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("WaveFolder"), std::string::npos);
    EXPECT_EQ(text.find("XiFolder"), std::string::npos);

    Settings back = defaultSettings();
    // An absent folder key must clear the field, unlike a mask group without digits, which keeps
    // the record's value.
    setText(back.WaveFolder, "/stale");
    LoadSettings(back, ini);
    EXPECT_STREQ(back.MidiFolder, "/home/u/songs");
    EXPECT_STREQ(back.PatchFolder, "/home/u/sets with spaces");
    EXPECT_STREQ(back.ModuleFolder, "/media/usb/modules");
    EXPECT_STREQ(back.WaveFolder, "") << "absent: none";
    EXPECT_STREQ(back.XiFolder, "");
}
