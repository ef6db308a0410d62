#include "SoundFontInstrument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "SoundFontEnvelope.h"
#include "SoundFontRegions.h"
#include "XiOperations.h"

namespace korven {

namespace {

constexpr int kKeys = 96;

bool hasData(const SoundFont& font, const Sf2Region& r) {
    const Sf2Sample& s = font.samples[r.sample];
    return s.end > s.start;
}

bool isRightHalf(const Sf2Sample& s) { return (s.type & Sf2RightSample) != 0; }

// Of the regions sounding together, the one to keep: the loudest, of
// equally loud ones the brighter (less filtered), and of two equal halves
// of a pair the left one.
bool louder(const SoundFont& font, const Sf2Region& a, const Sf2Region& b) {
    if (a.gen[GenAttenuation] != b.gen[GenAttenuation]) return a.gen[GenAttenuation] < b.gen[GenAttenuation];
    if (a.gen[GenFilterCutoff] != b.gen[GenFilterCutoff]) return a.gen[GenFilterCutoff] > b.gen[GenFilterCutoff];
    return !isRightHalf(font.samples[a.sample]) && isRightHalf(font.samples[b.sample]);
}

// The other half of a stereo pair sounding with primary: a region of the
// layer that plays another sample panned to the other side, best one whose
// sample is marked as the opposite half, whose sample link names primary's
// sample and whose ranges are primary's. Many SoundFonts leave the links at
// 0 or mark both halves mono, so none of this is required.
int partnerOf(const SoundFont& font, const std::vector<Sf2Region>& regions, const std::vector<int>& layer,
              int primary) {
    const Sf2Region& p = regions[size_t(primary)];
    const Sf2Sample& s = font.samples[p.sample];
    const uint16_t opposite = (s.type & Sf2LeftSample) ? Sf2RightSample : (s.type & Sf2RightSample) ? Sf2LeftSample : 0;
    int best = -1, bestScore = 0;
    for (int j : layer) {
        const Sf2Region& r = regions[size_t(j)];
        const Sf2Sample& t = font.samples[r.sample];
        const bool otherSide = (opposite && (t.type & opposite)) || (long(r.gen[GenPan]) * p.gen[GenPan] < 0);
        if (j == primary || r.sample == p.sample || !otherSide) continue;
        const int score =
            1 + (opposite && (t.type & opposite) ? 4 : 0) + (r.sample == s.link || t.link == p.sample ? 2 : 0) +
            (r.keyLow == p.keyLow && r.keyHigh == p.keyHigh && r.velLow == p.velLow && r.velHigh == p.velHigh ? 1 : 0);
        if (score > bestScore) {
            best = j;
            bestScore = score;
        }
    }
    return best;
}

// Regions of the layer that play primary's own sample at its pitch (a mono
// sample spread across the stereo field by two zones, or layered through
// two filters): they add up in phase, so the voice plays at their summed
// gain, relative to primary's.
double layeredGainOf(const std::vector<Sf2Region>& regions, const std::vector<int>& layer, int primary) {
    const Sf2Region& p = regions[size_t(primary)];
    double gain = 0;
    for (int j : layer) {
        const Sf2Region& r = regions[size_t(j)];
        if (r.sample == p.sample && r.gen[GenCoarseTune] == p.gen[GenCoarseTune] &&
            r.gen[GenFineTune] == p.gen[GenFineTune] && r.gen[GenRootKey] == p.gen[GenRootKey])
            gain += sampleAmplitude(r);
    }
    return gain / sampleAmplitude(p);
}

// Frames [first, end) of a region's sample after its address offsets, and
// its loop in frames from first (loopLength 0 = none).
struct FrameRange {
    uint32_t first = 0, end = 0;
    uint32_t loopStart = 0, loopLength = 0;
};

int64_t offsetOf(const Sf2Region& r, uint16_t fine, uint16_t coarse) {
    return int64_t(r.gen[fine]) + int64_t(r.gen[coarse]) * 32768;
}

FrameRange framesOf(const SoundFont& font, const Sf2Region& r) {
    const Sf2Sample& s = font.samples[r.sample];
    const int64_t limit = font.sampleFrames;
    const int64_t first = std::clamp<int64_t>(s.start + offsetOf(r, GenStartOffset, GenStartCoarseOffset), 0, limit);
    int64_t end = std::clamp<int64_t>(s.end + offsetOf(r, GenEndOffset, GenEndCoarseOffset), first, limit);
    end = std::min<int64_t>(end, first + kMaxSf2SampleFrames); // offsets may not lengthen a sample past the bound
    FrameRange f;
    const int modes = r.gen[GenSampleModes] & 3;
    if (modes == 1 || modes == 3) {
        const int64_t ls = s.loopStart + offsetOf(r, GenStartLoopOffset, GenStartLoopCoarseOffset);
        const int64_t le = s.loopEnd + offsetOf(r, GenEndLoopOffset, GenEndLoopCoarseOffset);
        if (ls >= first && le > ls && le <= end) {
            end = le; // a forward loop never plays what follows it
            f.loopStart = uint32_t(ls - first);
            f.loopLength = uint32_t(le - ls);
        }
    }
    f.first = uint32_t(first);
    f.end = uint32_t(end);
    return f;
}

bool readVoiceSample(const SoundFont& font, const Sf2KeyLayout& layout, const Sf2Voice& voice, int key,
                     SoundFontSamples& samples, XiSample& out) {
    const Sf2Region& r = layout.regions[size_t(voice.region)];
    const Sf2Sample& s = font.samples[r.sample];
    const FrameRange f = framesOf(font, r);
    if (!samples.read(f.first, f.end - f.first, out.values)) return false;
    out.loopStart = f.loopStart;
    out.loopLength = f.loopLength;
    out.header = SampleHeader{};
    double amplitude = sampleAmplitude(r) * voice.layeredGain;
    out.header.panning = voice.layeredGain > 1 ? 128 : samplePanning(r);
    if (voice.partner >= 0) {
        const Sf2Region& pr = layout.regions[size_t(voice.partner)];
        const FrameRange pf = framesOf(font, pr);
        std::vector<int16_t> other;
        if (!samples.read(pf.first, pf.end - pf.first, other)) return false;
        // The mean of the two halves, each at its own level, then made as
        // loud as the pair: halves that differ (a real stereo recording)
        // partly cancel in their mean, halves that agree do not.
        const double a = sampleAmplitude(r), b = sampleAmplitude(pr);
        const size_t n = std::min(out.values.size(), other.size());
        std::vector<double> mix(n);
        double pairEnergy = 0, mixEnergy = 0, peak = 1;
        for (size_t i = 0; i < n; ++i) {
            const double left = a * out.values[i], right = b * other[i];
            mix[i] = (left + right) / (a + b);
            pairEnergy += (left * left + right * right) / 2;
            mixEnergy += mix[i] * mix[i] * ((a + b) / 2) * ((a + b) / 2);
            peak = std::max(peak, std::fabs(mix[i]));
        }
        const double gain = mixEnergy > 0 ? std::sqrt(pairEnergy / mixEnergy) : 1.0;
        // As much of the gain as the 16 bits hold goes into the values, the rest into the volume.
        const double inValues = std::min(gain, 32767.0 / peak);
        out.values.resize(n);
        for (size_t i = 0; i < n; ++i)
            out.values[i] = int16_t(std::clamp(std::lround(mix[i] * inValues), -32768L, 32767L));
        amplitude = (a + b) / 2 * gain / inValues;
        out.header.panning = panningOf((r.gen[GenPan] + pr.gen[GenPan]) / 2);
    }
    lowPass(out.values, r, s, voice.tuningKey >= 0 ? voice.tuningKey : key);
    out.header.volume = volumeOfAmplitude(amplitude);
    const Sf2Tuning t = regionTuning(r, s, voice.tuningKey >= 0 ? voice.tuningKey : key);
    out.header.relativeNote = t.relativeNote;
    out.header.finetune = t.finetune;
    setNameField(out.header.name, s.name);
    return true;
}

int keysOf(const Sf2KeyLayout& layout, int voice) {
    return int(std::count(std::begin(layout.voiceOfKey), std::end(layout.voiceOfKey), voice));
}

int firstKeyOf(const Sf2KeyLayout& layout, int voice) {
    for (int k = 0; k < kKeys; ++k)
        if (layout.voiceOfKey[k] == voice) return k;
    return 60;
}

// The key at the middle of a voice's keys, of those in the range melodies
// mostly use (C2 to C6) when it has any there: where its envelope is taken
// and where its filter sounds as the SoundFont's does.
int middleKeyOf(const Sf2KeyLayout& layout, int voice) {
    constexpr int kCommonLow = 36, kCommonHigh = 84;
    int low = -1, high = -1, commonLow = -1, commonHigh = -1;
    for (int k = 0; k < kKeys; ++k)
        if (layout.voiceOfKey[k] == voice) {
            if (low < 0) low = k;
            high = k;
            if (k >= kCommonLow && k <= kCommonHigh) {
                if (commonLow < 0) commonLow = k;
                commonHigh = k;
            }
        }
    if (commonLow >= 0) return (commonLow + commonHigh) / 2;
    return low < 0 ? 60 : (low + high) / 2;
}

// The voice whose envelope stands for the whole instrument: the one at
// middle C, else the one with the most keys.
int representativeVoice(const Sf2KeyLayout& layout) {
    if (layout.voiceOfKey[60] >= 0) return layout.voiceOfKey[60];
    int best = 0;
    for (int v = 1; v < int(layout.voices.size()); ++v)
        if (keysOf(layout, v) > keysOf(layout, best)) best = v;
    return best;
}

// The voice of the nearest key that has one (the lower on a tie), or -1.
int nearestVoice(const int (&voiceOfKey)[kKeys], int key, int excluded) {
    for (int d = 1; d < kKeys; ++d) {
        for (int k : {key - d, key + d}) {
            if (k < 0 || k >= kKeys) continue;
            const int v = voiceOfKey[k];
            if (v >= 0 && v != excluded) return v;
        }
    }
    return -1;
}

} // namespace

Sf2KeyLayout chooseVoices(const SoundFont& font, const Sf2Preset& preset, int velocity) {
    Sf2KeyLayout layout;
    layout.regions = presetRegions(font, preset);
    std::fill(std::begin(layout.voiceOfKey), std::end(layout.voiceOfKey), -1);
    for (int key = 0; key < kKeys; ++key) {
        std::vector<int> candidates;
        int nearest = 1 << 30;
        for (int i = 0; i < int(layout.regions.size()); ++i) {
            const Sf2Region& r = layout.regions[size_t(i)];
            if (!r.coversKey(key) || !hasData(font, r)) continue;
            candidates.push_back(i);
            nearest = std::min(nearest, r.velocityDistance(velocity));
        }
        std::vector<int> layer;
        for (int i : candidates)
            if (layout.regions[size_t(i)].velocityDistance(velocity) == nearest) layer.push_back(i);
        if (layer.empty()) continue;
        int primary = layer[0];
        for (int i : layer)
            if (louder(font, layout.regions[size_t(i)], layout.regions[size_t(primary)])) primary = i;
        Sf2Voice voice;
        voice.region = primary;
        voice.partner = partnerOf(font, layout.regions, layer, primary);
        voice.layeredGain = voice.partner < 0 ? layeredGainOf(layout.regions, layer, primary) : 1.0;
        voice.tuningKey = layout.regions[size_t(primary)].gen[GenScaleTuning] == 100 ? -1 : key;
        auto it = std::find(layout.voices.begin(), layout.voices.end(), voice);
        if (it == layout.voices.end()) it = layout.voices.insert(layout.voices.end(), voice);
        layout.voiceOfKey[key] = int(it - layout.voices.begin());
    }
    return layout;
}

void mergeVoices(Sf2KeyLayout& layout, int maxVoices) {
    while (int(layout.voices.size()) > maxVoices) {
        int fewest = 0;
        for (int v = 1; v < int(layout.voices.size()); ++v)
            if (keysOf(layout, v) <= keysOf(layout, fewest)) fewest = v;
        int before[kKeys];
        std::copy(std::begin(layout.voiceOfKey), std::end(layout.voiceOfKey), before);
        for (int k = 0; k < kKeys; ++k)
            if (before[k] == fewest) layout.voiceOfKey[k] = nearestVoice(before, k, fewest);
        layout.voices.erase(layout.voices.begin() + fewest);
        for (int& v : layout.voiceOfKey)
            if (v > fewest) --v;
    }
}

bool buildMelodicInstrument(const SoundFont& font, const Sf2Preset& preset, SoundFontSamples& samples,
                            XiInstrument& out) {
    out = XiInstrument{};
    out.name = preset.name;
    Sf2KeyLayout layout = chooseVoices(font, preset);
    mergeVoices(layout, kMaxXiSamples);
    if (layout.voices.empty()) return true;
    for (int v = 0; v < int(layout.voices.size()); ++v) {
        XiSample sample;
        if (!readVoiceSample(font, layout, layout.voices[size_t(v)], middleKeyOf(layout, v), samples, sample))
            return false;
        out.samples.push_back(std::move(sample));
    }
    // Keys outside the preset's range play the nearest sample, transposed.
    for (int k = 0; k < kKeys; ++k) {
        const int v = layout.voiceOfKey[k] >= 0 ? layout.voiceOfKey[k] : nearestVoice(layout.voiceOfKey, k, -1);
        out.body.noteMap[k] = uint8_t(std::max(v, 0));
    }
    const int rep = representativeVoice(layout);
    const Sf2Region& region = layout.regions[size_t(layout.voices[size_t(rep)].region)];
    setVolumeEnvelope(out.body, region, middleKeyOf(layout, rep));
    setAutoVibrato(out.body, region);
    return true;
}

bool buildDrumKits(const SoundFont& font, const Sf2Preset& preset, SoundFontSamples& samples, Sf2DrumKits& out) {
    out = Sf2DrumKits{};
    const Sf2KeyLayout layout = chooseVoices(font, preset);
    // Sounds with like releases share a kit, so that the kit's one envelope
    // fits each of them as well as it can.
    std::vector<int> order(layout.voices.size());
    std::iota(order.begin(), order.end(), 0);
    auto releaseOf = [&](int v) {
        return layout.regions[size_t(layout.voices[size_t(v)].region)].gen[GenReleaseVolEnv];
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return releaseOf(a) < releaseOf(b); });
    const size_t kitCount = std::min<size_t>((order.size() + kDrumKitSamples - 1) / kDrumKitSamples, kMaxDrumKits);
    for (size_t kit = 0; kit < kitCount; ++kit) {
        XiInstrument xi;
        xi.name = preset.name + " " + std::to_string(kit + 1);
        xi.samples.emplace_back(); // the silent sample 0
        const size_t first = kit * kDrumKitSamples;
        const size_t last = std::min(order.size(), first + kDrumKitSamples);
        for (size_t i = first; i < last; ++i) {
            const int v = order[i];
            XiSample sample;
            if (!readVoiceSample(font, layout, layout.voices[size_t(v)], firstKeyOf(layout, v), samples, sample))
                return false;
            const uint8_t slot = uint8_t(xi.samples.size());
            xi.samples.push_back(std::move(sample));
            for (int k = 0; k < kKeys; ++k)
                if (layout.voiceOfKey[k] == v) {
                    xi.body.noteMap[k] = slot;
                    ++out.notesMapped;
                }
        }
        const int middle = order[(first + last) / 2];
        setDrumEnvelope(xi.body, layout.regions[size_t(layout.voices[size_t(middle)].region)]);
        out.kits.push_back(std::move(xi));
    }
    for (size_t i = kitCount * kDrumKitSamples; i < order.size(); ++i) out.notesDropped += keysOf(layout, order[i]);
    return true;
}

bool buildKeySample(const SoundFont& font, const Sf2Preset& preset, int key, SoundFontSamples& samples,
                    XiSample& sample, InstrumentBody& body) {
    if (key < 0 || key >= kKeys) return false;
    const Sf2KeyLayout layout = chooseVoices(font, preset);
    const int v = layout.voiceOfKey[key];
    if (v < 0 || !readVoiceSample(font, layout, layout.voices[size_t(v)], key, samples, sample)) return false;
    body = InstrumentBody{};
    setDrumEnvelope(body, layout.regions[size_t(layout.voices[size_t(v)].region)]);
    return true;
}

} // namespace korven
