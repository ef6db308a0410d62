// Conversions of MIDI fixtures built with MidiWriter, and readable cells.
//
// The fixtures use division 96 at 1/64 (Quantize 0): a row is 6 ticks and
// a block of 64 rows 384 ticks, so rowTick(r) puts an event on absolute row r.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/convert/ConvXM.h"
#include "engine/midi/MidiFile.h"
#include "fixtures/MidiWriter.h"
#include "platform/ErrorState.h"
#include "settings/Settings.h"

namespace korven::test {

inline constexpr uint16_t kConvDivision = 96;
inline constexpr uint32_t kTicksPerRow = 6;
inline uint32_t rowTick(uint32_t absoluteRow) { return absoluteRow * kTicksPerRow; }

// Defaults of a first start with four fixed channels, no optimisation, the
// linear volume formula, and an instrument file name for every program (the
// names need not exist: the pass itself opens only drum kits).
inline Settings convSettings() {
    Settings s = defaultSettings();
    s.Channels = 4;
    s.Optimization = 0;
    s.VelocityCurve = 0;
    for (int p = 0; p < 128; ++p) setText(s.ProgramInst[p], "program" + std::to_string(p) + ".xi");
    return s;
}

// LastError read outside the test bodies: GCC 12 with -fsanitize=null
// misreads the flags of an inlined thread_local access and reports a null
// load where there is none.
int lastErrorCode();
std::string lastErrorName();

// A cell as numbers; parameter -1 when the effect has none.
struct CellValue {
    int note = 0;
    int instrument = 0;
    int volume = 0;
    int effect = 0;
    int parameter = -1;
    bool operator==(const CellValue&) const = default;
};

inline CellValue valueOf(const PatternCell& c) {
    return {c.note, c.instrument, c.volume, c.effect, c.hasParameter ? int(c.parameter) : -1};
}

inline std::ostream& operator<<(std::ostream& os, const CellValue& c) {
    return os << "{note " << c.note << " ins " << c.instrument << " vol 0x" << std::hex << c.volume << " fx "
              << std::dec << c.effect << " param " << c.parameter << "}";
}

struct Conversion {
    Settings settings;
    std::unique_ptr<MIDIfile> midi;
    std::unique_ptr<ConvXM> conv;
    std::vector<std::pair<std::string, std::string>> messages; // text, caption
    int loaded = 0;
    int counted = 0;  // CountChannels result when it ran
    int result = 0;   // Convert result
    int instrumentChecks = 0;

    ConvXM* operator->() const { return conv.get(); }
    // Cell of an absolute row, while the pattern store still follows the blocks.
    CellValue at(uint32_t absoluteRow, int channel) const {
        return valueOf(conv->patterns().cell(absoluteRow / 64, int(absoluteRow % 64), channel));
    }
    const PatternCell& raw(uint32_t absoluteRow, int channel) const {
        return conv->patterns().cell(absoluteRow / 64, int(absoluteRow % 64), channel);
    }
    std::string errorName() const { return lastErrorName(); }
};

// Loads the fixture and creates the ConvXM without running any pass.
inline std::unique_ptr<Conversion> prepare(const MidiWriter& writer, const Settings& settings) {
    auto c = std::make_unique<Conversion>();
    c->settings = settings;
    c->midi = std::make_unique<MIDIfile>(c->settings);
    std::vector<uint8_t> bytes = writer.bytes();
    c->loaded = c->midi->LoadFromMemory(bytes.data(), bytes.size());
    c->conv = std::make_unique<ConvXM>(*c->midi, c->settings);
    Conversion* self = c.get();
    c->conv->setMessageHandler([self](const char* text, const char* title) { self->messages.emplace_back(text, title); });
    // The pass's own results need no instrument files.
    c->conv->setInstrumentCheck([self](ConvXM&) { return ++self->instrumentChecks, 1; });
    return c;
}

// Runs what the CONVERT command runs: the channel count when automatic, then the pass.
inline std::unique_ptr<Conversion> convert(const MidiWriter& writer, const Settings& settings = convSettings()) {
    auto c = prepare(writer, settings);
    setLastError(0, "");
    if (c->settings.Channels == 0) c->counted = c->conv->CountChannels();
    if (c->settings.Channels != 0) c->result = c->conv->Convert();
    return c;
}

// A writer with division 96 whose first track already selects program 0 on channel 1.
inline MidiWriter pianoSong() {
    MidiWriter w(kConvDivision);
    w.track().program(1, 0);
    return w;
}

} // namespace korven::test
