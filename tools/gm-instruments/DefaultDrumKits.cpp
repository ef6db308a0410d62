/*
 * Defines the three bundled drum kits as tables of recipes. An entry pairs a sample name and
 * recorded note with the notes that play it and a lambda that synthesises it through DrumSignal.
 * Building the tables renders nothing: the audio is made when InstrumentBuilder calls the lambda.
 * The kits divide the range without overlap, 35 to 59, 60 to 74 and 75 to 81, and an entry's place
 * in its kit decides its sample number.
 */
#include "DefaultDrumKits.h"

#include "DrumSignal.h"

namespace korven::gm {

namespace {

// Frequencies of a classic analogue hi-hat: six square waves that share no
// harmonics, which the high-pass turns into a metallic hiss.
std::vector<double> metal(double scale) {
    // Scaling keeps the ratios between the six waves: metal(2.3) moves the set from 205.3..800 Hz
    // to about 472..1840 Hz.
    std::vector<double> hz = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    for (double& f : hz) f *= scale;
    return hz;
}

// The recorded note only sets the pitch and needn't be among the mapped notes: the tom is recorded
// at 45, so note 41 plays it four semitones lower and note 50 five higher, while the crash is
// recorded at 53, a note that belongs to the ride bell. A note listed twice in a kit would go to
// the later sample, since kitNoteMap overwrites.
DrumKitLayout standardKit() {
    return {"kit-standard", "Standard Kit", {
        {"Kick", 36, {35, 36}, [] {
             return DrumSignal(11025, .40, 1101).sweptSine(160, 48, .035, .16, 1).noise(.004, .5, 200, 6000).take();
         }},
        {"Side Stick", 37, {37}, [] {
             return DrumSignal(16000, .10, 1102).noise(.006, 1, 1500, 0).sines({1750, 2900}, .02, .6).take(.9);
         }},
        {"Snare", 38, {38, 40}, [] {
             return DrumSignal(16000, .30, 1103)
                 .sweptSine(240, 180, .02, .07, .6).sines({330}, .05, .3).noise(.08, 1, 800, 9000).take();
         }},
        {"Hand Clap", 39, {39}, [] {
             // The noise decays over .5 s, longer than the sound itself, so bursts shapes the
             // clap: by the second strike at 11 ms the first has dropped to about 16% (e^(-11/6)).
             // bursts has to follow noise, because it scales only what is already in the signal.
             return DrumSignal(16000, .30, 1104)
                 .noise(.5, 1, 700, 5000).bursts({0, .011, .022, .034}, .006, .08).take(.9);
         }},
        {"Tom", 45, {41, 43, 45, 47, 48, 50}, [] {
             return DrumSignal(11025, .50, 1105).sweptSine(160, 110, .06, .22, 1).noise(.01, .25, 300, 0).take();
         }},
        {"Closed Hi-Hat", 42, {42, 44}, [] {
             return DrumSignal(22050, .09, 1106)
                 .squares(metal(1.0), .025, 1, 6000).noise(.02, .6, 7000, 0).take(.7);
         }},
        {"Open Hi-Hat", 46, {46}, [] {
             return DrumSignal(22050, .50, 1107)
                 .squares(metal(1.0), .2, 1, 6000).noise(.18, .6, 7000, 0).take(.7);
         }},
        {"Crash Cymbal", 53, {49, 55, 57}, [] {
             return DrumSignal(16000, 1.0, 1108)
                 .noise(.35, 1, 3000, 0).squares(metal(2.3), .3, .5, 4000).take(.75);
         }},
        {"Chinese Cymbal", 52, {52}, [] {
             return DrumSignal(16000, .90, 1109)
                 .noise(.3, .8, 2500, 0).squares(metal(1.6), .25, .7, 2500).take(.75);
         }},
        {"Ride Cymbal", 55, {51, 59}, [] {
             return DrumSignal(16000, 1.0, 1110)
                 .sines({3200, 4350, 5150, 6100}, .45, .3).squares(metal(6.0), .5, .4, 5000)
                 .noise(.4, .15, 6000, 0).noise(.01, .4, 2000, 0).take(.7);
         }},
        {"Ride Bell", 53, {53}, [] {
             return DrumSignal(16000, .80, 1111).sines({1100, 1650, 2340, 3560, 4700}, .3, 1).noise(.005, .2, 2000, 0)
                 .take(.7);
         }},
        {"Tambourine", 54, {54}, [] {
             return DrumSignal(22050, .30, 1112)
                 .noise(.1, .8, 6000, 0).sines({5400, 7100, 8300}, .09, .4).bursts({0, .03}, .02, .1).take(.7);
         }},
        {"Cowbell", 56, {56}, [] {
             return DrumSignal(16000, .35, 1113).squares({562, 845}, .1, 1, 400).take(.8);
         }},
        {"Vibraslap", 58, {58}, [] {
             // gate(32, 4) opens 32 times a second, which cuts the .7 s of noise into about 22
             // rattles.
             return DrumSignal(16000, .70, 1114).noise(.25, 1, 1500, 6000).gate(32, 4).take(.8);
         }},
    }};
}

// Shared recipe for bongos and congas: a short downward sweep plus a 3 ms noise click at the
// strike. The signal is returned unfinished, so the caller ends with take().
DrumSignal skin(uint32_t seed, double seconds, double startHz, double endHz, double decay) {
    DrumSignal drum(11025, seconds, seed);
    drum.sweptSine(startHz, endHz, .01, decay, 1).noise(.003, .2, 500, 0);
    return drum;
}

// Its 15 samples fill the kit to the limit of kMaxDrumSamplesPerKit, so another sound has to go
// into a different kit.
DrumKitLayout latinKit() {
    return {"kit-latin", "Latin Kit", {
        {"Hi Bongo", 60, {60}, [] { return skin(1201, .18, 520, 420, .05).take(); }},
        {"Low Bongo", 61, {61}, [] { return skin(1202, .20, 380, 300, .07).take(); }},
        {"Mute Hi Conga", 62, {62}, [] { return skin(1203, .12, 380, 330, .025).take(); }},
        {"Open Hi Conga", 63, {63}, [] { return skin(1204, .35, 360, 320, .10).take(); }},
        {"Low Conga", 64, {64}, [] { return skin(1205, .40, 260, 220, .12).take(); }},
        {"High Timbale", 65, {65}, [] {
             return DrumSignal(16000, .40, 1206)
                 .sweptSine(700, 620, .01, .1, 1).sines({1350, 2100}, .12, .3).noise(.05, .3, 2000, 0).take();
         }},
        {"Low Timbale", 66, {66}, [] {
             return DrumSignal(16000, .45, 1207)
                 .sweptSine(500, 440, .01, .12, 1).sines({980, 1500}, .12, .3).noise(.05, .3, 2000, 0).take();
         }},
        {"High Agogo", 67, {67}, [] { return DrumSignal(16000, .40, 1208).sines({920, 2400, 3450}, .12, 1).take(.8); }},
        {"Low Agogo", 68, {68}, [] { return DrumSignal(16000, .40, 1209).sines({650, 1700, 2450}, .12, 1).take(.8); }},
        {"Cabasa", 69, {69}, [] { return DrumSignal(22050, .15, 1210).noise(.04, 1, 5000, 0, .008).take(.7); }},
        {"Maracas", 70, {70}, [] { return DrumSignal(22050, .08, 1211).noise(.02, 1, 6000, 0, .004).take(.7); }},
        {"Short Whistle", 71, {71}, [] { return DrumSignal(16000, .15, 1212).warble(2600, .02, 25, 1).take(.6); }},
        {"Long Whistle", 72, {72}, [] { return DrumSignal(16000, .50, 1213).warble(2600, .02, 25, 1).take(.6); }},
        {"Short Guiro", 73, {73}, [] {
             // Over .16 s the noise's 1 s decay loses only about 15%, so the gate makes the
             // scrapes: 90 a second, some 14 in all.
             return DrumSignal(16000, .16, 1214).noise(1, 1, 2000, 6000).gate(90, 3).take(.8);
         }},
        {"Long Guiro", 74, {74}, [] {
             return DrumSignal(16000, .45, 1215).noise(1, 1, 2000, 6000).gate(70, 3).take(.8);
         }},
    }};
}

// take() normalises the finished sum, so in a sound with a single layer, such as the cuicas, the
// level makes no difference; it matters where layers are mixed, as 1 against .2 in the claves.
DrumKitLayout percussionKit() {
    return {"kit-perc", "Percussion Kit", {
        {"Claves", 75, {75}, [] {
             return DrumSignal(16000, .12, 1301).sines({2500}, .025, 1).sines({5200}, .01, .2).take(.8);
         }},
        {"Hi Wood Block", 76, {76}, [] {
             return DrumSignal(16000, .12, 1302).sines({1200, 2650}, .025, 1).noise(.002, .3, 1000, 0).take(.8);
         }},
        {"Low Wood Block", 77, {77}, [] {
             return DrumSignal(16000, .12, 1303).sines({850, 1900}, .025, 1).noise(.002, .3, 1000, 0).take(.8);
         }},
        {"Mute Cuica", 78, {78}, [] { return DrumSignal(16000, .18, 1304).sweptSine(380, 620, .06, .08, 1).take(.8); }},
        {"Open Cuica", 79, {79}, [] { return DrumSignal(16000, .40, 1305).sweptSine(300, 520, .12, .18, 1).take(.8); }},
        {"Mute Triangle", 80, {80}, [] { return DrumSignal(16000, .15, 1306).sines({4200, 6350}, .035, 1).take(.6); }},
        {"Open Triangle", 81, {81}, [] {
             return DrumSignal(16000, 1.0, 1307).sines({4200, 6350, 7600}, .45, 1).take(.6);
         }},
    }};
}

} // namespace

// Built on the first call and kept for the life of the program. The order is significant:
// writeDefaultPatchSet puts kit k into drum slot k.
const std::vector<DrumKitLayout>& defaultDrumKits() {
    static const std::vector<DrumKitLayout> kits = {standardKit(), latinKit(), percussionKit()};
    return kits;
}

} // namespace korven::gm
