// Writes the queued commands of one row into its cells: key offs first, then
// each XM channel's effects, then the tempo changes into whatever effect
// columns are left. Commands that find no room wait for a later row.
#include "ConvXM.h"

namespace korven {

namespace {

constexpr int kMaxEffectParameter = 255;

// Speeds are below 32 and BPMs from 32 on: a newer value of the same kind
// may replace an older one written in the same row.
bool sameTempoKind(int a, int b) { return (a < 32) == (b < 32); }

} // namespace

void ConvXM::RenderRow(int row) {
    renderKeyOffs(row);
    if (countingPass_) return;
    renderChannelCommands(row);
    renderTempo(row);
}

void ConvXM::renderKeyOffs(int row) {
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        PatternCell& cell = cellAt(row, e);
        if (ch.queue.front().type == CmdKeyOff && !cell.hasNote()) {
            cell.note = kKeyOffNote;
            ch.queue.clear();
        }
    }
}

void ConvXM::renderChannelCommands(int row) {
    for (int e = 0; e < channels_; ++e) {
        XmChannel& ch = xm_[e];
        PatternCell& cell = cellAt(row, e);
        while (!ch.queue.empty()) {
            if (!cell.effectFree() && !cell.volumeFree()) break;
            if (!renderCommand(ch, cell)) break;
            ch.queue.pop();
        }
    }
}

// True when the first command was written (or needs no cell) and is done.
bool ConvXM::renderCommand(XmChannel& ch, PatternCell& cell) {
    const Command& cmd = ch.queue.front();
    if (!cell.effectFree()) {
        // Only a pan fits the volume column.
        if (cmd.type != CmdPan) return false;
        cell.volume = uint8_t(kVolumePanningBase + (cmd.value >> 3));
        return true;
    }
    switch (cmd.type) {
    case CmdBend: {
        int32_t d = int32_t(cmd.value) - ch.bendPosition;
        // A swing from one end of the range to the other asks for more than
        // one parameter can hold: the step is split over the following rows.
        if (d > kMaxEffectParameter || d < -kMaxEffectParameter) {
            int32_t step = d > 0 ? kMaxEffectParameter : -kMaxEffectParameter;
            cell.setEffect(d > 0 ? FxPortamentoUp : FxPortamentoDown, uint8_t(kMaxEffectParameter));
            ch.bendPosition = int16_t(ch.bendPosition + step);
            return false;
        }
        if (d > 0) cell.setEffect(FxPortamentoUp, uint8_t(d));
        if (d < 0) cell.setEffect(FxPortamentoDown, uint8_t(-d));
        ch.bendPosition = cmd.value;
        return true;
    }
    case CmdBendStart:
        if (cmd.value > 0) cell.setEffect(FxPortamentoUp, uint8_t(cmd.value));
        if (cmd.value < 0) cell.setEffect(FxPortamentoDown, uint8_t(-cmd.value));
        return true;
    case CmdVibrato:
        cell.setEffect(FxVibrato, uint8_t(cmd.value));
        ch.vibrato = 1;
        return true;
    case CmdPan:
        cell.setEffect(FxSetPanning, uint8_t(cmd.value * 2));
        return true;
    default:
        return false; // a key off waiting for a cell without a note
    }
}

void ConvXM::renderTempo(int row) {
    auto targetFor = [&](int16_t value, int skip) {
        for (int e = 0; e < channels_; ++e) {
            const PatternCell& cell = cellAt(row, e);
            if (e != skip && (cell.effectFree() || (cell.effect == FxSetSpeedOrBpm && cell.hasParameter &&
                                                    sameTempoKind(cell.parameter, value))))
                return e;
        }
        return -1;
    };
    // The exact tempo writes a new speed in a row that takes its BPM as
    // well: a row at the new speed and the old BPM puts the clocks off. It
    // waits a few rows for one; then the steering catches up what it cost.
    if (settings_.ExactTempo && tempoQueue_.size() >= 2 && tempoQueue_.front().value < 32) {
        const int speedCell = targetFor(tempoQueue_.front().value, -1);
        const bool both = speedCell >= 0 && targetFor(tempoQueue_.slot(1).value, speedCell) >= 0;
        if (!both && ++speedWaited_ <= kSpeedWaitRows) return;
    }
    speedWaited_ = 0;
    while (!tempoQueue_.empty()) {
        const int16_t value = tempoQueue_.front().value;
        int target = targetFor(value, -1);
        if (target < 0 && settings_.ExactTempo) target = takePanCell(row);
        if (target < 0) return; // the rest waits for the next row
        cellAt(row, target).setEffect(FxSetSpeedOrBpm, uint8_t(value));
        exactTempo_.written(value);
        tempoQueue_.pop();
    }
}

// The exact tempo's command goes before a pan: a row at the wrong BPM puts
// every player's clock off, a pan a row late is not heard. The pan waits
// first in its channel's queue. -1 when no cell of the row holds a pan.
int ConvXM::takePanCell(int row) {
    for (int e = 0; e < channels_; ++e) {
        PatternCell& cell = cellAt(row, e);
        if (cell.effect != FxSetPanning || !cell.hasParameter || xm_[e].queue.front().type == CmdKeyOff) continue;
        xm_[e].queue.pushFront(CmdPan, int16_t(cell.parameter >> 1));
        cell.setEffectWithoutParameter(FxNone);
        return e;
    }
    return -1;
}

void ConvXM::ContinueVibrato(int row) {
    for (int e = 0; e < channels_; ++e) {
        if (!xm_[e].vibrato) continue;
        PatternCell& cell = cellAt(row, e);
        if (cell.effectFree()) {
            cell.setEffectWithoutParameter(FxVibrato);
        } else if (cell.volumeFree() && cell.effect != FxVibrato) {
            cell.volume = kVolumeVibrato;
        }
    }
}

} // namespace korven
