/*
 * Keeps waiting commands packed at the front of a fixed array, with CmdNone marking the free tail.
 * empty() and size() look no further than the first free slot, so an edit must never leave a gap.
 */
#include "ChannelState.h"

namespace korven {

void CommandQueue::push(uint16_t type, int16_t value) {
    for (Command& c : slots_) {
        if (c.type == CmdNone) {
            c = {type, value};
            return;
        }
    }
}

void CommandQueue::putKeyOff() { slots_[0] = {CmdKeyOff, 0}; }

// With bend and pan queued, a new pan overwrites slot 1 and so keeps its place in line.
void CommandQueue::replace(uint16_t type, int16_t value) {
    for (Command& c : slots_) {
        if (c.type == CmdNone || c.type == type) {
            c = {type, value};
            return;
        }
    }
}

void CommandQueue::pop() {
    for (int i = 0; i + 1 < kSlots; ++i) slots_[i] = slots_[i + 1];
    slots_[kSlots - 1] = {};
}

void CommandQueue::pushFront(uint16_t type, int16_t value) {
    for (int i = kSlots - 1; i > 0; --i) slots_[i] = slots_[i - 1];
    slots_[0] = {type, value};
}

// Compacts in place: kept never passes the slot being read, so no unread command is overwritten.
void CommandQueue::remove(uint16_t type) {
    int kept = 0;
    for (const Command& c : slots_) {
        if (c.type != type) slots_[kept++] = c;
    }
    while (kept < kSlots) slots_[kept++] = {};
}

void CommandQueue::clear() {
    for (Command& c : slots_) c = {};
}

bool CommandQueue::holds(uint16_t type) const {
    for (const Command& c : slots_) {
        if (c.type == type) return true;
    }
    return false;
}

int CommandQueue::size() const {
    int n = 0;
    while (n < kSlots && slots_[n].type != CmdNone) ++n;
    return n;
}

} // namespace korven
