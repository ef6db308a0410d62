/*
 * Forwards each call to the image and reports a false or null result as ConvErrMemory.
 */
#include "ModuleSink.h"

#include "ConversionErrorCodes.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

// Result is bool or a pointer; both test false on failure, and the value passes through unchanged.
template <class Result>
Result outOfMemoryUnless(Result result) {
    if (!result) setLastError(ConvErrMemory);
    return result;
}

} // namespace

bool ModuleImageSink::append(const void* bytes, uint32_t n) { return outOfMemoryUnless(image_.append(bytes, n)); }

uint8_t* ModuleImageSink::grow(uint32_t n) { return outOfMemoryUnless(image_.grow(n)); }

bool ModuleImageSink::appendZeros(uint32_t n) { return outOfMemoryUnless(image_.appendZeros(n)); }

} // namespace korven
