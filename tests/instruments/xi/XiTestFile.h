// Test helpers for XI files: a parser that splits a written XI into its
// header, sample headers and sample data, a delta decoder, and a builder
// for fixture XIs with chosen samples.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "instruments/formats/XiFormat.h"

namespace korven::test {

struct XiFixtureSample {
    SampleHeader header{};
    std::vector<uint8_t> data; // stored bytes; header.length is set from them
};

struct ParsedXi {
    bool ok = false; // header and every sample header and data block present
    XiFileHeader header{};
    std::vector<SampleHeader> samples;
    std::vector<std::vector<uint8_t>> data;
    size_t trailingBytes = 0;
};

inline ParsedXi parseXi(const std::vector<uint8_t>& bytes) {
    ParsedXi xi;
    if (bytes.size() < sizeof(XiFileHeader)) return xi;
    std::memcpy(&xi.header, bytes.data(), sizeof(XiFileHeader));
    size_t at = sizeof(XiFileHeader);
    const uint16_t count = xi.header.sampleCount;
    for (uint16_t i = 0; i < count; ++i) {
        if (at + sizeof(SampleHeader) > bytes.size()) return xi;
        SampleHeader s{};
        std::memcpy(&s, bytes.data() + at, sizeof(s));
        xi.samples.push_back(s);
        at += sizeof(s);
    }
    for (const SampleHeader& s : xi.samples) {
        if (at + s.length > bytes.size()) return xi;
        xi.data.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + s.length));
        at += s.length;
    }
    xi.trailingBytes = bytes.size() - at;
    xi.ok = true;
    return xi;
}

// Sample values of delta-coded XI data (sums wrap in 8 or 16 bits).
inline std::vector<int32_t> decodeDelta(const std::vector<uint8_t>& data, bool is16Bit) {
    std::vector<int32_t> values;
    if (is16Bit) {
        uint16_t sum = 0;
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            sum = uint16_t(sum + uint16_t(data[i] | (data[i + 1] << 8)));
            values.push_back(int16_t(sum));
        }
    } else {
        uint8_t sum = 0;
        for (uint8_t d : data) {
            sum = uint8_t(sum + d);
            values.push_back(int8_t(sum));
        }
    }
    return values;
}

inline std::string nameOf(const char (&field)[22]) { return std::string(field, strnlen(field, 22)); }

inline SampleHeader namedSampleHeader(const std::string& name, uint8_t panning = 128) {
    SampleHeader h{};
    std::memcpy(h.name, name.data(), std::min<size_t>(name.size(), 22));
    h.volume = 64;
    h.panning = panning;
    return h;
}

// An XI as another tracker might have written it: its own tracker name,
// the given note map and samples.
inline std::vector<uint8_t> buildXi(const std::string& name, std::vector<XiFixtureSample> samples,
                                    const std::vector<uint8_t>& noteMap = {}) {
    XiFileHeader h{};
    std::memcpy(h.magic, kXiMagic, kXiMagicLength);
    std::memcpy(h.name, name.data(), std::min<size_t>(name.size(), 22));
    h.endOfText = 0x1A;
    std::memcpy(h.trackerName, "FastTracker v2.00   ", 20);
    h.version = kXiVersion;
    for (size_t i = 0; i < noteMap.size() && i < 96; ++i) h.body.noteMap[i] = noteMap[i];
    h.body.fadeout = 1234;
    h.sampleCount = uint16_t(samples.size());
    std::vector<uint8_t> out(sizeof(h));
    std::memcpy(out.data(), &h, sizeof(h));
    for (XiFixtureSample& s : samples) {
        s.header.length = uint32_t(s.data.size());
        const auto* p = reinterpret_cast<const uint8_t*>(&s.header);
        out.insert(out.end(), p, p + sizeof(SampleHeader));
    }
    for (const XiFixtureSample& s : samples) out.insert(out.end(), s.data.begin(), s.data.end());
    return out;
}

// Counting bytes from seed: offset slips show at once.
inline std::vector<uint8_t> countingBytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i);
    return v;
}

} // namespace korven::test
