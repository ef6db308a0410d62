// Opening a file that must be an ordinary file on disk: a FIFO, a device or
// a directory named as an input is refused before anything reads from it
// (opening a FIFO for reading would wait for a writer forever, and a device
// such as /dev/zero never ends).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BinaryFile.h"

namespace korven {

enum class RegularFileStatus {
    Ok,
    CantOpen,   // absent or not readable
    NotRegular, // a FIFO, a device, a socket or a directory
    TooLarge,   // larger than the limit given
};

// Opens path for reading when it is a regular file of at most maxBytes.
// The type is checked on the open descriptor, which is opened without
// waiting, so a FIFO is refused at once.
RegularFileStatus openRegularFile(const std::string& path, BinaryFile& file, uint64_t maxBytes = UINT64_MAX);

// Reads a regular file of at most maxBytes whole.
RegularFileStatus readRegularFile(const std::string& path, uint64_t maxBytes, std::string& out);

// "can't open the file", "not a regular file", "larger than N bytes".
std::string regularFileStatusText(RegularFileStatus status, uint64_t maxBytes = 0);

} // namespace korven
