#include "SoundFontEnvelope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korven {

namespace {

// Below this level (-36 dB) an XI envelope value of 1 is already too loud:
// a decay is drawn in points down to it, and from there to the tail's end
// in one last segment.
constexpr double kSilentDb = 36.0;
// Where a decay's last segment reaches 0: players interpolate the envelope
// finer than its values, so the line from 1 to 0 fades on below -36 dB, as
// the SoundFont's decay does, instead of stopping there.
constexpr double kTailDb = 60.0;
// The SoundFont envelope's full range: decay and release times are the
// times it takes to fall by this much.
constexpr double kFullRangeDb = 96.0;
constexpr int kMaxPoints = 12;

struct Point {
    double seconds;
    double level; // linear, 0..1
};

double dbToLevel(double db) { return std::pow(10.0, -db / 20.0); }

// Points of a fall that is linear in decibels, from fromDb to toDb, starting
// at start seconds and taking secondsPerDb each: steps points down to toDb
// or the silent level, whichever comes first, and below the silent level one
// more, at the time the fall reaches toDb or the tail's end: 0 there when
// that is the tail's end, else the last value above 0 (a sustain between
// the two is held at -36 dB, louder than silence).
void addFall(std::vector<Point>& points, double start, double fromDb, double toDb, double secondsPerDb, int steps) {
    const double endDb = std::min(toDb, kSilentDb);
    for (int i = 1; i <= steps; ++i) {
        const double db = fromDb + (endDb - fromDb) * i / steps;
        points.push_back({start + (db - fromDb) * secondsPerDb, dbToLevel(db)});
    }
    if (toDb <= kSilentDb) return;
    const double tailDb = std::min(toDb, kTailDb);
    points.push_back({start + (tailDb - fromDb) * secondsPerDb, toDb >= kTailDb ? 0.0 : dbToLevel(kSilentDb)});
}

// The envelope ends at its sustain point: the release is the fadeout's.
void writePoints(InstrumentBody& body, const std::vector<Point>& points, size_t sustainPoint) {
    int previousTick = -1;
    int n = 0;
    for (const Point& p : points) {
        if (n == kMaxPoints || size_t(n) > sustainPoint) break;
        int tick = int(std::lround(p.seconds * kTicksPerSecond));
        tick = std::clamp(tick, previousTick + 1, 65535);
        body.volumeEnvelope[n].x = uint16_t(tick);
        body.volumeEnvelope[n].y = uint16_t(std::clamp<long>(std::lround(p.level * 64.0), 0, 64));
        previousTick = tick;
        ++n;
    }
    body.volumePoints = uint8_t(n);
    body.volumeSustain = uint8_t(n - 1);
    body.volumeLoopStart = body.volumeLoopEnd = 0;
    body.volumeType = 1 | 2; // on, with a sustain point
}

// A SoundFont release falls linearly in decibels, 96 dB in its time; the
// XM fadeout falls linearly in amplitude, from 32768 by the fadeout value
// per tick (at most 4095). A fade over 0.4 of the release time falls by
// 40 dB when a SoundFont player's release does (the median over 300 notes
// of a General MIDI SoundFont rendered by FluidSynth).
uint16_t releaseFadeout(double releaseSeconds) {
    const double ticks = std::max(1.0, 0.4 * releaseSeconds * kTicksPerSecond);
    return uint16_t(std::clamp(std::lround(32768.0 / ticks), 1L, 4095L));
}

} // namespace

double timecentsToSeconds(int32_t timecents) {
    if (timecents <= -12000) return 0.0; // the format's "instant"
    return std::pow(2.0, std::clamp(timecents, -12000, 8000) / 1200.0);
}

double holdSeconds(const Sf2Region& region, int key) {
    return timecentsToSeconds(region.gen[GenHoldVolEnv] + region.gen[GenKeyToVolEnvHold] * (60 - key));
}

double decaySeconds(const Sf2Region& region, int key) {
    return timecentsToSeconds(region.gen[GenDecayVolEnv] + region.gen[GenKeyToVolEnvDecay] * (60 - key));
}

double sustainDb(const Sf2Region& region) { return std::clamp(region.gen[GenSustainVolEnv], 0, 1440) / 10.0; }

void setVolumeEnvelope(InstrumentBody& body, const Sf2Region& region, int key) {
    const double delay = timecentsToSeconds(region.gen[GenDelayVolEnv]);
    const double attack = timecentsToSeconds(region.gen[GenAttackVolEnv]);
    const double hold = holdSeconds(region, key);
    const double decay = decaySeconds(region, key);
    const double release = timecentsToSeconds(region.gen[GenReleaseVolEnv]);
    const double sustain = sustainDb(region);

    std::vector<Point> points;
    if (delay > 0) {
        points.push_back({0, 0});
        points.push_back({delay, 0});
    } else if (attack > 0) {
        points.push_back({0, 0});
    }
    double t = delay + attack;
    points.push_back({t, 1});
    if (hold > 0) {
        t += hold;
        points.push_back({t, 1});
    }
    if (sustain > 0 && decay > 0) {
        addFall(points, t, 0, sustain, decay / kFullRangeDb, sustain >= kSilentDb ? 4 : 3);
        t = points.back().seconds;
    } else if (sustain > 0) {
        points.push_back({t, sustain >= kTailDb ? 0.0 : dbToLevel(std::min(sustain, kSilentDb))});
    }
    const size_t sustainPoint = points.size() - 1;
    writePoints(body, points, sustainPoint);
    body.fadeout = releaseFadeout(release);
}

int32_t envelopeSustain(int32_t sustainCb) {
    return sustainCb > kEnvelopeFloorCb && sustainCb < kTailDb * 10 ? kEnvelopeFloorCb : sustainCb;
}

void setDrumEnvelope(InstrumentBody& body, const Sf2Region& region) {
    const std::vector<Point> points{{0, 1}};
    writePoints(body, points, 0);
    body.fadeout = releaseFadeout(timecentsToSeconds(region.gen[GenReleaseVolEnv]));
}

void setAutoVibrato(InstrumentBody& body, const Sf2Region& region) {
    const int32_t cents = std::abs(region.gen[GenVibLfoToPitch]);
    body.vibratoType = body.vibratoSweep = body.vibratoDepth = body.vibratoRate = 0;
    if (cents == 0) return;
    const double hz = 8.176 * std::pow(2.0, std::clamp(region.gen[GenFreqVibLfo], -16000, 4500) / 1200.0);
    // The vibrato position advances rate/256 of a cycle per tick; depth 1
    // swings the pitch by 1/64 semitone.
    body.vibratoRate = uint8_t(std::clamp<long>(std::lround(hz * 256.0 / kTicksPerSecond), 1, 63));
    body.vibratoDepth = uint8_t(std::clamp<long>(std::lround(cents * 64.0 / 100.0), 1, 15));
    body.vibratoSweep = uint8_t(
        std::clamp<long>(std::lround(timecentsToSeconds(region.gen[GenDelayVibLfo]) * kTicksPerSecond), 0, 255));
}

// Players clamp the whole attenuation at 0: the generator's 0.4 share and
// what modulators add, among them the default velocity curve (41.5 cB at
// velocity 100), which the converter plays. A negative attenuation (a
// preset's that outweighs its instrument's, as in SoundFonts whose stereo
// drums were made mono, or a zone's own curve taking it below 0 in
// modulatedRegion) makes the note louder as far as that reaches: the sample
// takes the gain a note at velocity 100 has.
constexpr int32_t kLowestAttenuation = -104;

double sampleAmplitude(const Sf2Region& region) {
    const double cb = std::clamp(region.gen[GenAttenuation], kLowestAttenuation, 1440) * 0.4;
    return std::pow(10.0, -cb / 200.0);
}

uint8_t volumeOfAmplitude(double amplitude) { return uint8_t(std::clamp<long>(std::lround(64.0 * amplitude), 0, 64)); }

uint8_t sampleVolume(const Sf2Region& region) { return volumeOfAmplitude(sampleAmplitude(region)); }

namespace {

// The modulation envelope's course is baked into at most this much of the
// sample's start: what follows plays the sustain's cutoff.
constexpr double kMaxFilterSweepSeconds = 2.0;
constexpr double kMaxSweepFrames = 1 << 20; // whatever the sample's rate and tuning
constexpr size_t kCoefficientFrames = 32;

// The modulation envelope (0..1) seconds into a note at key: delay, linear
// attack, hold, a linear decay to the sustain level.
double modulationEnvelope(const Sf2Region& r, int key, double seconds) {
    const double delay = timecentsToSeconds(r.gen[GenDelayModEnv]);
    const double attack = timecentsToSeconds(r.gen[GenAttackModEnv]);
    const double hold = timecentsToSeconds(r.gen[GenHoldModEnv] + r.gen[GenKeyToModEnvHold] * (60 - key));
    const double decay = timecentsToSeconds(r.gen[GenDecayModEnv] + r.gen[GenKeyToModEnvDecay] * (60 - key));
    const double sustain = 1.0 - std::clamp(r.gen[GenSustainModEnv], 0, 1000) / 1000.0;
    double t = seconds - delay;
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    t -= attack + hold;
    if (t < 0) return 1;
    return decay > 0 ? std::max(sustain, 1.0 - t / decay) : sustain;
}

// Seconds until the modulation envelope holds its sustain level.
double modulationSettles(const Sf2Region& r, int key) {
    return timecentsToSeconds(r.gen[GenDelayModEnv]) + timecentsToSeconds(r.gen[GenAttackModEnv]) +
           timecentsToSeconds(r.gen[GenHoldModEnv] + r.gen[GenKeyToModEnvHold] * (60 - key)) +
           timecentsToSeconds(r.gen[GenDecayModEnv] + r.gen[GenKeyToModEnvDecay] * (60 - key));
}

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    bool open = true;
    double openGain = 1; // an open filter's level: the resonance lowers it still
};

// The linear resonance of a Q in centibels above a Butterworth's.
double resonanceOf(double qCb) { return std::pow(10.0, (std::clamp(qCb, 0.0, 960.0) / 10.0 - 3.01) / 20.0); }
// Synthesisers lower a resonant filter's gain by the square root of its
// resonance, whatever its cutoff.
double resonanceGain(double qCb) { return std::min(1.0, 1 / std::sqrt(resonanceOf(qCb))); }

// A resonant two-pole low-pass at cutoff cents of the output (the resonance
// in centibels above a Butterworth's), its gain lowered by the resonance as
// synthesisers do, for a sample played shiftCents above its rate.
Biquad lowPassAt(double cents, double qCb, double shiftCents, double rate) {
    Biquad f;
    f.openGain = resonanceGain(qCb);
    if (cents >= 13500) return f;
    const double hz = 8.176 * std::pow(2.0, (std::clamp(cents, 1500.0, 13500.0) - shiftCents) / 1200.0);
    if (hz >= 0.45 * rate) return f;
    const double q = resonanceOf(qCb);
    const double w = 2 * M_PI * hz / rate;
    const double alpha = std::sin(w) / (2 * q);
    const double cosw = std::cos(w);
    const double a0 = 1 + alpha;
    f.open = false;
    f.b0 = (1 - cosw) / 2 / a0 * f.openGain;
    f.b1 = 2 * f.b0;
    f.b2 = f.b0;
    f.a1 = -2 * cosw / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

} // namespace

void lowPass(std::vector<int16_t>& values, uint32_t& loopStart, uint32_t& loopLength, const Sf2Region& region,
             const Sf2Sample& sample, int key) {
    const uint32_t rate = sample.rate;
    if (rate == 0 || values.empty()) return;
    const double base = region.gen[GenFilterCutoff];
    const double sweep = region.gen[GenModEnvToFilterFc];
    const double shift = playbackCents(region, sample, key);
    const double qCb = region.gen[GenFilterQ];
    // Frames of the sample per second of the note.
    const double framesPerSecond = rate * std::pow(2.0, shift / 1200.0);
    const double sustainCents = base + sweep * modulationEnvelope(region, key, 1e9);
    if (region.gen[GenFilterCutoff] >= 13500 && sweep >= 0) {
        // Open, and the envelope only opens it more: what the resonance takes off the level.
        const double gain = resonanceGain(qCb);
        if (gain < 1)
            for (int16_t& v : values) v = roundedSampleValue(v * gain); // |v * gain| < 32768: never clipped
        return;
    }
    // A looped sample whose cutoff still moves when the loop begins plays its
    // loop over again until the envelope settles (at most two seconds), so
    // that the sweep is heard; the loop that follows has the sustain cutoff.
    if (sweep != 0 && loopLength > 0) {
        const double settles = std::min(modulationSettles(region, key), kMaxFilterSweepSeconds);
        const size_t wanted = size_t(std::min(settles * framesPerSecond, kMaxSweepFrames));
        if (wanted > loopStart) {
            const size_t repeats = (wanted - loopStart + loopLength - 1) / loopLength;
            std::vector<int16_t> loop(values.begin() + loopStart, values.begin() + loopStart + loopLength);
            values.resize(loopStart + loopLength);
            for (size_t i = 0; i < repeats; ++i) values.insert(values.end(), loop.begin(), loop.end());
            loopStart += uint32_t(repeats * loopLength);
        }
    }
    Biquad f;
    // The coefficients are a function of the cutoff alone here: computed
    // again only when it moves (never over a loop, nor without a sweep).
    double fCents = std::nan("");
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i % kCoefficientFrames == 0) {
            const double seconds = double(i) / framesPerSecond;
            const double cents =
                i >= loopStart && loopLength ? sustainCents : base + sweep * modulationEnvelope(region, key, seconds);
            if (!(cents == fCents)) f = lowPassAt(cents, qCb, shift, rate);
            fCents = cents;
        }
        const double x = values[i];
        const double y = f.open ? x * f.openGain : f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        values[i] = roundedSampleValue(y);
    }
}

uint8_t samplePanning(const Sf2Region& region) { return panningOf(region.gen[GenPan]); }

uint8_t panningOf(int32_t pan) { return uint8_t(std::clamp(128 + std::clamp(pan, -500, 500) * 128 / 500, 0, 255)); }

double playbackCents(const Sf2Region& region, const Sf2Sample& sample, int key) {
    const int root = region.gen[GenRootKey] >= 0 && region.gen[GenRootKey] <= 127
                         ? region.gen[GenRootKey]
                         : (sample.originalPitch <= 127 ? sample.originalPitch : 60);
    return (key - root) * double(region.gen[GenScaleTuning]) + region.gen[GenCoarseTune] * 100.0 +
           region.gen[GenFineTune] + sample.pitchCorrection;
}

Sf2Tuning regionTuning(const Sf2Region& region, const Sf2Sample& sample, int key) {
    const double rate = sample.rate ? double(sample.rate) : 8363.0;
    const double cents = playbackCents(region, sample, key);
    // The XM note key (zero-based, 48 = 8363 Hz at relative note 0) plus the
    // relative note and finetune gives the pitch in semitones.
    const double s = 12.0 * std::log2(rate / 8363.0) + 48.0 + cents / 100.0 - key;
    // Finetune in steps of 8 (1/16 semitone): FastTracker 2, and the players
    // that follow it, drop the finetune's low three bits, so a finer value
    // would only be rounded down there.
    long note = std::lround(s);
    long fine = std::lround((s - double(note)) * 16.0) * 8;
    if (fine > 120) {
        ++note;
        fine -= 128;
    }
    if (fine < -128) {
        --note;
        fine += 128;
    }
    Sf2Tuning t;
    t.relativeNote = int8_t(std::clamp<long>(note, -96, 95));
    t.finetune = int8_t(fine);
    return t;
}

} // namespace korven
