/*
 * Builds the zeroed and the first-start option records, and keeps a separate current-record
 * pointer for each thread, which falls back to that thread's own defaults while none is set.
 */
#include "Settings.h"

#include <cstring>
#include <memory>

namespace korven {

Settings zeroSettings() {
    Settings s;
    // Valid only while Settings holds nothing but plain numbers and character arrays; a
    // std::string member would be corrupted here.
    std::memset(&s, 0, sizeof(s));
    return s;
}

Settings defaultSettings() {
    Settings s = zeroSettings();
    setText(s.PatchConfigFile, "gm.kvp");
    s.Channels = 0;
    s.Quantize = 0;
    s.AutoQuantize = 1;
    s.ExactTempo = 1;
    s.Tempo = 1;
    s.RoundDown = 0;
    s.DrumChan = 10;
    // 3 = 1 + 2: OptRemoveDuplicatePatterns and OptRemoveUnusedDrumSamples.
    s.Optimization = 3;
    s.Hold = 0;
    s.Pan = 1;
    s.Volume = 1;
    s.Expression = 1;
    s.Pitch = 1;
    s.Modulation = 1;
    s.IgnoreZeroVol = 0;
    s.HoldDrums = 0;
    s.PitchRange = 2;
    s.DefVolume = 90;
    s.DefExpression = 127;
    s.DefTempo = 120;
    s.VolumeBoost = 20;
    s.Resample = 100;
    for (auto& m : s.ChanMask) m = 0xFFFFFFFFu;
    s.VelocityCurve = 1;
    s.PruneSamples = 1;
    s.FitRange = 1;
    s.LongPatterns = 1;
    s.LimitBends = 1;
    return s; // ModSens stays 0: no patch set is loaded
}

namespace {
thread_local Settings* tCurrent = nullptr;
}

Settings& currentSettings() {
    if (!tCurrent) {
        // On the heap: the record is large, and thread-local storage is
        // taken from every thread's stack.
        thread_local std::unique_ptr<Settings> fallback = std::make_unique<Settings>(defaultSettings());
        tCurrent = fallback.get();
    }
    return *tCurrent;
}

// Not owned: the record must outlive its use on this thread. Null returns to the fallback, with
// any edits made to it earlier.
void setCurrentSettings(Settings* s) { tCurrent = s; }

} // namespace korven
