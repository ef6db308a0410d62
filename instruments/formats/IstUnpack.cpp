/*
 * Decodes packed sample data one full buffer at a time, drawing bits from the file through r.bits.
 * That word and mask persist between calls, so a buffer may end in the middle of a word and the
 * next call goes on from there.
 */
#include "IstUnpack.h"

namespace korven {

namespace {

// A short read keeps the bytes of the word that did not arrive, as the
// buffer does beyond the end of a file.
void readWord(InstrumentReader& r) {
    uint8_t bytes[2] = {uint8_t(r.bits.word), uint8_t(r.bits.word >> 8)};
    r.file.read(bytes, sizeof bytes);
    r.bits.word = uint16_t(bytes[0] | (bytes[1] << 8));
}

int nextBit(InstrumentReader& r) {
    r.bits.mask <<= 1;
    // The mask is shifted before use, so a starting mask of 0x8000 makes the first call load a
    // fresh word.
    if (r.bits.mask == 0x10000) {
        readWord(r);
        r.bits.mask = 1;
    }
    return (r.bits.word & r.bits.mask) ? 1 : 0;
}

int leastSignificantFirst(InstrumentReader& r, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value |= nextBit(r) << i;
    return value;
}

uint8_t decodePackedByte(InstrumentReader& r) {
    const int sign = nextBit(r);
    int v = 0;
    if (nextBit(r)) {
        v = leastSignificantFirst(r, 3);
    } else {
        v = 8;
        for (int zeros = 0; !nextBit(r);) {
            // The ninth 0 leaves before adding, so v is at most 8 + 128 + 15 = 151.
            if (++zeros == 9) break;
            v += 16;
        }
        v += leastSignificantFirst(r, 4);
    }
    // For example, v = 5 gives 5, or with the sign bit 250, which is -6 as a signed byte.
    return uint8_t(sign ? v ^ 255 : v);
}

uint8_t decodeLowByte(InstrumentReader& r) {
    int value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 1) | nextBit(r);
    return uint8_t(value);
}

} // namespace

void decodeIstPacked8(InstrumentReader& r) {
    uint8_t* out = r.buffer.decodeTarget();
    for (int i = 0; i < SampleBuffer::kSize; ++i) out[i] = decodePackedByte(r);
    r.buffer.restart();
}

void decodeIstPacked16(InstrumentReader& r) {
    uint8_t* out = r.buffer.decodeTarget();
    for (int i = 0; i < SampleBuffer::kSize; i += 2) {
        out[i] = decodeLowByte(r);
        out[i + 1] = decodePackedByte(r);
    }
    r.buffer.restart();
}

} // namespace korven
