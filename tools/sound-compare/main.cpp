// korven-sound-compare: how close an imported instrument set sounds to its
// source. Every program is played at four keys across its range, each at
// velocity 100 and 40, held 4 s and then released for 2 s; thirty drum
// notes (35..64) are played once each. Every take is rendered twice: from
// the module that korven-convert makes with the imported patch set (played
// by libopenmpt) and from the source by its own synthesiser. Per note it
// measures whether it sounds, its level over the first second, how much of
// it is left at the note-off (a lost loop ends early), how long the release
// takes to fall 40 dB (or down to the source's noise floor), the pitch (fundamental, and the shift between the
// spectra) and the brightness (spectral centroid). It prints one line per
// program (and with --notes one per note), the drums relative to the kick,
// and the figures that decide whether the set sounds like its source.
//
// The two synthesisers' master gains may differ: levels are compared after
// removing the median difference over all notes, and that median is shown.
//
//   korven-sound-compare fluidsynth FILE.sf2 IMPORTED.kvp [OPTIONS]
//   korven-sound-compare timidity FILE.cfg IMPORTED.kvp [OPTIONS]
//   korven-sound-compare clipping MIDI-FILE IMPORTED.kvp
// Options: --programs LIST (0-7,24), --drums (the drum notes alone), --jobs N (4), --notes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Analysis.h"
#include "Renders.h"
#include "sets/SoundFont.h"
#include "sets/SoundFontRegions.h"

using namespace korven::compare;

namespace {

constexpr double kHeld = 4.0, kGap = 2.0;         // melodic notes
constexpr double kDrumHeld = 1.0, kDrumGap = 1.5; // drum notes
constexpr int kVelocities[] = {100, 40};          // loud and soft
constexpr int kKick = 36;                         // drums are compared relative to it
constexpr double kSilentDb = -80;                 // a note whose peak stays below this is silent
// FluidSynth's 16-bit render carries noise at -93..-97 dB while a voice sounds:
// a source's tail is taken as sounding only 10 dB above this, and a release
// is timed down to it where 40 dB below the level before the note-off lies
// lower (or not at all from less than 20 dB above it, where the beating of
// a quiet tail weighs as much as its fall).
constexpr double kSourceFloorDb = -85;
constexpr double kReleaseDropDb = 40;
constexpr int kFirstDrum = 35, kLastDrum = 64;    // thirty drum notes
constexpr int kLowestKey = 24, kHighestKey = 96;  // where the four keys of a program are taken
// A player rounds its tick to whole frames, so a module's late notes start
// a little early (about 5 ms a minute at 160 BPM); a drum's onset
// is looked for from this long before its note, so that its attack, often
// the whole of its sound, is measured.
constexpr double kDrumOnsetLead = 0.05;

struct Options {
    std::string kind, source, patchSet;
    std::vector<int> programs;
    int jobs = 4;
    bool notes = false;
    bool drumsOnly = false;
};

// What one render of one note sounds like.
struct Sound {
    bool sounds = false;
    double levelDb = -300; // the first second (drums: 0.3 s) after the onset
    double endDb = -300;   // the last half second before the note-off, relative to levelDb
    double releaseS = 0;   // seconds after the note-off until 40 dB below the level before it (or the floor)
    double pitchHz = 0;    // fundamental near the key's frequency
    double centroid = 0;   // cents above 1 Hz
};

struct NoteResult {
    int program = 0;
    bool drum = false;
    Note note;
    Sound module, source;
    double cents = 0, spectralCents = 0;
    // The smaller of the two pitch measures: each fails on its own sounds.
    double pitchError() const { return std::fabs(cents) <= std::fabs(spectralCents) ? cents : spectralCents; }
    bool both() const { return module.sounds && source.sounds; }
    bool silent() const { return source.sounds && !module.sounds; }
    // The source still sounds at the note-off where the module has (almost) stopped.
    // (A source's tail below -30 dB is left out: an XM envelope's last step above silence is -36 dB;
    // so is one within 10 dB of the source's noise floor, and the module counts as stopped there
    // below that floor.)
    bool stopsEarly() const {
        const double sourceEnd = source.levelDb + source.endDb, moduleEnd = module.levelDb + module.endDb;
        return both() && source.endDb > -30 && sourceEnd > kSourceFloorDb + 10 &&
               moduleEnd < std::max(sourceEnd - 30, kSourceFloorDb);
    }
};

std::vector<int> parseList(const std::string& text) {
    std::vector<int> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(at, comma - at);
        const size_t dash = item.find('-');
        const int low = std::atoi(item.c_str());
        const int high = dash == std::string::npos ? low : std::atoi(item.c_str() + dash + 1);
        for (int p = low; p <= high; ++p)
            if (p >= 0 && p <= 127) out.push_back(p);
        at = comma + 1;
    }
    return out;
}

// The keys a SoundFont's program plays (bank 0, else the lowest bank that
// has it); every key for other sources.
struct KeyRange {
    int low = 0, high = 127;
    std::string name;
};

std::map<int, KeyRange> soundFontRanges(const std::string& path) {
    std::map<int, KeyRange> out;
    korven::SoundFont font;
    if (korven::ReadSoundFont(path, font) != korven::SoundFontError::None) return out;
    std::map<int, const korven::Sf2Preset*> chosen;
    for (const korven::Sf2Preset& p : font.presets) {
        if (p.bank >= 128 || p.program > 127) continue;
        auto it = chosen.find(p.program);
        if (it == chosen.end() || p.bank < it->second->bank) chosen[p.program] = &p;
    }
    for (auto [program, preset] : chosen) {
        KeyRange r{127, 0, preset->name};
        for (const korven::Sf2Region& region : korven::presetRegions(font, *preset)) {
            r.low = std::min<int>(r.low, region.keyLow);
            r.high = std::max<int>(r.high, region.keyHigh);
        }
        if (r.low <= r.high) out[program] = r;
    }
    return out;
}

// Four keys spread over the program's range where melodies go.
std::vector<int> fourKeys(const KeyRange& range) {
    int low = std::max(range.low, kLowestKey), high = std::min(range.high, kHighestKey);
    if (low > high) low = high = std::clamp((range.low + range.high) / 2, 0, 95);
    std::vector<int> keys;
    for (int i : {1, 3, 5, 7}) keys.push_back(low + (high - low) * i / 8);
    return keys;
}

Take programTake(int program, const KeyRange& range) {
    Take t;
    t.program = program;
    double at = 0.5;
    for (int key : fourKeys(range))
        for (int velocity : kVelocities) {
            t.notes.push_back({key, velocity, at, kHeld});
            at += kHeld + kGap;
        }
    t.length = at;
    return t;
}

Take drumTake() {
    Take t;
    t.drum = true;
    double at = 0.5;
    for (int key = kFirstDrum; key <= kLastDrum; ++key) {
        t.notes.push_back({key, 100, at, kDrumHeld});
        at += kDrumHeld + kDrumGap;
    }
    t.length = at;
    return t;
}

Sound measure(const Stereo& render, const Note& n, bool drum) {
    Sound s;
    const Signal mono = render.mono(), energy = render.energy();
    const double off = n.start + n.seconds;
    s.sounds = peakDb(energy, n.start, off) > kSilentDb;
    if (!s.sounds) return s;
    const double on = onsetSeconds(energy, drum ? n.start - kDrumOnsetLead : n.start, off);
    s.levelDb = levelDb(energy, on, std::min(off, on + (drum ? 0.3 : 1.0)));
    const double beforeOff = levelDb(energy, off - 0.6, off - 0.1);
    s.endDb = beforeOff - s.levelDb;
    const double drop = std::min(kReleaseDropDb, beforeOff - kSourceFloorDb);
    s.releaseS = drop >= 20 ? fallSeconds(energy, off, beforeOff, drop, (drum ? kDrumGap : kGap) - 0.1) : 0;
    s.centroid = centroidCents(mono, on, std::min(off, on + 1.0));
    if (!drum) {
        const double expected = 440.0 * std::pow(2.0, (n.key - 69) / 12.0);
        s.pitchHz = fundamentalHz(mono, on + 0.25, on + 0.75, expected);
    }
    return s;
}

std::vector<NoteResult> runTake(const Take& take, const Options& o, const std::string& work) {
    const std::string midi = work + "/take.mid";
    writeTakeMidi(midi, take);
    Stereo module = renderModule(midi, o.patchSet, work);
    Stereo source =
        o.kind == "timidity" ? renderTimidity(midi, o.source, work) : renderFluidSynth(midi, o.source, work);
    // The renders stop where their sound ends: what follows is silence.
    const size_t length = size_t((take.length + 0.5) * kRate);
    for (Stereo* s : {&module, &source}) {
        s->left.resize(std::max(length, s->size()));
        s->right.resize(s->left.size());
    }
    std::vector<NoteResult> out;
    const Signal moduleMono = module.mono(), sourceMono = source.mono();
    for (const Note& n : take.notes) {
        NoteResult r;
        r.program = take.program;
        r.drum = take.drum;
        r.note = n;
        r.module = measure(module, n, take.drum);
        r.source = measure(source, n, take.drum);
        if (r.both()) {
            if (take.drum) {
                r.cents = r.spectralCents = spectralShiftCents(sourceMono, moduleMono, n.start, n.start + 0.5);
            } else {
                r.cents = 1200 * std::log2(r.module.pitchHz / r.source.pitchHz);
                r.spectralCents = spectralShiftCents(sourceMono, moduleMono, n.start + 0.25, n.start + 1.25);
            }
        }
        out.push_back(r);
    }
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The 90th percentile of the magnitudes.
double p90(std::vector<double> v) {
    if (v.empty()) return 0;
    for (double& x : v) x = std::fabs(x);
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(std::ceil(0.9 * double(v.size()))) - 1)];
}

std::string programList(const std::vector<int>& programs) {
    std::string out;
    for (int p : programs) out += (out.empty() ? "" : " ") + std::to_string(p);
    return out.empty() ? "none" : out;
}

int compareSounds(const Options& o) {
    char dir[] = "/tmp/korven-compare-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    const std::map<int, KeyRange> ranges =
        o.kind == "fluidsynth" ? soundFontRanges(o.source) : std::map<int, KeyRange>{};
    std::vector<Take> takes;
    std::map<int, std::string> names;
    for (int p : o.programs) {
        auto it = ranges.find(p);
        if (o.kind == "fluidsynth" && it == ranges.end()) continue; // the SoundFont has no such program
        const KeyRange range = it == ranges.end() ? KeyRange{} : it->second;
        names[p] = range.name;
        takes.push_back(programTake(p, range));
    }
    takes.push_back(drumTake());

    std::vector<std::vector<NoteResult>> results(takes.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < std::max(1, o.jobs); ++j)
        workers.emplace_back([&, j] {
            const std::string work = std::string(dir) + "/" + std::to_string(j);
            std::filesystem::create_directories(work);
            for (size_t i; (i = next++) < takes.size();) results[i] = runTake(takes[i], o, work);
        });
    for (std::thread& w : workers) w.join();
    std::filesystem::remove_all(dir);

    std::vector<NoteResult> melodic, drums;
    for (const auto& take : results)
        for (const NoteResult& r : take) (r.drum ? drums : melodic).push_back(r);

    std::vector<double> levelDiffs;
    for (const NoteResult& r : melodic)
        if (r.both()) levelDiffs.push_back(r.module.levelDb - r.source.levelDb);
    const double offset = median(levelDiffs);
    std::vector<double> loudDiffs;
    for (const NoteResult& r : melodic)
        if (r.both() && r.note.velocity == kVelocities[0]) loudDiffs.push_back(r.module.levelDb - r.source.levelDb);
    const double loudOffset = median(loudDiffs);

    // Velocity response: how much quieter velocity 40 is than 100 at the same key.
    auto velocitySpan = [&](const NoteResult& loud, const NoteResult& soft, bool module) {
        return module ? loud.module.levelDb - soft.module.levelDb : loud.source.levelDb - soft.source.levelDb;
    };
    std::vector<double> velocityDiffs, moduleSpans, sourceSpans;
    std::vector<int> silentPrograms, stoppingPrograms, darkPrograms, shortReleasePrograms;
    int pitch50 = 0, pitch15 = 0, pitchMeasured = 0;
    std::vector<double> levelErrors, loudErrors;

    std::printf("%-4s %-20s %-12s %7s %7s %7s %7s %-8s %s\n", "prog", "preset", "keys", "level", "vel", "pitch",
                "bright", "sustain", "release module/source (s, v100 per key)");
    for (const auto& take : results) {
        if (take.empty() || take.front().drum) continue;
        const int program = take.front().program;
        double worstLevel = 0, worstVelocity = 0, worstPitch = 0;
        std::vector<double> brightness;
        bool silent = false, stops = false, shortRelease = false, anySound = false;
        std::string keys, releases;
        for (size_t i = 0; i < take.size(); ++i) {
            const NoteResult& r = take[i];
            anySound |= r.source.sounds || r.module.sounds;
            silent |= r.silent();
            stops |= r.stopsEarly();
            if (r.note.velocity == kVelocities[0]) {
                keys += (keys.empty() ? "" : ",") + std::to_string(r.note.key);
                char text[32];
                std::snprintf(text, sizeof text, " %.2f/%.2f", r.module.releaseS, r.source.releaseS);
                releases += text;
                if (r.both() && r.source.releaseS >= 0.4 && r.module.releaseS < 0.5 * r.source.releaseS)
                    shortRelease = true;
                if (i + 1 < take.size() && r.both() && take[i + 1].both()) {
                    const double d = velocitySpan(r, take[i + 1], true) - velocitySpan(r, take[i + 1], false);
                    velocityDiffs.push_back(d);
                    moduleSpans.push_back(velocitySpan(r, take[i + 1], true));
                    sourceSpans.push_back(velocitySpan(r, take[i + 1], false));
                    if (std::fabs(d) > std::fabs(worstVelocity)) worstVelocity = d;
                }
            }
            if (!r.both()) continue;
            const double level = r.module.levelDb - r.source.levelDb - offset;
            levelErrors.push_back(level);
            if (r.note.velocity == kVelocities[0])
                loudErrors.push_back(r.module.levelDb - r.source.levelDb - loudOffset);
            if (std::fabs(level) > std::fabs(worstLevel)) worstLevel = level;
            const double pitch = r.pitchError();
            ++pitchMeasured;
            pitch50 += std::fabs(pitch) > 50;
            pitch15 += std::fabs(pitch) > 15;
            if (std::fabs(pitch) > std::fabs(worstPitch)) worstPitch = pitch;
            brightness.push_back(r.module.centroid - r.source.centroid);
        }
        if (!anySound) continue;
        const double bright = median(brightness);
        if (silent) silentPrograms.push_back(program);
        if (stops) stoppingPrograms.push_back(program);
        if (bright < -600) darkPrograms.push_back(program);
        if (shortRelease) shortReleasePrograms.push_back(program);
        std::printf("%-4d %-20.20s %-12s %+7.1f %+7.1f %+7.0f %+7.0f %-8s%s\n", program, names[program].c_str(),
                    keys.c_str(), worstLevel, worstVelocity, worstPitch, bright,
                    silent  ? "SILENT"
                    : stops ? "STOPS"
                            : "ok",
                    releases.c_str());
        if (o.notes)
            for (const NoteResult& r : take)
                std::printf("     key %3d vel %3d  %s  level %+6.1f/%+6.1f dB  end %+6.1f/%+6.1f dB  release "
                            "%.2f/%.2f s  pitch %+6.1f (spectrum %+6.1f)  bright %+6.0f\n",
                            r.note.key, r.note.velocity,
                            r.both()     ? "both  "
                            : r.silent() ? "SILENT"
                                         : "source?",
                            r.module.levelDb, r.source.levelDb, r.module.endDb, r.source.endDb, r.module.releaseS,
                            r.source.releaseS, r.cents, r.spectralCents, r.module.centroid - r.source.centroid);
    }

    // Drums relative to the kick.
    const NoteResult* kick = nullptr;
    for (const NoteResult& r : drums)
        if (r.note.key == kKick && r.both()) kick = &r;
    std::vector<double> drumDiffs;
    int drumSilent = 0;
    std::printf("\n%-4s %9s %9s %7s %7s\n", "drum", "module", "source", "diff", "pitch");
    for (const NoteResult& r : drums) {
        drumSilent += r.silent();
        if (!r.both() || !kick) {
            std::printf("%-4d %s\n", r.note.key, r.silent() ? "SILENT in the module" : "silent in the source");
            continue;
        }
        const double m = r.module.levelDb - kick->module.levelDb, s = r.source.levelDb - kick->source.levelDb;
        if (&r != kick) drumDiffs.push_back(m - s);
        std::printf("%-4d %+9.1f %+9.1f %+7.1f %+7.0f\n", r.note.key, m, s, m - s, r.cents);
    }

    int levelOver3 = 0;
    for (double d : levelErrors) levelOver3 += std::fabs(d) > 3;
    std::printf("\nmedian level offset (module - source): %+.2f dB, at velocity 100 %+.2f dB\n", offset, loudOffset);
    std::printf("level difference after the offset: p90 %.1f dB, over 3 dB on %d of %zu notes; at velocity 100 "
                "alone p90 %.1f dB\n",
                p90(levelErrors), levelOver3, levelErrors.size(), p90(loudErrors));
    std::printf("velocity 100 against 40: module %.1f dB, source %.1f dB (medians); difference p90 %.1f dB\n",
                median(moduleSpans), median(sourceSpans), p90(velocityDiffs));
    std::printf("drums relative to the kick: p90 %.1f dB over %zu notes, %d silent\n", p90(drumDiffs), drumDiffs.size(),
                drumSilent);
    std::printf("pitch: %d of %d notes more than 50 cents off, %d more than 15 cents\n", pitch50, pitchMeasured,
                pitch15);
    std::printf("programs silent where the source sounds: %zu (%s)\n", silentPrograms.size(),
                programList(silentPrograms).c_str());
    std::printf("programs ending before the note-off where the source sounds: %zu (%s)\n", stoppingPrograms.size(),
                programList(stoppingPrograms).c_str());
    std::printf("programs more than 600 cents darker: %zu (%s)\n", darkPrograms.size(),
                programList(darkPrograms).c_str());
    std::printf("programs with a release under half the source's: %zu (%s)\n", shortReleasePrograms.size(),
                programList(shortReleasePrograms).c_str());
    return 0;
}

int compareClipping(const Options& o) {
    char dir[] = "/tmp/korven-compare-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    const Clipping c = moduleClipping(o.source, o.patchSet, dir);
    std::filesystem::remove_all(dir);
    if (!c.rendered) {
        std::fprintf(stderr, "korven-sound-compare: can't convert or render %s\n", o.source.c_str());
        return 2;
    }
    std::printf("%zu of %zu samples at or over full scale, peak %+.2f dBFS\n", c.clipped, c.samples, c.peakDb);
    return c.clipped == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--programs" && i + 1 < argc) o.programs = parseList(argv[++i]);
        else if (a == "--jobs" && i + 1 < argc) o.jobs = std::atoi(argv[++i]);
        else if (a == "--notes") o.notes = true;
        else if (a == "--drums") o.drumsOnly = true;
        else positional.push_back(a);
    }
    if (positional.size() != 3 ||
        (positional[0] != "fluidsynth" && positional[0] != "timidity" && positional[0] != "clipping")) {
        std::fprintf(stderr,
                     "usage: korven-sound-compare fluidsynth|timidity SOURCE IMPORTED.kvp [--programs LIST] "
                     "[--drums] [--jobs N] [--notes]\n       korven-sound-compare clipping MIDI-FILE IMPORTED.kvp\n");
        return 2;
    }
    o.kind = positional[0];
    o.source = positional[1];
    o.patchSet = positional[2];
    if (o.programs.empty() && !o.drumsOnly)
        for (int p = 0; p < 128; ++p) o.programs.push_back(p);
    return o.kind == "clipping" ? compareClipping(o) : compareSounds(o);
}
