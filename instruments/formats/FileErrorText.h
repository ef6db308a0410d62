// Codes and messages of instrument and sample file failures. The operations
// set LastError (and LastErrorName where the message names a file) and return
// 0; the caller shows FileErrorText() in its error dialog.
#pragma once

#include <cstdint>

namespace korven {

namespace FileError {
inline constexpr int16_t CantCreate = 1;        // "Can't create the file"
inline constexpr int16_t CantOpen = 2;          // names the file
inline constexpr int16_t NotXi = 3;             // names the file
inline constexpr int16_t OutOfMemory = 5;
inline constexpr int16_t NoMoreSamples = 10;    // a normal end, never shown
inline constexpr int16_t UnexpectedEnd = 11;    // names the file
inline constexpr int16_t CantCreateTemp = 12;   // names the temporary file
inline constexpr int16_t TempNotCopied = 13;    // names the temporary file that holds the result
inline constexpr int16_t UnsupportedWave = 14;
inline constexpr int16_t NotWave = 15;
inline constexpr int16_t NotMono = 16;
} // namespace FileError

// The message for LastError, with LastErrorName in place of the file name.
// Formatted into one buffer per thread; valid until the next call.
const char* FileErrorText();

} // namespace korven
