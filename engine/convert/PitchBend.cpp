/*
 * Converts wheel positions to whole steps of portamento per tick, sized by speed and bend range; a
 * starting note can absorb whole semitones itself.
 */
#include "PitchBend.h"

namespace korven {

int32_t wheelUnitsPerStep(uint16_t speed, uint8_t bendRange) {
    if (bendRange == 0) return 0;
    // Speed 6 and range 2 give 1280; speed 1 gives 0, which callers test before dividing.
    return ((int32_t(speed) - 1) * 8192) / (int32_t(bendRange) * 16);
}

// Half a step away from zero makes the truncating division round to nearest.
int32_t roundedWheel(int32_t wheel, int32_t q) { return wheel >= 0 ? wheel + q / 2 : wheel - q / 2; }

int32_t bendTarget(int32_t wheel, uint16_t speed, uint8_t bendRange) {
    int32_t q = wheelUnitsPerStep(speed, bendRange);
    if (q == 0) return 0;
    return roundedWheel(wheel, q) / q;
}

NoteStartBend noteStartBend(int32_t wheel, uint16_t speed, uint8_t bendRange, uint8_t cellNote,
                            bool allowTranspose) {
    NoteStartBend bend;
    int32_t q = wheelUnitsPerStep(speed, bendRange);
    if (q == 0) return bend;
    int32_t r = roundedWheel(wheel, q);
    bend.position = r / q;
    if (allowTranspose) {
        int32_t semis = (int32_t(bendRange) * r) / 8192;
        int32_t transposed = int32_t(cellNote) + semis;
        if (transposed >= 1 && transposed <= 95) {
            bend.semitones = semis;
            // Wheel 8192 with q 1280: r is 8832, two semitones take 8192, and the remaining 640
            // gives start 0.
            r -= (semis * 8192) / int32_t(bendRange);
        }
    }
    bend.start = r / q;
    return bend;
}

} // namespace korven
