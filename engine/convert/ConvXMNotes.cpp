// Note-on and note-off events: start volume, XM channel choice, the bend of
// a note struck with the wheel off centre, and timed drum notes.
#include <algorithm>

#include "ConvXM.h"
#include "PitchBend.h"
#include "VolumeCurve.h"

namespace korven {

uint8_t ConvXM::startVolume(const MidiChannel& mc, int v) const {
    if (settings_.VelocityCurve) return curvedVolume(mc, v);
    // In 32 bits: a full velocity at full volume, expression and boost
    // (128 x 256) is one past the 16-bit range.
    int32_t l = (int32_t(v) * channelFactor(mc)) >> 7;
    return uint8_t(std::clamp<int32_t>(l, 0, 128));
}

// Velocity, volume and expression are all stored + 1. A program plays on
// its own velocity depth; drum kits on the curve.
uint8_t ConvXM::curvedVolume(const MidiChannel& mc, int v) const {
    const int depth =
        isProgramInstrument(mc.instrument) ? settings_.VelocityDepth[stats_.instrumentCode[mc.instrument] - 1] : 0;
    return gmCurveVolume(v - 1, mc.volume - 1, mc.expression - 1, settings_.VolumeBoost, depth);
}

int ConvXM::NoteEvent(int row, int channel, uint8_t note, uint8_t velocity) {
    // Drum kits play each note at its own sample and are never moved.
    const bool movable = settings_.FitRange && !isDrumChannel(channel);
    const MidiChannel& mc = midiChannels_[channel - 1];
    // A program's key table gives the note each key is written as; the
    // key itself still names the note for its note-off.
    const uint8_t written = isDrumChannel(channel) ? note : uint8_t(writtenKeyNote(settings_, mc.program, note));
    if (written > 95 && !movable) {
        if (velocity > 0) ++stats_.lostRange;
        return 1;
    }
    const int v = velocity + 1;
    const uint8_t l = startVolume(mc, v);
    if (velocity == 0) {
        noteOff(channel, note);
        return 1;
    }
    if (l == 0 && settings_.IgnoreZeroVol) {
        ++stats_.lostZeroVolume;
        return 1;
    }
    // The default program comes with the first note that is not dropped
    // before it: a lost first note leaves no unused instrument behind.
    useDefaultProgram(channel);
    if (movable && mc.instrument != 0 && !keepsRange(mc.instrument, written)) {
        ++stats_.lostRange;
        return 1;
    }
    return noteOn(row, channel, note, written, velocity, l);
}

// With FitRange: the note as the instrument's octave shift writes it lies
// within C-0..B-7. The first full pass records every note asked of each
// instrument; the counting pass keeps them all, as the full pass will keep
// nearly all of them once the instruments are moved.
bool ConvXM::keepsRange(uint8_t instrument, uint8_t note) {
    if (countingPass_) return true;
    if (!octaveShiftsChosen_ && !noteUse_.empty()) ++noteUse_[size_t(instrument) * 128 + note];
    const int shifted = int(note) - 12 * octaveShift_[instrument];
    return shifted >= 0 && shifted <= 95;
}

// Each instrument's octave shift (0..3 octaves down in the cells) that keeps
// the most of its notes, the smallest among equals. False when every shift
// is 0: the pass just made is the conversion.
bool ConvXM::chooseOctaveShifts() {
    octaveShiftsChosen_ = true;
    bool any = false;
    for (int n = 1; n <= kMaxXmInstruments && !noteUse_.empty(); ++n) {
        const uint32_t* use = &noteUse_[size_t(n) * 128];
        uint64_t best = 0;
        for (int k = 0; k <= kMaxOctaveShift; ++k) {
            uint64_t kept = 0;
            for (int note = 12 * k; note < 96 + 12 * k && note < 128; ++note) kept += use[note];
            if (kept > best) {
                best = kept;
                octaveShift_[n] = int8_t(k);
            }
        }
        if (octaveShift_[n] != 0) any = true;
    }
    return any;
}

int ConvXM::findPlayingChannel(int channel, uint8_t note) const {
    for (int e = 0; e < channels_; ++e) {
        if (xm_[e].owner == channel && xm_[e].note == note + 1) return e;
    }
    return -1;
}

void ConvXM::noteOff(int channel, uint8_t note) {
    int e = findPlayingChannel(channel, note);
    if (e < 0) return;
    XmChannel& ch = xm_[e];
    if (ch.timer != 0) return; // a timed drum note: the timer ends it
    if (midiChannels_[channel - 1].hold) {
        ch.releasedUnderHold = 1; // the pedal's release ends it
        return;
    }
    ch.queue.clear();
    ch.clearNote();
    // Written in the first row, from this one on, whose cell has no note.
    ch.queueCommand(CmdKeyOff, 0);
}

int ConvXM::noteOn(int row, int channel, uint8_t note, uint8_t written, uint8_t velocity, uint8_t startVol) {
    MidiChannel& mc = midiChannels_[channel - 1];
    int e = findPlayingChannel(channel, note); // the same note struck again restarts there
    const bool struckAgain = e >= 0;
    if (struckAgain) {
        current_ = e;
    } else {
        e = AllocateChannel(channel, row);
    }
    if (e < 0) {
        ++stats_.lostNoChannel;
        return 1;
    }
    if (isDrumChannel(channel) && MapDrumNote(channel, note, e) == DrumMapping::NoSample) {
        ++stats_.lostDrums;
        return 1;
    }
    if (mc.instrument == 0) {
        ++stats_.lostNoInstrument;
        if (mc.missingProgram != 0) ++stats_.lostPerProgram[mc.missingProgram - 1];
        return 1;
    }
    PatternCell& cell = cellAt(row, e);
    // Struck again in the row where it started, the note's cell already
    // holds it: the two merge into one note.
    if (struckAgain && cell.hasNote() && cell.note != kKeyOffNote) ++stats_.mergedNotes;
    else ++stats_.notes;
    cell.note = uint8_t(written + 1);
    if (!isDrumChannel(channel)) cell.note = uint8_t(cell.note - 12 * octaveShift_[mc.instrument]);
    cell.instrument = mc.instrument;
    cell.volume = uint8_t((startVol >> 1) + kVolumeSetBase);

    XmChannel& ch = xm_[e];
    ch.queue.clear();
    ch.owner = uint8_t(channel);
    ch.note = uint8_t(note + 1);
    ch.velocity = uint8_t(velocity + 1);
    ch.volume = startVol;
    if (mc.wheel != 0 && !startBend(e, channel, cell)) return 0;
    if (!isDrumChannel(channel) && settings_.Pan) ch.queueCommand(CmdPan, mc.pan);
    if (mc.modulation != 0) setModulationFor(e);
    return 1;
}

int ConvXM::AllocateChannel(int channel, int row) {
    int chosen = -1;
    // A channel that last served this MIDI channel is reused first, whatever the mask.
    if (!countingPass_) {
        for (int e = 0; e < channels_ && chosen < 0; ++e) {
            if (xm_[e].owner == channel && !xm_[e].sounding() && !cellAt(row, e).hasNote()) chosen = e;
        }
    }
    const uint32_t mask = settings_.ChanMask[channel - 1];
    for (int e = 0; e < channels_ && chosen < 0; ++e) {
        if (((mask >> e) & 1) && !xm_[e].sounding() && !cellAt(row, e).hasNote()) chosen = e;
    }
    if (chosen < 0) return -1;
    usedChannels_ = std::max<uint16_t>(usedChannels_, uint16_t(chosen + 1));
    current_ = chosen;
    return chosen;
}

int ConvXM::startBend(int e, int channel, PatternCell& cell) {
    const MidiChannel& mc = midiChannels_[channel - 1];
    NoteStartBend bend = noteStartBend(mc.wheel, speed_, mc.bendRange, cell.note, !isDrumChannel(channel));
    if (bend.position > kMaxBendPerTick || bend.position < -kMaxBendPerTick) {
        if (!settings_.LimitBends) {
            setPitchErrorName(channel, mc.wheel, mc.bendRange);
            return 0;
        }
        // The transposition takes the whole semitones; what one parameter
        // cannot start with is left out, and the position is where the note is.
        ++stats_.bendsLimited;
        const int32_t start = std::clamp(bend.start, -kMaxBendPerTick, kMaxBendPerTick);
        bend.position -= bend.start - start;
        bend.start = start;
    }
    XmChannel& ch = xm_[e];
    ch.bendPosition = int16_t(bend.position);
    // The whole semitones are played as a transposed note; portamento does the rest.
    cell.note = uint8_t(cell.note + bend.semitones);
    ch.queueCommand(CmdBendStart, int16_t(bend.start));
    return 1;
}

void ConvXM::endNote(XmChannel& ch) {
    ch.queue.clear();
    ch.clearNote();
    ch.queueCommand(CmdKeyOff, 0);
}

void ConvXM::startTimer(int e, long double seconds) {
    xm_[e].timer = seconds;
    timersMayRun_ = true;
}

long double ConvXM::rowSeconds() {
    if (speed_ != rowSecondsSpeed_ || bpm_ != rowSecondsBpm_) {
        // One row lasts 2.5 * speed / BPM seconds.
        rowSeconds_ = 1.0L / ((bpm_ * 24.0L) / (speed_ * 60.0L));
        rowSecondsSpeed_ = speed_;
        rowSecondsBpm_ = bpm_;
    }
    return rowSeconds_;
}

void ConvXM::AdvanceTimers() {
    // Most rows of most songs have no timed note: nothing to count down.
    if (!timersMayRun_ || speed_ == 0 || bpm_ == 0) return;
    const long double rowLength = rowSeconds();
    bool running = false;
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (ch.timer == 0) continue;
        ch.timer -= rowLength;
        if (ch.timer <= 0) {
            ch.timer = 0;
            endNote(ch);
        } else {
            running = true;
        }
    }
    timersMayRun_ = running;
}

void ConvXM::EndTimedNotes() {
    if (patterns_.empty()) return;
    const size_t last = patterns_.size() - 1;
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (ch.timer == 0) continue;
        patterns_.cell(last, kPatternRows - 1, e).note = kKeyOffNote;
        ch.note = 0;
    }
}

} // namespace korven
