// Songs played with a few programs of FluidR3_GM: the module's response to
// velocity and channel volume against FluidSynth's on the same SoundFont
// (VelocityCurve), and a module without the samples no note plays sounding,
// in libopenmpt, exactly like the module with all of them (PruneSamples).
#include <gtest/gtest.h>

#include <fluidsynth.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "sets/SoundFontEnvelope.h"
#include "sets/SoundFontImport.h"
#include "sets/SoundFontRegions.h"
#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"
#include "support/XmImage.h"

namespace korven::test {
namespace {

constexpr const char* kFluidR3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int kRate = 48000;
constexpr int kPrograms[] = {0, 24, 32, 48, 73};

// One note at a time: velocity and controller 7 (controller 11 stays 127).
struct Strike {
    int velocity;
    int volume;
};

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// The level of the held part (50 ms to 1 s) of one note.
double heldLevel(const std::vector<float>& mono) { return rms(mono, kRate / 20, kRate); }

// FluidSynth with reverb and chorus off, the SoundFont loaded once: how a
// General MIDI player sounds a note.
class FluidSynth {
public:
    FluidSynth() : settings_(new_fluid_settings()) {
        fluid_settings_setint(settings_, "synth.reverb.active", 0);
        fluid_settings_setint(settings_, "synth.chorus.active", 0);
        fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
        synth_ = new_fluid_synth(settings_);
        loaded_ = fluid_synth_sfload(synth_, kFluidR3, 1) != FLUID_FAILED;
    }
    ~FluidSynth() {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    FluidSynth(const FluidSynth&) = delete;
    FluidSynth& operator=(const FluidSynth&) = delete;

    bool loaded() const { return loaded_; }

    double level(int program, int key, const Strike& s) {
        fluid_synth_all_sounds_off(synth_, -1);
        fluid_synth_system_reset(synth_);
        fluid_synth_program_change(synth_, 0, program);
        fluid_synth_cc(synth_, 0, 7, s.volume);
        fluid_synth_cc(synth_, 0, 11, 127);
        fluid_synth_noteon(synth_, 0, key, s.velocity);
        std::vector<float> left(kRate), right(kRate), mono(kRate);
        fluid_synth_write_float(synth_, kRate, left.data(), 0, 1, right.data(), 0, 1);
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = (left[i] + right[i]) / 2;
        return heldLevel(mono);
    }

private:
    fluid_settings_t* settings_;
    fluid_synth_t* synth_ = nullptr;
    bool loaded_ = false;
};

class SoundFontSong : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        struct stat st {};
        if (::stat(kFluidR3, &st) != 0) return;
        dir_ = std::make_unique<TempDir>();
        Settings settings = defaultSettings();
        SoundFontImportOptions options;
        options.programs.assign(std::begin(kPrograms), std::end(kPrograms));
        SoundFontImportResult result;
        std::string error;
        if (ImportSoundFont(kFluidR3, dir_->file("fluid"), options, settings, result, error))
            patchSet_ = result.patchSetPath;
    }
    static void TearDownTestSuite() { dir_.reset(); }

    void SetUp() override {
        if (!dir_) GTEST_SKIP() << kFluidR3 << " is not installed (fluid-soundfont-gm)";
        ASSERT_FALSE(patchSet_.empty()) << "FluidR3_GM did not import";
    }

    Settings songSettings() const {
        Settings s = defaultSettings();
        EXPECT_TRUE(ReadPatchSet(s, patchSet_));
        s.Channels = 0;
        return s;
    }

    E2eConversion convert(Settings& settings, const MidiWriter& midi, const std::string& name) {
        const std::string path = dir_->file(name);
        midi.save(path);
        return convertMidiFile(settings, path);
    }

    // libopenmpt's level of the note in the module of a one-note song.
    double moduleLevel(int program, int key, const Strike& s, int16_t curve) {
        MidiWriter midi(96);
        midi.track()
            .tempo(500000)
            .program(1, program)
            .controller(1, 7, s.volume)
            .controller(1, 11, 127)
            .noteOn(1, key, s.velocity)
            .wait(192)
            .noteOff(1, key);
        Settings settings = songSettings();
        settings.VelocityCurve = curve;
        const E2eConversion c = convert(settings, midi, "note.mid");
        if (c.module.empty()) return 0;
        std::ostringstream log;
        openmpt::module module(c.module, log);
        return heldLevel(renderMono(module, 1.0, kRate));
    }

    static std::unique_ptr<TempDir> dir_;
    static std::string patchSet_;
};

std::unique_ptr<TempDir> SoundFontSong::dir_;
std::string SoundFontSong::patchSet_;

// Velocity 100 against 40, and controller 7 at 127 against 64: the module's
// difference within 3 dB of FluidSynth's on the General MIDI curve, and
// (the fault the curve mends) more than 3 dB away with the linear formula.
TEST_F(SoundFontSong, VelocityAndVolumeFollowFluidSynth) {
    struct Pair {
        const char* what;
        Strike loud, soft;
    };
    const Pair pairs[] = {{"velocity 100 against 40", {100, 127}, {40, 127}},
                          {"volume 127 against 64", {100, 127}, {100, 64}}};
    FluidSynth fluid;
    ASSERT_TRUE(fluid.loaded());
    for (int program : kPrograms) {
        const int key = program == 32 ? 40 : 60;
        for (const Pair& p : pairs) {
            SCOPED_TRACE(::testing::Message() << "program " << program << ", " << p.what);
            const double source = decibels(fluid.level(program, key, p.loud) / fluid.level(program, key, p.soft));
            const double curved = decibels(moduleLevel(program, key, p.loud, 1) / moduleLevel(program, key, p.soft, 1));
            const double linear = decibels(moduleLevel(program, key, p.loud, 0) / moduleLevel(program, key, p.soft, 0));
            EXPECT_NEAR(curved, source, 3.0) << "linear: " << linear;
            EXPECT_GT(std::abs(linear - source), 3.0) << "curved: " << curved;
        }
    }
}

// Piano chords over the keyboard, a bent guitar, a bass line and strings:
// the pruned module holds fewer samples and less data, loads in both players
// without a word, and renders sample for sample what the full module renders.
TEST_F(SoundFontSong, APrunedModuleSoundsExactlyLikeTheFullOne) {
    MidiWriter midi(96);
    midi.track().tempo(500000);
    MidiTrackWriter& piano = midi.track().program(1, 0);
    for (int key : {36, 55, 64, 79, 91})
        piano.noteOn(1, key, 90).noteOn(1, key + 4, 70).wait(96).noteOff(1, key).noteOff(1, key + 4);
    MidiTrackWriter& guitar = midi.track().program(2, 24).bendRange(2, 12);
    guitar.pitchWheel(2, 8192 + 4096).noteOn(2, 52, 100).wait(192).pitchWheel(2, 8192).noteOff(2, 52);
    MidiTrackWriter& bass = midi.track().program(3, 32);
    for (int key : {28, 35, 40, 33}) bass.noteOn(3, key, 100).wait(96).noteOff(3, key);
    midi.track().program(4, 48).noteOn(4, 67, 80).wait(480).noteOff(4, 67);

    Settings full = songSettings();
    full.PruneSamples = 0;
    Settings pruned = songSettings();
    const E2eConversion all = convert(full, midi, "song.mid");
    const E2eConversion few = convert(pruned, midi, "song.mid");
    ASSERT_FALSE(all.module.empty());
    ASSERT_FALSE(few.module.empty());
    EXPECT_LT(few.conversion->stats().samples, all.conversion->stats().samples);
    EXPECT_LT(few.module.size(), all.module.size());
    expectPlayersAcceptAsStored(few.module);

    std::ostringstream log;
    openmpt::module a(all.module, log), b(few.module, log);
    const std::vector<float> heard = renderMono(b, 6.0, kRate), meant = renderMono(a, 6.0, kRate);
    ASSERT_EQ(heard.size(), meant.size());
    EXPECT_GT(rms(meant, 0, meant.size()), 0.01);
    size_t differing = 0;
    for (size_t i = 0; i < heard.size(); ++i) differing += heard[i] != meant[i];
    EXPECT_EQ(differing, 0u);
}

// Gun Shot, one zone at 20 cents per key: played up the keyboard through
// its key table, the module loads in both players without a word and every
// note of keys 36..96 sounds, by the note map, relative note and finetune
// its cell reaches, within 15 cents of the pitch the SoundFont gives the key.
TEST_F(SoundFontSong, AScaleTunedProgramPlaysEveryKeyAtTheSoundFontsPitch) {
    constexpr int kGunShot = 127;
    Settings settings = defaultSettings();
    SoundFontImportOptions options;
    options.programs = {kGunShot};
    options.drums = false;
    SoundFontImportResult result;
    std::string error;
    ASSERT_TRUE(ImportSoundFont(kFluidR3, dir_->file("gun"), options, settings, result, error)) << error;
    ASSERT_TRUE(settings.ProgramHasKeyNotes[kGunShot]);

    SoundFont font;
    ASSERT_EQ(ReadSoundFont(kFluidR3, font), SoundFontError::None);
    const Sf2Preset* preset = nullptr;
    for (const Sf2Preset& p : font.presets)
        if (p.bank == 0 && p.program == kGunShot) preset = &p;
    ASSERT_NE(preset, nullptr);
    const std::vector<Sf2Region> regions = presetRegions(font, *preset);
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].gen[GenScaleTuning], 20);
    const Sf2Sample& sample = font.samples[regions[0].sample];
    // The XM note plus relative note and finetune (semitones) that plays the sample as the SoundFont does at key.
    auto sourcePitch = [&](int key) {
        return 12.0 * std::log2(sample.rate / 8363.0) + 48.0 + playbackCents(regions[0], sample, key) / 100.0;
    };

    std::vector<int> keys;
    for (int key = 36; key <= 96; key += 3) keys.push_back(key);
    MidiWriter midi(96);
    MidiTrackWriter& t = midi.track().tempo(500000).program(1, kGunShot);
    for (int key : keys) t.noteOn(1, key, 100).wait(48).noteOff(1, key);
    settings.Channels = 0;
    const E2eConversion c = convert(settings, midi, "gun.mid");
    ASSERT_FALSE(c.module.empty());
    expectPlayersAcceptAsStored(c.module);

    const XmModuleData m = parseXm(c.module);
    ASSERT_TRUE(m.ok) << m.error;
    ASSERT_EQ(m.instruments.size(), 1u);
    const XmInstrumentData& instrument = m.instruments[0];
    std::vector<int> notes; // the notes struck, in song order
    for (int o = 0; o < m.songLength; ++o) {
        const XmPatternData& pattern = m.patterns[size_t(m.order[size_t(o)])];
        for (int row = 0; row < pattern.rows; ++row)
            for (int ch = 0; ch < m.channels; ++ch)
                if (int n = pattern.cell(row, ch, m.channels).note; n >= 1 && n <= 96) notes.push_back(n);
    }
    ASSERT_EQ(notes.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        const XmSampleData& played = instrument.samples[instrument.noteMap[size_t(notes[i] - 1)]];
        const double pitch = (notes[i] - 1) + played.relativeNote + played.finetune / 128.0;
        EXPECT_LE(std::fabs(pitch - sourcePitch(keys[i])) * 100, 15.0);
    }
}

} // namespace
} // namespace korven::test
