// korven-sound-compare: how close an imported instrument set sounds to its
// source. For a list of programs and drum notes it renders one long note
// (velocity 100, held 2 s, then 2 s of release) twice: from the module that
// korven-convert makes with the imported patch set (played by libopenmpt),
// and from the source by its own synthesiser. It prints per note the
// fundamental of both and their difference in cents (drums: the shift
// between their spectra; for programs that shift is shown too), the loudness of the held part and the level of
// the release, and at the end how many notes are within 5 cents and 3 dB.
// The two synthesisers' master gains differ, so loudness is compared after
// removing the median difference over all notes.
//
//   korven-sound-compare fluidsynth FILE.sf2 IMPORTED.kvp
//   korven-sound-compare timidity FILE.cfg IMPORTED.kvp
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Analysis.h"
#include "Renders.h"

using namespace korven::compare;

namespace {

struct Result {
    Note note;
    double moduleHz = 0, sourceHz = 0, cents = 0, spectralCents = 0;
    double moduleDb = 0, sourceDb = 0;
    double moduleRelease = 0, sourceRelease = 0; // dB below the held level
    bool rendered = false;
};

std::vector<Note> soundFontNotes() {
    std::vector<Note> notes;
    const int programs[][2] = {{0, 60},  {4, 60},  {6, 60},  {11, 72}, {16, 60}, {19, 60}, {21, 60},
                               {24, 60}, {25, 60}, {27, 60}, {30, 48}, {32, 40}, {33, 40}, {38, 40},
                               {40, 67}, {42, 48}, {48, 60}, {52, 60}, {56, 67}, {57, 55}, {61, 60},
                               {65, 60}, {68, 72}, {71, 60}, {73, 72}, {80, 60}, {81, 60}, {89, 60}};
    for (auto [p, k] : programs) notes.push_back({p, k, false, 2.0});
    return notes;
}

std::vector<Note> freepatsNotes() {
    std::vector<Note> notes;
    const int programs[][2] = {{0, 60},  {6, 60},  {19, 60}, {24, 60}, {32, 40}, {40, 67},
                               {48, 60}, {56, 67}, {65, 60}, {73, 72}, {71, 60}, {80, 60}};
    for (auto [p, k] : programs) notes.push_back({p, k, false, 2.0});
    return notes;
}

std::vector<Note> drumNotes() {
    std::vector<Note> notes;
    for (int k : {36, 38, 41, 45, 48, 50, 56, 60, 62, 75}) notes.push_back({0, k, true, 2.0});
    return notes;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Result measure(const Note& note, const std::string& kind, const std::string& source, const std::string& patchSet,
               const std::string& work) {
    Result r;
    r.note = note;
    const std::string midi = work + "/note.mid";
    writeNoteMidi(midi, note);
    Stereo moduleRender = renderModule(midi, patchSet, work);
    Stereo referenceRender =
        kind == "timidity" ? renderTimidity(midi, source, work) : renderFluidSynth(midi, source, work);
    if (moduleRender.size() < size_t(kRate) || referenceRender.size() < size_t(kRate)) return r;
    // TiMidity++ stops its file where the sound ends: what follows is silence.
    for (Stereo* render : {&moduleRender, &referenceRender}) {
        const size_t length = std::max(render->size(), size_t((note.seconds + 2.5) * kRate));
        render->left.resize(length);
        render->right.resize(length);
    }
    const Signal module = moduleRender.mono(), reference = referenceRender.mono();
    const Signal moduleEnergy = moduleRender.interleavedEnergy();
    const Signal referenceEnergy = referenceRender.interleavedEnergy();
    r.rendered = true;
    const double mOn = onsetSeconds(module), sOn = onsetSeconds(reference);
    // Drums are short: their loudness is that of the first 0.3 s.
    const double heldFrom = note.drum ? 0 : 0.25, heldTo = note.drum ? 0.3 : note.seconds - 0.1;
    r.moduleDb = levelDb(moduleEnergy, mOn + heldFrom, mOn + heldTo);
    r.sourceDb = levelDb(referenceEnergy, sOn + heldFrom, sOn + heldTo);
    r.moduleRelease = levelDb(moduleEnergy, mOn + note.seconds + 0.1, mOn + note.seconds + 0.4) - r.moduleDb;
    r.sourceRelease = levelDb(referenceEnergy, sOn + note.seconds + 0.1, sOn + note.seconds + 0.4) - r.sourceDb;
    if (note.drum) {
        // Drums have no steady fundamental: the shift of the attack's spectrum.
        r.cents = r.spectralCents = spectralShiftCents(reference, module, 0, 0.5);
    } else {
        const double expected = 440.0 * std::pow(2.0, (note.key - 69) / 12.0);
        r.moduleHz = fundamentalHz(module, mOn + heldFrom, mOn + heldFrom + 0.5, expected);
        r.sourceHz = fundamentalHz(reference, sOn + heldFrom, sOn + heldFrom + 0.5, expected);
        r.cents = 1200 * std::log2(r.moduleHz / r.sourceHz);
        r.spectralCents = spectralShiftCents(reference, module, sOn + heldFrom, sOn + heldFrom + 1.0);
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "fluidsynth" && std::string(argv[1]) != "timidity")) {
        std::fprintf(stderr, "usage: korven-sound-compare fluidsynth|timidity SOURCE IMPORTED.kvp\n");
        return 2;
    }
    const std::string kind = argv[1], source = argv[2], patchSet = argv[3];
    char dir[] = "/tmp/korven-compare-XXXXXX";
    if (!mkdtemp(dir)) return 2;
    std::vector<Note> notes = kind == "timidity" ? freepatsNotes() : soundFontNotes();
    for (const Note& d : drumNotes()) notes.push_back(d);

    std::vector<Result> results;
    for (const Note& n : notes) results.push_back(measure(n, kind, source, patchSet, dir));
    std::vector<double> offsets;
    for (const Result& r : results)
        if (r.rendered) offsets.push_back(r.moduleDb - r.sourceDb);
    const double offset = median(offsets);

    int pitchOk = 0, fundamentalOk = 0, loudOk = 0, releaseOk = 0, releaseWanted = 0, rendered = 0;
    std::printf("%-9s %4s %9s %9s %7s %8s %8s %8s %8s %8s\n", "sound", "key", "module Hz", "source Hz", "cents",
                "spectrum", "dB diff", "rel mod", "rel src", "release");
    for (const Result& r : results) {
        const std::string name = r.note.drum ? "drum" : "prog " + std::to_string(r.note.program);
        if (!r.rendered) {
            std::printf("%-9s %4d  not rendered\n", name.c_str(), r.note.key);
            continue;
        }
        ++rendered;
        const double loud = r.moduleDb - r.sourceDb - offset;
        const bool sourceRelease = r.sourceRelease > -40;
        const bool moduleRelease = r.moduleRelease > -40;
        pitchOk += std::fabs(r.cents) <= 5 || std::fabs(r.spectralCents) <= 5;
        fundamentalOk += std::fabs(r.cents) <= 5;
        loudOk += std::fabs(loud) <= 3;
        releaseWanted += sourceRelease;
        releaseOk += sourceRelease && moduleRelease;
        std::printf("%-9s %4d %9.2f %9.2f %+7.2f %+8.2f %+8.2f %+8.1f %+8.1f %8s\n", name.c_str(), r.note.key,
                    r.moduleHz, r.sourceHz, r.cents, r.spectralCents, loud, r.moduleRelease, r.sourceRelease,
                    sourceRelease ? (moduleRelease ? "both" : "MISSING") : (moduleRelease ? "module" : "none"));
    }
    std::printf("\nmedian loudness offset (module - source): %+.2f dB\n", offset);
    std::printf("fundamental within 5 cents: %d of %d\n", fundamentalOk, rendered);
    std::printf("pitch (fundamental or spectrum) within 5 cents: %d of %d; loudness within 3 dB: %d of %d; release "
                "audible: %d of %d\n",
                pitchOk, rendered, loudOk, rendered, releaseOk, releaseWanted);
    std::string cleanup = std::string("rm -rf '") + dir + "'";
    (void)std::system(cleanup.c_str());
    return pitchOk == rendered && loudOk == rendered && releaseOk == releaseWanted ? 0 : 1;
}
