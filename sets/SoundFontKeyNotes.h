// Instruments whose keys are not a semitone apart (a SoundFont scale tuning
// other than 100 cents per key): an XM instrument plays every sample a
// semitone per note, so such a program's keys are written as other notes.
// The plan gives each MIDI key the XM note it is written as and the samples
// that the notes map to, so that every key sounds its own pitch.
//
// The fractional part of the keys' pitches is split into classes, the
// finetune of a sample its class's fraction; a sample of a sound and class
// plays the keys of that class a whole number of semitones from where its
// relative note puts them, each written note playing one sample. Samples are
// made one at a time, each moved to where the most keys still without a
// note find notes no other sample plays, so that keys of one class a
// semitone or more apart get notes of their own and keys within a class's
// width of each other share one. Of the plans for 1 to 8 classes (the
// sounds beyond what the samples hold for that many merged into their
// neighbours), the one that keeps most keys within kKeyNoteToleranceCents
// (then the most sounds, then the fewest samples) is taken. When the 96 notes can't hold every key, the keys a
// melody is played on come first (those the instrument covers, nearest the
// middle of 36..96 first) and the rest play the note nearest their pitch.
#pragma once

#include <cstdint>
#include <vector>

namespace korven {

inline constexpr int kMidiKeys = 128;
inline constexpr int kXmNotes = 96;
inline constexpr double kKeyNoteToleranceCents = 15;

// The XM note (0..95) each MIDI key is written as.
struct Sf2KeyNotes {
    bool present = false;
    int8_t note[kMidiKeys] = {};
};

// What the plan is made from: for each sound (a region with its layers),
// the pitch every key would need it at, as an XM note plus relative note
// and finetune (semitones), and the sound each key plays, with whether the
// source plays that key at all.
struct KeyPitches {
    std::vector<std::vector<double>> pitch; // [sound][key], kMidiKeys each
    int soundOfKey[kMidiKeys] = {};
    bool covered[kMidiKeys] = {};
};

struct KeyNoteSample {
    int sound = 0;
    int8_t relativeNote = 0;
    int8_t finetune = 0; // a multiple of 8: players drop the low three bits
};

struct KeyNotePlan {
    std::vector<KeyNoteSample> samples;
    uint8_t noteMap[kXmNotes] = {}; // the sample each written note plays
    Sf2KeyNotes keys;
};

// The plan with at most maxSamples samples (at least one sound).
KeyNotePlan planKeyNotes(const KeyPitches& in, int maxSamples);

// The pitch (semitones, as in KeyPitches) the plan plays key at.
double plannedPitch(const KeyNotePlan& plan, int key);

} // namespace korven
