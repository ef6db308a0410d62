// The track names of a MIDI file, one per call, for the MIDI File page.
// The list reads the file as it goes and keeps it open between calls.
#include <algorithm>
#include <cstring>

#include "MidiCursor.h"
#include "MidiEventScanner.h"
#include "MidiFile.h"

namespace korven {

namespace {

constexpr size_t kTrackNameLength = 29; // the caller's buffer holds 30

struct TrackList {
    MidiFileCursor cursor;
    uint16_t trackCount = 0;
    uint16_t listed = 0;
};

thread_local TrackList tList;

int closeList(int16_t code) {
    tList.cursor.close();
    MidiError = code;
    return 0;
}

bool readName(MidiFileCursor& cursor, uint16_t length, char* buffer) {
    size_t kept = std::min<size_t>(length, kTrackNameLength);
    if (!cursor.read(reinterpret_cast<uint8_t*>(buffer), kept)) return false;
    buffer[kept] = '\0';
    cursor.skip(uint32_t(length - kept));
    return true;
}

// Scans one track's events up to its end, keeping the first name found.
bool scanTrack(MidiFileCursor& cursor, char* buffer) {
    MidiEventScanner<MidiFileCursor> scanner(cursor);
    scanner.resetRunningStatus();
    for (;;) {
        uint32_t delta = 0;
        MidiMessage m;
        if (!scanner.readDelta(delta) || !scanner.readMessage(m)) return false;
        if (m.type != MidiMessage::Meta) continue;
        if (m.metaType == 0x2F) return true;
        if (m.metaType == 0x03 && buffer[0] == '\0') {
            if (!readName(cursor, m.metaLength, buffer)) return false;
        } else {
            cursor.skip(m.metaLength);
        }
    }
}

} // namespace

int OpenTrackList(const std::string& path) {
    tList = TrackList{};
    if (!tList.cursor.open(path)) {
        MidiError = MidiErrOpen;
        return 0;
    }
    // The header is not checked: the list shows what it finds.
    uint8_t header[14] = {};
    tList.cursor.read(header, sizeof(header));
    tList.trackCount = readBe16(header + 10);
    return 1;
}

int NextTrackName(char* buffer) {
    buffer[0] = '\0';
    if (!tList.cursor.isOpen()) {
        MidiError = MidiErrOpen;
        return 0;
    }
    if (tList.listed == tList.trackCount && tList.trackCount != 0) return closeList(MidiErrAllTracksRead);
    uint8_t head[8];
    if (!tList.cursor.read(head, sizeof(head))) return closeList(MidiErrEndOfFile);
    if (std::memcmp(head, "MTrk", 4) != 0) return closeList(MidiErrTrackExpected);
    ++tList.listed;
    if (!scanTrack(tList.cursor, buffer)) return closeList(MidiErrEndOfFile);
    return 1;
}

} // namespace korven
