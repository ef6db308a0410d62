/*
 * Turns stored MIDI events into module patterns by walking the song block by block and row by row.
 * The walk can run up to three times: CountChannels finds how many channels are needed, Convert
 * fills the patterns, and Convert may repeat the walk with octave shifts. In each row the events
 * change channel state and queues first, and the row is rendered afterwards. The passes share this
 * state as members, so it is reset between them, and settings_.Channels must hold the channel
 * count before Convert runs.
 */
#include "ConvXM.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "PatternOptimizer.h"
#include "engine/module/ConversionErrorCodes.h"
#include "platform/ErrorState.h"
#include "platform/Progress.h"

namespace korven {

namespace {

// Controllers the event store keeps.
enum Controller : uint8_t {
    CtlModulation = 1,
    CtlVolume = 7,
    CtlPan = 10,
    CtlExpression = 11,
    CtlHold = 64,
    CtlAllSoundOff = 120,
    CtlResetControllers = 121,
    CtlAllNotesOff = 123,
};

} // namespace

ConvXM::ConvXM(const MIDIfile& midi, Settings& settings)
    : midi_(midi), settings_(settings), header_(makeXmHeader(midi.name, midi.blockCount)) {
    initMidiChannels();
}

// Volume and expression are stored one above their MIDI value, so a default of 100 becomes 101.
// Pan 64 is the MIDI centre, and the fields not set here start at zero, which means no instrument.
void ConvXM::initMidiChannels() {
    for (MidiChannel& mc : midiChannels_) {
        mc = MidiChannel{};
        mc.volume = uint8_t(settings_.DefVolume + 1);
        mc.expression = uint8_t(settings_.DefExpression + 1);
        mc.pan = 64;
        mc.bendRange = uint8_t(settings_.PitchRange & 0xFF);
    }
}

// Runs the song with the maximum number of channels and sees how many get used. The result is
// returned as a positive number but stored negative in settings_.Channels, of which runPass takes
// the absolute value. On failure it returns -1 and leaves Channels at 0.
int ConvXM::CountChannels() {
    countingPass_ = 1;
    settings_.Channels = kMaxXmChannels;
    if (!runPass()) {
        countingPass_ = 0;
        settings_.Channels = 0;
        return -1;
    }
    countingPass_ = 0;
    kitsFromCount_ = settings_.DrumChan != 0; // the full pass that follows reads the same files
    int used = usedChannels_;
    // 5 used channels give 6 - 0 = 6, and 4 give 5 - 1 = 4. 0 stays 0, which the next line raises
    // to 2.
    int n = used + 1 - ((used + 1) % 2); // rounded up to an even count
    if (n == 0) n = 2;
    resetForFullPass();
    settings_.Channels = int16_t(-n);
    return n;
}

// Octave shifts, note use and drum kits are left alone on purpose: the pass that follows still
// needs them.
void ConvXM::resetForFullPass() {
    stats_ = ConversionStats{};
    for (XmChannel& ch : xm_) ch = XmChannel{};
    initMidiChannels();
    tempoQueue_.clear();
    patterns_.clear();
    current_ = -1;
}

// The shifts are cleared here and not in runPass, which calls itself to repeat the song with the
// chosen ones. Without FitRange noteUse_ stays empty, and that switches the repeat off. The table
// has 128 notes per instrument, with a row for number 0 so that instrument numbers index it
// directly.
int ConvXM::Convert() {
    std::fill(std::begin(octaveShift_), std::end(octaveShift_), int8_t(0));
    octaveShiftsChosen_ = false;
    noteUse_.assign(settings_.FitRange ? size_t(kMaxXmInstruments + 1) * 128 : 0, 0);
    return runPass();
}

// Returns 0 on failure. A counting pass ends with 1 after the last block; a full pass goes on to
// finish the module and returns the result of the instrument check.
int ConvXM::runPass() {
    channels_ = uint16_t(std::min(std::abs(int(settings_.Channels)), kMaxXmChannels));
    header_.channels = channels_;
    if (midi_.blockCount > maxSongBlocks(settings_)) {
        setLastError(ConvErrTooManyPatterns);
        return 0;
    }
    if (settings_.DrumChan != 0 && !loadDrumKits()) return 0;
    // The counting pass looks at the cells of the row it is in only: one
    // pattern, cleared for each block, does for all of them.
    if (!patterns_.create(countingPass_ ? 1 : midi_.blockCount, channels_)) {
        setLastError(ConvErrMemory);
        return 0;
    }
    if (countingPass_) usedChannels_ = 0;
    // The default tempo in quarter notes per minute times the rows per quarter
    // note of the grid the MIDI file was loaded on.
    exactTempo_.start(midi_, settings_);
    speedWaited_ = 0;
    // For example, 120 quarter notes a minute at 16 rows per quarter note ask for 1920 rows per
    // minute.
    if (!SetTempo(int32_t(settings_.DefTempo) * int32_t(midi_.grid().rowsPerQuarter()),
                  exactTempo_.defaultRowsPerMinute()))
        return 0;

    patternIndex_ = 0;
    {
        // The enclosing braces destroy this object before a repeat pass creates its own.
        ProgInt progress(int16_t(midi_.blockCount),
                         countingPass_ ? "Calculating Required Channels" : "Converting Data");
        for (uint16_t b = 0; b < midi_.blockCount; ++b) {
            if (!convertBlock(b)) return 0;
            progress.Step();
            ++patternIndex_;
        }
    }
    if (countingPass_) return 1;
    // Instruments that play above B-7 are moved, and the song converted again with them.
    if (!noteUse_.empty() && !octaveShiftsChosen_ && chooseOctaveShifts()) {
        // Without this reset the repeat would add its statistics to those of the pass just done
        // and start with that pass's channel state.
        resetForFullPass();
        return runPass();
    }
    if (!finishFullPass()) return 0;
    return instrumentCheck_ ? instrumentCheck_(*this) : CheckInstruments();
}

// std::exchange clears the flag as it reads it, so kept kits serve one pass and a repeat pass
// loads them again. The sample seconds are copied in both cases, because resetForFullPass wipes
// stats_. A kit without a path is skipped; one that fails to load ends the pass.
int ConvXM::loadDrumKits() {
    // The kits that the counting pass has just read serve the full pass too.
    const bool loaded = std::exchange(kitsFromCount_, false);
    for (int k = 0; k < kDrumKits; ++k) {
        if (!loaded) {
            drumKits_[k] = DrumKit{};
            if (settings_.DrumInst[k][0] == '\0') continue;
            if (!LoadDrumKit(settings_.DrumInst[k], drumKits_[k])) return 0;
        } else if (settings_.DrumInst[k][0] == '\0') {
            continue;
        }
        std::copy(std::begin(drumKits_[k].seconds), std::end(drumKits_[k].seconds),
                  std::begin(stats_.drumSampleSeconds[k]));
    }
    return 1;
}

int ConvXM::convertBlock(uint16_t block) {
    if (!countingPass_) {
        // Blocks beyond the order table get no entry here; joinLongSong numbers the order afresh
        // for long songs.
        if (patternIndex_ < kXmOrderEntries) header_.order[patternIndex_] = uint8_t(patternIndex_);
    } else {
        clearCountingPattern();
    }
    for (int row = 0; row < kPatternRows; ++row) {
        if (row % 16 == 0) PumpMessage();
        for (const MidiEvent* e = midi_.firstEvent(block, row); e; e = midi_.next(*e)) {
            if (!applyEvent(row, *e)) return 0;
        }
        AdvanceTimers();
        // The exact tempo is queued after the row's events but before RenderRow, so it is already
        // waiting when the row is rendered.
        const bool exact = settings_.ExactTempo && !countingPass_;
        if (exact) queueExactBpm(uint32_t(block) * kPatternRows + uint32_t(row));
        RenderRow(row);
        if (!countingPass_) ContinueVibrato(row);
        if (exact) exactTempo_.endRow(header_.defaultSpeed, header_.defaultBpm);
    }
    return 1;
}

void ConvXM::clearCountingPattern() {
    for (int row = 0; row < kPatternRows; ++row)
        for (int e = 0; e < channels_; ++e) patterns_.cell(0, row, e).clear();
}

// Returns 0 to stop the conversion. Pitch wheel, bend range, pan and modulation are skipped in the
// counting pass, while notes, programs, volume and hold are handled in both kinds of pass.
int ConvXM::applyEvent(int row, const MidiEvent& event) {
    const int channel = event.channel();
    const uint8_t d1 = event.data1;
    const uint8_t d2 = event.data2;
    MidiChannel& mc = midiChannels_[channel - 1];
    switch (event.kind()) {
    case KindNoteOff:
        return NoteEvent(row, channel, d1, 0);
    case KindNoteOn:
        return NoteEvent(row, channel, d1, d2);
    case KindController:
        return applyController(row, channel, d1, d2);
    case KindProgram:
        ChangeProgram(channel, d1);
        return 1;
    case KindPitchWheel:
        if (countingPass_) return 1;
        // d2 holds the upper 7 bits and d1 the lower 7. 64 and 0 give 8192 - 8192 = 0, the centre;
        // 127 and 127 give 8191.
        mc.wheel = int16_t((d2 << 7) + d1 - 8192);
        return PitchWheel(channel, mc.wheel);
    case KindTempo: {
        if (!settings_.Tempo) return 1;
        // The two data bytes form one number of rows per minute, high byte first: 7 and 128 give
        // 1792 + 128 = 1920.
        const int32_t rowsPerMinute = (int32_t(d1) << 8) + d2;
        const uint32_t absoluteRow = uint32_t(patternIndex_) * kPatternRows + uint32_t(row);
        const ExactTempo::Event tempo = exactTempo_.nextEvent(absoluteRow, rowsPerMinute);
        // The exact tempo follows the tempo map, where a tempo that a later
        // one in the same row replaces has no time of its own.
        if (settings_.ExactTempo && !tempo.endsRow) return 1;
        return SetTempo(rowsPerMinute, tempo.rowsPerMinute);
    }
    case KindBendRange:
        if (!countingPass_ && d1 == 0) mc.bendRange = d2;
        return 1;
    default:
        return 1;
    }
}

int ConvXM::applyController(int row, int channel, uint8_t controller, uint8_t value) {
    MidiChannel& mc = midiChannels_[channel - 1];
    switch (controller) {
    case CtlModulation:
        if (countingPass_) break;
        mc.modulation = value;
        SetModulation(channel, value);
        break;
    case CtlVolume:
        SetVolume(row, channel, value, false);
        break;
    case CtlPan:
        if (countingPass_) break;
        QueueForChannel(channel, CmdPan, value);
        mc.pan = value;
        break;
    case CtlExpression:
        SetVolume(row, channel, value, true);
        break;
    case CtlHold:
        SetHold(channel, value);
        break;
    case CtlAllSoundOff:
        AllNotesOff(row, channel, false);
        break;
    case CtlResetControllers:
        ResetControllers(row, channel);
        break;
    case CtlAllNotesOff:
        AllNotesOff(row, channel, true);
        break;
    default:
        break;
    }
    return 1;
}

// The order matters: timed notes are ended before the count of notes still sounding, and long
// songs are joined before duplicates are looked for, so that the final patterns are compared.
int ConvXM::finishFullPass() {
    const uint16_t instruments = stats_.instrumentCodeCount();
    header_.instruments = instruments;
    stats_.instruments = instruments;
    stats_.songLength = midi_.blockCount;
    stats_.patterns = midi_.blockCount;
    std::copy(std::begin(octaveShift_), std::end(octaveShift_), std::begin(stats_.octaveShift));
    EndTimedNotes();
    warnAboutSoundingNotes();
    if (!joinLongSong()) return 0;
    if (settings_.Optimization & OptRemoveDuplicatePatterns) {
        // Only pattern counts shrink. With 20 patterns and 3 removed, 17 are left, while the song
        // length stays 20 because the order table can name a pattern more than once.
        uint16_t removed = RemoveDuplicatePatterns(patterns_, header_.order, stats_.songLength);
        header_.patterns = uint16_t(header_.patterns - removed);
        stats_.patterns = uint16_t(stats_.patterns - removed);
    }
    return 1;
}

// LongPatterns: a song of more blocks than the order table holds is written
// in patterns of 2, 3 or 4 blocks, the fewest rows that fit it; the last
// pattern holds the blocks that are left.
int ConvXM::joinLongSong() {
    const int blocks = midi_.blockCount;
    if (blocks <= kMaxSongLength) return 1;
    // The division rounds up, so a partly filled last pattern counts. With 256 order entries, 600
    // blocks need 300 patterns at 2 blocks each, which is too many, and 200 at 3, so 3 is taken.
    int perPattern = 2;
    while (perPattern < kMaxBlocksPerPattern && (blocks + perPattern - 1) / perPattern > kXmOrderEntries) ++perPattern;
    if (!patterns_.join(perPattern)) {
        setLastError(ConvErrMemory);
        return 0;
    }
    const uint16_t length = uint16_t(patterns_.size());
    // Replaces the entries convertBlock wrote, which numbered single blocks and not joined
    // patterns.
    for (uint16_t i = 0; i < length; ++i) header_.order[i] = uint8_t(i);
    header_.songLength = length;
    header_.patterns = length;
    stats_.songLength = length;
    stats_.patterns = length;
    return 1;
}

// Only informs the user: the conversion carries on, and without a message handler nothing is said.
void ConvXM::warnAboutSoundingNotes() {
    unsigned sounding = 0;
    for (int e = 0; e < channels_; ++e) {
        if (xm_[e].sounding()) ++sounding;
    }
    if (sounding == 0 || !messageHandler_) return;
    char text[160];
    if (sounding == 1) {
        std::snprintf(text, sizeof(text),
                      "There is 1 note left playing at the end of the file.\nThis may mean that the file is corrupt.");
    } else {
        std::snprintf(text, sizeof(text),
                      "There are %u notes left playing at the end of the file.\nThis may mean that the file is "
                      "corrupt.",
                      sounding);
    }
    messageHandler_(text, "Conversion Note");
}

} // namespace korven
