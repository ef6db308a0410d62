// The bundled example converted with the bundled patch set, as the quick
// start does: every note placed, and every track audible in the module.
#include <gtest/gtest.h>

#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <sstream>
#include <vector>

#include "engine/driver/ConversionDriver.h"
#include "fixtures/TempDir.h"
#include "settings/PatchSetFile.h"

using namespace korven;

namespace {

struct ConvertedExample {
    Settings settings = defaultSettings();
    std::vector<Message> messages;
    std::unique_ptr<Conversion> conversion;

    ConvertedExample() {
        setText(settings.PatchConfigFile, KORVEN_GM_PATCH_SET);
        StartupPatchLoad(settings, [this](const Message& m) { messages.push_back(m); });
        setText(settings.MidiFile, KORVEN_EXAMPLE_MIDI_COMMITTED);
        conversion = RunConvert(settings, [this](const Message& m) { messages.push_back(m); });
    }
};

double rms(const std::vector<float>& left, const std::vector<float>& right) {
    double sum = 0;
    for (size_t i = 0; i < left.size(); ++i) sum += double(left[i]) * left[i] + double(right[i]) * right[i];
    return left.empty() ? 0 : std::sqrt(sum / double(2 * left.size()));
}

// Renders the whole song with only instrument `solo` (1-based) unmuted.
double renderSolo(const ModuleImage& image, int solo, int instruments) {
    std::ostringstream log;
    openmpt::module_ext module(image.data(), image.size(), log);
    auto* interactive = static_cast<openmpt::ext::interactive*>(module.get_interface(openmpt::ext::interactive_id));
    for (int i = 0; i < instruments; ++i) interactive->set_instrument_mute_status(i, i + 1 != solo);
    std::vector<float> left(4096), right(4096), allLeft, allRight;
    while (size_t n = module.read(44100, left.size(), left.data(), right.data())) {
        allLeft.insert(allLeft.end(), left.begin(), left.begin() + long(n));
        allRight.insert(allRight.end(), right.begin(), right.begin() + long(n));
    }
    return rms(allLeft, allRight);
}

} // namespace

TEST(ExampleConversion, EveryNoteIsPlaced) {
    ConvertedExample example;
    ASSERT_NE(example.conversion, nullptr) << (example.messages.empty() ? "" : example.messages[0].text);
    const ConversionStats& stats = example.conversion->stats();
    EXPECT_EQ(stats.notes, example.conversion->midiInfo().notes);
    EXPECT_EQ(stats.lostTotal(), 0);
    for (int p = 0; p < 128; ++p) EXPECT_EQ(stats.lostPerProgram[p], 0) << p;
    for (int n = 0; n < 96; ++n) EXPECT_EQ(stats.undefinedDrumNotes[n], 0) << n;
}

TEST(ExampleConversion, ModuleLoadsCleanlyAndEachInstrumentIsAudible) {
    ConvertedExample example;
    ASSERT_NE(example.conversion, nullptr);
    ASSERT_EQ(example.conversion->Compile(), 1);
    const ModuleImage& image = example.conversion->image();
    std::ostringstream log;
    openmpt::module module(image.data(), image.size(), log);
    EXPECT_EQ(log.str(), "");
    const int instruments = module.get_num_instruments();
    ASSERT_EQ(instruments, example.conversion->stats().instruments);
    // One instrument per track of the example (piano, bass, strings, lead, drums).
    EXPECT_GE(instruments, 5);
    // With every instrument muted the song is silent; each one alone is heard.
    EXPECT_LT(renderSolo(image, 0, instruments), 1e-6);
    for (int i = 1; i <= instruments; ++i) EXPECT_GT(renderSolo(image, i, instruments), 0.001) << "instrument " << i;
    // The module stays small.
    EXPECT_LT(image.size(), 200000u);
}
