#include "AllocatorTuning.h"

#include <cstdlib> // defines __GLIBC__ with the C library that has the settings

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korven::cli {

namespace {

#if defined(__GLIBC__)
// Blocks up to this size come from the heaps, which keep them for reuse,
// rather than from mappings of their own that are unmapped when freed.
constexpr int kMmapThreshold = 32 * 1024 * 1024;
// A heap gives memory back only when this much is free at its top.
constexpr int kTrimThreshold = 256 * 1024 * 1024;
// A heap that must grow takes this much more than it needs at once.
constexpr int kTopPad = 4 * 1024 * 1024;
#endif

} // namespace

void tuneAllocatorForBatches() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
#endif
}

} // namespace korven::cli
