// Helpers for the instrument access layer tests: a fixture that writes an
// instrument file into a temporary directory and opens it, and a reader
// that rebuilds a sample's values from the layer's value changes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/TempDir.h"
#include "instruments/access/InstrumentFile.h"

namespace korven::test {

class InstrumentFileTest : public ::testing::Test {
protected:
    void TearDown() override { CloseInstrumentFile(); }

    std::string write(const std::vector<uint8_t>& bytes, const std::string& name = "instrument.bin") {
        const std::string path = dir.file(name);
        writeFile(path, bytes);
        return path;
    }
    // Writes, opens and detects; the format number (0 when none).
    int open(const std::vector<uint8_t>& bytes, const std::string& name = "instrument.bin") {
        CloseInstrumentFile();
        if (!OpenInstrumentFile(write(bytes, name))) return -1;
        return DetectInstrumentFormat();
    }

    TempDir dir;
};

// The values of sample `index`, rebuilt by summing ReadSamples16 (or 8) over
// `count` samples, one at a time; as signed 16-bit (or 8-bit) values.
inline std::vector<int> readValues(int index, size_t count, bool sixteenBit, uint16_t flags) {
    std::vector<int> values;
    if (!SeekSampleData(index)) return values;
    int32_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += sixteenBit ? ReadSamples16(1, flags) : ReadSamples8(1, flags);
        values.push_back(sixteenBit ? int(int16_t(sum)) : int(int8_t(sum)));
    }
    return values;
}

// Reads sample `index` through its header: flags and width from the header
// result, count from its length.
inline std::vector<int> readSample(int index) {
    SampleHeader header;
    const int result = GetSampleHeader(header, index);
    if (result == 0) return {};
    const uint16_t flags = ReaderFlagsOf(result, header);
    const bool sixteenBit = (flags & 0x10) != 0;
    return readValues(index, header.length.get() / (sixteenBit ? 2 : 1), sixteenBit, flags);
}

inline std::string nameText(const char* field, size_t width) {
    std::string s(field, width);
    return s.substr(0, s.find('\0'));
}

} // namespace korven::test
