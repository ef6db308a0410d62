#include "MidiFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "MidiTrackReader.h"
#include "platform/BinaryFile.h"
#include "platform/Progress.h"

namespace korven {

namespace {

constexpr size_t kHeaderSize = 14;

// Reads the whole file; 0 on success, else the MidiError code.
int16_t readFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return MidiErrOpen;
    BinaryFile file(path, BinaryFile::Mode::Read);
    if (!file.isOpen()) return MidiErrOpen;
    int64_t size = file.size();
    if (size < 0) return MidiErrOpen;
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return MidiErrMemory;
    } catch (const std::length_error&) {
        return MidiErrMemory;
    }
    // A file that shrank while being read is parsed as far as it goes.
    bytes.resize(file.read(bytes.data(), bytes.size()));
    return 0;
}

} // namespace

MIDIfile::MIDIfile(Settings& settings) : MIDIfile(settings, QuantizeGrid::of(settings)) {}

MIDIfile::MIDIfile(Settings& settings, QuantizeGrid grid) : settings_(settings), grid_(grid) {}

int MIDIfile::Load() {
    const char* path = settings_.MidiFile;
    std::string fileName(path, strnlen(path, sizeof(settings_.MidiFile)));
    std::vector<uint8_t> bytes;
    if (int16_t code = readFileBytes(fileName, bytes)) {
        MidiError = code;
        return 0;
    }
    return LoadFromMemory(bytes.data(), bytes.size());
}

int MIDIfile::LoadFromMemory(const uint8_t* data, size_t size) {
    info = MidiFileInfo{};
    std::memset(name, 0, sizeof(name));
    if (!readHeader(data, size)) return 0;
    try {
        // The 16-bit total wraps for files of 512 KB and more, as it always has:
        // the bar then shows nothing useful, but nothing divides by it unchecked.
        ProgInt progress(int16_t(uint16_t(size >> 4)), "Loading MIDI File");
        resetStore();
        reserveEvents(size);
        MidiMemoryCursor cursor(data, size);
        cursor.skip(kHeaderSize);
        MidiTrackReader reader(*this, cursor, progress);
        while (reader.ReadTrack()) {
        }
    } catch (const std::bad_alloc&) {
        MidiError = MidiErrMemory;
        return 0;
    }
    if (MidiError != MidiErrAllTracksRead) return 0;
    finishLoad();
    return 1;
}

bool MIDIfile::readHeader(const uint8_t* data, size_t size) {
    if (size < 4 || std::memcmp(data, "MThd", 4) != 0) {
        MidiError = MidiErrNotMidi;
        return false;
    }
    if (size < kHeaderSize) {
        MidiError = MidiErrEndOfFile;
        return false;
    }
    // Bytes 4 to 7, the header length, are not used: the first track follows at once.
    uint16_t format = readBe16(data + 8);
    if (format >= 2) {
        MidiError = MidiErrFormat;
        MidiErrorFormat = format;
        return false;
    }
    info.format = format;
    info.tracks = readBe16(data + 10);
    division_ = int16_t(readBe16(data + 12));
    // 32-bit: a 16-bit block length would wrap for divisions from 4096 on
    // (at 1/16) and put every event on a wrong grid.
    ticksPerBlock_ = division_ > 0 ? grid_.ticksPerBlock(uint16_t(division_)) : 0;
    // SMPTE time code (bit 15) has no quarter note; division 0 has no row grid.
    if (division_ <= 0) {
        MidiError = MidiErrDivision;
        return false;
    }
    return true;
}

void MIDIfile::resetStore() {
    blocks_.clear();
    events_.clear();
    tempoChanges_.clear();
    blockCount = 0;
    tracksRead_ = 0;
    channelMask_ = 0;
    maxTrackTicks_ = 0;
    reachBlock(0);
}

// Songs store about one event per four bytes; reserving that much up front
// saves the copies of a growing store. Big inputs are left to grow as needed.
void MIDIfile::reserveEvents(size_t fileSize) {
    constexpr size_t kMaxReserved = size_t(1) << 24;
    events_.reserve(std::min(fileSize / 4, kMaxReserved));
}

void MIDIfile::finishLoad() {
    uint32_t barTicks = 4u * uint32_t(division_);
    info.bars = uint16_t(maxTrackTicks_ / barTicks + 1);
    info.channels = uint16_t(std::popcount(channelMask_));
}

} // namespace korven
