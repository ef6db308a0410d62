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

// errno of a failed system call behind LastError (0 when none): the reason
// that the messages of write failures show below their own text.
extern constinit thread_local int LastErrorErrno;

// Both set LastErrorErrno to 0.
void setLastError(int16_t code);
void setLastError(int16_t code, const std::string& name);
// A failure of a system call on the file name, with its errno.
void setLastSystemError(int16_t code, const std::string& name, int errnum);

// "\n<LastErrorName>: <the system's text for LastErrorErrno>", or "" when
// LastErrorErrno is 0: the second line of a write failure's message.
std::string lastSystemReasonLine();

} // namespace korven
