/*
 * Builds the inputs of a conversion, runs it and measures what comes out. The paths of freshly
 * written instrument files go into the settings, a song fixture is saved as MIDI and converted
 * under those settings, and the compiled bytes are copied out for playback or a digest. The song
 * builders record each note's expected row beside the event they write, so the two must change
 * together. The rendering helpers advance the play position of the module they are given, so the
 * order of calls on one module matters.
 */
#include "E2eSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "fixtures/InstrumentFixtures.h"

namespace korven::test {

namespace {

// A triangle wave of the given peak, period in samples.
std::vector<int> wave(size_t count, int peak, int period) {
    // The period must be even and at least 2: an odd one overshoots the peak and 1 divides by
    // zero. With peak 20000 and period 100, phase 0 gives -20000, 25 gives 0, 50 gives 20000 and
    // 75 gives 0 again.
    std::vector<int> v(count);
    const int half = period / 2;
    for (size_t i = 0; i < count; ++i) {
        const int phase = int(i % size_t(period));
        const int rise = phase < half ? phase : period - phase;
        v[i] = -peak + 2 * peak * rise / half;
    }
    return v;
}

} // namespace

InstrumentFiles writeInstrumentFiles(const TempDir& dir) {
    InstrumentFiles f;
    f.xi = dir.file("piano.xi");
    f.pat = dir.file("bass.pat");
    f.smp = dir.file("strings.smp");
    f.ist = dir.file("lead.ist");
    f.kit = dir.file("drums.xi");

    XiSample piano = xiSample16(wave(4000, 20000, 100), "piano");
    piano.loopKind = 1;
    // Byte offsets, hence the factor 2 for 16-bit data. The loop is the second half, samples 2000
    // to 4000, which is 20 whole periods of 100, so the wave joins up at the seam.
    piano.loopStart = 2 * 2000;
    piano.loopLength = 2 * 2000;
    XiSpec xi;
    xi.name = "E2E Piano";
    xi.volumeType = 0; // no envelope: a key off silences the note
    // The note map stays all zero, which sends every note to this one sample.
    xi.samples = {piano};
    writeFile(f.xi, makeXi(xi));

    PatWave bass = patWave16(wave(3000, 24000, 150));
    // This replaces the modes, so the 16-bit flag has to be repeated. The PAT loop is given as
    // start and end, not start and length: samples 1500 to 3000, ten periods of 150.
    bass.modes = uint8_t(Pat16Bit | PatLooping);
    bass.loopStart = 2 * 1500;
    bass.loopEnd = 2 * 3000;
    PatSpec pat;
    pat.name = "E2E Bass";
    pat.waves = {bass};
    writeFile(f.pat, makePat(pat));

    SmpSpec smp;
    smp.name = "E2E Strings";
    smp.values = wave(5000, 15000, 80);
    // SMP loops count words, so nothing is doubled here: 4000 words are 50 periods of 80.
    smp.loops = {SmpLoop{1000, 5000, 1, 0}};
    smp.rate = 22050;
    writeFile(f.smp, makeSmp(smp));

    IstSpec ist;
    ist.name = "E2E Lead";
    IstSample lead = istSample(wave(2000, 100, 50), IstPacking::Bits8);
    lead.loopStart = 1000;
    lead.loopLength = 1000;
    ist.samples = {lead};
    // The defaults of the note name sample number 1, which is also the number istSample gives by
    // default.
    IstNote fading;
    fading.fadeout = 4095; // the reader always turns the volume envelope on: fade out after a key off
    ist.notes = {fading};
    writeFile(f.ist, makeIst(ist));

    XiSpec kit;
    kit.name = "E2E Drums";
    // Sample 0 is empty on purpose: notes left out of the map below keep index 0 and so stay
    // silent instead of sounding as a kick.
    kit.samples = {xiSample8({}, "silent"), xiSample8(wave(3000, 120, 60), "kick"),
                   xiSample8(wave(2000, 90, 20), "snare"), xiSample8(wave(1000, 60, 8), "hihat")};
    for (int n : {35, 36}) kit.noteMap[size_t(n)] = 1;
    for (int n : {38, 40}) kit.noteMap[size_t(n)] = 2;
    for (int n : {42, 44, 46}) kit.noteMap[size_t(n)] = 3;
    writeFile(f.kit, makeXi(kit));
    return f;
}

Settings e2eSettings(const InstrumentFiles& files) {
    Settings s = defaultSettings();
    s.Optimization = 0;
    s.Hold = 1;
    setText(s.ProgramInst[kPianoProgram], files.xi);
    setText(s.ProgramInst[kBassProgram], files.pat);
    setText(s.ProgramInst[kStringsProgram], files.smp);
    setText(s.ProgramInst[kLeadProgram], files.ist);
    setText(s.DrumInst[0], files.kit);
    for (int p : {kPianoProgram, kBassProgram, kStringsProgram, kLeadProgram}) s.ModSens[p] = 2;
    s.DrumChan = 10;
    return s;
}

// Adds up the stretches between changes, cutting the last one at `ticks`. At division 96, {0,
// 500000} and {96, 250000} give 0.5 + 0.25 = 0.75 s for 192 ticks. The map must ascend and start
// at tick 0: time before its first entry is not counted, and an empty map gives 0.
double tempoMapSeconds(const std::vector<TempoChange>& map, uint32_t ticks, uint16_t division) {
    double seconds = 0;
    for (size_t i = 0; i < map.size() && map[i].tick < ticks; ++i) {
        const uint32_t end = i + 1 < map.size() ? std::min(map[i + 1].tick, ticks) : ticks;
        // The cast comes first so that the product is formed in double; ticks times microseconds
        // can exceed 32 bits.
        seconds += double(end - map[i].tick) * map[i].microsecondsPerQuarter / division / 1e6;
    }
    return seconds;
}

// Needs at least one bar, as the unsigned lastTick wraps at 0. Each part is written as its own
// track in ascending ticks, because at() forms deltas by subtraction. `placed` is therefore
// grouped by part, not sorted by row. Two bars hold 8 piano, 2 bass, 2 strings, 6 lead and 24 drum
// notes, 42 in all.
SongFixture makeSong(const std::vector<TempoChange>& tempi, int bars) {
    constexpr uint32_t kBar = 384, kBeat = 96;
    SongFixture song;
    song.tempi = tempi;
    song.lastTick = uint32_t(bars) * kBar - 24;
    // Call this once for each noteOn: it keeps the note count and the expected rows in step with
    // the events. Tick 96 becomes row 16.
    auto place = [&song](uint32_t tick, int note, int program) {
        song.placed.push_back({tick / 6, note, program});
        ++song.notes;
    };

    MidiTrackWriter& tempo = song.midi.track();
    tempo.name("E2E Song");
    for (const TempoChange& t : tempi)
        if (t.tick < song.lastTick) tempo.at(t.tick).tempo(t.microsecondsPerQuarter);
    tempo.at(song.lastTick).text("end");

    MidiTrackWriter& piano = song.midi.track();
    piano.program(1, kPianoProgram).controller(1, 7, 100).controller(1, 11, 120);
    for (int bar = 0; bar < bars; ++bar) {
        const uint32_t start = uint32_t(bar) * kBar;
        piano.at(start).controller(1, 10, (30 + 20 * bar) % 128);
        if (bar == 2) piano.controller(1, 7, 70);
        if (bar == 3) piano.controller(1, 11, 90);
        // In bars 1, 5, 9 and so on the first three note-offs fall while the pedal is down. It is
        // released at tick 378 of the bar, together with the last note-off and after it in the
        // track.
        const bool held = bar % 4 == 1;
        if (held) piano.controller(1, 64, 127);
        const int notes[4] = {60, 64, 67, 72};
        for (int b = 0; b < 4; ++b) {
            piano.at(start + uint32_t(b) * kBeat).noteOn(1, notes[b], 100);
            place(start + uint32_t(b) * kBeat, notes[b], kPianoProgram);
            piano.at(start + uint32_t(b) * kBeat + 90).noteOff(1, notes[b]);
        }
        if (held) piano.at(start + kBar - 6).controller(1, 64, 0);
    }

    MidiTrackWriter& bass = song.midi.track();
    bass.program(2, kBassProgram);
    for (int bar = 0; bar < bars; ++bar) {
        const uint32_t start = uint32_t(bar) * kBar;
        const int note = 36 + (bar % 3) * 5;
        bass.at(start).noteOn(2, note, 110);
        place(start, note, kBassProgram);
        // Bends up a quarter of the upward range, then down an eighth of the downward one. The
        // wheel is centred again before the note-off, so the next bar's note starts unbent.
        bass.at(start + 48).pitchWheel(2, 8192 + 2048).at(start + 96).pitchWheel(2, 8192 - 1024);
        bass.at(start + 144).pitchWheel(2, 8192).at(start + 180).noteOff(2, note);
    }

    MidiTrackWriter& strings = song.midi.track();
    strings.program(3, kStringsProgram);
    for (int bar = 0; bar < bars; ++bar) {
        const uint32_t start = uint32_t(bar) * kBar;
        strings.at(start).noteOn(3, 55, 80);
        place(start, 55, kStringsProgram);
        strings.at(start + 96).controller(3, 1, 64).at(start + 288).controller(3, 1, 0);
        strings.at(start + kBar - 6).noteOff(3, 55);
    }

    MidiTrackWriter& lead = song.midi.track();
    lead.program(4, kLeadProgram);
    for (int bar = 0; bar < bars; bar += 2) {
        const uint32_t start = uint32_t(bar) * kBar;
        // Sets the time once; the six note-ons that follow have delta 0 and form one chord.
        lead.at(start);
        for (int n = 0; n < 6; ++n) {
            lead.noteOn(4, 72 + 2 * n, 90);
            place(start, 72 + 2 * n, kLeadProgram);
        }
        lead.at(start + 192);
        for (int n = 0; n < 6; ++n) lead.noteOff(4, 72 + 2 * n);
    }

    MidiTrackWriter& drums = song.midi.track();
    for (int bar = 0; bar < bars; ++bar) {
        for (int half = 0; half < 8; ++half) {
            const uint32_t t = uint32_t(bar) * kBar + uint32_t(half) * 48;
            // Closed hi-hat on all eight steps, with the kick added on steps 0 and 4 and the snare
            // on 2 and 6: 12 hits a bar.
            std::vector<int> hit = {42};
            if (half == 0 || half == 4) hit.push_back(36);
            if (half == 2 || half == 6) hit.push_back(38);
            drums.at(t);
            for (int n : hit) {
                drums.noteOn(10, n, 100);
                place(t, n, -1);
            }
            drums.at(t + 24);
            for (int n : hit) drums.noteOff(10, n);
        }
    }
    return song;
}

// Both tracks are filled in one loop, which works because each writer keeps its own time. Unlike
// makeSong, the notes are counted here by hand: four piano and one bass note make the 5 added for
// each bar.
SongFixture makeSteadySong(uint32_t microsecondsPerQuarter, int bars) {
    constexpr uint32_t kBar = 384, kBeat = 96;
    SongFixture song;
    song.tempi = {{0, microsecondsPerQuarter}};
    song.lastTick = uint32_t(bars) * kBar - 24;
    MidiTrackWriter& tempo = song.midi.track();
    tempo.name("Steady").tempo(microsecondsPerQuarter).at(song.lastTick).text("end");
    MidiTrackWriter& piano = song.midi.track();
    piano.program(1, kPianoProgram);
    MidiTrackWriter& bass = song.midi.track();
    bass.program(2, kBassProgram);
    const int notes[4] = {60, 64, 67, 72};
    for (int bar = 0; bar < bars; ++bar) {
        const uint32_t start = uint32_t(bar) * kBar;
        for (int b = 0; b < 4; ++b) {
            const uint32_t t = start + uint32_t(b) * kBeat;
            piano.at(t).noteOn(1, notes[b], 100).at(t + 72).noteOff(1, notes[b]);
            song.placed.push_back({t / 6, notes[b], kPianoProgram});
        }
        bass.at(start).noteOn(2, 36 + bar % 5, 110).at(start + 288).noteOff(2, 36 + bar % 5);
        song.placed.push_back({start / 6, 36 + bar % 5, kBassProgram});
        song.notes = uint16_t(song.notes + 5);
    }
    return song;
}

// Leaves midiPath in the caller's settings. The module stays empty both when no conversion comes
// back and when Compile() fails; the messages are kept in either case.
E2eConversion convertMidiFile(Settings& settings, const std::string& midiPath) {
    E2eConversion c;
    setText(settings.MidiFile, midiPath);
    c.conversion = RunConvert(settings, [&c](const Message& m) { c.messages.push_back(m); });
    if (c.conversion && c.conversion->Compile()) {
        const ModuleImage& image = c.conversion->image();
        c.module.assign(image.data(), image.data() + image.size());
    }
    return c;
}

// libopenmpt's XM loader moves XM notes up one octave into its own note
// range: XM note 1 (C-0) reads as 13.
int openmptNote(int xmNote) { return xmNote + 12; }
int openmptKeyOff() { return 255; }

// Steps through the song and notes the first time each row is seen; a row played again keeps its
// first time. Rows never seen before the end hold -1, and the result reaches only to the highest
// row seen. A row shorter than a step can be missed, so keep `step` well below the row length.
std::vector<double> renderedRowStarts(openmpt::module& module, int rate, size_t step) {
    std::vector<double> starts;
    std::vector<float> buffer(step);
    const double end = module.get_duration_seconds();
    module.set_repeat_count(0);
    module.set_position_seconds(0);
    // The first absolute row of each order entry: patterns need not have 64 rows.
    std::vector<int> firstRow(size_t(std::max(module.get_num_orders(), 0)) + 1, 0);
    // Running sums: patterns of 64 and 32 rows give 0, 64, 96, so row 5 of order 1 is absolute row
    // 69.
    for (int32_t o = 0; o < module.get_num_orders(); ++o)
        firstRow[size_t(o) + 1] = firstRow[size_t(o)] + module.get_pattern_num_rows(module.get_order_pattern(o));
    size_t frames = 0;
    int previous = -1;
    for (;;) {
        const int32_t order = module.get_current_order(), row = module.get_current_row();
        if (order < 0 || order >= module.get_num_orders()) break;
        const int absolute = firstRow[size_t(order)] + row;
        // The time limit keeps out positions reported once the song's duration has passed.
        if (absolute != previous && double(frames) / rate < end) {
            // First seen after the step that ended at `frames`: it began in that step.
            const double at = frames == 0 ? 0.0 : (double(frames) - double(step) / 2) / rate;
            if (absolute >= int(starts.size())) starts.resize(size_t(absolute) + 1, -1.0);
            if (starts[size_t(absolute)] < 0) starts[size_t(absolute)] = at;
            previous = absolute;
        }
        const size_t n = module.read(rate, step, buffer.data());
        if (n == 0) break;
        frames += n;
    }
    return starts;
}

// Reads on from the module's current position without rewinding, so pass a freshly loaded module
// to hear it from the start. The result is shorter than asked when the song ends first.
std::vector<float> renderMono(openmpt::module& module, double seconds, int rate) {
    std::vector<float> out(size_t(seconds * rate));
    size_t done = 0;
    while (done < out.size()) {
        const size_t n = module.read(rate, std::min<size_t>(4096, out.size() - done), out.data() + done);
        if (n == 0) break;
        done += n;
    }
    out.resize(done);
    return out;
}

double rms(const std::vector<float>& samples, size_t begin, size_t end) {
    // The range is half-open and clipped to the samples; an empty one gives 0 rather than a
    // division by zero.
    end = std::min(end, samples.size());
    if (begin >= end) return 0;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(end - begin));
}

std::vector<std::string> freepatsPatches(size_t maxCount) {
    std::vector<std::string> paths;
    const std::filesystem::path dir = "/usr/share/midi/freepats/Tone_000";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return paths;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".pat") paths.push_back(e.path().string());
    // Directory order is unspecified, so sorting must come before the cut for maxCount to pick the
    // same patches each time.
    std::sort(paths.begin(), paths.end());
    if (paths.size() > maxCount) paths.resize(maxCount);
    return paths;
}

void E2eTest::SetUp() {
    // The files come first, since the settings take their paths from them.
    files = writeInstrumentFiles(dir);
    settings = e2eSettings(files);
}

E2eConversion E2eTest::convert(const SongFixture& song) {
    const std::string path = dir.file("song.mid");
    song.midi.save(path);
    return convertMidiFile(settings, path);
}

uint64_t moduleDigest(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        // XOR before multiply is what makes this FNV-1a, and the product wraps modulo 2^64. Any
        // change here invalidates stored digests. Empty input returns the starting value.
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace korven::test
