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

// Sounds beyond `most` give their keys to the sound of the nearest key that
// has another, the sound with the fewest keys first.
void mergeSounds(const KeyPitches& in, int (&soundOfKey)[kMidiKeys], int most) {
    for (;;) {
        std::set<int> sounds(std::begin(soundOfKey), std::end(soundOfKey));
        if (int(sounds.size()) <= most) return;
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

// The pitch a key asks of the sound that a sample plays, and how far off
// the plan plays it (semitones; a key played by another sound is far off).
double keyError(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys], const KeyNotePlan& plan, int key) {
    const int sound = plan.samples[plan.noteMap[plan.keys.note[key]]].sound;
    const double error = std::fabs(plannedPitch(plan, key) - in.pitch[size_t(sound)][size_t(key)]);
    return sound == soundOfKey[key] ? error : error + 100;
}

// A key as the samples see it: its sound and class, the whole note below
// the class centre that it asks for, and its turn.
struct ClassedKey {
    int sound = 0, cls = 0, whole = 0, rank = 0, tier = 0;
};

// The samples are made one at a time for the first key that has no note:
// a sample of its sound and class, moved (relative note) to where the most
// keys of that class that have no note yet, the first key among them, find
// notes no other sample plays. Keys that an existing sample of their class
// plays at a free note take it first. The keys of the middle range are
// placed before any other is (tiered), so that none of the rest takes
// their notes; where every key fits, all keys at once need fewer samples.
class KeyNotePlanner {
public:
    KeyNotePlanner(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys], const std::vector<int>& order, int classes,
                   int maxSamples, bool tiered)
        : maxSamples_(maxSamples) {
        const int sounds = int(in.pitch.size());
        centres_.resize(size_t(sounds));
        for (int s = 0; s < sounds; ++s)
            if (std::find(std::begin(soundOfKey), std::end(soundOfKey), s) != std::end(soundOfKey))
                centres_[size_t(s)] = classCentres(in, soundOfKey, s, classes);
        for (int rank = 0; rank < kMidiKeys; ++rank) {
            const int k = order[size_t(rank)];
            const int s = soundOfKey[k];
            const ClassedPitch p = classify(in.pitch[size_t(s)][size_t(k)], centres_[size_t(s)]);
            keys_[k] = {s, p.cls, p.note, rank, tiered ? tierOf(in, k) : 0};
        }
        order_ = order;
        std::fill(std::begin(owner_), std::end(owner_), -1);
        std::fill(std::begin(noteOfKey_), std::end(noteOfKey_), -1);
    }

    KeyNotePlan plan(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys]) {
        for (int tier = 0; tier < 3; ++tier) {
            placeOnExisting(tier);
            while (int(samples_.size()) < maxSamples_) {
                const int first = firstWithoutNote(tier);
                if (first < 0 || !addSample(first, tier)) break;
                placeOnExisting(tier);
            }
            recentre();
        }
        return finish(in, soundOfKey);
    }

private:
    struct Sample {
        int sound = 0, cls = 0, shift = 0; // note n plays whole pitch n + shift
    };

    // Moves every note given out so far so that they lie in the middle of
    // the notes: the keys still to come, on both sides, find room.
    void recentre() {
        int low = kXmNotes, high = -1;
        for (int n = 0; n < kXmNotes; ++n)
            if (owner_[n] >= 0) {
                low = std::min(low, n);
                high = std::max(high, n);
            }
        if (high < 0) return;
        const int by = (kXmNotes - 1 - high - low) / 2;
        for (const Sample& s : samples_) {
            const int centre = centres_[size_t(s.sound)][size_t(s.cls)];
            const int relative = s.shift - by + (centre >= kFineSteps / 2 ? 1 : 0);
            if (relative < kMinRelativeNote || relative > kMaxRelativeNote) return;
        }
        if (by == 0) return;
        int moved[kXmNotes];
        std::fill(std::begin(moved), std::end(moved), -1);
        for (int n = low; n <= high; ++n) moved[n + by] = owner_[n];
        std::copy(std::begin(moved), std::end(moved), std::begin(owner_));
        for (Sample& s : samples_) s.shift -= by;
        for (int& n : noteOfKey_)
            if (n >= 0) n += by;
    }

    int firstWithoutNote(int tier) const {
        for (int k : order_)
            if (keys_[k].tier <= tier && noteOfKey_[k] < 0) return k;
        return -1;
    }

    void placeOnExisting(int tier) {
        for (int k : order_) {
            if (keys_[k].tier > tier || noteOfKey_[k] >= 0) continue;
            for (int i = 0; i < int(samples_.size()); ++i) {
                const Sample& s = samples_[size_t(i)];
                if (s.sound != keys_[k].sound || s.cls != keys_[k].cls) continue;
                const int n = keys_[k].whole - s.shift;
                if (n < 0 || n >= kXmNotes || (owner_[n] >= 0 && owner_[n] != i)) continue;
                owner_[n] = i;
                noteOfKey_[k] = n;
                break;
            }
        }
    }

    // A new sample for key first's sound and class, at the shift that gives
    // first a note and the most other keys of its class (up to tier) theirs.
    bool addSample(int first, int tier) {
        const ClassedKey& f = keys_[first];
        const int centre = centres_[size_t(f.sound)][size_t(f.cls)];
        std::vector<int> members;
        for (int k : order_)
            if (keys_[k].tier <= tier && noteOfKey_[k] < 0 && keys_[k].sound == f.sound && keys_[k].cls == f.cls)
                members.push_back(k);
        int bestShift = 0, bestCount = -1;
        double bestWeight = 0;
        long bestSpread = 0;
        // A relative note the XM can't hold is taken (and cut) only where no other is left.
        for (int pass = 0; pass < 2 && bestCount < 0; ++pass)
            for (int shift = f.whole - (kXmNotes - 1); shift <= f.whole; ++shift) {
                const int relative = shift + (centre >= kFineSteps / 2 ? 1 : 0);
                if (pass == 0 && (relative < kMinRelativeNote || relative > kMaxRelativeNote)) continue;
                if (owner_[f.whole - shift] >= 0) continue;
                bool taken[kXmNotes] = {};
                int count = 0;
                double weight = 0;
                long spread = 0;
                for (int k : members) {
                    const int n = keys_[k].whole - shift;
                    if (n < 0 || n >= kXmNotes || (owner_[n] >= 0)) continue;
                    if (!taken[n]) spread += std::abs(2 * n - (kXmNotes - 1));
                    taken[n] = true;
                    ++count;
                    weight += std::ldexp(1.0, -keys_[k].rank);
                }
                // The keys that come first (each outweighs all after it); then
                // the most keys, then the notes nearest the middle.
                const bool better = weight > bestWeight * (1 + 1e-12) ||
                                    (weight >= bestWeight * (1 - 1e-12) &&
                                     (count > bestCount || (count == bestCount && spread < bestSpread)));
                if (bestCount < 0 || better) {
                    bestShift = shift;
                    bestCount = count;
                    bestWeight = weight;
                    bestSpread = spread;
                }
            }
        if (bestCount <= 0) return false;
        const int index = int(samples_.size());
        samples_.push_back({f.sound, f.cls, bestShift});
        for (int k : members) {
            const int n = keys_[k].whole - bestShift;
            if (n < 0 || n >= kXmNotes || (owner_[n] >= 0 && owner_[n] != index)) continue;
            owner_[n] = index;
            noteOfKey_[k] = n;
        }
        return true;
    }

    KeyNotePlan finish(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys]) {
        KeyNotePlan plan;
        for (const Sample& s : samples_) {
            const int centre = centres_[size_t(s.sound)][size_t(s.cls)];
            const bool up = centre >= kFineSteps / 2;
            KeyNoteSample sample;
            sample.sound = s.sound;
            sample.relativeNote = int8_t(std::clamp(s.shift + (up ? 1 : 0), kMinRelativeNote, kMaxRelativeNote));
            sample.finetune = int8_t((centre - (up ? kFineSteps : 0)) * (128 / kFineSteps));
            plan.samples.push_back(sample);
        }
        // A note no key is written as plays the sample of the nearest one that is.
        for (int n = 0; n < kXmNotes; ++n) {
            int nearest = 0;
            for (int d = 0; d < kXmNotes; ++d) {
                if (n - d >= 0 && owner_[n - d] >= 0) {
                    nearest = owner_[n - d];
                    break;
                }
                if (n + d < kXmNotes && owner_[n + d] >= 0) {
                    nearest = owner_[n + d];
                    break;
                }
            }
            plan.noteMap[n] = uint8_t(nearest);
        }
        plan.keys.present = true;
        for (int k = 0; k < kMidiKeys; ++k) plan.keys.note[k] = int8_t(std::max(noteOfKey_[k], 0));
        // The keys left out play the note nearest their pitch, of their own sound where it has one.
        for (int k = 0; k < kMidiKeys; ++k) {
            if (noteOfKey_[k] >= 0) continue;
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

    int maxSamples_;
    std::vector<std::vector<int>> centres_;
    ClassedKey keys_[kMidiKeys];
    std::vector<int> order_;
    std::vector<Sample> samples_;
    int owner_[kXmNotes];      // the sample each note plays, -1 = none yet
    int noteOfKey_[kMidiKeys]; // -1 = none yet
};

// How good a plan is: the first keys within the tolerance, then all keys,
// then more of the source's sounds kept, then the keys within coming first
// in turn, then fewer samples (each is a copy of its sound's data in the
// module), then the smaller error over the keys the source plays.
struct Score {
    int firstWithin = 0, allWithin = 0, samples = 0;
    int sounds = 0;    // kept, of the source's
    double missed = 0; // the keys not within, each outweighing all after it in turn
    double error = 0;
    bool betterThan(const Score& o) const {
        if (firstWithin != o.firstWithin) return firstWithin > o.firstWithin;
        if (allWithin != o.allWithin) return allWithin > o.allWithin;
        if (sounds != o.sounds) return sounds > o.sounds;
        if (missed < o.missed * (1 - 1e-12)) return true;
        if (missed > o.missed * (1 + 1e-12)) return false;
        if (samples != o.samples) return samples < o.samples;
        return error < o.error - 1e-9;
    }
};

Score scoreOf(const KeyPitches& in, const int (&soundOfKey)[kMidiKeys], const std::vector<int>& order,
              const KeyNotePlan& plan) {
    Score score;
    score.samples = int(plan.samples.size());
    for (int rank = 0; rank < kMidiKeys; ++rank) {
        const int k = order[size_t(rank)];
        const double e = keyError(in, soundOfKey, plan, k);
        const bool within = e * 100 <= kKeyNoteToleranceCents;
        if (!within) score.missed += std::ldexp(1.0, -rank);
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
    const std::vector<int> order = keyOrder(in);
    KeyNotePlan best;
    Score bestScore;
    // More classes leave room for fewer sounds: those beyond it give their
    // keys to a neighbour, whose sound plays them at their pitch.
    for (int classes = 1; classes <= kMaxClasses && maxSamples / classes >= 1; ++classes) {
        int soundOfKey[kMidiKeys];
        std::copy(std::begin(in.soundOfKey), std::end(in.soundOfKey), soundOfKey);
        mergeSounds(in, soundOfKey, maxSamples / classes);
        for (bool tiered : {false, true}) {
            KeyNotePlan plan = KeyNotePlanner(in, soundOfKey, order, classes, maxSamples, tiered).plan(in, soundOfKey);
            Score score = scoreOf(in, soundOfKey, order, plan);
            score.sounds = int(std::set<int>(std::begin(soundOfKey), std::end(soundOfKey)).size());
            if (best.samples.empty() || score.betterThan(bestScore)) {
                best = std::move(plan);
                bestScore = score;
            }
        }
    }
    return best;
}

} // namespace korven
