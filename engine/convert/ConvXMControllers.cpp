// Controllers, pitch wheel and the channel-mode messages.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ConvXM.h"
#include "PitchBend.h"
#include "engine/module/ConversionErrorCodes.h"
#include "platform/ErrorState.h"

namespace korven {

void ConvXM::QueueForChannel(int channel, uint16_t type, int16_t value) {
    if (channel == 0) {
        tempoQueue_.push(type, value);
        return;
    }
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (ch.sounding() && ch.owner == channel) ch.queueCommand(type, value);
    }
}

// Volume x expression x boost, in 1/128 steps of full volume: the product
// in 32 bits, the division by 100 on its 16-bit result.
int16_t ConvXM::channelFactor(const MidiChannel& mc) const {
    int32_t product = int32_t(mc.volume) * int32_t(mc.expression) * (int32_t(settings_.VolumeBoost) + 100);
    return int16_t(int16_t(product >> 7) / 100);
}

void ConvXM::SetVolume(int row, int channel, uint8_t value, bool expression) {
    MidiChannel& mc = midiChannels_[channel - 1];
    (expression ? mc.expression : mc.volume) = uint8_t(value + 1);
    if (settings_.VelocityCurve) {
        setCurvedVolume(row, channel, mc);
        return;
    }
    int32_t factor = std::min<int32_t>(channelFactor(mc), 128);
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (!ch.sounding() || ch.owner != channel) continue;
        int32_t g = factor * ch.velocity;
        if ((ch.volume >> 1) == (g >> 8)) continue; // the volume column would not change
        ch.volume = uint8_t(g >> 7);
        cellAt(row, e).volume = uint8_t((g >> 8) + kVolumeSetBase);
    }
}

// On the General MIDI curve a sounding note's volume follows from its
// velocity and the channel's new volume and expression alone.
void ConvXM::setCurvedVolume(int row, int channel, const MidiChannel& mc) {
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (!ch.sounding() || ch.owner != channel) continue;
        const uint8_t l = curvedVolume(mc, ch.velocity);
        if ((ch.volume >> 1) == (l >> 1)) continue; // the volume column would not change
        ch.volume = l;
        cellAt(row, e).volume = uint8_t((l >> 1) + kVolumeSetBase);
    }
}

bool ConvXM::vibratoParameter(int channel, uint8_t m, uint8_t& param) const {
    // The vibrato speed follows the square root of the modulation over the row rate.
    int32_t speedPart = 0;
    uint16_t ticksRate = uint16_t(speed_ * bpm_);
    if (ticksRate != 0) {
        long double root = std::sqrt(m * 500.0L / ticksRate);
        speedPart = int32_t(std::min(15.0L, std::trunc(root))) << 4;
    }
    const MidiChannel& mc = midiChannels_[channel - 1];
    if (!isProgramInstrument(mc.instrument)) return false;
    int16_t sensitivity = settings_.ModSens[stats_.instrumentCode[mc.instrument] - 1];
    if (sensitivity == 0) return false;
    int16_t depth = int16_t(int16_t(sensitivity * m) >> 6);
    param = uint8_t(speedPart + depth + 1); // the depth is never 0
    return true;
}

void ConvXM::SetModulation(int channel, uint8_t m) {
    if (m == 0) {
        stopVibrato(channel);
        return;
    }
    uint8_t param = 0;
    if (!vibratoParameter(channel, m, param)) return;
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (!ch.sounding() || ch.owner != channel) continue;
        if (ch.lastVibrato != param) {
            ch.queue.replace(CmdVibrato, param);
            ch.lastVibrato = param;
        }
    }
}

// Modulation 0 ends the vibrato of the channel's sounding notes from this row
// on, whatever their instrument now is: a vibrato still waiting for a cell
// would set the flag again, and the next modulation must ask anew even for
// the parameter it had before.
void ConvXM::stopVibrato(int channel) {
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (!ch.sounding() || ch.owner != channel) continue;
        ch.queue.remove(CmdVibrato);
        ch.vibrato = 0;
        ch.lastVibrato = 0;
    }
}

void ConvXM::setModulationFor(int e) {
    XmChannel& ch = xm_[e];
    if (ch.owner == 0) return;
    uint8_t param = 0;
    if (!vibratoParameter(ch.owner, midiChannels_[ch.owner - 1].modulation, param)) return;
    ch.queue.replace(CmdVibrato, param);
    ch.lastVibrato = param;
}

void ConvXM::SetHold(int channel, uint8_t value) {
    MidiChannel& mc = midiChannels_[channel - 1];
    mc.hold = uint8_t((value >> 6) & 1);
    if (mc.hold) return;
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (ch.owner != channel || !ch.releasedUnderHold) continue;
        ch.queue.clear();
        ch.clearNote();
        ch.timer = 0; // the note is over: its drum timer must not cut a later note
        ch.queue.putKeyOff();
    }
}

void ConvXM::AllNotesOff(int row, int channel, bool respectPedal) {
    const MidiChannel& mc = midiChannels_[channel - 1];
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (ch.owner != channel || !ch.sounding()) continue;
        if (mc.hold && respectPedal) {
            ch.releasedUnderHold = 1;
            continue;
        }
        PatternCell& cell = cellAt(row, e);
        cell.clear();
        cell.note = kKeyOffNote;
        ch.queue.clear();
        ch.clearNote();
        ch.timer = 0;
    }
}

void ConvXM::ResetControllers(int row, int channel) {
    MidiChannel& mc = midiChannels_[channel - 1];
    mc.modulation = 0;
    mc.pan = 64;
    mc.bendRange = uint8_t(settings_.PitchRange & 0xFF);
    // Sounding notes glide back to the unbent pitch; the stored wheel value
    // stays, so notes started later still get it.
    QueueForChannel(channel, CmdBend, 0);
    SetModulation(channel, 0);
    SetVolume(row, channel, uint8_t(settings_.DefVolume), false);
    SetVolume(row, channel, uint8_t(settings_.DefExpression), true);
    QueueForChannel(channel, CmdPan, 64);
    SetHold(channel, 0);
}

void ConvXM::setPitchErrorName(int channel, int16_t wheel, uint8_t bendRange) {
    char name[96];
    std::snprintf(name, sizeof(name), "%d.\n(Pitch Wheel: %d, Pitch Wheel Range: +/- %d semi-tones)", channel,
                  int(wheel), int(bendRange));
    setLastError(ConvErrPitchBend, name);
}

int ConvXM::PitchWheel(int channel, int16_t wheel) {
    const MidiChannel& mc = midiChannels_[channel - 1];
    int32_t target = bendTarget(wheel, speed_, mc.bendRange);
    if (target > kMaxBendPerTick || target < -kMaxBendPerTick) {
        // LimitBends: the row's render splits a slide beyond one effect
        // parameter over the rows that follow, at the largest step.
        if (!settings_.LimitBends) {
            setPitchErrorName(channel, wheel, mc.bendRange);
            return 0;
        }
        ++stats_.bendsLimited;
    }
    QueueForChannel(channel, CmdBend, int16_t(target));
    return 1;
}

} // namespace korven
