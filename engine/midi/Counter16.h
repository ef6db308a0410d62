// A count that the records keep as a 16-bit field (the module, the results
// dialog and the engine's own tests of it see the low 16 bits, wrapping at
// 65 536 as such a field does) while also counting in full, so that a
// summary can show the true figure.
#pragma once

#include <cstdint>

namespace korven {

class Counter16 {
public:
    constexpr Counter16() = default;
    constexpr Counter16(uint16_t value) : full_(value) {}

    constexpr Counter16& operator++() {
        ++full_;
        return *this;
    }
    constexpr Counter16 operator++(int) {
        Counter16 before = *this;
        ++full_;
        return before;
    }
    constexpr Counter16& operator+=(uint32_t n) {
        full_ += n;
        return *this;
    }

    // The 16-bit field.
    constexpr operator uint16_t() const { return uint16_t(full_); }
    constexpr uint16_t value() const { return uint16_t(full_); }
    // Every event counted.
    constexpr uint32_t full() const { return full_; }

private:
    uint32_t full_ = 0;
};

} // namespace korven
