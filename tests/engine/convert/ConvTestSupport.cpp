/*
 * Gives test bodies the calling thread's last error code and name by value.
 */
#include "ConvTestSupport.h"

namespace korven::test {

int lastErrorCode() { return LastError; }
std::string lastErrorName() { return LastErrorName; }

} // namespace korven::test
