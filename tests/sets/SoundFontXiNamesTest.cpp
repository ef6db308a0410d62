// Names of a SoundFont's presets and samples as the import writes them into
// its XIs: the text up to the first zero byte, then zeros.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundFontTestHelpers.h"
#include "fixtures/TempDir.h"
#include "instruments/xi/XiHeaders.h"
#include "platform/BinaryFile.h"
#include "sets/SoundFontImport.h"
#include "settings/Settings.h"

namespace korven::test {
namespace {

std::string padded(const std::string& text) { return text + std::string(kXiNameLength - text.size(), '\0'); }

// A SoundFont whose preset and sample names keep bytes after their
// terminators: the XI that the import writes holds the names alone.
TEST(SoundFontXiNames, AreZeroPaddedAfterTheirText) {
    Sf2Fixture font = oneSineFont();
    font.presets[0].name = std::string("Sine Preset\0old", 15);
    font.samples[0].name = std::string("sine\0left over", 14);
    TempDir dir;
    const std::string sf2 = dir.file("names.sf2");
    writeFile(sf2, font.bytes());
    Settings settings = defaultSettings();
    SoundFontImportResult result;
    std::string error;
    ASSERT_TRUE(ImportSoundFont(sf2, dir.file("out"), {}, settings, result, error)) << error;
    std::vector<uint8_t> xi;
    ASSERT_TRUE(readWholeFile(settings.ProgramInst[0], xi)) << settings.ProgramInst[0];
    ASSERT_GE(xi.size(), 298u + 40u);
    const auto fieldAt = [&xi](size_t offset) {
        return std::string(xi.begin() + long(offset), xi.begin() + long(offset + 22));
    };
    EXPECT_EQ(fieldAt(21), padded("Sine Preset"));
    EXPECT_EQ(fieldAt(298 + 18), padded("sine"));
}

} // namespace
} // namespace korven::test
