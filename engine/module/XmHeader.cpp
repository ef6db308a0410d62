/*
 * Fills the header fields known at the start; channels, instruments, speed, tempo and the order
 * table are left zero.
 */
#include "XmHeader.h"

#include <cstring>

namespace korven {

XmHeader makeXmHeader(const char (&moduleName)[20], uint16_t blockCount) {
    XmHeader h{}; // every field zero
    std::memcpy(h.idText, kXmIdText, sizeof(h.idText));
    std::memcpy(h.moduleName, moduleName, sizeof(h.moduleName));
    h.endOfText = 0x1A;
    std::memcpy(h.trackerName, kXmTrackerName, sizeof(kXmTrackerName)); // with its zero byte
    h.version = kXmVersion;
    h.headerSize = kXmHeaderSize;
    h.songLength = blockCount;
    // Equals the song length only while each block has its own pattern.
    h.patterns = blockCount;
    h.flags = kXmFlagLinearFrequencies;
    return h;
}

} // namespace korven
