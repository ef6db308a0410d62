// Process-wide error state of conversion, instrument-file and module failures.
// Thread-local so that several conversions can run on separate threads, each
// seeing its own code, exactly as one process would.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

namespace korven {

// Code of the last conversion, instrument-file or module failure.
extern constinit thread_local int16_t LastError;
// The argument that some messages show: a file name or a channel text
// (a whole path of the platform).
extern constinit thread_local char LastErrorName[PATH_MAX];

void setLastError(int16_t code);
void setLastError(int16_t code, const std::string& name);

} // namespace korven
