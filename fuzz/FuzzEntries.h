// The fuzz entry points: each takes the bytes of one file from a stranger
// and runs one reader (or the whole conversion) over it. The libFuzzer
// targets call them, and the regression suite replays every saved input
// through the same functions, so a fixed fault stays fixed in both builds.
//
// An entry never fails on bad input: it only has to return, within bounded
// time and memory, without touching memory it does not own. A broken
// internal promise (a result that contradicts the reader's own contract)
// aborts, so that the fuzzer reports it like a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace korven::fuzz {

using EntryFunction = void (*)(const uint8_t* data, size_t size);

struct Entry {
    const char* name;    // also the folder of its corpus and regression inputs
    EntryFunction run;
};

// Every entry, in a fixed order.
std::span<const Entry> entries();
// The entry of that name, or nullptr.
const Entry* findEntry(const std::string& name);

void fuzzMidiMemory(const uint8_t* data, size_t size);
void fuzzMidiTrackList(const uint8_t* data, size_t size);
void fuzzInstrumentXi(const uint8_t* data, size_t size);
void fuzzInstrumentPat(const uint8_t* data, size_t size);
void fuzzInstrumentSmp(const uint8_t* data, size_t size);
void fuzzInstrumentIst(const uint8_t* data, size_t size);
void fuzzWave(const uint8_t* data, size_t size);
void fuzzIni(const uint8_t* data, size_t size);
void fuzzPatchSet(const uint8_t* data, size_t size);
void fuzzUltraSound(const uint8_t* data, size_t size);
void fuzzPipeline(const uint8_t* data, size_t size);
void fuzzSoundFont(const uint8_t* data, size_t size);
void fuzzTimidity(const uint8_t* data, size_t size);

// Stops the process with a message on stderr: the fuzzer reports it.
[[noreturn]] void broken(const char* what);

} // namespace korven::fuzz
