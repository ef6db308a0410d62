// Writes the seed corpora of the fuzz targets, one folder per target, from
// the project's own fixture builders, the bundled example MIDI file and
// instruments, and (when installed) a few freepats patches and real WAVEs.
//
//   fuzz_seeds <dir>     makes <dir>/midi_memory/, <dir>/instrument_xi/, ...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/InstrumentFixtures.h"
#include "fixtures/MidiWriter.h"
#include "fixtures/Sf2Writer.h"
#include "fixtures/VorbisWriter.h"
#include "fixtures/WaveWriter.h"
#include "platform/IniFile.h"
#include "settings/PatchSetFile.h"
#include "settings/SettingsFile.h"

namespace fs = std::filesystem;
using namespace korven;
using namespace korven::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Holds one target's folder and numbers its files in the order of the add calls: seed-0, seed-1
// and so on. A second run into the same root writes the same names again, so old contents are
// replaced, but higher numbers left by an earlier run stay.
class Corpus {
public:
    // Missing parent folders are made as well and an existing folder is kept; a failure throws.
    // Constructing a Corpus is therefore also what brings the root into being.
    Corpus(const fs::path& root, const std::string& target) : dir_(root / target) { fs::create_directories(dir_); }
    void add(const Bytes& bytes) {
        // The number is used up by the call itself, and opening for output truncates whatever the
        // file held. Binary mode keeps CR LF and zero bytes as given.
        std::ofstream out(dir_ / ("seed-" + std::to_string(next_++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Stores the characters without a terminator, so the length of the file is the length of the
    // string.
    void add(const std::string& text) { add(Bytes(text.begin(), text.end())); }
    // Copies a file when it exists (installed packages are optional here).
    void addFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // A missing file takes no number, so the numbers after it depend on what is installed.
        if (in) add(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

private:
    fs::path dir_;
    int next_ = 0;
};

// Gives count values between -peak and peak that rise by 37 and wrap modulo 2 * peak + 1. With
// peak 100 the modulus is 201: i = 0 gives -100, i = 5 gives 85, and i = 6 gives 222 % 201 - 100 =
// -79. A short ramp with a large peak never wraps, as ramp(64, 20000), which climbs from -20000 to
// -17669.
std::vector<int> ramp(size_t count, int peak) {
    std::vector<int> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = int((i * 37) % size_t(2 * peak + 1)) - peak;
    return v;
}

// ---- MIDI -------------------------------------------------------------------

std::vector<Bytes> midiSeeds() {
    std::vector<Bytes> seeds;
    {
        MidiWriter w(96, 0);
        // With 96 ticks to the quarter note, the note lasts one quarter, half a second at this
        // tempo of 500000 microseconds.
        w.track().name("one").tempo(500000).program(1, 0).noteOn(1, 60, 100).wait(96).noteOff(1, 60);
        seeds.push_back(w.bytes());
    }
    {
        MidiWriter w(120);
        // The tempo changes after 480 ticks, four quarters of 120 ticks, so time has to be summed
        // piecewise: 1.6 s up to the change, then 0.6 s a quarter. Meta event 0x58 is the time
        // signature, here 4/4, as the 2 is a power of two.
        w.track().name("conductor").tempo(400000).wait(480).tempo(600000).meta(0x58, {4, 2, 24, 8});
        // Each track reference is finished with before the next track() call, so nothing here
        // depends on it staying valid after another track is added.
        MidiTrackWriter& a = w.track();
        a.name("lead").runningStatus().program(2, 40).bendRange(2, 12).controller(2, 7, 90).controller(2, 10, 20);
        // The wheel moves while the note sounds, from the centre 8192 up to 8192 + 300 * 15 =
        // 12692, inside the 14-bit limit of 16383.
        for (int i = 0; i < 16; ++i) a.noteOn(2, 50 + i, 80 + i).wait(30).pitchWheel(2, 8192 + 300 * i).noteOff(2, 50 + i);
        MidiTrackWriter& d = w.track();
        d.name("drums");
        // Channel 10 is the percussion channel of General MIDI; the keys run from 35 to 46.
        for (int i = 0; i < 12; ++i) d.noteOn(10, 35 + i, 100).wait(60).noteOff(10, 35 + i);
        MidiTrackWriter& c = w.track();
        // A note-on with velocity 0 means note-off in MIDI, and here it names a key that was never
        // started. The pedal (controller 64) goes down before the notes and is released while key
        // 41 is still held.
        c.controller(3, 64, 127).noteOn(3, 40, 0).noteOn(3, 41, 64).controller(3, 1, 100).controller(3, 11, 50)
            .wait(200).controller(3, 64, 0).channelPressure(3, 20).polyPressure(3, 41, 30).noteOff(3, 41)
            .sysex({0x7E, 0x7F, 0x09, 0x01, 0xF7}).sysexEscape({0x01});
        seeds.push_back(w.bytes());
    }
    {
        // Read as SMPTE, the high byte 0xE7 is -25, for 25 frames a second, and the low byte 0x28
        // is 40 ticks a frame: 1000 ticks a second whatever the tempo.
        MidiWriter w(0xE728); // SMPTE division: no row grid
        w.track().noteOn(1, 60, 100);
        seeds.push_back(w.bytes());
    }
    {
        MidiWriter w(24);
        MidiTrackWriter& t = w.track();
        // All 16 channels start a note at the same tick, with programs 7 to 112 and keys 33 to 78,
        // both within the MIDI range of 0 to 127.
        for (int ch = 1; ch <= 16; ++ch) t.program(ch, ch * 7).noteOn(ch, 30 + ch * 3, 100);
        // This is 4608 ticks, or 192 quarter notes at 24 ticks each, during which all 16 notes are
        // held.
        t.wait(24 * 64 * 3);
        for (int ch = 1; ch <= 16; ++ch) t.noteOff(ch, 30 + ch * 3);
        // Controllers 101 and 100 at 0 select registered parameter 0, the pitch bend range, and
        // controller 6 then sets it to 5 semitones. The order matters, since data entry applies to
        // the parameter selected before it.
        t.text("a long text meta event to skip over").controller(4, 101, 0).controller(4, 100, 0).controller(4, 6, 5);
        // Has the shape of a complete chunk of unknown type: four letters, the big-endian length 2
        // and two bytes.
        w.trailer({'J', 'U', 'N', 'K', 0, 0, 0, 2, 1, 2});
        seeds.push_back(w.bytes());
    }
    {
        MidiWriter w(96);
        // A count of 3 is set although a single track is added.
        w.trackCount(3);
        w.track().noteOn(1, 60, 100).unterminated();
        seeds.push_back(w.bytes());
    }
    return seeds;
}

// ---- instruments --------------------------------------------------------------

void xiSeeds(Corpus& c) {
    c.add(makeXi({xiSample16(ramp(64, 20000)), xiSample8(ramp(32, 100))}));
    XiSample looped = xiSample8(ramp(100, 60), "loop");
    // The loop covers values 10 to 59 of the 100, so some of the sample lies before and after it.
    looped.loopKind = 2;
    looped.loopStart = 10;
    looped.loopLength = 50;
    XiSpec spec;
    spec.samples = {looped, xiSample16({}, "empty"), xiSample16(ramp(20, 3000))};
    // The samples take turns over the notes: 0, 1, 2, 0 and so on. Every third note from note 1
    // thus lands on the sample without data.
    for (size_t n = 0; n < spec.noteMap.size(); ++n) spec.noteMap[n] = uint8_t(n % 3);
    spec.volumeEnvelope = {{0, 64}, {10, 32}, {40, 0}};
    spec.vibratoType = 1;
    spec.vibratoDepth = 4;
    spec.fadeout = 300;
    c.add(makeXi(spec));
    // The type is spelled out because a bare {} could also stand for an XiSpec, which makeXi takes
    // too.
    c.add(makeXi(std::vector<XiSample>{}));
}

void patSeeds(Corpus& c) {
    c.add(makePat({patWave16(ramp(50, 9000))}));
    PatWave looped = patWave8(ramp(60, 100), false);
    // The flags are added to those patWave8 has set, which an assignment would lose.
    looped.modes |= PatLooping | PatBidirectional;
    looped.loopStart = 5;
    looped.loopEnd = 40;
    PatWave unsigned16 = patWave16(ramp(40, 3000), false);
    unsigned16.modes |= PatBackward;
    c.add(makePat({looped, unsigned16, patWave16(ramp(10, 100))}));
    // Without freepats the folder holds just the two files built above, as addFile passes over
    // paths that don't open.
    for (const char* p : {"/usr/share/midi/freepats/Drum_000/032_Square_Click.pat",
                          "/usr/share/midi/freepats/Drum_000/073_Guiro_1_Short.pat",
                          "/usr/share/midi/freepats/Tone_000/079_Ocarina.pat"})
        c.addFile(p);
}

void smpSeeds(Corpus& c) {
    c.add(makeSmp({.values = ramp(50, 8000), .rate = 22050}));
    c.add(makeSmp({.name = "looped", .values = ramp(80, 100), .loops = {SmpLoop{10, 60, 1, 0}, SmpLoop{5, 20, 2, 3}},
                   .unityNote = 72, .rate = 8000}));
    // A sample without a single value.
    c.add(makeSmp({.values = {}}));
}

void istSeeds(Corpus& c) {
    for (IstPacking packing : {IstPacking::None, IstPacking::Bits8, IstPacking::Bits16}) {
        IstSpec spec;
        // Only the 16-bit packing gets wide samples. The peaks follow: 90 and 30 fit a signed
        // byte, 9000 and 300 don't.
        const bool wide = packing == IstPacking::Bits16;
        spec.samples = {istSample(ramp(60, wide ? 9000 : 90), packing, wide, 1),
                        istSample(ramp(30, wide ? 300 : 30), packing, wide, 2)};
        spec.samples[1].pingPong = true;
        // The loop of 10 starting at 4 ends at 14, inside the 30 values.
        spec.samples[1].loopStart = 4;
        spec.samples[1].loopLength = 10;
        spec.notes = {IstNote{1, 48}, IstNote{2, 96, 200, 0x41, 32, 0x81, 100, 1, 2, 3}};
        spec.volumeEnvelopes = std::vector<IstEnvelope>{{1, {{0, 64}, {8, 32}, {16, 0}}, 0x11, 0x20}};
        spec.panningEnvelopes = std::vector<IstEnvelope>{{1, {{0, 32}, {4, 0}}, 0, 0}};
        c.add(makeIst(spec));
    }
    IstSpec bare;
    bare.notes = {IstNote{}};
    // One default note and no sample data, so the note has nothing to play.
    bare.withSampleData = false;
    c.add(makeIst(bare));
}

// ---- WAVE ----------------------------------------------------------------------

void waveSeeds(Corpus& c) {
    std::vector<int16_t> quietLoud(400);
    // The first 100 values and those after 300 stay within -2 to 2, while the 201 between swing
    // over -10000 to 9999: i = 150 gives 14550 - 10000 = 4550. Both cue numbers, 120 and 250, fall
    // into the loud stretch.
    for (size_t i = 0; i < quietLoud.size(); ++i)
        quietLoud[i] = int16_t(i < 100 || i > 300 ? int(i % 5) - 2 : int((i * 97) % 20000) - 10000);
    c.add(WaveWriter().format(1, 22050, 16).data16(quietLoud).cue({120, 250}).bytes());
    std::vector<uint8_t> eight(200);
    // The bytes run from 108 to 147, around 128, which is silence in unsigned 8-bit WAVE data.
    for (size_t i = 0; i < eight.size(); ++i) eight[i] = uint8_t(128 + int(i % 40) - 20);
    // The LIST chunk stands between the format and the data, so a reader has to step over it by
    // its size.
    c.add(WaveWriter().format(1, 11025, 8).chunk("LIST", {'I', 'N', 'F', 'O'}).data8(eight).bytes());
    // Format tag 2 is Microsoft ADPCM, not the plain PCM of tag 1.
    c.add(WaveWriter().format(2, 44100, 16).data16(countingSamples16(64)).bytes());
    c.add(WaveWriter().format(1, 8000, 16).data16(countingSamples16(32), 1000).bytes());
    // At 24 bits a sample takes 3 bytes, so the 200 bytes make 66 samples with 2 bytes left over.
    c.add(WaveWriter().format(1, 8000, 24).data8(eight).bytes());
    // The smpl chunk comes before the format chunk, and being all zero it declares no loops
    // although 60 bytes would have room for one.
    c.add(WaveWriter().chunk("smpl", Bytes(60, 0)).format(1, 44100, 16).data16(countingSamples16(50, 300)).bytes());
    c.addFile("/usr/share/doc/chuck-data/examples/data/kick.wav");
}

// ---- profile files ---------------------------------------------------------------

std::string settingsText() {
    IniFile ini;
    storeSettings(defaultSettings(), ini);
    return ini.text();
}

// WritePatchSet writes to a path, so the text takes a detour through a file in scratch, which must
// already exist. The file is removed again, leaving only target folders in the root.
std::string patchSetText(const fs::path& scratch) {
    const std::string path = (scratch / "seed.kvp").string();
    Settings s = defaultSettings();
    setText(s.ProgramName[0], "Piano");
    // One instrument has an absolute path and the drum a bare file name, so both forms occur in
    // the text.
    setText(s.ProgramInst[0], "/usr/share/korven/gm/piano.xi");
    setText(s.DrumInst[0], "drums.xi");
    WritePatchSet(s, path);
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(path);
    return text;
}

// Mixes a byte order mark, both kinds of line ending, a section repeated in other letter case, a
// header without its bracket, a line without an equals sign, a padded value in quotes, and the
// numbers -5 and 70000, the latter too big for 16 bits.
const char* const kHandIni =
    "\xEF\xBB\xBF; comment\r\n[Config]\r\nChannels = 8\r\nQuantize=2\r\n\r\n[config]\r\nChannels=4\r\n"
    "[Patches\r\nno equals sign\r\nName0=  \"Piano\"  \r\n[Patches]\nDrumChan=-5\nModSens1=70000\n";

void ultraSoundSeeds(Corpus& c) {
    // The lines differ in spacing, in letter case and in having an extension, and 128 is one past
    // the last MIDI program.
    c.add("# ULTRAMID.INI\n0, 0, 0, 0, 0, acpiano\n1, 2, 3, 4, 5, BRITEPNO.PAT\n128, 0, 0, 0, 0, x\n"
          "9,1,1,1, 1,\tcelesta  \n");
    c.add("[Ultrasound]\r\nPatchDir=C:\\ULTRASND\\MIDI\r\n[Melodic Patches]\r\n0=acpiano\r\n1=britepno.pat\r\n"
          "127=gunshot\r\n");
    c.add("[Ultrasound]\nPatchDir=\\ULTRASND\\MIDI\n");
}

// Reads four bytes, lowest first, without a bounds check: at + 4 must not exceed the size.
// Widening comes before shifting, since a byte of 128 or more shifted by 24 would not fit an int.
uint32_t le32At(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void putLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The font's lists in the order INFO, pdta, sdta, the sdta list and the RIFF
// declaring a smpl chunk of 512 MB that the input stops short of, and the
// first sample over all of it: the fuzz entry lengthens such an input into
// a sparse file of that size.
Bytes sparseSeed(const Sf2Fixture& font) {
    const Bytes bytes = font.bytes();
    std::vector<Bytes> lists;
    // Position 12 is just past "RIFF", the size and the form type. The condition leaves room for a
    // chunk's id and size, which le32At reads unchecked; the end position relies on the sizes that
    // the fixture wrote.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const size_t end = at + 8 + le32At(bytes, at + 4);
        lists.emplace_back(bytes.begin() + long(at), bytes.begin() + long(end));
        // RIFF chunks start at even positions, so an odd end is moved on by one pad byte, from 57
        // to 58 for instance.
        at = end + (end & 1);
    }
    // The indices below need exactly INFO, sdta and pdta; with any other layout the font is used
    // unchanged.
    if (lists.size() != 3) return bytes;
    Bytes pdta = lists[2], sdta(lists[1].begin(), lists[1].begin() + 20); // LIST, size, "sdta", smpl header
    const uint32_t smplSize = 1u << 29;
    putLe32(sdta, 16, smplSize);
    // The list's size also counts the 4 bytes of "sdta" and the 8 of the smpl header, hence 12
    // more.
    putLe32(sdta, 4, smplSize + 12);
    for (size_t i = 0; i + 4 <= pdta.size(); ++i)
        if (std::equal(pdta.begin() + long(i), pdta.begin() + long(i) + 4, "shdr")) {
            // Eight bytes skip the chunk's id and size and 20 the sample's name, so this is the
            // start field of the first record and the next line its end. The end counts 16-bit
            // frames, hence half the byte size: 268435456.
            putLe32(pdta, i + 8 + 20, 0);
            putLe32(pdta, i + 8 + 24, smplSize / 2);
            break;
        }
    Bytes out(bytes.begin(), bytes.begin() + 12);
    // The sample data must come last, so that lengthening the file supplies exactly the bytes that
    // are absent.
    for (const Bytes* part : {&lists[0], &pdta, &sdta}) out.insert(out.end(), part->begin(), part->end());
    // A RIFF size leaves out its own 8-byte header but counts the 512 MB declared and not written.
    putLe32(out, 4, uint32_t(out.size() - 8 + smplSize));
    return out;
}

// A melodic preset with two velocity layers of a stereo pair over two key
// splits, a preset layering one sample twice, and a drum kit in bank 128
// (also with modulators in every kind of zone).
void soundFontSeeds(Corpus& c) {
    Sf2Fixture f;
    for (const char* name : {"left", "right", "mono"}) {
        Sf2FixtureSample s;
        s.name = name;
        s.frames = sineFrames(32, 8);
        s.loopStart = 32;
        s.loopEnd = 224;
        s.type = std::string(name) == "left" ? 4 : std::string(name) == "right" ? 2 : 1;
        // Links are sample indices: left (0) points to right (1) and right points back to 0.
        s.link = s.type == 4 ? 1 : 0;
        f.samples.push_back(s);
    }
    Sf2FixtureInstrument split;
    // Pairs of generator number and amount, inherited by the zones below: a continuous loop, an
    // attack of 2^(-1200/1200) = 0.5 s, a sustain 20 dB down and a release of 1 s.
    split.global = {{54, 1}, {34, -1200}, {37, 200}, {38, 0}};
    split.zones.push_back({{{43, sf2Range(0, 63)}, {44, sf2Range(0, 90)}, {17, -500}}, 0});
    split.zones.push_back({{{43, sf2Range(0, 63)}, {44, sf2Range(0, 90)}, {17, 500}}, 1});
    split.zones.push_back({{{43, sf2Range(64, 127)}, {58, 72}, {8, 6000}, {9, 100}}, 2});
    // Without a key range this zone covers all keys, so key 70 at velocity 120 sounds it together
    // with the zone above. Key 30 at velocity 100 matches no zone, as the stereo pair stops at 90.
    split.zones.push_back({{{44, sf2Range(110, 127)}, {51, -12}, {52, 30}, {6, 40}, {24, -600}}, 2});
    f.instruments.push_back(split);
    Sf2FixtureInstrument kit;
    kit.zones.push_back({{{43, sf2Range(35, 36)}}, 2});
    // Scale tuning 0 plays every key at the same pitch. The offsets move the sample's start to
    // frame 8 and its loop start from 32 to 28.
    kit.zones.push_back({{{43, sf2Range(38, 40)}, {56, 0}, {0, 8}, {2, -4}}, 0});
    f.instruments.push_back(kit);
    Sf2FixturePreset melodic;
    melodic.global = {{48, 60}};
    // Preset and instrument ranges intersect, so the instrument zone for keys 64 to 127 answers
    // here only up to 100.
    melodic.zones.push_back({{{43, sf2Range(0, 100)}}, 0});
    Sf2FixturePreset layered;
    layered.program = 1;
    layered.zones.push_back({{{17, -400}}, 0});
    layered.zones.push_back({{{17, 400}}, 0});
    Sf2FixturePreset drums;
    drums.bank = 128;
    drums.zones.push_back({{}, 1});
    f.presets = {melodic, layered, drums};
    c.add(f.bytes());
    // The same with modulators: velocity and key to the filter and the modulation
    // envelope, a global zone of modulators alone, preset amounts adding.
    Sf2Fixture modulated = f;
    // Amount 0 from velocity to attenuation (48) replaces the format's default modulator, so
    // velocity alone no longer changes the loudness.
    modulated.instrumentGlobalModulators = {{{0x0502, 48, 0, 0, 0}, {0x0102, 8, -2400, 0, 0}}};
    modulated.instruments[0].zones[2].modulators = {{0x0203, 8, 1929, 0, 0}, {0x0103, 38, 1901, 2, 0}};
    modulated.presetGlobalModulators = {{}, {{0x0502, 48, 700, 0, 0}}};
    modulated.presets[0].zones[0].modulators = {{2, 11, 6500, 0, 0}, {0x0102, 8, -4800, 0, 0}};
    modulated.presets[2].zones[0].modulators = {{0x00CA, 8, 3000, 0x0D02, 2}};
    c.add(modulated.bytes());
    Sf2Fixture one;
    // The mono sample is taken because it needs no partner; the left and right ones would link to
    // samples this font lacks.
    one.samples.push_back(f.samples[2]);
    one.instruments.push_back({"one", {}, {{{}, 0}}});
    one.presets.push_back({"one", 0, 0, {}, {{{}, 0}}});
    c.add(one.bytes());
    // SF3: the same sample as an Ogg Vorbis stream, the odd chunk without its pad byte.
    Sf2Fixture sf3 = one;
    sf3.versionMajor = 3;
    sf3.padOddChunks = false;
    sf3.samples[0].compressed = vorbisStream(sf3.samples[0].frames, 22050);
    c.add(sf3.bytes());
    // Zones that pair as a cross product: 900 preset zones over 900 instrument zones.
    Sf2Fixture cross = one;
    // This makes 900 * 900 = 810000 pairs out of a small file.
    cross.instruments[0].zones.assign(900, cross.instruments[0].zones[0]);
    cross.presets[0].zones.assign(900, cross.presets[0].zones[0]);
    c.add(cross.bytes());
    c.add(sparseSeed(one));
}

void timiditySeeds(Corpus& c) {
    c.add("dir /usr/share/midi/freepats\n# comment\nbank 0\n 0 Tone_000/000_Acoustic_Grand_Piano.pat amp=120\n"
          "1 missing\ndrumset 0\n35 Drum_000/035_Kick_1.pat\nsource timidity.cfg\nbank 1\n0 x\n");
    c.add("source timidity.cfg\nsource timidity.cfg\n");
    // Files that are no configuration: a device that never ends, a directory.
    c.add("source /dev/zero\nsource /\nbank 0\n0 x\n");
    // SoundFont lines, quoted names, options and lines of other kinds.
    c.add("dir /usr/share/sounds/sf2\nsoundfont FluidR3_GM.sf2 order=1\nsoundfont \"a b.sf2\" remove\nopt -U\n"
          "bank 0\n0 %font \"FluidR3_GM.sf2\" 0 0 amp=29 pan=0\n1 %font x.sf2 0\n2 piano pan=left\n"
          "drumset 0\n36 %font FluidR3_GM.sf2 128 0 35 amp=206 pan=-50\nmystery\n");
    // Many directories and patch lines.
    std::string many;
    for (int d = 0; d < 150; ++d) many += "dir /tmp/d" + std::to_string(d) + "\n";
    for (int p = 0; p < 150; ++p) many += std::to_string(p % 128) + " p" + std::to_string(p) + "\n";
    c.add(many);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <dir>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path source = KORVEN_SOURCE_DIR;
    const fs::path gm = KORVEN_GM_DIR;

    for (const char* target : {"midi_memory", "midi_tracklist", "pipeline"}) {
        Corpus c(root, target);
        for (const Bytes& b : midiSeeds()) c.add(b);
        c.addFile(source / "resources/example.mid");
    }
    Corpus xi(root, "instrument_xi");
    xiSeeds(xi);
    if (fs::is_directory(gm)) {
        int taken = 0;
        // The count is tested last, so only .xi files below 20000 bytes use up one of the four
        // places. Directory order is unspecified, so which four are taken can differ between
        // machines.
        for (const auto& entry : fs::directory_iterator(gm))
            if (entry.path().extension() == ".xi" && fs::file_size(entry.path()) < 20000 && taken++ < 4)
                xi.addFile(entry.path());
    }
    Corpus pat(root, "instrument_pat");
    patSeeds(pat);
    Corpus smp(root, "instrument_smp");
    smpSeeds(smp);
    Corpus ist(root, "instrument_ist");
    istSeeds(ist);
    Corpus wave(root, "wave");
    waveSeeds(wave);

    // Must come after the first Corpus above, whose constructor creates the root that the scratch
    // file is written to.
    const std::string patchSet = patchSetText(root);
    for (const char* target : {"ini", "patchset"}) {
        Corpus c(root, target);
        c.add(settingsText());
        c.add(patchSet);
        c.add(std::string(kHandIni));
        c.addFile(gm / "gm.kvp");
    }
    Corpus ultra(root, "ultrasound");
    ultraSoundSeeds(ultra);
    Corpus soundFont(root, "soundfont");
    soundFontSeeds(soundFont);
    Corpus timidity(root, "timidity");
    timiditySeeds(timidity);
    return 0;
}
