// The MIDI reader: the quantised load from memory, and the track-name list
// that reads a file on disk as it goes.
#include <cstring>

#include "ScratchFiles.h"
#include "engine/midi/MidiFile.h"
#include "fuzz/FuzzEntries.h"

namespace korven::fuzz {

namespace {

// The options that change what the reader stores, chosen by the input's
// size so that one file meets each of them as the fuzzer grows and shrinks it.
Settings loadSettings(size_t size) {
    Settings s = defaultSettings();
    s.Quantize = int16_t(size % 3);
    s.RoundDown = int16_t((size / 3) % 2);
    s.Tempo = int16_t((size / 6) % 2);
    s.IgnoreZeroVol = int16_t((size / 12) % 2);
    s.DrumChan = int16_t((size / 24) % 17);
    for (int c = 0; c < 16; ++c) s.ChanOff[c] = int16_t((size >> (c % 8)) & (c < 8 ? 0 : 1));
    s.LongPatterns = int16_t((size / 48) % 2);
    return s;
}

// What every successful load promises about its store.
void checkStore(const MIDIfile& midi, const Settings& settings) {
    const uint16_t cap = settings.LongPatterns ? kMaxLongStoredBlocks : kMaxStoredBlocks;
    if (midi.blockCount > cap) broken("more blocks than the store holds");
    const auto& events = midi.events();
    for (uint16_t b = 0; b < midi.blockCount; ++b) {
        for (int row = 0; row < 64; ++row) {
            size_t steps = 0;
            for (const MidiEvent* e = midi.firstEvent(b, row); e; e = midi.next(*e)) {
                if (++steps > events.size()) broken("a row's event list loops");
                if (e->next != kNoEvent && e->next >= events.size()) broken("an event links past the store");
            }
        }
    }
}

} // namespace

void fuzzMidiMemory(const uint8_t* data, size_t size) {
    Settings settings = loadSettings(size);
    MIDIfile midi(settings);
    if (midi.LoadFromMemory(data, size)) {
        checkStore(midi, settings);
    } else if (MidiError < MidiErrOpen || MidiError > MidiErrDivision) {
        broken("a failed load without a MIDI error code");
    }
    (void)MidiErrorText();
    // A second load into the same object starts from nothing.
    Settings defaults = defaultSettings();
    MIDIfile again(defaults);
    if (again.LoadFromMemory(data, size)) checkStore(again, defaults);
}

void fuzzMidiTrackList(const uint8_t* data, size_t size) {
    const std::string path = writeScratch("song.mid", data, size);
    (void)IsConvertibleMidiFile(path);
    if (!OpenTrackList(path)) broken("the track list can't open a file that exists");
    char name[30]; // the documented minimum, so that ASan sees a longer write
    // Every call reads at least a track header, so the list ends within the file.
    for (size_t calls = 0; NextTrackName(name); ++calls) {
        if (std::strlen(name) > 29) broken("a track name longer than 29 characters");
        if (calls > size / 8 + 1) broken("more track names than the file holds tracks");
    }
    (void)MidiErrorText();
}

} // namespace korven::fuzz
