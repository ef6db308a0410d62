/*
 * Holds the bundled melodic instruments as a table of synthesis recipes. Small helpers turn
 * formulas or harmonic numbers into level lists, where index 0 is harmonic 1; the group functions
 * fill in tone and envelope for each voice, and allVoices joins them into the one list that
 * melodicVoices keeps and findMelodicVoice searches. Nothing is rendered here:
 * InstrumentBuilder::buildMelodic renders a voice's tone and scales its envelope down if the loop
 * is too loud, so the envelope levels written here are upper limits.
 */
#include "MelodicVoices.h"

#include <cmath>

namespace korven::gm {

namespace {

using Levels = std::vector<double>;

// Harmonics 1..count falling as 1 / k^tilt (tilt 1: a sawtooth).
Levels sawLevels(int count, double tilt = 1.0) {
    Levels levels;
    // The first level is 1 whatever the tilt. Three levels come out as 1, .5, .33 with tilt 1 and
    // as 1, .71, .58 with tilt .5, so a smaller tilt is brighter.
    for (int k = 1; k <= count; ++k) levels.push_back(1.0 / std::pow(double(k), tilt));
    return levels;
}

// Odd harmonics only, falling as 1 / k: a square wave.
Levels squareLevels(int count) {
    Levels levels;
    // Even harmonics are stored as 0 rather than left out, because the position in the list stands
    // for the harmonic number: five levels are 1, 0, .33, 0, .2.
    for (int k = 1; k <= count; ++k) levels.push_back(k % 2 == 1 ? 1.0 / k : 0.0);
    return levels;
}

// Levels placed at chosen harmonic numbers, the rest silent.
Levels partials(std::initializer_list<std::pair<int, double>> numbered) {
    Levels levels;
    for (const auto& [number, level] : numbered) {
        // Grows the list only when a higher harmonic turns up, so the pairs may come in any order:
        // {1, 1}, {4, .08} gives 1, 0, 0, .08. Numbers start at 1, since 0 would index outside the
        // list, and a repeated number keeps the last level.
        if (levels.size() < size_t(number)) levels.resize(size_t(number), 0.0);
        levels[size_t(number - 1)] = level;
    }
    return levels;
}

// The word sustain has two meanings in these tables: in the tone it's a list of harmonic levels,
// in the envelope the index of the point held while the key is down. None of these voices has a
// held point, so their volume falls even under a held key; at about 64 ticks a second the piano
// reaches 0 after 320 ticks, some 5 s. The bells take harmonic 4 as the pitch, which puts harmonic
// 5 at 1.25 and harmonic 6 at 1.5 times it.
std::vector<MelodicVoice> keyboardsAndMallets() {
    return {
        {"piano", "Piano",
         {.key = 60, .period = 64,
          .sustain = {1, .45, .25, .12, .08, .05, .03},
          .attack = {1, .7, .5, .4, .3, .25, .2, .15, .12, .1, .08, .06, .05, .04},
          .attackPeriods = 48, .loopPeriods = 8, .attackNoise = .25, .attackNoiseSeconds = .004, .seed = 101},
         {.points = {{0, 64}, {4, 56}, {24, 40}, {80, 24}, {180, 10}, {320, 0}}, .fadeout = 1600}},
        {"epiano", "E.Piano",
         {.key = 60, .period = 64,
          .sustain = {1, .12, .04},
          .attack = partials({{1, 1}, {2, .3}, {3, .1}, {14, .6}}),
          .attackPeriods = 48, .loopPeriods = 4, .seed = 102},
         {.points = {{0, 64}, {10, 52}, {60, 36}, {160, 20}, {320, 6}}, .fadeout = 1500}},
        {"harpsi", "Harpsichord",
         {.key = 60, .period = 64,
          .sustain = {1, .8, .7, .55, .5, .45, .4, .35, .3, .25, .2, .18, .15, .12, .1},
          .attack = sawLevels(28, .5),
          .attackPeriods = 24, .loopPeriods = 4, .attackNoise = .15, .attackNoiseSeconds = .003, .seed = 103},
         {.points = {{0, 64}, {10, 44}, {60, 22}, {160, 8}, {260, 0}}, .fadeout = 3500}},
        // Bell partials need ratios like 1.25 and 1.5: the waveform repeats
        // every four cycles of the pitch, so they fall on whole harmonics.
        {"bells", "Bells",
         {.key = 72, .period = 128, .pitchHarmonic = 4,
          .sustain = partials({{2, .25}, {4, 1}, {5, .35}, {6, .3}, {8, .5}, {10, .2}, {12, .15}}),
          .attack = partials({{2, .25}, {4, 1}, {5, .4}, {6, .35}, {8, .6}, {10, .3}, {11, .3}, {13, .3},
                              {16, .2}, {21, .2}}),
          .attackPeriods = 16, .loopPeriods = 4, .seed = 104},
         {.points = {{0, 64}, {6, 48}, {40, 30}, {120, 14}, {260, 4}, {320, 0}}, .fadeout = 600}},
        {"mallets", "Mallets",
         {.key = 72, .period = 32,
          .sustain = partials({{1, 1}, {4, .08}}),
          .attack = partials({{1, 1}, {4, .7}, {10, .35}}),
          .attackPeriods = 48, .loopPeriods = 16, .attackNoise = .1, .attackNoiseSeconds = .002, .seed = 105},
         {.points = {{0, 64}, {4, 44}, {24, 20}, {80, 6}, {140, 0}}, .fadeout = 2000}},
    };
}

// Organ, accordion and drive guitar hold a point; the other two decay. Held points count from 0:
// the accordion's sustain = 2 is its third point, {6, 64}, so inserting a point before it means
// raising the index too. Envelope fields left out keep the defaults of EnvelopeShape, such as no
// held point and no vibrato, and those given must follow its declaration order.
std::vector<MelodicVoice> organsAndGuitars() {
    return {
        {"organ", "Organ",
         {.key = 60, .period = 64,
          .sustain = partials({{1, 1}, {2, .7}, {3, .6}, {4, .5}, {6, .35}, {8, .3}, {10, .15}, {12, .1}, {16, .1}}),
          .attackPeriods = 8, .loopPeriods = 8, .attackNoise = .08, .attackNoiseSeconds = .003, .seed = 201},
         {.points = {{0, 64}, {2, 64}}, .sustain = 1, .fadeout = 3500, .vibratoDepth = 2, .vibratoRate = 20}},
        {"accordion", "Accordion",
         {.key = 60, .period = 64,
          .sustain = {1, .8, .6, .55, .45, .4, .3, .25, .2, .15, .12, .1},
          .loopPeriods = 32, .chorusPeriods = 1, .chorusLevel = .9, .seed = 202},
         {.points = {{0, 0}, {3, 56}, {6, 64}}, .sustain = 2, .fadeout = 3000}},
        {"guitar", "Nylon Guitar",
         {.key = 48, .period = 128,
          .sustain = {1, .4, .2, .12, .06, .03},
          .attack = {1, .75, .6, .5, .45, .4, .35, .3, .25, .2, .15, .12, .1, .08, .06, .05},
          .attackPeriods = 24, .loopPeriods = 4, .attackNoise = .12, .attackNoiseSeconds = .002, .seed = 203},
         {.points = {{0, 64}, {6, 52}, {40, 32}, {120, 14}, {240, 4}, {320, 0}}, .fadeout = 2200}},
        {"eguitar", "Clean Guitar",
         {.key = 48, .period = 128,
          .sustain = {1, .55, .4, .3, .2, .15, .1, .07, .05},
          .attack = sawLevels(20, .8),
          .attackPeriods = 20, .loopPeriods = 4, .attackNoise = .08, .attackNoiseSeconds = .002, .seed = 204},
         {.points = {{0, 64}, {8, 54}, {60, 40}, {180, 22}, {320, 8}}, .fadeout = 2000}},
        {"dguitar", "Drive Guitar",
         {.key = 48, .period = 128,
          .sustain = sawLevels(24, .7),
          .loopPeriods = 16, .chorusPeriods = 1, .chorusLevel = .5, .drive = 5, .seed = 205},
         {.points = {{0, 64}, {20, 56}, {120, 48}}, .sustain = 2, .fadeout = 2500}},
    };
}

// The synth bass starts with 40 harmonics and keeps 10 with a steeper tilt, so it opens bright and
// settles duller. The strings rise from 0 to 60 by tick 16, about a quarter of a second, and their
// vibrato takes 48 ticks, about .75 s, to reach full depth. In the choir the strongest harmonic is
// the third, 3 * 262 = 786 Hz at middle C, with a second rise at the tenth, about 2620 Hz.
std::vector<MelodicVoice> bassesAndStrings() {
    return {
        {"bass", "Bass",
         {.key = 36, .period = 128,
          .sustain = {1, .55, .25, .12, .06, .03},
          .attack = {1, .8, .6, .45, .35, .25, .18, .12, .08},
          .attackPeriods = 12, .loopPeriods = 4, .attackNoise = .1, .attackNoiseSeconds = .003, .seed = 301},
         {.points = {{0, 64}, {8, 56}, {50, 40}, {150, 24}, {320, 10}}, .fadeout = 3000}},
        {"synbass", "Synth Bass",
         {.key = 36, .period = 128,
          .sustain = sawLevels(10, 1.3),
          .attack = sawLevels(40),
          .attackPeriods = 10, .loopPeriods = 4, .seed = 302},
         {.points = {{0, 64}, {16, 48}}, .sustain = 1, .fadeout = 4000}},
        {"strings", "Strings",
         {.key = 60, .period = 64, .sustain = sawLevels(24, 1.1), .loopPeriods = 4, .seed = 303},
         {.points = {{0, 0}, {8, 40}, {16, 60}, {24, 56}}, .sustain = 3, .fadeout = 1400,
          .vibratoSweep = 48, .vibratoDepth = 4, .vibratoRate = 10}},
        {"pizz", "Pizzicato",
         {.key = 60, .period = 64,
          .sustain = {1, .3, .1, .05},
          .attack = {1, .6, .4, .3, .2, .1},
          .attackPeriods = 40, .loopPeriods = 4, .attackNoise = .1, .attackNoiseSeconds = .002, .seed = 304},
         {.points = {{0, 64}, {4, 40}, {20, 16}, {60, 4}, {100, 0}}, .fadeout = 2600}},
        {"timpani", "Timpani",
         {.key = 45, .period = 128,
          .sustain = {1, .3, .15, .05},
          .attackPeriods = 24, .loopPeriods = 4, .attackNoise = .4, .attackNoiseSeconds = .02, .seed = 305},
         {.points = {{0, 64}, {10, 44}, {60, 22}, {160, 8}, {300, 0}}, .fadeout = 1200}},
        {"ensemble", "Ensemble",
         {.key = 60, .period = 64, .sustain = sawLevels(24, 1.1),
          .loopPeriods = 48, .chorusPeriods = 1, .chorusLevel = .85, .seed = 306},
         {.points = {{0, 0}, {12, 36}, {28, 56}}, .sustain = 2, .fadeout = 900,
          .vibratoSweep = 64, .vibratoDepth = 2, .vibratoRate = 8}},
        // An "ah": strong harmonics near 800 Hz and 2.7 kHz at middle C.
        {"choir", "Choir",
         {.key = 60, .period = 64,
          .sustain = {.5, .7, 1, .9, .5, .3, .2, .15, .2, .3, .25, .1, .05},
          .loopPeriods = 48, .chorusPeriods = 1, .chorusLevel = .8, .breathNoise = .02, .seed = 307},
         {.points = {{0, 0}, {24, 48}, {40, 56}}, .sustain = 2, .fadeout = 800,
          .vibratoSweep = 40, .vibratoDepth = 3, .vibratoRate = 9}},
    };
}

// Brass and sax list three attack harmonics against 20 and 14 in sustain, so they open dull and
// brighten, the reverse of the plucked voices. The pad's fadeout of 350 is the smallest in the
// table and gives the slowest release. In Synth FX the envelope loops from point 2 to point 4,
// ticks 20 to 44; both have level 28, so the jump back makes no step, and the level swells to 52
// in between, about every .375 s.
std::vector<MelodicVoice> windsAndSynths() {
    return {
        {"brass", "Brass",
         {.key = 60, .period = 64,
          .sustain = sawLevels(20, .8),
          .attack = {1, .3, .1},
          .attackPeriods = 16, .loopPeriods = 32, .chorusPeriods = 1, .chorusLevel = .35, .seed = 401},
         {.points = {{0, 24}, {3, 64}, {12, 52}}, .sustain = 2, .fadeout = 2600,
          .vibratoSweep = 80, .vibratoDepth = 2, .vibratoRate = 10}},
        {"sax", "Sax",
         {.key = 60, .period = 64,
          .sustain = {1, .9, .75, .6, .5, .45, .35, .3, .25, .2, .15, .12, .1, .08},
          .attack = {.6, .3, .2},
          .attackPeriods = 6, .loopPeriods = 16, .breathNoise = .04, .breathCutoffHz = 4000, .seed = 402},
         {.points = {{0, 32}, {4, 64}, {14, 54}}, .sustain = 2, .fadeout = 2800,
          .vibratoSweep = 96, .vibratoDepth = 3, .vibratoRate = 10}},
        // Odd harmonics: the closed pipe of a clarinet.
        {"reed", "Clarinet",
         {.key = 60, .period = 64,
          .sustain = {1, .05, .6, .04, .35, .03, .2, .02, .12, .01, .08, .01, .05},
          .loopPeriods = 4, .seed = 403},
         {.points = {{0, 40}, {4, 64}, {12, 58}}, .sustain = 2, .fadeout = 3000,
          .vibratoSweep = 120, .vibratoDepth = 2, .vibratoRate = 9}},
        {"flute", "Flute",
         {.key = 72, .period = 32,
          .sustain = {1, .25, .08, .03},
          .loopPeriods = 64, .breathNoise = .06, .breathCutoffHz = 3000, .seed = 404},
         {.points = {{0, 0}, {5, 56}, {10, 64}}, .sustain = 2, .fadeout = 2800,
          .vibratoSweep = 64, .vibratoDepth = 4, .vibratoRate = 11}},
        {"sqlead", "Square Lead",
         {.key = 60, .period = 64, .sustain = squareLevels(19), .loopPeriods = 4, .seed = 405},
         {.points = {{0, 64}, {2, 64}}, .sustain = 1, .fadeout = 3000,
          .vibratoSweep = 128, .vibratoDepth = 3, .vibratoRate = 12}},
        {"sawlead", "Saw Lead",
         {.key = 60, .period = 64, .sustain = sawLevels(20),
          .loopPeriods = 16, .chorusPeriods = 1, .chorusLevel = .6, .seed = 406},
         {.points = {{0, 64}, {2, 64}}, .sustain = 1, .fadeout = 3000,
          .vibratoSweep = 128, .vibratoDepth = 3, .vibratoRate = 12}},
        {"pad", "Warm Pad",
         {.key = 60, .period = 64, .sustain = {1, .5, .3, .2, .12, .08, .05, .03},
          .loopPeriods = 64, .chorusPeriods = 1, .chorusLevel = .9, .seed = 407},
         {.points = {{0, 0}, {40, 36}, {90, 56}}, .sustain = 2, .fadeout = 350}},
        // A bell-like pad whose envelope loops between two equal levels: an echo.
        {"synfx", "Synth FX",
         {.key = 60, .period = 128, .pitchHarmonic = 2,
          .sustain = partials({{2, 1}, {3, .3}, {4, .5}, {6, .3}, {7, .2}, {10, .25}, {13, .15}}),
          .loopPeriods = 32, .chorusPeriods = 1, .chorusLevel = .7, .seed = 408},
         {.points = {{0, 0}, {4, 64}, {20, 28}, {28, 52}, {44, 28}}, .loopStart = 2, .loopEnd = 4, .fadeout = 500}},
    };
}

// The pluck and the tuned percussion decay to 0 on their own, while the bagpipe and the noise
// effect hold their last point until the key is released. The bagpipe's vibrato has no sweep, so
// it's at full depth from the start. Noise FX lists no harmonics and relies on breathNoise.
std::vector<MelodicVoice> ethnicAndEffects() {
    return {
        // Strong upper harmonics: the buzzing bridge of a sitar.
        {"sitar", "Ethnic Pluck",
         {.key = 60, .period = 64,
          .sustain = {1, .5, .45, .4, .45, .4, .35, .3, .3, .25, .2, .2, .15, .12},
          .attack = sawLevels(20, .6),
          .attackPeriods = 40, .loopPeriods = 4, .attackNoise = .15, .attackNoiseSeconds = .002, .seed = 501},
         {.points = {{0, 64}, {6, 46}, {40, 28}, {120, 12}, {240, 0}}, .fadeout = 2500}},
        {"bagpipe", "Bagpipe",
         {.key = 60, .period = 64,
          .sustain = {.4, .7, 1, .9, .8, .7, .6, .55, .5, .4, .35, .3, .25, .2},
          .loopPeriods = 16, .chorusPeriods = 1, .chorusLevel = .3, .seed = 502},
         {.points = {{0, 40}, {3, 64}}, .sustain = 1, .fadeout = 3000, .vibratoDepth = 2, .vibratoRate = 8}},
        {"perc", "Tuned Perc",
         {.key = 60, .period = 64,
          .sustain = {1, .35, .1, .2},
          .attack = {1, .6, .3, .5, .2, .1, .1},
          .attackPeriods = 32, .loopPeriods = 4, .attackNoise = .2, .attackNoiseSeconds = .005, .seed = 503},
         {.points = {{0, 64}, {4, 40}, {24, 14}, {70, 3}, {110, 0}}, .fadeout = 3500}},
        // Looped noise, coloured by the note played: surf, wind, rotor, applause.
        {"sfx", "Noise FX",
         {.key = 60, .period = 64, .loopPeriods = 128, .breathNoise = 1, .breathCutoffHz = 4000, .seed = 504},
         {.points = {{0, 0}, {16, 48}, {40, 64}}, .sustain = 2, .fadeout = 1200}},
    };
}

std::vector<MelodicVoice> allVoices() {
    std::vector<MelodicVoice> voices;
    // A new group function has to be named here, or its voices are missing from melodicVoices().
    // group() returns a temporary that lives until the inner loop ends, so its voices can be moved
    // out instead of copied. Stems must stay unique across the groups: they become file names, and
    // findMelodicVoice stops at the first match.
    for (auto group : {keyboardsAndMallets, organsAndGuitars, bassesAndStrings, windsAndSynths, ethnicAndEffects})
        for (MelodicVoice& voice : group()) voices.push_back(std::move(voice));
    return voices;
}

} // namespace

// The list is built on the first call and never changed after that, so references and pointers
// into it stay valid until the program ends.
const std::vector<MelodicVoice>& melodicVoices() {
    static const std::vector<MelodicVoice> voices = allVoices();
    return voices;
}

// Compares whole stems, case included: "piano" is found, "Piano" is not. The result points into
// the shared list, so the caller doesn't own it, and it is null for an unknown stem.
const MelodicVoice* findMelodicVoice(const std::string& stem) {
    for (const MelodicVoice& voice : melodicVoices())
        if (voice.stem == stem) return &voice;
    return nullptr;
}

} // namespace korven::gm
