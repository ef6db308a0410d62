#include "SoundFontInstrument.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "SoundFontEnvelope.h"
#include "SoundFontModulators.h"
#include "SoundFontRegions.h"
#include "instruments/xi/XiOperations.h"
#include "settings/Settings.h"

namespace korven {

namespace {

constexpr int kKeys = 96;
// The key around which melodies are played most.
constexpr int kMostPlayedKey = 60;
// A key mixes at most this many regions of its layer.
constexpr int kMaxLayers = 4;

// Region i of the layout as a note at key plays it: its modulators in its generators.
Sf2Region regionAt(const Sf2KeyLayout& layout, int i, int key) {
    return modulatedRegion(layout.regions[size_t(i)], key, kNoteVelocity, layout.playedVelocityAmount);
}

bool hasData(const SoundFont& font, const Sf2Region& r) {
    const Sf2Sample& s = font.samples[r.sample];
    return s.end > s.start;
}

// The halves of a stereo pair are marked as such: the left/right sample
// types, or a sample link between them. Regions that merely pan a mono
// sample the other way are layers.
uint16_t sideOf(const Sf2Sample& s) { return s.type & (Sf2LeftSample | Sf2RightSample); }

bool areHalves(const SoundFont& font, const Sf2Region& a, const Sf2Region& b) {
    if (a.sample == b.sample) return false;
    const Sf2Sample& s = font.samples[a.sample];
    const Sf2Sample& t = font.samples[b.sample];
    const bool linked = s.link == b.sample || t.link == a.sample;
    const bool opposite = sideOf(s) && sideOf(t) && sideOf(s) != sideOf(t);
    return linked || opposite;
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

bool loops(const SoundFont& font, const Sf2Region& r) { return framesOf(font, r).loopLength > 0; }

double delaySeconds(const Sf2Region& r) { return timecentsToSeconds(r.gen[GenDelayVolEnv]); }

// Of the regions sounding together, the one whose pitch, loop and envelope
// the voice takes: what sounds through the note first (looped before
// unlooped, undelayed before delayed), then the loudest, the brighter, and
// of two equal halves of a pair the left one.
bool leadsBefore(const SoundFont& font, const Sf2Region& a, const Sf2Region& b) {
    if (loops(font, a) != loops(font, b)) return loops(font, a);
    const bool aDelayed = delaySeconds(a) > 0.1, bDelayed = delaySeconds(b) > 0.1;
    if (aDelayed != bDelayed) return !aDelayed;
    if (a.gen[GenAttenuation] != b.gen[GenAttenuation]) return a.gen[GenAttenuation] < b.gen[GenAttenuation];
    if (a.gen[GenFilterCutoff] != b.gen[GenFilterCutoff]) return a.gen[GenFilterCutoff] > b.gen[GenFilterCutoff];
    return sideOf(font.samples[a.sample]) == Sf2LeftSample && sideOf(font.samples[b.sample]) == Sf2RightSample;
}

// One region as it sounds in a voice, in the frames of the voice's lead
// region: its filtered values at its gain, its loop, how many of its own
// frames pass per frame of the lead, when it starts, and its pan gains.
struct Component {
    std::vector<double> values;
    uint32_t loopStart = 0, loopLength = 0;
    double step = 1;
    double delay = 0; // frames of the lead
    double ramp = 0;  // frames of the lead over which it rises (an attack longer than the envelope's)
    double left = 0.7071, right = 0.7071;

    // Its value at frame i of the lead (linear interpolation, through the loop).
    double at(double i) const {
        if (i < delay || values.empty()) return 0;
        double p = (i - delay) * step;
        const double loopEnd = double(loopStart) + loopLength;
        if (loopLength && p >= loopEnd) p = loopStart + std::fmod(p - loopStart, double(loopLength));
        const size_t k = size_t(p);
        if (k >= values.size()) return 0;
        const double f = p - double(k);
        size_t next = k + 1;
        if (loopLength && next >= size_t(loopEnd)) next = loopStart;
        const double b = next < values.size() ? values[next] : 0.0;
        const double rise = ramp > 0 ? std::min(1.0, (i - delay) / ramp) : 1.0;
        return (values[k] * (1 - f) + b * f) * rise;
    }
    // Frames of the lead until it is silent (unlooped) or periodic and risen (looped).
    double settles() const {
        return loopLength ? delay + std::max(loopStart / step, ramp) : delay + double(values.size()) / step;
    }
    double period() const { return loopLength / step; }
};

// Frames per second at which a region plays its sample at key.
double playbackRate(const Sf2Region& r, const Sf2Sample& s, int key) {
    return (s.rate ? double(s.rate) : 8363.0) * std::pow(2.0, playbackCents(r, s, key) / 1200.0);
}

// Loops of layers whose periods differ by less than this (about 3.5 cents)
// are stretched to the lead's period.
constexpr double kCommonPeriodTolerance = 0.002;
// Layers whose loops can't share one period get a crossfaded loop this long.
constexpr double kCrossfadeLoopSeconds = 0.75;
// What follows the lead's loop start of unlooped layers is cut this far in.
constexpr double kMaxSettleSeconds = 8.0;
// However the regions' rates and tunings lie, a mixed sample is never longer than this.
constexpr double kMaxMixedFrames = 1 << 21;

// The components of a voice mixed to one mono sample with one loop, at the
// energy the source gives them in its two channels. The 16-bit values take
// as much of the level as they hold; amplitude gets the rest.
void mixComponents(std::vector<Component> mixed, double leadRate, XiSample& out, double& amplitude) {
    const Component& lead = mixed[0];
    bool anyLoop = false, common = true;
    double period = 0;
    for (const Component& c : mixed) {
        if (!c.loopLength) continue;
        if (!anyLoop) period = c.period();
        anyLoop = true;
        if (std::fabs(c.period() / period - 1) > kCommonPeriodTolerance) common = false;
    }
    double length = 0;
    for (const Component& c : mixed) length = std::max(length, c.settles());
    length = std::min(length, kMaxMixedFrames);
    uint32_t loopStart = 0, loopLength = 0;
    if (anyLoop) {
        if (common) {
            // Every loop stretched to the lead's period: the mix repeats from where the last loop begins.
            loopLength = uint32_t(
                std::clamp(std::lround(lead.loopLength ? lead.period() : period), 1L, long(kMaxMixedFrames / 4)));
            for (Component& c : mixed)
                if (c.loopLength) c.step = c.loopLength / double(loopLength);
        } else {
            loopLength = uint32_t(std::lround(std::min(kCrossfadeLoopSeconds * leadRate, kMaxMixedFrames / 4)));
        }
        // The loop begins where every looped layer is in its loop and the
        // unlooped ones have ended (or are cut).
        double settle = common ? 0.0 : double(loopLength) / 2; // a crossfade reads that much before the loop
        for (const Component& c : mixed)
            settle = std::max(settle, c.loopLength ? c.settles() : std::min(c.settles(), kMaxSettleSeconds * leadRate));
        loopStart = uint32_t(std::ceil(std::min(settle, kMaxMixedFrames / 2)));
        length = double(loopStart) + loopLength;
    }
    const size_t n = size_t(std::ceil(length));
    double sourceEnergy = 0, monoEnergy = 0;
    std::vector<double> wide(n);
    // A block of frames at a time, one component after the other: each
    // frame's sums take the components in the same order as frame by frame.
    constexpr size_t kBlock = 4096;
    double left[kBlock], right[kBlock];
    for (size_t from = 0; from < n; from += kBlock) {
        const size_t count = std::min(kBlock, n - from);
        double* sum = wide.data() + from;
        std::fill(left, left + count, 0.0);
        std::fill(right, right + count, 0.0);
        for (const Component& c : mixed)
            for (size_t j = 0; j < count; ++j) {
                const double v = c.at(double(from + j));
                sum[j] += v;
                left[j] += c.left * v;
                right[j] += c.right * v;
            }
        for (size_t j = 0; j < count; ++j) {
            sourceEnergy += left[j] * left[j] + right[j] * right[j];
            monoEnergy += sum[j] * sum[j];
        }
    }
    if (anyLoop && !common) {
        // The loop's last half fades into what precedes its start, so that
        // its end runs on into its start without a step.
        const size_t fade = loopLength / 2, fadeFrom = loopStart + loopLength - fade;
        for (size_t j = 0; j < fade; ++j) {
            const double t = (double(j) + 0.5) / double(fade) * M_PI / 2;
            wide[fadeFrom + j] = wide[fadeFrom + j] * std::cos(t) + wide[loopStart - fade + j] * std::sin(t);
        }
    }
    double peak = 1;
    for (double v : wide) peak = std::max(peak, std::fabs(v));
    const double gain = monoEnergy > 0 ? std::sqrt(sourceEnergy / monoEnergy) : 1.0;
    const double inValues = std::min(gain, 32767.0 / peak);
    out.values.resize(n);
    for (size_t i = 0; i < n; ++i) out.values[i] = roundedSampleValue(wide[i] * inValues);
    out.loopStart = loopStart;
    out.loopLength = loopLength;
    amplitude *= gain / inValues;
}

// Every note's volume column replaces the sample's volume: the level is in
// the values, as far as 16 bits hold it, and only what they can't take is
// left to the volume.
void bakeLevel(XiSample& out, double amplitude) {
    int peak = 1;
    for (int16_t v : out.values) peak = std::max(peak, std::abs(int(v)));
    const double inValues = std::min(amplitude, 32767.0 / peak);
    for (int16_t& v : out.values) v = roundedSampleValue(v * inValues);
    out.header.volume = volumeOfAmplitude(amplitude / inValues);
}

double sideGain(int32_t pan, bool right) {
    const double angle = (std::clamp(pan, -500, 500) + 500) / 1000.0 * M_PI / 2;
    return right ? std::sin(angle) : std::cos(angle);
}

// How far (dB) a region's volume envelope at key lies below its peak seconds
// after its attack has ended: its hold, then its decay toward the sustain.
double decayDropDb(const Sf2Region& r, int key, double seconds) {
    const double hold = holdSeconds(r, key);
    if (seconds <= hold) return 0;
    const double decay = decaySeconds(r, key), sustain = sustainDb(r);
    return decay > 0 ? std::min(sustain, (seconds - hold) / decay * 96.0) : sustain;
}

// How far (dB) a region's volume envelope lies below its peak seconds into
// a note at key: silent in its delay, rising in its attack, then falling.
double envelopeDropDb(const Sf2Region& r, int key, double seconds) {
    constexpr double kSilenceDb = 100;
    const double delay = delaySeconds(r), attack = timecentsToSeconds(r.gen[GenAttackVolEnv]);
    if (seconds < delay) return kSilenceDb;
    if (seconds < delay + attack) return std::min(kSilenceDb, -20 * std::log10((seconds - delay) / attack + 1e-9));
    return decayDropDb(r, key, seconds - delay - attack);
}

// Of a voice's regions, the one the listener hears longest (the loudest
// two seconds in): the instrument's envelope is taken from it.
int envelopeMember(const Sf2KeyLayout& layout, const Sf2Voice& voice, int key) {
    constexpr double kHeardAt = 2.0;
    std::vector<int> members{voice.region};
    members.insert(members.end(), voice.layers.begin(), voice.layers.end());
    int best = voice.region;
    double bestDb = -1e9;
    for (int m : members) {
        const Sf2Region r = regionAt(layout, m, key);
        const double db = 20 * std::log10(sampleAmplitude(r)) - envelopeDropDb(r, key, kHeardAt);
        if (db > bestDb + 0.01) {
            best = m;
            bestDb = db;
        }
    }
    return best;
}

// The envelope of a voice: that of its region heard longest, with the lead's
// delay (the others' delays are in the sample) and the longest release of its
// regions, as a layer that rings on after the others is heard to the end.
Sf2Region envelopeRegion(const Sf2KeyLayout& layout, const Sf2Voice& voice, int key) {
    std::vector<int> members{voice.region};
    members.insert(members.end(), voice.layers.begin(), voice.layers.end());
    const int best = envelopeMember(layout, voice, key);
    Sf2Region r = regionAt(layout, best, key);
    r.gen[GenDelayVolEnv] = regionAt(layout, voice.region, key).gen[GenDelayVolEnv]; // the others' are in the sample
    for (int m : members)
        r.gen[GenReleaseVolEnv] = std::max(r.gen[GenReleaseVolEnv], regionAt(layout, m, key).gen[GenReleaseVolEnv]);
    return r;
}

bool readVoiceSample(const SoundFont& font, const Sf2KeyLayout& layout, const Sf2Voice& voice, int key,
                     SoundFontSamples& samples, XiSample& out) {
    const int tuningKey = voice.tuningKey >= 0 ? voice.tuningKey : key;
    const Sf2Region r = regionAt(layout, voice.region, tuningKey);
    const Sf2Sample& s = font.samples[r.sample];
    out.header = SampleHeader{};
    double amplitude = sampleAmplitude(r);
    out.header.panning = samplePanning(r);
    if (voice.layers.empty()) {
        const FrameRange f = framesOf(font, r);
        if (!samples.read(f.first, f.end - f.first, out.values)) return false;
        out.loopStart = f.loopStart;
        out.loopLength = f.loopLength;
        lowPass(out.values, out.loopStart, out.loopLength, r, s, tuningKey);
    } else {
        // The lead and its layers, each filtered and at its level relative to the lead's.
        const double leadRate = std::clamp(playbackRate(r, s, tuningKey), 100.0, 1e6);
        std::vector<Component> parts;
        double panSum = 0, weightSum = 0;
        std::vector<int> members{voice.region};
        members.insert(members.end(), voice.layers.begin(), voice.layers.end());
        // Layers that rise more slowly than the envelope rise so in the sample.
        const int envelope = envelopeMember(layout, voice, tuningKey);
        const double envelopeAttack = timecentsToSeconds(regionAt(layout, envelope, tuningKey).gen[GenAttackVolEnv]);
        for (int m : members) {
            const Sf2Region mr = regionAt(layout, m, tuningKey);
            const Sf2Sample& ms = font.samples[mr.sample];
            const FrameRange f = framesOf(font, mr);
            std::vector<int16_t> raw;
            if (!samples.read(f.first, f.end - f.first, raw)) return false;
            Component c;
            c.loopStart = f.loopStart;
            c.loopLength = f.loopLength;
            lowPass(raw, c.loopStart, c.loopLength, mr, ms, tuningKey);
            const double gain = sampleAmplitude(mr) / amplitude;
            c.values.resize(raw.size());
            for (size_t i = 0; i < raw.size(); ++i) c.values[i] = raw[i] * gain;
            c.step = m == voice.region ? 1.0 : std::clamp(playbackRate(mr, ms, tuningKey) / leadRate, 1e-3, 1e3);
            c.delay = std::min(std::max(0.0, delaySeconds(mr) - delaySeconds(r)) * leadRate, kMaxMixedFrames);
            if (m != envelope)
                c.ramp =
                    std::min(std::max(0.0, timecentsToSeconds(mr.gen[GenAttackVolEnv]) - envelopeAttack) * leadRate,
                             kMaxMixedFrames / 4);
            c.left = sideGain(mr.gen[GenPan], false);
            c.right = sideGain(mr.gen[GenPan], true);
            panSum += mr.gen[GenPan] * gain;
            weightSum += gain;
            parts.push_back(std::move(c));
        }
        mixComponents(std::move(parts), leadRate, out, amplitude);
        out.header.panning = panningOf(int32_t(std::lround(panSum / weightSum)));
    }
    bakeLevel(out, amplitude * kSoundFontLevel);
    const Sf2Tuning t = regionTuning(r, s, tuningKey);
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

int lastKeyOf(const Sf2KeyLayout& layout, int voice) {
    for (int k = kKeys - 1; k >= 0; --k)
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

// The keys melodies mostly use (C2 to C6).
constexpr int kMelodyLow = 36, kMelodyHigh = 84;

// A voice's sound, whatever key it was tuned at.
bool sameSound(const Sf2Voice& a, const Sf2Voice& b) { return a.region == b.region && a.layers == b.layers; }

bool isScaleTuned(const Sf2KeyLayout& layout) {
    return std::any_of(layout.voices.begin(), layout.voices.end(), [](const Sf2Voice& v) { return v.tuningKey >= 0; });
}

// The pitch at which XM note `key` plus relative note and finetune plays
// the region's sample as the SoundFont plays it at key.
double keyPitch(const Sf2Region& r, const Sf2Sample& s, int key) {
    const double rate = s.rate ? double(s.rate) : 8363.0;
    return 12.0 * std::log2(rate / 8363.0) + 48.0 + playbackCents(r, s, key) / 100.0;
}

// A preset whose keys are not a semitone apart: its sounds (the voices
// apart from the key they were tuned at) laid out by planKeyNotes, each
// sample a copy of its sound's at the relative note and finetune the plan gives it.
bool buildScaleTunedInstrument(const SoundFont& font, const Sf2KeyLayout& layout, SoundFontSamples& samples,
                               XiInstrument& out, Sf2KeyNotes& keyNotes) {
    std::vector<Sf2Voice> sounds;
    int soundOfKey[kKeys];
    for (int k = 0; k < kKeys; ++k) {
        soundOfKey[k] = -1;
        const int v = layout.voiceOfKey[k];
        if (v < 0) continue;
        auto it = std::find_if(sounds.begin(), sounds.end(),
                               [&](const Sf2Voice& s) { return sameSound(s, layout.voices[size_t(v)]); });
        if (it == sounds.end()) it = sounds.insert(sounds.end(), layout.voices[size_t(v)]);
        soundOfKey[k] = int(it - sounds.begin());
    }
    if (sounds.empty()) return true;
    KeyPitches in;
    for (const Sf2Voice& sound : sounds) {
        const Sf2Region& r = layout.regions[size_t(sound.region)];
        std::vector<double> pitch(kMidiKeys);
        for (int k = 0; k < kMidiKeys; ++k) pitch[size_t(k)] = keyPitch(r, font.samples[r.sample], k);
        in.pitch.push_back(std::move(pitch));
    }
    // Keys the preset doesn't cover (and those above the XM notes) take the
    // sound of the nearest key that has one.
    for (int k = 0; k < kMidiKeys; ++k) {
        in.covered[k] = k < kKeys ? soundOfKey[k] >= 0
                                  : std::any_of(layout.regions.begin(), layout.regions.end(),
                                                [&](const Sf2Region& r) { return r.coversKey(k) && hasData(font, r); });
        int nearest = -1;
        for (int d = 0; d < kMidiKeys && nearest < 0; ++d)
            for (int n : {k - d, k + d})
                if (nearest < 0 && n >= 0 && n < kKeys && soundOfKey[n] >= 0) nearest = soundOfKey[n];
        in.soundOfKey[k] = nearest;
    }
    const KeyNotePlan plan = planKeyNotes(in, kMaxXiSamples);
    // Each sound read once, at the middle of the keys it plays, and copied to its samples.
    std::vector<XiSample> read(sounds.size());
    std::vector<bool> wasRead(sounds.size(), false);
    for (const KeyNoteSample& planned : plan.samples) {
        const size_t s = size_t(planned.sound);
        if (!wasRead[s]) {
            std::vector<int> keys, common;
            for (int k = 0; k < kMidiKeys; ++k)
                if (in.covered[k] && in.soundOfKey[k] == planned.sound) {
                    keys.push_back(k);
                    if (k >= kMelodyLow && k <= kMelodyHigh) common.push_back(k);
                }
            const std::vector<int>& middle = common.empty() ? keys : common;
            const int key = middle.empty() ? kMostPlayedKey : middle[middle.size() / 2];
            Sf2Voice voice = sounds[s];
            voice.tuningKey = key;
            if (!readVoiceSample(font, layout, voice, key, samples, read[s])) return false;
            wasRead[s] = true;
        }
        XiSample sample = read[s];
        sample.header.relativeNote = planned.relativeNote;
        sample.header.finetune = planned.finetune;
        out.samples.push_back(std::move(sample));
    }
    for (int n = 0; n < kKeys; ++n) out.body.noteMap[n] = plan.noteMap[n];
    keyNotes = plan.keys;
    // The envelope of the sound at middle C (or the nearest key the preset covers).
    Sf2Voice voice = sounds[size_t(in.soundOfKey[kMostPlayedKey])];
    voice.tuningKey = kMostPlayedKey;
    const Sf2Region region = envelopeRegion(layout, voice, kMostPlayedKey);
    setVolumeEnvelope(out.body, region, kMostPlayedKey);
    setAutoVibrato(out.body, region);
    return true;
}

// An instrument has one volume envelope, while a SoundFont gives every key
// range (and, through keynumToVolEnvHold/Decay, every key) its own hold and
// decay: low notes of plucked and struck sounds ring on long after the
// middle ones. The envelope takes the hold, decay and sustain of the key
// that falls slowest, so that no note dies before its source; each sample
// that falls faster has the difference in its values.
struct DecayChoice {
    int voice = -1, key = 60;
};

// The decay drops are compared at these times after the attack, down to
// where a note is no longer heard.
constexpr double kDecayStep = 1.0 / 16, kDecaySpan = 8.0, kHeardDb = 60.0;
constexpr int kDecayPoints = int(kDecaySpan / kDecayStep) + 1;
using DecayCurve = std::array<double, kDecayPoints>;

DecayCurve decayCurve(const Sf2Region& r, int key) {
    DecayCurve c;
    for (int i = 0; i < kDecayPoints; ++i) c[size_t(i)] = std::min(kHeardDb, decayDropDb(r, key, i * kDecayStep));
    return c;
}

// How a voice falls at key after its attack: its regions together, as a
// note at key plays them (their modulators in their generators, as
// everywhere else the importer reads a region), each decaying at its own
// gain, summed by energy (a layer that rings on keeps the voice sounding),
// down to where it is heard out.
struct VoiceDecay {
    VoiceDecay(const Sf2KeyLayout& layout, const Sf2Voice& voice, int atKey) : key(atKey) {
        members.push_back(regionAt(layout, voice.region, atKey));
        for (int m : voice.layers) members.push_back(regionAt(layout, m, atKey));
    }

    double dropDb(double seconds) const {
        double sum = 0, weight = 0;
        for (const Sf2Region& r : members) {
            const double w = sampleAmplitude(r) * sampleAmplitude(r);
            weight += w;
            sum += w * std::pow(10.0, -std::min(kHeardDb, decayDropDb(r, key, seconds)) / 10);
        }
        return sum > 0 ? std::min(kHeardDb, -10 * std::log10(sum / weight)) : kHeardDb;
    }

    int key;
    std::vector<Sf2Region> members;
};

DecayCurve decayCurve(const VoiceDecay& v) {
    DecayCurve c;
    for (int i = 0; i < kDecayPoints; ++i) c[size_t(i)] = v.dropDb(i * kDecayStep);
    return c;
}

// Of every key's envelope, the one that lies above what the others need
// (least below any of their falls, summed over the curve); the
// representative voice's own key wins a tie, so that a preset whose keys all
// fall alike keeps its envelope.
DecayChoice slowestDecay(const Sf2KeyLayout& layout, int rep) {
    std::vector<DecayChoice> keys;
    std::vector<DecayCurve> envelopes, falls;
    keys.push_back({rep, middleKeyOf(layout, rep)});
    for (int k = 0; k < kKeys; ++k)
        if (layout.voiceOfKey[k] >= 0) keys.push_back({layout.voiceOfKey[k], k});
    for (const DecayChoice& c : keys) {
        const Sf2Voice& voice = layout.voices[size_t(c.voice)];
        envelopes.push_back(decayCurve(envelopeRegion(layout, voice, c.key), c.key));
        falls.push_back(decayCurve(VoiceDecay{layout, voice, c.key}));
    }
    size_t best = 0;
    double bestExcess = 1e300;
    for (size_t a = 0; a < keys.size(); ++a) {
        double excess = 0;
        for (size_t b = 0; b < keys.size() && excess < bestExcess; ++b)
            for (int i = 0; i < kDecayPoints; ++i)
                excess += std::max(0.0, envelopes[a][size_t(i)] - falls[b][size_t(i)]);
        if (excess < bestExcess - 1e-6) {
            best = a;
            bestExcess = excess;
        }
    }
    return keys[best];
}

// A looped sample is unrolled at most this far into the note to fall faster
// than the envelope; from there on it keeps the level it has reached.
constexpr double kMaxDecayBakeSeconds = 4.0;
// The fall is baked only as far as it must be for the level to stay within
// this of the source's over that span (more once the note has fallen): a
// loop that starts later than that is not unrolled, and a voice that never
// lacks more is left alone.
constexpr double kDecayToleranceDb = 3.0;
constexpr size_t kGainFrames = 32;

// What a voice's own decay (at key) has fallen below the instrument's
// envelope (decay, at decayKey) seconds into the note: silent notes stay
// silent, and the attack is the envelope's.
double lackingDb(const VoiceDecay& own, const Sf2Region& decay, int decayKey, double attackSeconds, double seconds) {
    const double t = seconds - attackSeconds;
    if (t <= 0) return 0.0;
    return std::max(0.0, own.dropDb(t) - std::min(kHeardDb, decayDropDb(decay, decayKey, t)));
}

// How many steps of kDecayStep after the attack the fall must be baked for:
// from there on, holding the level stays within the tolerance over the span
// (or until the voice is heard out). 0: the envelope alone will do.
size_t decayBakeSteps(const VoiceDecay& own, const Sf2Region& decay, int decayKey, double attackSeconds) {
    // A level error weighs less the further the note has fallen: the
    // tolerance grows by 0.15 of the voice's own drop (12 dB where it is
    // heard out).
    std::vector<double> lacking, tolerance;
    bool heardOut = false;
    for (double t = 0; t <= kMaxDecayBakeSeconds; t += kDecayStep) {
        const double drop = own.dropDb(t);
        lacking.push_back(lackingDb(own, decay, decayKey, attackSeconds, attackSeconds + t));
        tolerance.push_back(kDecayToleranceDb + 0.15 * drop);
        heardOut = drop >= kHeardDb;
        if (heardOut) break;
    }
    // A voice that holds a sustain is heard at its last level as long as the
    // key is down: that level is kept within the tolerance itself.
    if (!heardOut && !tolerance.empty()) tolerance.back() = kDecayToleranceDb;
    // The earliest step from which holding its level stays within the
    // tolerance at every later step.
    size_t settled = lacking.size();
    while (settled > 0) {
        const double at = lacking[settled - 1];
        bool holds = true;
        for (size_t j = settled; j < lacking.size() && holds; ++j) holds = std::fabs(lacking[j] - at) <= tolerance[j];
        if (!holds) break;
        --settled;
    }
    return settled;
}

// Repeats a sample's loop `repeats` more times in its values and moves the
// loop start to the last copy: the sample plays as before, with room to
// change its level over the copies.
void unrollLoop(XiSample& sample, size_t repeats) {
    const std::vector<int16_t> loop(sample.values.begin() + sample.loopStart,
                                    sample.values.begin() + sample.loopStart + sample.loopLength);
    sample.values.resize(size_t(sample.loopStart) + sample.loopLength);
    for (size_t i = 0; i < repeats; ++i) sample.values.insert(sample.values.end(), loop.begin(), loop.end());
    sample.loopStart += uint32_t(repeats * sample.loopLength);
}

// Scales the values by gainAt(frame), computed every `step` frames and
// linear between (the level moves by a fraction of a decibel per block),
// and from frame `held` on by gainAt(held).
template <class Gain>
void applyGainCurve(std::vector<int16_t>& values, size_t held, size_t step, const Gain& gainAt) {
    const double heldGain = gainAt(held);
    double first = gainAt(0);
    for (size_t block = 0; block < values.size(); block += step) {
        const size_t end = std::min(values.size(), block + step);
        const double last = gainAt(block + step);
        for (size_t i = block; i < end; ++i) {
            const double g = i >= held ? heldGain : first + (last - first) * double(i - block) / double(step);
            values[i] = roundedSampleValue(values[i] * g);
        }
        first = last;
    }
}

// The part of a voice's own decay that the instrument's envelope lacks, put
// into the sample's values: a loop that is still falling when it starts is
// played over into the values until the fall is heard out (or the bake's
// bound), after which the loop repeats at that level.
void bakeFasterDecay(XiSample& sample, const VoiceDecay& own, const Sf2Region& decay, int decayKey,
                     double attackSeconds, double framesPerSecond) {
    if (framesPerSecond <= 0 || sample.values.empty()) return;
    const size_t steps = decayBakeSteps(own, decay, decayKey, attackSeconds);
    if (steps == 0) return;
    const double until = attackSeconds + double(steps) * kDecayStep;
    const double bakedFrames = std::min(until * framesPerSecond, double(kMaxMixedFrames) / 2);
    // However long the fall, the unrolled sample stays within a mixed sample's bound.
    const size_t room = size_t(kMaxMixedFrames) - std::min(size_t(kMaxMixedFrames), sample.values.size());
    if (sample.loopLength > 0 && bakedFrames > sample.loopStart && room >= sample.loopLength)
        unrollLoop(sample, std::min(size_t(std::ceil((bakedFrames - sample.loopStart) / sample.loopLength)),
                                    room / sample.loopLength));
    // The loop (or what follows the bound) keeps the level the fall has reached.
    const size_t held = sample.loopLength > 0 ? sample.loopStart : size_t(bakedFrames);
    auto gainAt = [&](size_t frame) {
        const double seconds = double(std::min(frame, held)) / framesPerSecond;
        return std::pow(10.0, -lackingDb(own, decay, decayKey, attackSeconds, seconds) / 20.0);
    };
    applyGainCurve(sample.values, held, kGainFrames, gainAt);
}

// The keys of a voice that one of its samples plays: those in [low, high].
struct DecayBand {
    int voice = 0, low = 0, high = 0;
};
// A band wider than this whose fall is baked is split while there is room.
constexpr int kMaxBakedBandKeys = 12;

int bandKeys(const Sf2KeyLayout& layout, const DecayBand& b) {
    int n = 0;
    for (int k = b.low; k <= b.high; ++k) n += layout.voiceOfKey[k] == b.voice;
    return n;
}

// The middle one of a band's keys.
int bandKey(const Sf2KeyLayout& layout, const DecayBand& b) {
    int seen = 0;
    const int middle = (bandKeys(layout, b) - 1) / 2;
    for (int k = b.low; k <= b.high; ++k)
        if (layout.voiceOfKey[k] == b.voice && seen++ == middle) return k;
    return (b.low + b.high) / 2;
}

// The nearest key that has a voice (the lower on a tie), or -1.
int nearestKeyWithVoice(const int (&voiceOfKey)[kKeys], int key) {
    for (int d = 1; d < kKeys; ++d)
        for (int k : {key - d, key + d})
            if (k >= 0 && k < kKeys && voiceOfKey[k] >= 0) return k;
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
        std::sort(layer.begin(), layer.end(), [&](int a, int b) {
            return leadsBefore(font, layout.regions[size_t(a)], layout.regions[size_t(b)]);
        });
        // The lead's other half comes first of the rest, so that no limit on layers parts a pair.
        auto half = std::find_if(layer.begin() + 1, layer.end(), [&](int i) {
            return areHalves(font, layout.regions[size_t(layer[0])], layout.regions[size_t(i)]);
        });
        if (half != layer.end()) std::rotate(layer.begin() + 1, half, half + 1);
        Sf2Voice voice;
        voice.region = layer[0];
        voice.layers.assign(layer.begin() + 1, layer.begin() + std::min<long>(long(layer.size()), kMaxLayers));
        std::sort(voice.layers.begin(), voice.layers.end());
        voice.tuningKey = -1;
        for (int m : layer)
            if (layout.regions[size_t(m)].gen[GenScaleTuning] != 100) voice.tuningKey = key;
        auto it = std::find(layout.voices.begin(), layout.voices.end(), voice);
        if (it == layout.voices.end()) it = layout.voices.insert(layout.voices.end(), voice);
        layout.voiceOfKey[key] = int(it - layout.voices.begin());
    }
    return layout;
}

void mergeVoices(Sf2KeyLayout& layout, int maxVoices) {
    while (int(layout.voices.size()) > maxVoices) {
        // Of the voices with the fewest keys, the one farthest from the keys
        // melodies use most gives way: where a scale tuning other than 100
        // cents makes every key a voice of its own, the middle keys keep theirs.
        // Voices tuned for one key count as one key, whatever they took over.
        // Voices of one key each (tuned for it) go first, farthest first.
        auto distance = [&](int v) { return std::abs(middleKeyOf(layout, v) - kMostPlayedKey); };
        auto perKey = [&](int v) { return layout.voices[size_t(v)].tuningKey >= 0; };
        int fewest = 0;
        for (int v = 1; v < int(layout.voices.size()); ++v) {
            if (perKey(v) != perKey(fewest)) {
                if (perKey(v)) fewest = v;
                continue;
            }
            const int keys = perKey(v) ? 1 : keysOf(layout, v), least = perKey(fewest) ? 1 : keysOf(layout, fewest);
            if (keys < least || (keys == least && distance(v) >= distance(fewest))) fewest = v;
        }
        int before[kKeys];
        std::copy(std::begin(layout.voiceOfKey), std::end(layout.voiceOfKey), before);
        for (int k = 0; k < kKeys; ++k)
            if (before[k] == fewest) layout.voiceOfKey[k] = nearestVoice(before, k, fewest);
        layout.voices.erase(layout.voices.begin() + fewest);
        for (int& v : layout.voiceOfKey)
            if (v > fewest) --v;
    }
}

namespace {

int16_t layoutVelocityDepth(const Sf2KeyLayout& layout) {
    constexpr double kDefaultAmount = 960;
    if (layout.voices.empty()) return 0;
    const int lead = layout.voices[size_t(representativeVoice(layout))].region;
    const long depth = std::lround(velocityAttenuationAmount(layout.regions[size_t(lead)]) / kDefaultAmount * 100);
    if (depth == 100) return 0;
    return int16_t(std::clamp<long>(depth, kVelocityDepthMin, kVelocityDepthMax));
}

} // namespace

bool buildMelodicInstrument(const SoundFont& font, const Sf2Preset& preset, SoundFontSamples& samples,
                            XiInstrument& out, Sf2KeyNotes* keyNotes, int16_t* velocityDepth) {
    out = XiInstrument{};
    out.name = preset.name;
    Sf2KeyLayout layout = chooseVoices(font, preset);
    // Built for the curve the converter will play the program on.
    const int16_t depth = layoutVelocityDepth(layout);
    if (velocityDepth) *velocityDepth = depth;
    if (depth) layout.playedVelocityAmount = 9.6 * depth;
    if (keyNotes) *keyNotes = Sf2KeyNotes{};
    if (keyNotes && isScaleTuned(layout)) return buildScaleTunedInstrument(font, layout, samples, out, *keyNotes);
    mergeVoices(layout, kMaxXiSamples);
    if (layout.voices.empty()) return true;
    // The envelope: the representative voice's delay, attack and release,
    // the hold, decay and sustain of the key that falls slowest.
    const int rep = representativeVoice(layout);
    const Sf2Region region = envelopeRegion(layout, layout.voices[size_t(rep)], middleKeyOf(layout, rep));
    const DecayChoice slowest = slowestDecay(layout, rep);
    const Sf2Region decay = envelopeRegion(layout, layout.voices[size_t(slowest.voice)], slowest.key);
    Sf2Region envelope = region;
    for (uint16_t g : {GenHoldVolEnv, GenDecayVolEnv, GenSustainVolEnv, GenKeyToVolEnvHold, GenKeyToVolEnvDecay})
        envelope.gen[g] = decay.gen[g];
    // A low sustain is the envelope's floor, and the fall below it is baked
    // into the samples with the faster decays.
    envelope.gen[GenSustainVolEnv] = envelopeSustain(decay.gen[GenSustainVolEnv]);
    const double attackSeconds = delaySeconds(region) + timecentsToSeconds(region.gen[GenAttackVolEnv]);
    // The fall baked into a sample speeds up and slows down with the key it
    // is played at: it is taken at the middle of the keys the sample plays,
    // and a voice over many keys whose fall must be baked has them split
    // between several samples while the instrument has room for them.
    std::vector<DecayBand> bands;
    for (int v = 0; v < int(layout.voices.size()); ++v)
        bands.push_back({v, firstKeyOf(layout, v), lastKeyOf(layout, v)});
    auto needsBake = [&](const DecayBand& b) {
        const Sf2Voice& voice = layout.voices[size_t(b.voice)];
        const int key = bandKey(layout, b);
        return voice.tuningKey < 0 &&
               decayBakeSteps(VoiceDecay{layout, voice, key}, envelope, slowest.key, attackSeconds) > 0;
    };
    while (bands.size() < size_t(kMaxXiSamples)) {
        auto widest = bands.end();
        for (auto it = bands.begin(); it != bands.end(); ++it)
            if (bandKeys(layout, *it) > kMaxBakedBandKeys &&
                (widest == bands.end() || bandKeys(layout, *it) > bandKeys(layout, *widest)) && needsBake(*it))
                widest = it;
        if (widest == bands.end()) break;
        const int split = bandKey(layout, *widest);
        const DecayBand upper{widest->voice, split + 1, widest->high};
        widest->high = split;
        bands.insert(widest + 1, upper);
    }
    XiSample read;
    for (size_t i = 0; i < bands.size(); ++i) {
        const DecayBand& b = bands[i];
        const Sf2Voice& voice = layout.voices[size_t(b.voice)];
        if ((i == 0 || bands[i - 1].voice != b.voice) &&
            !readVoiceSample(font, layout, voice, middleKeyOf(layout, b.voice), samples, read))
            return false;
        XiSample sample = read;
        const Sf2Region& lead = layout.regions[size_t(voice.region)];
        const int key = voice.tuningKey >= 0 ? voice.tuningKey : bandKey(layout, b);
        const double rate = playbackRate(lead, font.samples[lead.sample], key);
        bakeFasterDecay(sample, VoiceDecay{layout, voice, key}, envelope, slowest.key, attackSeconds, rate);
        out.samples.push_back(std::move(sample));
    }
    // Keys outside the preset's range play the nearest sample, transposed.
    for (int k = 0; k < kKeys; ++k) {
        const int from = layout.voiceOfKey[k] >= 0 ? k : nearestKeyWithVoice(layout.voiceOfKey, k);
        size_t band = 0;
        for (size_t i = 0; i < bands.size(); ++i)
            if (from >= 0 && bands[i].voice == layout.voiceOfKey[from] && from >= bands[i].low && from <= bands[i].high)
                band = i;
        out.body.noteMap[k] = uint8_t(band);
    }
    setVolumeEnvelope(out.body, envelope, slowest.key);
    setAutoVibrato(out.body, region);
    return true;
}

namespace {

// Below its peak by this much a drum whose envelope falls to silence ends.
constexpr double kDrumEndDb = 60.0;
// However long a drum's decay, its sample follows the envelope this far
// (and no further than kMaxDrumFrames, whatever its rate): one that would
// fall to silence ends there, one with a sustain holds the level there.
constexpr double kMaxDrumSeconds = 8.0;
constexpr double kMaxDrumFrames = 1 << 19;
// The envelope's gain is computed every this many frames, linear between.
constexpr size_t kDrumGainStep = 16;

// A drum kit has one envelope for all its drums, so each drum's own volume
// envelope (delay, attack, hold and decay to the sustain level) goes into
// its sample, played at key: a kick that decays and a conga that doesn't
// keep the balance the SoundFont gives them. A loop is played over into
// the values until the decay reaches the sustain level, where the loop
// goes on at that level; a drum that decays to silence ends there.
void bakeDrumEnvelope(XiSample& out, const SoundFont& font, const Sf2Region& lead, const Sf2Region& envelope, int key) {
    const double rate = std::clamp(playbackRate(lead, font.samples[lead.sample], key), 100.0, 1e6);
    const double sustain = sustainDb(envelope);
    const bool fallsSilent = sustain >= kDrumEndDb;
    const double settles = delaySeconds(envelope) + timecentsToSeconds(envelope.gen[GenAttackVolEnv]) +
                           holdSeconds(envelope, key) +
                           decaySeconds(envelope, key) * std::min(sustain, kDrumEndDb) / 96.0;
    const size_t settled = size_t(std::min(std::ceil(std::min(settles, kMaxDrumSeconds) * rate), kMaxDrumFrames));
    if (out.loopLength > 0 && out.loopStart < settled)
        unrollLoop(out, (settled - out.loopStart + out.loopLength - 1) / out.loopLength);
    if (fallsSilent) {
        out.values.resize(std::min(out.values.size(), settled));
        out.loopStart = out.loopLength = 0;
    }
    // From where it settles on, the envelope's level there: the loop holds one level.
    auto gainAt = [&](size_t frame) {
        return std::pow(10.0, -envelopeDropDb(envelope, key, double(std::min(frame, settled)) / rate) / 20.0);
    };
    applyGainCurve(out.values, settled, kDrumGainStep, gainAt);
}

} // namespace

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
            const Sf2Voice& voice = layout.voices[size_t(v)];
            const int key = firstKeyOf(layout, v);
            if (!readVoiceSample(font, layout, voice, key, samples, sample)) return false;
            bakeDrumEnvelope(sample, font, layout.regions[size_t(voice.region)], envelopeRegion(layout, voice, key),
                             key);
            const uint8_t slot = uint8_t(xi.samples.size());
            xi.samples.push_back(std::move(sample));
            for (int k = 0; k < kKeys; ++k)
                if (layout.voiceOfKey[k] == v) {
                    xi.body.noteMap[k] = slot;
                    ++out.notesMapped;
                }
        }
        const int middle = order[(first + last) / 2];
        setDrumEnvelope(xi.body, envelopeRegion(layout, layout.voices[size_t(middle)], firstKeyOf(layout, middle)));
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
    const Sf2Voice& voice = layout.voices[size_t(v)];
    bakeDrumEnvelope(sample, font, layout.regions[size_t(voice.region)], envelopeRegion(layout, voice, key), key);
    body = InstrumentBody{};
    setDrumEnvelope(body, regionAt(layout, layout.voices[size_t(v)].region, key));
    return true;
}

} // namespace korven
