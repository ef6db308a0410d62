/*
 * Opens and closes the instrument file, resets the decoding state that belongs to it, and
 * positions it for sample reads. The name helpers below cut fixed-width fields to the room the
 * caller has.
 */
#include "InstrumentReader.h"

#include <algorithm>
#include <cstring>

namespace korven {

bool InstrumentReader::open(const std::string& path, bool longReads) {
    close();
    if (!file.open(path, BinaryFile::Mode::Read)) return false;
    if (longReads) {
        if (!readBuffer) readBuffer = std::make_unique<char[]>(kReadBufferSize);
        file.useBuffer(readBuffer.get(), kReadBufferSize);
    }
    // A negative size counts as 0, so holds() then refuses any range that isn't empty.
    fileSize = std::max<int64_t>(file.size(), 0);
    buffer.clear();
    previous = 0;
    bits = PackedBits{};
    sampleOffsets.clear();
    return true;
}

void InstrumentReader::close() {
    file.close();
    fileSize = 0;
    sampleOffsets.clear();
}

bool InstrumentReader::readAt(int64_t offset, void* dst, size_t n) {
    return offset >= 0 && file.readAt(offset, dst, n) == n;
}

bool InstrumentReader::startSampleData(int64_t offset) {
    if (offset < 0 || !file.seek(offset)) return false;
    // The deltas of a new sample start from 0, so the previous sample's last value must not carry
    // over.
    buffer.fillFrom(file);
    previous = 0;
    return true;
}

bool InstrumentReader::startSampleDataLazily(int64_t offset) {
    if (offset < 0 || !file.seek(offset)) return false;
    buffer.markEmpty();
    previous = 0;
    return true;
}

void copyNameBytes(char* buffer, int maxLength, const char* field, int fieldLength) {
    // The smaller length wins: 30 bytes of room for a 22-byte field copies 22, and a negative room
    // copies none.
    const int n = std::clamp(maxLength, 0, fieldLength);
    std::memcpy(buffer, field, size_t(n));
}

void copyNameText(char* buffer, int maxLength, const char* field, int fieldLength) {
    const int n = std::clamp(maxLength, 0, fieldLength);
    for (int i = 0; i < n && field[i] != '\0'; ++i) buffer[i] = field[i];
}

void copyName(char* record, int recordLength, const char* field, int fieldLength) {
    std::memset(record, 0, size_t(std::max(recordLength, 0)));
    copyNameText(record, recordLength, field, fieldLength);
}

} // namespace korven
