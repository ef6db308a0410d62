// A finished conversion for the dialog tests: a short song over instrument
// files made in a temporary directory, converted by the CONVERT pipeline.
//
//   program 0 -> piano.xi "Grand Piano": 0 "low" 16-bit 4000 bytes, 1 "high"
//                8-bit 1000 bytes, 2 "empty" without data, 3 "tail" 8-bit 500
//   program 1 -> many.xi "Many Samples": 17 samples "s0".."s16", 8-bit, 100
//                bytes each (only the first 16 go into a module)
//   drum kit 0 -> kit.xi "Drum Kit": 0 "silence", 1 "kick" 16-bit 800 bytes
//                (note 36), 2 "snare" 8-bit 300 (note 38, never played),
//                3 "hat" 8-bit 200 (note 42)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/driver/ConversionDriver.h"
#include "fixtures/TempDir.h"

namespace korven::test {

inline constexpr uint8_t kPianoCode = 1, kManyCode = 2, kKitCode = 200;

class ConversionFixture {
public:
    // `optimization` goes into Settings.Optimization, `resample` into
    // Settings.Resample, `pruneSamples` into Settings.PruneSamples (off:
    // every sample with data is written); the conversion runs at once.
    explicit ConversionFixture(int16_t optimization = 0, int16_t resample = 50, int16_t pruneSamples = 0);

    Conversion& conversion() { return *conversion_; }
    Settings& settings() { return settings_; }
    ConversionStats& stats() { return conversion_->stats(); }
    bool converted() const { return conversion_ != nullptr; }
    std::string firstMessage() const { return messages_.empty() ? std::string() : messages_.front().text; }
    // The module instrument (0-based, module order) made from `code`, -1 when none.
    int instrumentIndex(uint8_t code) const;
    std::string path(uint8_t code) const;

    // Compiles and returns the module's bytes (empty on failure); the image
    // is released again.
    std::vector<uint8_t> compiledModule();

private:
    void writeInstruments();

    TempDir dir_;
    Settings settings_;
    std::vector<Message> messages_;
    std::unique_ptr<Conversion> conversion_;
};

} // namespace korven::test
