#include "SoundFontKeyNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

namespace korven {

namespace {

// General MIDI sound effects and most melodies are played on these keys:
// they get their notes first, from the middle out.
constexpr int kFirstKeyLow = 36, kFirstKeyHigh = 96;
constexpr int kMiddleKey = (kFirstKeyLow + kFirstKeyHigh) / 2;
// Finetune steps per semitone that players keep (finetune / 8).
constexpr int kFineSteps = 16;
constexpr int kMaxClasses = 8;
constexpr int kMinRelativeNote = -96, kMaxRelativeNote = 95;

int tierOf(const KeyPitches& in, int k) {
    if (!in.covered[k]) return 2;
    return k >= kFirstKeyLow && k <= kFirstKeyHigh ? 0 : 1;
}

// The keys in the order they get notes.
std::vector<int> keyOrder(const KeyPitches& in) {
    std::vector<int> order(kMidiKeys);
    for (int k = 0; k < kMidiKeys; ++k) order[size_t(k)] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (tierOf(in, a) != tierOf(in, b)) return tierOf(in, a) < tierOf(in, b);
        return std::abs(a - kMiddleKey) < std::abs(b - kMiddleKey);
    });
    return order;
}

// Sounds beyond maxSamples give their keys to the sound of the nearest key
// that has another, the sound with the fewest keys first.
void mergeSounds(const KeyPitches& in, int (&soundOfKey)[kMidiKeys], int maxSamples) {
    for (;;) {
        std::set<int> sounds(std::begin(soundOfKey), std::end(soundOfKey));
        if (int(sounds.size()) <= maxSamples) return;
        int fewest = -1, fewestKeys = kMidiKeys + 1;
        for (int s : sounds) {
            int keys = 0;
            for (int k = 0; k < kMidiKeys; ++k) keys += soundOfKey[k] == s && in.covered[k];
            if (keys < fewestKeys) {
                fewest = s;
                fewestKeys = keys;
            }
        }
        int before[kMidiKeys];
        std::copy(std::begin(soundOfKey), std::end(soundOfKey), before);
        for (int k = 0; k < kMidiKeys; ++k) {
            if (before[k] != fewest) continue;
            for (int d = 1; d < kMidiKeys; ++d) {
                const int lower = k - d, upper = k + d;
                if (lower >= 0 && before[lower] != fewest) {
                    soundOfKey[k] = before[lower];
                    break;
                }
                if (upper < kMidiKeys && before[upper] != fewest) {
                    soundOfKey[k] = before[upper];
                    break;
                }
            }
        }
    }
}

// Where a pitch falls among the class centres (in finetune steps above a
// whole note): the class, and the whole note below the centre.
struct ClassedPitch {
    int cls = 0;
    int note = 0;
    double error = 0; // semitones
};

ClassedPitch classify(double pitch, const std::vector<int>& centres) {
    ClassedPitch best;
    best.error = std::numeric_limits<double>::max();
    for (int c = 0; c < int(centres.size()); ++c) {
        const double x = pitch - centres[size_t(c)] / double(kFineSteps);
        const double n = std::round(x);
        const double error = std::fabs(x - n);
        if (error < best.error - 1e-9) best = {c, int(n), error};
    }
    return best;
}

// The class centres of one sound: classes evenly spread over a semitone,
// moved together so that the sound's first keys lie nearest them.
std::vector<int> classCentres(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys], int sound, int classes) {
    std::vector<int> keys;
    for (int tier = 0; tier < 3 && keys.empty(); ++tier)
        for (int k = 0; k < kMidiKeys; ++k)
            if (soundOfKey[k] == sound && tierOf(in, k) <= tier) keys.push_back(k);
    std::vector<int> best;
    double bestWorst = 1e9, bestSum = 1e9;
    for (int phase = 0; phase * classes < kFineSteps; ++phase) {
        std::vector<int> centres;
        for (int c = 0; c < classes; ++c) centres.push_back(phase + int(std::lround(c * double(kFineSteps) / classes)));
        double worst = 0, sum = 0;
        for (int k : keys) {
            const double e = classify(in.pitch[size_t(sound)][size_t(k)], centres).error;
            worst = std::max(worst, e);
            sum += e;
        }
        if (worst < bestWorst - 1e-9 || (worst < bestWorst + 1e-9 && sum < bestSum - 1e-9)) {
            best = centres;
            bestWorst = worst;
            bestSum = sum;
        }
    }
    return best;
}

struct Band {
    int sound = 0, cls = 0, centre = 0;
    bool used = false;
    int low = 0, high = 0; // whole notes of the pitches it plays
    int width() const { return used ? high - low + 1 : 0; }
};

// The pitch a key asks of the sound that a sample plays, and how far off
// the plan plays it (semitones; a key played by another sound is far off).
double keyError(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys], const KeyNotePlan& plan, int key) {
    const int sound = plan.samples[plan.noteMap[plan.keys.note[key]]].sound;
    const double error = std::fabs(plannedPitch(plan, key) - in.pitch[size_t(sound)][size_t(key)]);
    return sound == soundOfKey[key] ? error : error + 100;
}

KeyNotePlan planWith(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys], const std::vector<int>& order,
                     int classes, int maxSamples) {
    const int sounds = int(in.pitch.size());
    std::vector<Band> bands(size_t(sounds * classes));
    std::vector<std::vector<int>> centres(static_cast<size_t>(sounds));
    for (int s = 0; s < sounds; ++s) {
        if (std::find(std::begin(soundOfKey), std::end(soundOfKey), s) == std::end(soundOfKey)) continue;
        centres[size_t(s)] = classCentres(in, soundOfKey, s, classes);
        for (int c = 0; c < classes; ++c) {
            Band& b = bands[size_t(s * classes + c)];
            b.sound = s;
            b.cls = c;
            b.centre = centres[size_t(s)][size_t(c)];
        }
    }
    // Each key widens the band of its sound and class to its note, while
    // the bands together fit the XM notes.
    int total = 0, used = 0;
    int bandOfKey[kMidiKeys], noteOfKey[kMidiKeys];
    for (int k : order) {
        bandOfKey[k] = -1;
        const int s = soundOfKey[k];
        const ClassedPitch p = classify(in.pitch[size_t(s)][size_t(k)], centres[size_t(s)]);
        const int index = s * classes + p.cls;
        Band& b = bands[size_t(index)];
        const int low = b.used ? std::min(b.low, p.note) : p.note, high = b.used ? std::max(b.high, p.note) : p.note;
        const int growth = high - low + 1 - b.width();
        if (total + growth > kXmNotes || (!b.used && used >= maxSamples)) continue;
        total += growth;
        used += !b.used;
        b.used = true;
        b.low = low;
        b.high = high;
        bandOfKey[k] = index;
        noteOfKey[k] = p.note;
    }
    // The bands side by side from note 0; the notes left over play the last.
    KeyNotePlan plan;
    std::vector<int> sampleOfBand(bands.size(), -1), startOfBand(bands.size(), 0);
    int start = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        if (!b.used) continue;
        sampleOfBand[i] = int(plan.samples.size());
        startOfBand[i] = start;
        // Note `start` plays the band's lowest pitch: its sample is moved by
        // the difference, and the class's fraction is the finetune.
        const int whole = b.low - start + (b.centre >= kFineSteps / 2 ? 1 : 0);
        const int fine = b.centre - (b.centre >= kFineSteps / 2 ? kFineSteps : 0);
        KeyNoteSample sample;
        sample.sound = b.sound;
        sample.relativeNote = int8_t(std::clamp(whole, kMinRelativeNote, kMaxRelativeNote));
        sample.finetune = int8_t(fine * (128 / kFineSteps));
        plan.samples.push_back(sample);
        for (int n = start; n < start + b.width(); ++n) plan.noteMap[n] = uint8_t(sampleOfBand[i]);
        start += b.width();
    }
    for (int n = start; n < kXmNotes; ++n) plan.noteMap[n] = uint8_t(plan.samples.size() - 1);
    plan.keys.present = true;
    for (int k = 0; k < kMidiKeys; ++k) {
        if (bandOfKey[k] < 0) continue;
        const size_t b = size_t(bandOfKey[k]);
        plan.keys.note[k] = int8_t(noteOfKey[k] - bands[b].low + startOfBand[b]);
    }
    // The keys left out play the note nearest their pitch, of their own sound where it has one.
    for (int k = 0; k < kMidiKeys; ++k) {
        if (bandOfKey[k] >= 0) continue;
        double best = std::numeric_limits<double>::max();
        int nearest = 0;
        for (int n = 0; n < kXmNotes; ++n) {
            plan.keys.note[k] = int8_t(n);
            const double e = keyError(in, soundOfKey, plan, k);
            if (e < best - 1e-9) {
                best = e;
                nearest = n;
            }
        }
        plan.keys.note[k] = int8_t(nearest);
    }
    return plan;
}

// How good a plan is: the first keys within the tolerance, then all keys,
// then the smaller error over the keys the source plays.
struct Score {
    int firstWithin = 0, allWithin = 0;
    double error = 0;
    bool betterThan(const Score& o) const {
        if (firstWithin != o.firstWithin) return firstWithin > o.firstWithin;
        if (allWithin != o.allWithin) return allWithin > o.allWithin;
        return error < o.error - 1e-9;
    }
};

Score scoreOf(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys], const KeyNotePlan& plan) {
    Score score;
    for (int k = 0; k < kMidiKeys; ++k) {
        const double e = keyError(in, soundOfKey, plan, k);
        const bool within = e * 100 <= kKeyNoteToleranceCents;
        score.firstWithin += within && tierOf(in, k) == 0;
        score.allWithin += within;
        if (in.covered[k]) score.error += e;
    }
    return score;
}

} // namespace

double plannedPitch(const KeyNotePlan& plan, int key) {
    const int note = plan.keys.note[key];
    const KeyNoteSample& s = plan.samples[plan.noteMap[note]];
    return note + s.relativeNote + s.finetune / 128.0;
}

KeyNotePlan planKeyNotes(const KeyPitches& in, int maxSamples) {
    int soundOfKey[kMidiKeys];
    std::copy(std::begin(in.soundOfKey), std::end(in.soundOfKey), soundOfKey);
    mergeSounds(in, soundOfKey, maxSamples);
    const int sounds = int(std::set<int>(std::begin(soundOfKey), std::end(soundOfKey)).size());
    const std::vector<int> order = keyOrder(in);
    KeyNotePlan best;
    Score bestScore;
    const int most = std::clamp(maxSamples / sounds, 1, kMaxClasses);
    for (int classes = 1; classes <= most; ++classes) {
        KeyNotePlan plan = planWith(in, soundOfKey, order, classes, maxSamples);
        const Score score = scoreOf(in, soundOfKey, plan);
        if (classes == 1 || score.betterThan(bestScore)) {
            best = std::move(plan);
            bestScore = score;
        }
    }
    return best;
}

} // namespace korven
