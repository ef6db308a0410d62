// The conversion pass's tempo: SetTempo, the exact tempo's queued speed and
// BPM, and the pitch bends rescaled when the speed changes.
#include "ConvXM.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "PitchBend.h"
#include "TempoConversion.h"
#include "engine/module/ConversionErrorCodes.h"
#include "platform/ErrorState.h"

namespace korven {

int ConvXM::SetTempo(int32_t rowsPerMinute, long double exactRowsPerMinute) {
    const bool narrow = settings_.Pitch || settings_.Modulation;
    TempoChoice choice = chooseSpeedAndBpm(rowsPerMinute, narrow);
    if (choice.error) {
        setLastError(choice.error);
        return 0;
    }
    // Until the first note the tempo is the module's own default.
    if (stats_.notes == 0) {
        header_.defaultSpeed = choice.speed;
        header_.defaultBpm = choice.bpm;
    }
    if (settings_.ExactTempo) {
        queueExactSpeed(choice, exactRowsPerMinute, narrow);
    } else {
        tempoQueue_.push(CmdTempo, int16_t(choice.speed));
        tempoQueue_.push(CmdTempo, int16_t(choice.bpm));
    }
    uint16_t oldSpeed = speed_;
    speed_ = choice.speed;
    bpm_ = choice.bpm;
    return rescaleBends(oldSpeed);
}

// The exact tempo queues the speed alone, and only when it changes (or
// first in a pass, so that row 0 states it); the BPM follows row by row.
// The speed stays while two shared BPMs lie around the tempo at it: a speed
// change needs a row with room for two commands. A speed other than the
// searched one also sets the BPM the conversion works with (vibrato speed,
// drum note timers) to the exact tempo's.
void ConvXM::queueExactSpeed(TempoChoice& choice, long double exactRowsPerMinute, bool narrowRange) {
    const uint16_t current = exactTempo_.queuedSpeed() ? exactTempo_.queuedSpeed() : choice.speed;
    const uint16_t exactSpeed = exactTempoSpeed(current, exactRowsPerMinute, narrowRange);
    if (exactSpeed != choice.speed) {
        const long double bpm = std::round(exactRowsPerMinute * exactSpeed / 24);
        choice.bpm = uint16_t(std::clamp<long double>(bpm, kMinScaledBpm / 24, kMaxScaledBpm / 24));
        choice.speed = exactSpeed;
    }
    if (exactSpeed != exactTempo_.queuedSpeed()) {
        queueExactCommand(int16_t(exactSpeed));
        exactTempo_.speedQueued(exactSpeed);
    }
}

// Only the newest speed and the newest BPM matter: one that still waits is
// replaced, so that the queue never fills with tempo commands.
void ConvXM::queueExactCommand(int16_t value) {
    for (int i = 0; i < CommandQueue::kSlots; ++i) {
        Command& c = tempoQueue_.slot(i);
        if (c.type == CmdTempo && (c.value >= 32) == (value >= 32)) {
            c.value = value;
            return;
        }
    }
    tempoQueue_.push(CmdTempo, value);
}

// The BPM of one row: the speed and BPM it plays at are those of the
// commands still waiting in the global queue, else those written before.
void ConvXM::queueExactBpm(uint32_t absoluteRow) {
    uint16_t speed = exactTempo_.moduleSpeed() ? exactTempo_.moduleSpeed() : header_.defaultSpeed;
    uint16_t bpm = exactTempo_.moduleBpm() ? exactTempo_.moduleBpm() : header_.defaultBpm;
    for (int i = 0; i < CommandQueue::kSlots; ++i) {
        const Command& c = tempoQueue_.slot(i);
        if (c.type != CmdTempo) continue;
        if (c.value >= 32) bpm = uint16_t(c.value);
        else if (c.value > 0) speed = uint16_t(c.value);
    }
    const uint16_t wanted = exactTempo_.bpmForRow(absoluteRow, speed, bpm);
    if (wanted != bpm || exactTempo_.moduleBpm() == 0) queueExactCommand(int16_t(wanted));
}

// The vibrato speed and the portamento per tick both depend on the speed:
// vibratos, running or still waiting for a cell, are asked for again, and
// bends, held or still waiting in a queue, are rescaled so that each note keeps its pitch. Vibratos exist only
// when modulation is converted; bends are rescaled whenever pitch is.
int ConvXM::rescaleBends(uint16_t oldSpeed) {
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        if (ch.vibrato || ch.queue.holds(CmdVibrato)) setModulationFor(e);
        if (!rescaleBend(ch.bendPosition, oldSpeed)) return failRescaledBend(ch);
        for (int i = 0; i < CommandQueue::kSlots; ++i) {
            Command& cmd = ch.queue.slot(i);
            if (cmd.type != CmdBend && cmd.type != CmdBendStart) continue;
            if (!rescaleBend(cmd.value, oldSpeed)) return failRescaledBend(ch);
        }
    }
    return 1;
}

// Portamento per tick at the old speed to the same pitch at the current one:
// (value x (old speed - 1), kept to 16 bits) / (new speed - 1). False when
// the result is beyond one effect parameter.
bool ConvXM::rescaleBend(int16_t& value, uint16_t oldSpeed) {
    if (value == 0 || oldSpeed == speed_ || oldSpeed < 2 || speed_ < 2) return true;
    const int32_t product = int32_t(value) * (int32_t(oldSpeed) - 1);
    const int16_t scaled = int16_t(product);
    int32_t g = int32_t(scaled) / (int32_t(speed_) - 1);
    if (g > kMaxBendPerTick || g < -kMaxBendPerTick) {
        if (!settings_.LimitBends) return false;
        // A position beyond one parameter is a bend the rows slide to at
        // the largest step: it is kept, in full.
        ++stats_.bendsLimited;
        g = std::clamp<int32_t>(product / (int32_t(speed_) - 1), INT16_MIN, INT16_MAX);
    }
    value = int16_t(g);
    return true;
}

int ConvXM::failRescaledBend(const XmChannel& ch) {
    char name[16];
    std::snprintf(name, sizeof(name), "%d.", int(ch.owner));
    setLastError(ConvErrPitchBend, name);
    return 0;
}

} // namespace korven
