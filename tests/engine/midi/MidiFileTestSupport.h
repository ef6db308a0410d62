// Loading fixtures built with MidiWriter and listing what the store holds.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/midi/MidiFile.h"
#include "fixtures/MidiWriter.h"
#include "settings/Settings.h"

namespace korven::test {

// One stored event with its absolute place, in store order.
struct StoredEvent {
    uint32_t block;
    int row;
    int kind;
    int channel; // 1..16; 1 for tempo events (channel bits 0)
    int data1;
    int data2;
    bool operator==(const StoredEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const StoredEvent& e) {
    return os << "{block " << e.block << " row " << e.row << " kind " << e.kind << " ch " << e.channel
              << " d1 " << e.data1 << " d2 " << e.data2 << "}";
}

inline std::vector<StoredEvent> storedEvents(const MIDIfile& midi) {
    std::vector<StoredEvent> out;
    for (uint16_t b = 0; b < midi.blockCount; ++b)
        for (int r = 0; r < 64; ++r)
            for (const MidiEvent* e = midi.firstEvent(b, r); e; e = midi.next(*e))
                out.push_back({b, r, e->kind(), e->channel(), e->data1, e->data2});
    return out;
}

// Settings that keep every controller, so that a test switches off only what it tests.
inline Settings keepEverything() {
    Settings s = defaultSettings();
    s.Hold = s.Pan = s.Volume = s.Expression = s.Pitch = s.Modulation = 1;
    s.Quantize = 0;
    s.RoundDown = 0;
    return s;
}

struct LoadedMidi {
    Settings settings;
    std::unique_ptr<MIDIfile> file;
    int result = 0;
    const MIDIfile* operator->() const { return file.get(); }
    std::vector<StoredEvent> events() const { return storedEvents(*file); }
};

inline std::unique_ptr<LoadedMidi> loadBytes(const std::vector<uint8_t>& bytes, const Settings& settings = keepEverything()) {
    auto loaded = std::make_unique<LoadedMidi>();
    loaded->settings = settings;
    loaded->file = std::make_unique<MIDIfile>(loaded->settings);
    MidiError = 0;
    loaded->result = loaded->file->LoadFromMemory(bytes.data(), bytes.size());
    return loaded;
}

inline std::unique_ptr<LoadedMidi> load(const MidiWriter& midi, const Settings& settings = keepEverything()) {
    return loadBytes(midi.bytes(), settings);
}

} // namespace korven::test
