#include "PatternOptimizer.h"

#include <vector>

#include "platform/Progress.h"

namespace korven {

uint16_t RemoveDuplicatePatterns(PatternStore& store, uint8_t* order, uint16_t songLength) {
    // Patterns do not change during the removal, so one hash per pattern
    // rules out nearly every unequal pair before any byte is compared. The
    // hashes follow the store's list order as patterns are removed.
    std::vector<uint64_t> hashes;
    hashes.reserve(store.size());
    for (size_t p = 0; p < store.size(); ++p) hashes.push_back(store.PatternAt(p).contentHash());

    uint16_t removed = 0;
    ProgInt progress(int16_t(songLength - 1), "Optimizing Patterns");
    for (int i = 0; i + 1 < songLength; ++i) {
        PumpMessage();
        for (int j = i + 1; j < songLength; ++j) {
            const size_t p = order[i];
            const size_t q = order[j];
            if (q == p || hashes[q] != hashes[p] || !store.PatternAt(q).sameCells(store.PatternAt(p))) continue;
            ++removed;
            store.remove(q);
            hashes.erase(hashes.begin() + std::ptrdiff_t(q));
            for (int k = j + 1; k < songLength; ++k) {
                if (order[k] > q) --order[k];
            }
            order[j] = order[i];
        }
        progress.Step();
    }
    return removed;
}

} // namespace korven
