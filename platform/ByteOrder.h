// Fixed-width little- and big-endian field types for on-disk records.
// Each type is a plain byte array, so a record built from them has no padding
// and its size can be asserted at compile time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korven {

struct le16 {
    uint8_t b[2]{};
    constexpr uint16_t get() const { return uint16_t(b[0] | (b[1] << 8)); }
    constexpr void set(uint16_t v) { b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); }
    constexpr operator uint16_t() const { return get(); }
    constexpr le16& operator=(uint16_t v) { set(v); return *this; }
};

struct le32 {
    uint8_t b[4]{};
    constexpr uint32_t get() const {
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    constexpr void set(uint32_t v) {
        b[0] = uint8_t(v); b[1] = uint8_t(v >> 8); b[2] = uint8_t(v >> 16); b[3] = uint8_t(v >> 24);
    }
    constexpr operator uint32_t() const { return get(); }
    constexpr le32& operator=(uint32_t v) { set(v); return *this; }
};

struct be16 {
    uint8_t b[2]{};
    constexpr uint16_t get() const { return uint16_t((b[0] << 8) | b[1]); }
    constexpr void set(uint16_t v) { b[0] = uint8_t(v >> 8); b[1] = uint8_t(v); }
    constexpr operator uint16_t() const { return get(); }
    constexpr be16& operator=(uint16_t v) { set(v); return *this; }
};

struct be32 {
    uint8_t b[4]{};
    constexpr uint32_t get() const {
        return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    }
    constexpr void set(uint32_t v) {
        b[0] = uint8_t(v >> 24); b[1] = uint8_t(v >> 16); b[2] = uint8_t(v >> 8); b[3] = uint8_t(v);
    }
    constexpr operator uint32_t() const { return get(); }
    constexpr be32& operator=(uint32_t v) { set(v); return *this; }
};

static_assert(sizeof(le16) == 2 && sizeof(le32) == 4 && sizeof(be16) == 2 && sizeof(be32) == 4);

// Plain value readers over raw bytes (no bounds checks: callers check first).
constexpr uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
constexpr uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
constexpr uint16_t readBe16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
constexpr uint32_t readBe24(const uint8_t* p) {
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}
constexpr uint32_t readBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void writeLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void writeLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Appends a little-endian number to a byte vector (for files built in memory).
inline void appendLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void appendLe32(std::vector<uint8_t>& out, uint32_t v) {
    appendLe16(out, uint16_t(v));
    appendLe16(out, uint16_t(v >> 16));
}

} // namespace korven
