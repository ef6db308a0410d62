/*
 * Finds the built .xi instruments and decodes one straight from its bytes, giving tests a
 * reference that does not depend on the instrument access layer. decodeXi copies the file header,
 * then the whole run of sample headers, then walks the sample data that follows in the same order,
 * passing each stretch to undelta. Each stage checks the remaining size first, and a false return
 * can leave the result partly filled.
 */
#include "GeneratedFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "fixtures/TempDir.h"

namespace korven::test {

std::vector<std::string> generatedInstrumentFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(KORVEN_GM_DIR))
        if (entry.path().extension() == ".xi") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string generatedInstrumentPath(const std::string& stem) {
    return (std::filesystem::path(KORVEN_GM_DIR) / (stem + ".xi")).string();
}

namespace {

// Sample data are deltas: 8-bit or 16-bit little-endian, sums wrapping.
std::vector<int32_t> undelta(const uint8_t* data, uint32_t length, bool sixteenBit) {
    std::vector<int32_t> values;
    if (sixteenBit) {
        int16_t value = 0;
        for (uint32_t i = 0; i + 1 < length; i += 2) {
            // The narrowing cast does the wrapping: 32767 + 1 becomes -32768. The loop bound
            // leaves out an odd last byte.
            value = int16_t(value + int16_t(data[i] | (data[i + 1] << 8)));
            values.push_back(value);
        }
    } else {
        int8_t value = 0;
        for (uint32_t i = 0; i < length; ++i) {
            value = int8_t(value + int8_t(data[i]));
            values.push_back(value);
        }
    }
    return values;
}

} // namespace

bool decodeXi(const std::string& path, DecodedXi& xi) {
    const std::vector<uint8_t> bytes = readFile(path);
    if (bytes.size() < sizeof xi.header) return false;
    std::memcpy(&xi.header, bytes.data(), sizeof xi.header);
    const size_t count = xi.header.sampleCount.get();
    size_t offset = sizeof xi.header;
    if (bytes.size() < offset + count * sizeof(SampleHeader)) return false;
    xi.samples.resize(count);
    for (DecodedSample& s : xi.samples) {
        std::memcpy(&s.header, &bytes[offset], sizeof s.header);
        offset += sizeof s.header;
    }
    for (DecodedSample& s : xi.samples) {
        const uint32_t length = s.header.length.get();
        // The checks so far keep offset within the file, so this subtraction cannot wrap below
        // zero.
        if (bytes.size() - offset < length) return false;
        s.values = undelta(&bytes[offset], length, (s.header.type & Sample16Bit) != 0);
        offset += length;
    }
    xi.endsAfterData = offset == bytes.size();
    return true;
}

} // namespace korven::test
