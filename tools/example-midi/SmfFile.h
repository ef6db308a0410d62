// The bytes of a format 1 Standard MIDI File made of the given tracks.
#pragma once

#include <cstdint>
#include <vector>

#include "SmfTrack.h"

namespace korven::example {

std::vector<uint8_t> smfFileBytes(const std::vector<SmfTrack>& tracks, uint16_t ticksPerQuarter);

} // namespace korven::example
