// Tuning of imported samples: the XM relative note and finetune that make a
// sample recorded at a given rate (and, for PAT, root frequency) play at its
// recorded pitch. v is the pitch in 1/64 semitone; every computation is in
// extended precision and truncates toward zero.
#pragma once

#include <cstdint>

namespace korven {

struct SampleTuning {
    int8_t relativeNote = 0;
    int8_t finetune = 0;
};

// v = 768 * log2(rate / 8363) + 3072; n = trunc(v / 64);
// relative note = n - unityNote; finetune = trunc(2v - 128n).
SampleTuning tuningFromRateAndKey(uint32_t rate, int unityNote);
// v = 768 * log2(c4Speed / 8363); relative note = trunc(v / 64);
// finetune = trunc(2v - 128 * relative note).
SampleTuning tuningFromC4Speed(uint32_t c4Speed);
// As tuningFromC4Speed with v = 768 * log2(rate / 8363 * C3 / rootFrequency),
// C3 = 2^1.25 * 55000 millihertz.
SampleTuning tuningFromRootFrequency(uint32_t rate, uint32_t rootMilliHertz);

} // namespace korven
