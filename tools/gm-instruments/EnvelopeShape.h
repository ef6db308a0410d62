// The volume envelope, fadeout and automatic vibrato that an instrument's XI
// header carries. Envelope x values are ticks (about 64 per second at the
// tempos the converter usually picks), y values 0..64.
#pragma once

#include <cstdint>
#include <vector>

namespace korven::gm {

struct EnvelopeShape {
    struct Point {
        uint16_t ticks;
        uint8_t level;
    };
    std::vector<Point> points{{0, 64}};
    int sustain = -1;           // point held while the key is down, -1 = none
    int loopStart = -1;         // envelope loop between two points, -1 = none
    int loopEnd = -1;
    uint16_t fadeout = 2560;    // volume decrease per tick after the key is released
    uint8_t vibratoType = 0;    // 0 sine
    uint8_t vibratoSweep = 0;   // ticks until the vibrato is at full depth
    uint8_t vibratoDepth = 0;
    uint8_t vibratoRate = 0;
};

} // namespace korven::gm
