/*
 * Replays the song's order list to record which notes each instrument code plays, carrying the
 * last instrument of each channel from pattern to pattern. A pattern that occurs twice is walked
 * twice, because the instrument carried into it may differ.
 */
#include "PlayedNotes.h"

#include <algorithm>
#include <vector>

namespace korven {

void recordPlayedNotes(const XmHeader& header, const PatternStore& patterns, ConversionStats& stats) {
    for (auto& notes : stats.playedNotes) notes.reset();
    const size_t channels = patterns.channels();
    // The remainder below would divide by zero without channels.
    if (channels == 0) return;
    std::vector<uint8_t> lastInstrument(channels, 0);
    const int positions = std::min<int>(stats.songLength, kXmOrderEntries);
    for (int position = 0; position < positions; ++position) {
        const size_t index = header.order[position];
        if (index >= patterns.size()) continue;
        const std::vector<PatternCell>& cells = patterns.PatternAt(index).cells();
        for (size_t i = 0; i < cells.size(); ++i) {
            const PatternCell& cell = cells[i];
            // Cells lie row by row, so with 8 channels cell 19 belongs to channel 3.
            uint8_t& instrument = lastInstrument[i % channels];
            if (cell.instrument != 0) instrument = cell.instrument;
            if (cell.note == 0 || cell.note >= kKeyOffNote || instrument == 0 || instrument > kMaxXmInstruments)
                continue;
            const uint8_t code = stats.instrumentCode[instrument];
            // Bits count from 0: note 49 sets bit 48.
            if (code != 0) stats.playedNotes[code].set(size_t(cell.note - 1));
        }
    }
}

} // namespace korven
