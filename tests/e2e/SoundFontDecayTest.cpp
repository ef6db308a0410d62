// Decaying sounds whose keys fall at different speeds (per key range, or
// through keynumToVolEnvDecay), imported from small SoundFonts and played in
// a module: every note falls as FluidSynth plays it on the same SoundFont,
// a low note still sounding four seconds in and a high one gone as soon as
// it is there, in libopenmpt and in libxmp alike; a sound that holds a low
// sustain holds it at FluidSynth's level, soft notes too.
#include <gtest/gtest.h>
#include <xmp.h>

#include <fluidsynth.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixtures/MidiWriter.h"
#include "fixtures/Sf2Writer.h"
#include "sets/SoundFont.h"
#include "sets/SoundFontImport.h"
#include "settings/PatchSetFile.h"
#include "support/E2eSupport.h"
#include "support/ModuleCheck.h"

namespace korven::test {
namespace {

constexpr int kRate = 48000;
constexpr double kHeldSeconds = 5.0;

// A looped sine at 22050 Hz (root key 60); program 0 has a slow low half
// (keys 0..59, decay 8 s) and a fast high half (decay 1 s), program 1 one
// zone whose decay is 2 s at key 60 and twice as long per octave below
// (keynumToVolEnvDecay 100). Both fall to silence (sustain 100 dB).
// Program 2 decays in 2 s to a low sustain, 45 dB down, where it holds.
Sf2Fixture decayingFont() {
    Sf2Fixture f;
    f.name = "Decay"; // with its terminator an even size, as FluidSynth wants its INFO strings
    Sf2FixtureSample s;
    s.name = "sine";
    s.frames = sineFrames(100, 40);
    s.loopStart = 1000;
    s.loopEnd = 4000;
    f.samples.push_back(s);
    const Sf2Generators common = {{GenSampleModes, 1}, {GenSustainVolEnv, 1000}};
    auto with = [&](Sf2Generators g) { // the key range first, as the format wants it
        g.insert(g.end(), common.begin(), common.end());
        return g;
    };
    Sf2FixtureInstrument ranges;
    ranges.name = "ranges";
    ranges.zones.push_back({with({{GenKeyRange, sf2Range(0, 59)}, {GenDecayVolEnv, 3600}}), 0});
    ranges.zones.push_back({with({{GenKeyRange, sf2Range(60, 127)}, {GenDecayVolEnv, 0}}), 0});
    Sf2FixtureInstrument perKey;
    perKey.name = "per key";
    perKey.zones.push_back({with({{GenDecayVolEnv, 1200}, {GenKeyToVolEnvDecay, 100}}), 0});
    Sf2FixtureInstrument lowSustain;
    lowSustain.name = "low sustain";
    lowSustain.zones.push_back({{{GenDecayVolEnv, 1200}, {GenSustainVolEnv, 450}, {GenSampleModes, 1}}, 0});
    f.instruments = {ranges, perKey, lowSustain};
    Sf2FixturePreset a, b, c;
    a.name = "ranges";
    a.zones.push_back({{}, 0});
    b.name = "per key";
    b.program = 1;
    b.zones.push_back({{}, 1});
    c.name = "low sustain";
    c.program = 2;
    c.zones.push_back({{}, 2});
    f.presets = {a, b, c};
    return f;
}

double levelDb(const std::vector<float>& mono, double from, double to) {
    return 20.0 * std::log10(rms(mono, size_t(from * kRate), size_t(to * kRate)) + 1e-12);
}

// One note of the SoundFont as FluidSynth plays it, mono.
std::vector<float> fluidNote(const std::string& font, int program, int key, double seconds, int velocity = 100) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_synth_t* synth = new_fluid_synth(settings);
    std::vector<float> mono;
    if (fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED) {
        fluid_synth_program_change(synth, 0, program);
        fluid_synth_noteon(synth, 0, key, velocity);
        const size_t n = size_t(seconds * kRate);
        std::vector<float> left(n), right(n);
        fluid_synth_write_float(synth, int(n), left.data(), 0, 1, right.data(), 0, 1);
        mono.resize(n);
        for (size_t i = 0; i < n; ++i) mono[i] = (left[i] + right[i]) / 2;
    }
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return mono;
}

// The module's note as libxmp plays it, mono.
std::vector<float> xmpNote(const std::vector<uint8_t>& module, double seconds) {
    std::vector<float> mono;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, module.data(), long(module.size())) == 0) {
        if (xmp_start_player(ctx, kRate, 0) == 0) {
            const size_t n = size_t(seconds * kRate);
            std::vector<int16_t> buffer(2 * 1024);
            while (mono.size() < n && xmp_play_buffer(ctx, buffer.data(), int(buffer.size() * sizeof(int16_t)), 0) == 0)
                for (size_t i = 0; i + 1 < buffer.size(); i += 2)
                    mono.push_back(float(buffer[i] + buffer[i + 1]) / 65536.0f);
            mono.resize(std::min(mono.size(), n));
            xmp_end_player(ctx);
        }
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
    return mono;
}

class SoundFontDecay : public ::testing::Test {
protected:
    void SetUp() override {
        fontPath = dir.file("decay.sf2");
        writeFile(fontPath, decayingFont().bytes());
        SoundFontImportOptions options;
        options.programs = {0, 1, 2};
        options.drums = false;
        SoundFontImportResult result;
        std::string error;
        Settings settings = defaultSettings();
        ASSERT_TRUE(ImportSoundFont(fontPath, dir.file("set"), options, settings, result, error)) << error;
        patchSet = result.patchSetPath;
    }

    // The module of one note held kHeldSeconds.
    std::vector<uint8_t> noteModule(int program, int key, int velocity = 100) {
        MidiWriter midi(96);
        midi.track()
            .tempo(500000)
            .program(1, program)
            .noteOn(1, key, velocity)
            .wait(uint32_t(kHeldSeconds * 192))
            .noteOff(1, key);
        const std::string path = dir.file("note.mid");
        midi.save(path);
        Settings settings = defaultSettings();
        EXPECT_TRUE(ReadPatchSet(settings, patchSet));
        settings.Channels = 0;
        return convertMidiFile(settings, path).module;
    }

    TempDir dir;
    std::string fontPath, patchSet;
};

// At each time, how far the note has fallen from its first 50 ms: the module
// within a few dB of FluidSynth where FluidSynth still sounds, and heard out
// (50 dB down) where FluidSynth has stopped. libxmp interpolates envelope
// values in whole steps: below -36 dB it holds the last step above silence
// until the envelope's next point, so it may be louder there, never quieter.
TEST_F(SoundFontDecay, EveryKeyFallsAsFluidSynthPlaysIt) {
    struct Case {
        const char* what;
        int program, key;
        double at; // seconds into the note
    };
    const Case cases[] = {
        {"a low key of the slow range, four seconds in", 0, 36, 3.75},
        {"a low key of the slow range, two seconds in", 0, 48, 2.0},
        {"a key of the fast range, a third of a second in", 0, 72, 0.3},
        {"a key of the fast range, two seconds in", 0, 84, 2.0},
        {"two octaves below the per-key decay's middle, four seconds in", 1, 36, 3.75},
        {"an octave above it, a third of a second in", 1, 72, 0.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> source = fluidNote(fontPath, c.program, c.key, kHeldSeconds);
        ASSERT_FALSE(source.empty());
        const double sourceDrop = levelDb(source, c.at, c.at + 0.25) - levelDb(source, 0, 0.05);
        const std::vector<uint8_t> module = noteModule(c.program, c.key);
        ASSERT_FALSE(module.empty());
        expectPlayersAcceptAsStored(module);
        std::ostringstream log;
        openmpt::module openmpt(module, log);
        struct Heard {
            const char* player;
            std::vector<float> mono;
            double loudest; // the most a note may lie above the source
        };
        const Heard renders[] = {{"libopenmpt", renderMono(openmpt, kHeldSeconds, kRate), sourceDrop + 6},
                                 {"libxmp", xmpNote(module, kHeldSeconds), std::max(sourceDrop + 6, -30.0)}};
        for (const Heard& h : renders) {
            SCOPED_TRACE(h.player);
            ASSERT_GE(h.mono.size(), size_t((c.at + 0.25) * kRate));
            const double drop = levelDb(h.mono, c.at, c.at + 0.25) - levelDb(h.mono, 0, 0.05);
            if (sourceDrop > -50) {
                EXPECT_GE(drop, sourceDrop - 6);
                EXPECT_LE(drop, h.loudest);
            } else {
                EXPECT_LT(drop, -50.0) << "FluidSynth: " << sourceDrop << " dB";
            }
        }
    }
}

// A sound that holds a low sustain keeps sounding to the note-off at the
// source's level, soft notes too: players multiply the envelope's value by
// the note's volume in whole steps, and a sustain of 1 of 64 times a soft
// note's volume comes out as silence, so the fall below the envelope's
// floor is in the sample's values (which keep their loop).
TEST_F(SoundFontDecay, ASoftNoteOnALowSustainSoundsToTheNoteOff) {
    struct Case {
        const char* what;
        int key, velocity;
        double at; // seconds into the note
    };
    const Case cases[] = {
        {"a soft note, halfway down its decay", 60, 40, 0.45}, {"a soft note, held at its sustain", 60, 40, 4.5},
        {"a soft low note, held at its sustain", 43, 40, 4.5}, {"a loud note, halfway down its decay", 60, 100, 0.45},
        {"a loud note, held at its sustain", 60, 100, 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> source = fluidNote(fontPath, 2, c.key, kHeldSeconds, c.velocity);
        ASSERT_FALSE(source.empty());
        const double sourceDrop = levelDb(source, c.at, c.at + 0.25) - levelDb(source, 0, 0.05);
        const std::vector<uint8_t> module = noteModule(2, c.key, c.velocity);
        ASSERT_FALSE(module.empty());
        expectPlayersAcceptAsStored(module);
        const XmModuleData xm = parseXm(module);
        ASSERT_TRUE(xm.ok) << xm.error;
        ASSERT_EQ(xm.instruments.size(), 1u);
        ASSERT_GT(xm.samplesWithData(), 0);
        for (const XmSampleData& s : xm.instruments[0].samples)
            EXPECT_TRUE(s.length == 0 || ((s.type & 3) == 1 && s.loopLength > 0)) << "the loop is kept";
        std::ostringstream log;
        openmpt::module openmpt(module, log);
        struct Heard {
            const char* player;
            std::vector<float> mono;
        };
        const Heard renders[] = {{"libopenmpt", renderMono(openmpt, kHeldSeconds, kRate)},
                                 {"libxmp", xmpNote(module, kHeldSeconds)}};
        for (const Heard& h : renders) {
            SCOPED_TRACE(h.player);
            ASSERT_GE(h.mono.size(), size_t((c.at + 0.25) * kRate));
            const double drop = levelDb(h.mono, c.at, c.at + 0.25) - levelDb(h.mono, 0, 0.05);
            EXPECT_NEAR(drop, sourceDrop, 4.0) << "FluidSynth: " << sourceDrop << " dB";
        }
    }
}

} // namespace
} // namespace korven::test
