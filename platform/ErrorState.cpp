#include "ErrorState.h"

#include <algorithm>
#include <cstring>

namespace korven {

constinit thread_local int16_t LastError = 0;
constinit thread_local char LastErrorName[PATH_MAX] = {};

void setLastError(int16_t code) { LastError = code; }

void setLastError(int16_t code, const std::string& name) {
    LastError = code;
    size_t n = std::min(name.size(), sizeof(LastErrorName) - 1);
    std::memcpy(LastErrorName, name.data(), n);
    LastErrorName[n] = '\0';
}

} // namespace korven
