// The quantised event store: what AddEvent keeps, counts and thins.
#include <algorithm>
#include <new>

#include "MidiFile.h"

namespace korven {

void MIDIfile::reachBlock(uint32_t block) {
    // Blocks past the cap are never needed: such a file is refused by the
    // conversion, which only has to see that the cap was reached.
    const uint32_t cap = settings_.LongPatterns ? kMaxLongStoredBlocks : kMaxStoredBlocks;
    size_t wanted = size_t(std::min<uint32_t>(block, cap - 1)) + 1;
    if (blocks_.size() < wanted) {
        blocks_.resize(wanted);
        blockCount = uint16_t(blocks_.size());
    }
}

void MIDIfile::beginTrack() {
    for (auto& kind : thinned_)
        for (ThinnedSlot& slot : kind) slot = ThinnedSlot{};
    rpnSelected_ = 0;
}

uint32_t MIDIfile::appendEvent(uint32_t block, uint32_t row, uint8_t kindChannel, uint8_t data1, uint8_t data2) {
    if (block >= blocks_.size()) return kNoEvent;
    // Indices are 32-bit with one value reserved for "none".
    if (events_.size() >= size_t(kNoEvent)) throw std::bad_alloc();
    uint32_t index = uint32_t(events_.size());
    events_.push_back(MidiEvent{kindChannel, data1, data2, kNoEvent});
    RowBlock& rows = blocks_[block];
    if (rows.first[row] == kNoEvent)
        rows.first[row] = index;
    else
        events_[rows.last[row]].next = index;
    rows.last[row] = index;
    return index;
}

void MIDIfile::AddEvent(uint32_t block, uint32_t row, uint8_t channel, uint8_t kind, uint8_t data1,
                        uint8_t data2) {
    int thinnedKind = -1;
    if (kind == KindController) {
        if (data2 > 127) data2 = 127;
        switch (data1) {
        case 1:
            if (!settings_.Modulation) return;
            ++info.modulation;
            thinnedKind = ThinModulation;
            break;
        case 6: // data entry: only the pitch bend sensitivity is wanted
            if (!(rpnSelected_ && rpnNumber_ == 0)) return;
            kind = KindBendRange;
            data1 = 0;
            rpnSelected_ = 0;
            break;
        case 7:
            if (!settings_.Volume) return;
            ++info.volume;
            break;
        case 10:
            if (!settings_.Pan) return;
            ++info.pan;
            thinnedKind = ThinPan;
            break;
        case 11:
            if (!settings_.Expression) return;
            ++info.expression;
            break;
        case 64:
            if (!settings_.Hold) return;
            ++info.hold;
            thinnedKind = ThinHold;
            break;
        case 120: // all sound off
        case 121: // reset all controllers
        case 123: // all notes off
            break;
        default:
            return;
        }
    } else if (kind == KindNoteOn) {
        if (data2 > 0) ++info.notes;
    } else if (kind == KindPitchWheel) {
        if (!settings_.Pitch) return;
        ++info.pitch;
        thinnedKind = ThinPitch;
    }

    bool channelEvent = channel >= 1 && channel <= 16;
    if (channelEvent) channelMask_ = uint16_t(channelMask_ | (1u << (channel - 1)));

    ThinnedSlot* slot = (thinnedKind >= 0 && channelEvent) ? &thinned_[thinnedKind][channel - 1] : nullptr;
    if (slot && slot->event != kNoEvent && slot->block == block && slot->row == row) {
        // Same row: the later value wins (for the pitch wheel only its most
        // significant bits; the earlier least significant ones stay).
        events_[slot->event].data2 = data2;
        return;
    }
    uint8_t kindChannel = uint8_t(((kind - 8) << 4) | (channelEvent ? channel - 1 : 0));
    uint32_t index = appendEvent(block, row, kindChannel, data1, data2);
    if (slot && index != kNoEvent) *slot = ThinnedSlot{index, block, row};
}

} // namespace korven
