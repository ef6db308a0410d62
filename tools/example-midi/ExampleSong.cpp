/*
 * Composes the song as six tracks, each filled by its own function from bar numbers turned into
 * absolute ticks. Piano, bass and strings read the same chord table, so a chord changed there
 * changes in all three; the lead reads the melody table, and the drums follow rules on the bar
 * number. Bars count from 0 in the code and from 1 in the comments. Events need not be added in
 * time order, because SmfTrack sorts them when it writes its bytes, but events on the same tick
 * keep the order of the calls.
 */
#include "ExampleSong.h"

#include <array>

namespace korven::example {

namespace {

// With 96 ticks to the quarter, a beat is 96, an eighth 48, a sixteenth 24, a half bar 192 and a
// bar 384.
constexpr uint32_t kBeat = kTicksPerQuarter;
constexpr uint32_t kEighth = kBeat / 2;
constexpr uint32_t kSixteenth = kBeat / 4;
constexpr uint32_t kHalfBar = 2 * kBeat;
constexpr uint32_t kBar = 4 * kBeat;
constexpr int kGrooveBars = 12;     // the last bar is the closing chord
// The closing chord is bar 12, just past the chord table, so each track writes it separately. It
// starts at tick 4608.
constexpr uint32_t kFinalBar = kGrooveBars * kBar;

// Channels are numbered from 1 here; SmfTrack takes one off when it builds the status byte.
enum Channel { PianoChannel = 1, BassChannel = 2, StringsChannel = 3, LeadChannel = 4, DrumChannel = 10 };

// General MIDI programs and drum notes used.
enum Program { AcousticGrandPiano = 0, FingerBass = 33, StringEnsemble = 48, SquareLead = 80 };
enum Drum {
    Kick = 36, SideStick = 37, Snare = 38, Clap = 39, LowFloorTom = 41, ClosedHat = 42, HighFloorTom = 43,
    PedalHat = 44, LowTom = 45, OpenHat = 46, LowMidTom = 47, HighMidTom = 48, Crash = 49, HighTom = 50,
    Ride = 51, Tambourine = 54, HiBongo = 60, LowBongo = 61,
};

struct Chord {
    int bass;                   // root in the bass octave
    std::array<int, 3> tones;   // close voicing around middle C
};

// The tones are inverted to stay between 59 and 69, so the hands move little: C to A minor only
// lifts 67 to 69.
constexpr Chord kC{36, {60, 64, 67}}, kAm{45, {60, 64, 69}}, kF{41, {60, 65, 69}}, kG{43, {59, 62, 67}},
    kEm{40, {59, 64, 67}};

// The chord of each half bar of the groove.
constexpr std::array<std::array<Chord, 2>, kGrooveBars> kChords = {{
    {kC, kC}, {kAm, kAm}, {kF, kF}, {kG, kG}, {kC, kC}, {kAm, kAm},
    {kF, kF}, {kG, kG}, {kF, kF}, {kG, kG}, {kAm, kEm}, {kF, kG},
}};

uint32_t barStart(int bar) { return uint32_t(bar) * kBar; }
// half is 0 or 1: bar 3, half 1 starts at 3 * 384 + 192 = 1344.
uint32_t halfStart(int bar, int half) { return barStart(bar) + uint32_t(half) * kHalfBar; }

void mixerSettings(SmfTrack& track, int channel, int volume, int pan) {
    track.controller(0, channel, 7, volume).controller(0, channel, 10, pan);
}

SmfTrack conductorTrack() {
    SmfTrack track;
    // The time signature's last argument is a power of two, so 4 and 2 mean 4/4.
    track.name("KORVEN Example").timeSignature(0, 4, 2).tempo(0, 100);
    track.tempo(barStart(8), 112).tempo(kFinalBar, 92); // lift for the last section, broaden for the end
    return track;
}

// Broken chords in eighths under the hold pedal, changed with each chord.
SmfTrack pianoTrack() {
    SmfTrack track;
    track.name("Piano").program(0, PianoChannel, AcousticGrandPiano);
    mixerSettings(track, PianoChannel, 100, 56);
    for (int bar = 0; bar < kGrooveBars; ++bar)
        for (int half = 0; half < 2; ++half) {
            const Chord& chord = kChords[size_t(bar)][size_t(half)];
            const uint32_t t = halfStart(bar, half);
            // The pedal goes up 6 ticks before a chord and down again 4 ticks after it starts.
            // Pressing it on the beat or earlier could let the old chord ring into the new one.
            track.controller(t + 4, PianoChannel, 64, 127);
            track.note(t, kHalfBar - 12, PianoChannel, chord.bass + 12, 84);
            // The tones enter at 48, 96 and 144 ticks and last 132, 84 and 36, so they all end
            // with the bass note at 180, 12 ticks before the next chord.
            for (uint32_t i = 0; i < 3; ++i)
                track.note(t + (i + 1) * kEighth, kHalfBar - 12 - (i + 1) * kEighth, PianoChannel, chord.tones[i], 68);
            track.controller(t + kHalfBar - 6, PianoChannel, 64, 0);
        }
    track.controller(kFinalBar + 4, PianoChannel, 64, 127);
    for (int n : {48, 60, 64, 67, 72}) track.note(kFinalBar, kBar - 8, PianoChannel, n, 80);
    track.controller(kFinalBar + kBar - 2, PianoChannel, 64, 0);
    return track;
}

SmfTrack bassTrack() {
    SmfTrack track;
    track.name("Bass").program(0, BassChannel, FingerBass);
    mixerSettings(track, BassChannel, 110, 64);
    for (int bar = 0; bar < kGrooveBars; ++bar)
        for (int half = 0; half < 2; ++half) {
            const int root = kChords[size_t(bar)][size_t(half)].bass;
            const uint32_t t = halfStart(bar, half);
            // Each half bar is a quarter and an eighth on the root, then an eighth on the fifth
            // above: 36, 36, 43 for C. The notes stop a few ticks early so that repeated ones stay
            // apart.
            track.note(t, kBeat - 8, BassChannel, root, 100);
            track.note(t + kBeat, kEighth - 6, BassChannel, root, 80);
            track.note(t + kBeat + kEighth, kEighth - 6, BassChannel, root + 7, 88);
        }
    track.note(kFinalBar, kBar - 8, BassChannel, 36, 100);
    return track;
}

// Sustained chords from bar 5, swelling in with the expression controller.
SmfTrack stringsTrack() {
    SmfTrack track;
    track.name("Strings").program(0, StringsChannel, StringEnsemble);
    mixerSettings(track, StringsChannel, 85, 40);
    track.controller(0, StringsChannel, 11, 50);
    // Rises by 6 a beat over two bars, from 50 to 98. The closing fade counts down from that same
    // 98, so the two must change together.
    for (int step = 0; step <= 8; ++step)
        track.controller(barStart(4) + uint32_t(step) * kBeat, StringsChannel, 11, 50 + step * 6);
    for (int bar = 4; bar < kGrooveBars; ++bar) {
        const auto& halves = kChords[size_t(bar)];
        // Comparing the bass is enough because no two chords share one. A bar with one chord is
        // held for 380 ticks instead of being struck again halfway; bars 10 and 11 change chord
        // and get two of 188.
        const bool oneChord = halves[0].bass == halves[1].bass;
        for (int half = 0; half < (oneChord ? 1 : 2); ++half)
            for (int n : halves[size_t(half)].tones)
                track.note(halfStart(bar, half), (oneChord ? kBar : kHalfBar) - 4, StringsChannel, n, 80);
    }
    for (int n : {60, 64, 67}) track.note(kFinalBar, kBar - 8, StringsChannel, n, 80);
    // Fades through 84, 70, 56 and 42 on the offbeats while the last chord sounds.
    for (int step = 1; step <= 4; ++step)
        track.controller(kFinalBar + uint32_t(step) * kBeat - kEighth, StringsChannel, 11, 98 - step * 14);
    return track;
}

// A row with fewer than five notes is filled up with zeros, and a length of 0 marks its end. The
// lengths in each row add up to 8 eighths, one full bar.
struct MelodyNote {
    int note;        // 0 = rest
    uint32_t eighths;
};

// Bars 5 to 12 of the lead.
constexpr std::array<std::array<MelodyNote, 5>, 8> kMelody = {{
    {{{76, 2}, {79, 2}, {76, 1}, {74, 1}, {72, 2}}},
    {{{69, 3}, {72, 1}, {76, 4}}},
    {{{77, 2}, {76, 2}, {74, 1}, {72, 1}, {69, 2}}},
    {{{74, 4}, {0, 2}, {71, 1}, {72, 1}}},
    {{{81, 3}, {79, 1}, {77, 2}, {76, 2}}},
    {{{74, 2}, {76, 1}, {77, 1}, {79, 4}}},
    {{{81, 2}, {79, 2}, {76, 2}, {79, 2}}},
    {{{77, 2}, {81, 2}, {79, 3}, {74, 1}}},
}};
constexpr int kMelodyFirstBar = 4;
constexpr int kBentBar = 7; // its first note slides up a semitone into place

// Slides from a semitone below (with a bend range of 2) up to the note.
void bendIntoNote(SmfTrack& track, uint32_t t) {
    constexpr int kSteps = 6;
    for (int step = 0; step < kSteps; ++step)
        track.pitchWheel(t + uint32_t(step) * 8, LeadChannel, -4096 + step * 4096 / kSteps);
    track.pitchWheel(t + kSteps * 8, LeadChannel, 0);
}

SmfTrack leadTrack() {
    SmfTrack track;
    track.name("Lead").program(0, LeadChannel, SquareLead).bendRange(0, LeadChannel, 2);
    mixerSettings(track, LeadChannel, 92, 76);
    for (size_t b = 0; b < kMelody.size(); ++b) {
        const int bar = kMelodyFirstBar + int(b);
        uint32_t t = barStart(bar);
        for (const MelodyNote& m : kMelody[b]) {
            if (m.eighths == 0) break;
            if (m.note != 0) {
                // The bend is added before the note on the same tick, so the wheel is already down
                // when the note starts.
                if (bar == kBentBar && t == barStart(bar)) bendIntoNote(track, t);
                track.note(t, m.eighths * kEighth - 6, LeadChannel, m.note, t == barStart(bar) ? 104 : 92);
            }
            t += m.eighths * kEighth;
        }
    }
    // The closing note, with vibrato from the modulation wheel in its second half.
    track.note(kFinalBar, kBar - 8, LeadChannel, 72, 100);
    // The wheel goes 16, 32, 48, 64, then back to 0 at tick 380 of the bar, after the note has
    // ended at 376.
    for (int step = 1; step <= 4; ++step)
        track.controller(kFinalBar + kHalfBar + uint32_t(step - 1) * kEighth, LeadChannel, 1, step * 16);
    track.controller(kFinalBar + kBar - 4, LeadChannel, 1, 0);
    return track;
}

void hit(SmfTrack& track, uint32_t t, int drum, int velocity) {
    track.note(t, kSixteenth, DrumChannel, drum, velocity);
}

void cymbals(SmfTrack& track, int bar) {
    const uint32_t t = barStart(bar);
    // A crash opens each four-bar section.
    if (bar == 0 || bar == 4 || bar == 8) hit(track, t, Crash, 100);
    for (uint32_t e = 0; e < 8; ++e) {
        const uint32_t at = t + e * kEighth;
        if (bar == 7 && e >= 4) break; // the fill takes over
        if (bar >= 8) {
            hit(track, at, Ride, e % 2 == 0 ? 82 : 56);
            if (e % 2 == 1) hit(track, at, Tambourine, 48);
        } else if ((bar == 3) && e == 7) {
            hit(track, at, OpenHat, 72);
        } else {
            hit(track, at, ClosedHat, e % 2 == 0 ? 74 : 52);
        }
    }
    if (bar >= 8) {
        hit(track, t + kBeat, PedalHat, 60);
        hit(track, t + 3 * kBeat, PedalHat, 60);
    }
}

void kickAndSnare(SmfTrack& track, int bar) {
    const uint32_t t = barStart(bar);
    // In the fill bar only the kick on beat 1 and the backbeat on beat 2 remain, leaving the
    // second half to the toms.
    const bool fill = bar == 7;
    hit(track, t, Kick, 104);
    if (!fill) hit(track, t + 2 * kBeat, Kick, 96);
    if (bar >= 4 && !fill) hit(track, t + 2 * kBeat + kEighth, Kick, 80);
    const int backbeat = bar < 2 ? SideStick : Snare;
    hit(track, t + kBeat, backbeat, 92);
    if (!fill) hit(track, t + 3 * kBeat, backbeat, 96);
    if (bar == kGrooveBars - 1) hit(track, t + 3 * kBeat, Clap, 90);
}

// Sixteenths down the toms over the second half of bar 8.
void tomFill(SmfTrack& track) {
    constexpr std::array<int, 8> kToms = {HighTom, HighTom, HighMidTom, LowMidTom, LowTom, LowTom, HighFloorTom,
                                          LowFloorTom};
    // Eight sixteenths fill the 192 ticks exactly, up to the crash of bar 8, while the velocity
    // grows from 86 to 107.
    for (uint32_t i = 0; i < kToms.size(); ++i)
        hit(track, barStart(7) + kHalfBar + i * kSixteenth, kToms[i], 86 + int(i) * 3);
}

void bongos(SmfTrack& track, int bar) {
    const uint32_t t = barStart(bar);
    // Both strokes fall between the eighths of the hats, at ticks 120 and 360 of the bar.
    hit(track, t + kBeat + kSixteenth, HiBongo, 58);
    hit(track, t + 3 * kBeat + 3 * kSixteenth, LowBongo, 62);
}

SmfTrack drumTrack() {
    SmfTrack track;
    track.name("Drums");
    mixerSettings(track, DrumChannel, 110, 64);
    for (int bar = 0; bar < kGrooveBars; ++bar) {
        cymbals(track, bar);
        kickAndSnare(track, bar);
        if (bar >= 4 && bar < 7) bongos(track, bar);
    }
    tomFill(track);
    hit(track, kFinalBar, Crash, 110);
    hit(track, kFinalBar, Kick, 110);
    return track;
}

} // namespace

std::vector<SmfTrack> exampleSong() {
    return {conductorTrack(), pianoTrack(), bassTrack(), stringsTrack(), leadTrack(), drumTrack()};
}

} // namespace korven::example
