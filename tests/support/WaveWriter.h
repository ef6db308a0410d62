// Builds RIFF WAVE file bytes for test fixtures: 8- or 16-bit PCM, mono or
// stereo, extra chunks (LIST, smpl, cue), and sizes that lie on purpose.
// Chunks are written in the order they are added, without pad bytes unless
// pad() adds one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korven::test {

class WaveWriter {
public:
    // A "fmt " chunk of 16 bytes; bytes per second and block align follow.
    WaveWriter& format(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t formatTag = 1);
    // A "data" chunk of 16-bit signed samples (interleaved when stereo).
    WaveWriter& data16(const std::vector<int16_t>& samples, std::optional<uint32_t> claimedSize = {});
    // A "data" chunk of 8-bit unsigned samples.
    WaveWriter& data8(const std::vector<uint8_t>& samples, std::optional<uint32_t> claimedSize = {});
    // A "cue " chunk with one 24-byte point per sample offset.
    WaveWriter& cue(const std::vector<uint32_t>& sampleOffsets, std::optional<uint32_t> claimedCount = {});
    // Any chunk; claimedSize replaces the true size in its header.
    WaveWriter& chunk(const std::string& id, const std::vector<uint8_t>& bytes,
                      std::optional<uint32_t> claimedSize = {});
    // The pad byte that RIFF puts after a chunk of odd size.
    WaveWriter& pad();
    // Overrides the form type at offset 8 ("WAVE") or the RIFF size.
    WaveWriter& formType(const std::string& type);
    WaveWriter& riffSize(uint32_t size);

    std::vector<uint8_t> bytes() const;
    void writeTo(const std::string& path) const;

private:
    std::vector<uint8_t> chunks_;
    std::string formType_ = "WAVE";
    std::optional<uint32_t> riffSize_;
};

// Samples 0, 1, 2, ... wrapping: values that show offset slips at once.
std::vector<int16_t> countingSamples16(size_t count, int16_t step = 1);

} // namespace korven::test
