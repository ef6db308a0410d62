// The file filter of the MIDI File page: only files the loader can take.
#include <cstring>
#include <filesystem>

#include "MidiFile.h"
#include "platform/BinaryFile.h"

namespace korven {

bool IsConvertibleMidiFile(const std::string& path) {
    std::error_code ec;
    BinaryFile file;
    if (std::filesystem::is_directory(path, ec) || !file.open(path, BinaryFile::Mode::Read)) {
        MidiError = MidiErrOpen;
        return false;
    }
    uint8_t header[14];
    bool complete = file.readExact(header, sizeof(header));
    file.close();
    if (!complete || std::memcmp(header, "MThd", 4) != 0) {
        MidiError = MidiErrNotMidi;
        return false;
    }
    uint16_t format = readBe16(header + 8);
    if (format >= 2) {
        MidiError = MidiErrFormat;
        MidiErrorFormat = format;
        return false;
    }
    return true;
}

} // namespace korven
