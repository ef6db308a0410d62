#include "SoundFontEnvelope.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korven {

namespace {

// Below this level (-36 dB) an XI envelope value of 1 is already too loud:
// the decay and release curves end there with a point at 0.
constexpr double kSilentDb = 36.0;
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
// at start seconds and taking secondsPerDb each; the last point is at toDb
// (or at 0 when toDb is past the silent level). steps points are added.
void addFall(std::vector<Point>& points, double start, double fromDb, double toDb, double secondsPerDb, int steps) {
    const double endDb = std::min(toDb, kSilentDb);
    for (int i = 1; i <= steps; ++i) {
        const double db = fromDb + (endDb - fromDb) * i / steps;
        const double level = (i == steps && toDb >= kSilentDb) ? 0.0 : dbToLevel(db);
        points.push_back({start + (db - fromDb) * secondsPerDb, level});
    }
}

} // namespace

double timecentsToSeconds(int32_t timecents) {
    if (timecents <= -12000) return 0.0; // the format's "instant"
    return std::pow(2.0, std::clamp(timecents, -12000, 8000) / 1200.0);
}

void setVolumeEnvelope(InstrumentBody& body, const Sf2Region& region, int key) {
    const double delay = timecentsToSeconds(region.gen[GenDelayVolEnv]);
    const double attack = timecentsToSeconds(region.gen[GenAttackVolEnv]);
    const double hold = timecentsToSeconds(region.gen[GenHoldVolEnv] + region.gen[GenKeyToVolEnvHold] * (60 - key));
    const double decay = timecentsToSeconds(region.gen[GenDecayVolEnv] + region.gen[GenKeyToVolEnvDecay] * (60 - key));
    const double release = timecentsToSeconds(region.gen[GenReleaseVolEnv]);
    const double sustainDb = std::clamp(region.gen[GenSustainVolEnv], 0, 1440) / 10.0;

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
    if (sustainDb > 0 && decay > 0) {
        addFall(points, t, 0, sustainDb, decay / kFullRangeDb, sustainDb >= kSilentDb ? 4 : 3);
        t = points.back().seconds;
    } else if (sustainDb > 0) {
        points.push_back({t, sustainDb >= kSilentDb ? 0.0 : dbToLevel(sustainDb)});
    }
    const size_t sustainPoint = points.size() - 1;
    const double sustainLevel = points.back().level;
    // The release falls from the sustain level at the full range's rate.
    double releaseEnd = t;
    if (sustainLevel > 0) {
        const double fromDb = std::min(sustainDb, kSilentDb);
        addFall(points, t, fromDb, kFullRangeDb, std::max(release, 0.005) / kFullRangeDb, 3);
        releaseEnd = points.back().seconds;
    }
    // Drop duplicated start points and cap the count.
    if (points.size() > size_t(kMaxPoints)) points.resize(kMaxPoints);

    int previousTick = -1;
    int n = 0;
    for (const Point& p : points) {
        int tick = int(std::lround(p.seconds * kTicksPerSecond));
        tick = std::clamp(tick, previousTick + 1, 65535);
        body.volumeEnvelope[n].x = uint16_t(tick);
        body.volumeEnvelope[n].y = uint16_t(std::clamp<long>(std::lround(p.level * 64.0), 0, 64));
        previousTick = tick;
        ++n;
    }
    body.volumePoints = uint8_t(n);
    body.volumeSustain = uint8_t(std::min<size_t>(sustainPoint, size_t(n - 1)));
    body.volumeLoopStart = body.volumeLoopEnd = 0;
    body.volumeType = 1 | 2; // on, with a sustain point
    // The fadeout only makes sure the note ends: it takes twice the time the
    // envelope's release needs, so that it barely colours the release.
    const double releaseTicks = std::max(1.0, (releaseEnd - t) * kTicksPerSecond);
    body.fadeout = uint16_t(std::clamp(65536.0 / (2.0 * releaseTicks), 1.0, 4095.0));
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
    body.vibratoSweep = uint8_t(std::clamp<long>(
        std::lround(timecentsToSeconds(region.gen[GenDelayVibLfo]) * kTicksPerSecond), 0, 255));
}

uint8_t sampleVolume(const Sf2Region& region) {
    const double cb = std::clamp(region.gen[GenAttenuation], 0, 1440) * 0.4;
    return uint8_t(std::clamp<long>(std::lround(64.0 * std::pow(10.0, -cb / 200.0)), 0, 64));
}

uint8_t samplePanning(const Sf2Region& region) {
    const int pan = std::clamp(region.gen[GenPan], -500, 500);
    return uint8_t(std::clamp(128 + pan * 128 / 500, 0, 255));
}

Sf2Tuning regionTuning(const Sf2Region& region, const Sf2Sample& sample, int key) {
    const int root = region.gen[GenRootKey] >= 0 && region.gen[GenRootKey] <= 127
                         ? region.gen[GenRootKey]
                         : (sample.originalPitch <= 127 ? sample.originalPitch : 60);
    const double rate = sample.rate ? double(sample.rate) : 8363.0;
    const double cents = (key - root) * double(region.gen[GenScaleTuning]) + region.gen[GenCoarseTune] * 100.0 +
                         region.gen[GenFineTune] + sample.pitchCorrection;
    // The XM note key (zero-based, 48 = 8363 Hz at relative note 0) plus the
    // relative note and finetune gives the pitch in semitones.
    const double s = 12.0 * std::log2(rate / 8363.0) + 48.0 + cents / 100.0 - key;
    long note = std::lround(s);
    long fine = std::lround((s - double(note)) * 128.0);
    if (fine > 127) { ++note; fine -= 128; }
    if (fine < -128) { --note; fine += 128; }
    Sf2Tuning t;
    t.relativeNote = int8_t(std::clamp<long>(note, -96, 95));
    t.finetune = int8_t(fine);
    return t;
}

} // namespace korven
