/*
 * Keeps a code, a name and an errno for the calling thread's last failure and turns the errno into
 * a message line. Both setLastError() overloads clear the errno, so that the reason of an earlier
 * system call can't show up with a newer failure.
 */
#include "ErrorState.h"

#include <algorithm>
#include <cstring>

namespace korven {

constinit thread_local int16_t LastError = 0;
constinit thread_local char LastErrorName[PATH_MAX] = {};

constinit thread_local int LastErrorErrno = 0;

void setLastError(int16_t code) {
    LastError = code;
    LastErrorErrno = 0;
}

void setLastError(int16_t code, const std::string& name) {
    LastError = code;
    LastErrorErrno = 0;
    // A longer name is cut to leave room for the NUL.
    size_t n = std::min(name.size(), sizeof(LastErrorName) - 1);
    std::memcpy(LastErrorName, name.data(), n);
    LastErrorName[n] = '\0';
}

} // namespace korven

namespace korven {

void setLastSystemError(int16_t code, const std::string& name, int errnum) {
    setLastError(code, name);
    // Must follow setLastError(), which zeroes it.
    LastErrorErrno = errnum;
}

std::string lastSystemReasonLine() {
    if (LastErrorErrno == 0) return {};
    char buf[256];
    // The GNU strerror_r: thread-safe, returns the text (not always in buf).
    const char* text = ::strerror_r(LastErrorErrno, buf, sizeof buf);
    return std::string("\n") + LastErrorName + ": " + text;
}

} // namespace korven
