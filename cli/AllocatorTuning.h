// The C allocator's settings for korven-convert's runs.
#pragma once

namespace korven::cli {

// A batch converts file after file on each thread, and every conversion
// allocates and frees about the same blocks. By default the allocator hands
// freed memory back to the system at once and takes it again for the next
// file (trimming its heaps, mapping and unmapping its larger blocks, each
// time faulting the pages in anew and, with several threads, making every
// core drop its address translations). These settings keep up to a few
// hundred MiB for reuse instead; the process's peak memory stays what the
// largest file needs. Does nothing where the allocator has no such settings.
void tuneAllocatorForBatches();

} // namespace korven::cli
