// Decoder of the IST bit-packed sample data. Bits come least significant
// first from 16-bit little-endian words of the file.
//
// 8-bit packing, per byte: a sign bit s; then a bit b. b = 1: v is the next
// 3 bits (least significant first). b = 0: v = 8, then bits are read until
// a 1 arrives, adding 16 for each 0 up to eight of them (a ninth 0 also ends
// the run), then v += the next 4 bits. The byte is v, or v XOR 255 when s is
// set; it is a signed difference from the previous value.
//
// 16-bit packing, per value: a low byte of 8 bits, most significant first,
// stored as it is; then a high byte coded as one 8-bit-packing byte, the
// signed difference of the high bytes.
#pragma once

#include "InstrumentReader.h"

namespace korven {

// Fills the sample buffer with 512 decoded bytes: 512 differences for the
// 8-bit packing, 256 (low byte, high difference) pairs for the 16-bit one.
void decodeIstPacked8(InstrumentReader& r);
void decodeIstPacked16(InstrumentReader& r);

} // namespace korven
