/*
 * Flattens a preset into regions by walking its zones and, for each, the zones of the instrument
 * it names. A pair first has its ranges intersected; only if they meet are its generators and
 * modulators resolved into a region. Nothing is kept between calls, and the font must have its
 * zones' instrument indices already checked, as the SoundFont reader does, because they index the
 * instrument list directly.
 */
#include "SoundFontRegions.h"

#include <algorithm>

#include "SoundFontModulators.h"

namespace korven {

namespace {

// Generators a preset zone may not change: ranges are intersected instead,
// and the sample, its addresses, modes and root are the instrument's alone.
bool presetMayAdd(uint16_t gen) {
    switch (gen) {
    case GenStartOffset:
    case GenEndOffset:
    case GenStartLoopOffset:
    case GenEndLoopOffset:
    case GenStartCoarseOffset:
    case GenEndCoarseOffset:
    case GenStartLoopCoarseOffset:
    case GenEndLoopCoarseOffset:
    case GenInstrument:
    case GenKeyRange:
    case GenVelRange:
    case GenKeynum:
    case GenVelocity:
    case GenSampleId:
    case GenSampleModes:
    case GenExclusiveClass:
    case GenRootKey: return false;
    default: return true;
    }
}

// The local value replaces the global one outright; the two are not summed.
int16_t layered(const Sf2Zone& local, const Sf2Zone& global, uint16_t gen, int16_t fallback) {
    if (local.has(gen)) return local.get(gen);
    if (global.has(gen)) return global.get(gen);
    return fallback;
}

struct Range {
    int low, high;
};

Range rangeOf(const Sf2Zone& local, const Sf2Zone& global, uint16_t gen) {
    const Sf2Zone& z = local.has(gen) ? local : global;
    return {z.rangeLow(gen), z.rangeHigh(gen)};
}

// Ranges that don't meet come out with low above high: 0-60 and 61-127 give 61-60, which callers
// test for.
Range intersect(Range a, Range b) { return {std::max(a.low, b.low), std::min(a.high, b.high)}; }

} // namespace

int32_t sf2DefaultValue(uint16_t gen) {
    switch (gen) {
    case 8: return 13500; // initial filter cutoff
    case 21:
    case 23:
    case 25:
    case 26:
    case 27:
    case 28:
    case 30: // LFO delays, modulation envelope times
    case GenDelayVolEnv:
    case GenAttackVolEnv:
    case GenHoldVolEnv:
    case GenDecayVolEnv:
    case GenReleaseVolEnv: return -12000;
    case GenScaleTuning: return 100;
    case GenKeynum:
    case GenVelocity:
    case GenRootKey: return -1;
    default: return 0;
    }
}

std::vector<Sf2Region> presetRegions(const SoundFont& font, const Sf2Preset& preset, bool* cut) {
    std::vector<Sf2Region> regions;
    size_t pairs = 0;
    if (cut) *cut = false;
    for (const Sf2Zone& pz : preset.zones) {
        // Amounts are stored signed, so the cast restores indices above 32767: -25536 is 40000.
        const Sf2ZoneList& inst = font.instruments[uint16_t(pz.get(GenInstrument))];
        const Range pKeys = rangeOf(pz, preset.global, GenKeyRange);
        const Range pVels = rangeOf(pz, preset.global, GenVelRange);
        if (pKeys.low > pKeys.high || pVels.low > pVels.high) continue;
        for (const Sf2Zone& iz : inst.zones) {
            const Range keys = intersect(pKeys, rangeOf(iz, inst.global, GenKeyRange));
            const Range vels = intersect(pVels, rangeOf(iz, inst.global, GenVelRange));
            const bool meet = keys.low <= keys.high && vels.low <= vels.high;
            // Pairs that don't meet count too, which bounds the time and not just the result. The
            // region bound trips only when one more region is due, so a preset with exactly
            // kMaxPresetRegions isn't reported as cut.
            if (++pairs > kMaxPresetZonePairs || (meet && regions.size() == kMaxPresetRegions)) {
                if (cut) *cut = true;
                return regions;
            }
            if (!meet) continue;
            Sf2Region r;
            r.keyLow = uint8_t(keys.low);
            r.keyHigh = uint8_t(keys.high);
            r.velLow = uint8_t(vels.low);
            r.velHigh = uint8_t(vels.high);
            r.sample = uint16_t(iz.get(GenSampleId));
            for (uint16_t g = 0; g < kSf2GenCount; ++g) {
                int32_t v = layered(iz, inst.global, g, int16_t(sf2DefaultValue(g)));
                // The preset's fallback is 0, not the generator's default, because it is an
                // offset: an unset cutoff with a preset amount of -2400 gives 13500 - 2400 =
                // 11100. The sum is 32 bits wide and isn't clamped here.
                if (presetMayAdd(g)) v += layered(pz, preset.global, g, 0);
                r.gen[g] = v;
            }
            r.modulators = resolveModulators(inst.global, iz, preset.global, pz);
            regions.push_back(std::move(r));
        }
    }
    return regions;
}

} // namespace korven
