// The libFuzzer target of one entry, named by KORVEN_FUZZ_ENTRY at build time.
#include <cstdio>
#include <cstdlib>

#include "FuzzEntries.h"

namespace {

korven::fuzz::EntryFunction entryFunction() {
    static const korven::fuzz::Entry* entry = korven::fuzz::findEntry(KORVEN_FUZZ_ENTRY);
    if (!entry) {
        std::fprintf(stderr, "no fuzz entry named %s\n", KORVEN_FUZZ_ENTRY);
        std::abort();
    }
    return entry->run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    entryFunction()(data, size);
    return 0;
}
