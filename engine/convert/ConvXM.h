// One conversion of a loaded MIDI file into XM patterns: the conversion pass
// over the quantised event store, the channel state it keeps, the pattern
// store it writes, the XM header and the statistics.
//
//   ConvXM conv(midi, settings);
//   if (settings.Channels == 0) conv.CountChannels();   // automatic channel count
//   if (settings.Channels != 0 && conv.Convert()) ...   // else ConversionErrorText()
//
// The MIDIfile must outlive the ConvXM: the pass reads its event store.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ChannelState.h"
#include "DrumKits.h"
#include "ExactTempo.h"
#include "TempoConversion.h"
#include "engine/midi/MidiFile.h"
#include "engine/module/ConversionStats.h"
#include "engine/module/PatternStore.h"
#include "engine/module/XmHeader.h"
#include "settings/Settings.h"

namespace korven {

inline constexpr int kMaxXmChannels = 32;
inline constexpr int kMidiChannels = 16;
// Blocks of 64 rows that one song holds: one pattern each fills the order
// table at 255; with LongPatterns up to four make one pattern of 256 rows.
inline constexpr int kMaxSongLength = 255;
inline constexpr int kMaxBlocksPerPattern = kMaxPatternRows / kPatternRows;
inline int maxSongBlocks(const Settings& s) {
    return s.LongPatterns ? kMaxBlocksPerPattern * kXmOrderEntries : kMaxSongLength;
}
// MIDI notes reach 127: three octaves above B-7 at most.
inline constexpr int kMaxOctaveShift = 3;

class ConvXM {
public:
    // Shows a note to the user (text, caption); each front end supplies its
    // own. Without one the note is not shown.
    using MessageHandler = std::function<void(const char* text, const char* title)>;
    // The step that ends the full pass after the patterns are complete;
    // 1 on success, 0 with LastError set.
    using InstrumentCheck = std::function<int(ConvXM&)>;

    ConvXM(const MIDIfile& midi, Settings& settings);
    ConvXM(const ConvXM&) = delete;
    ConvXM& operator=(const ConvXM&) = delete;

    // The automatic channel count: a counting pass with 32 channels. Returns
    // the even channel count n (at least 2) and leaves Settings.Channels = -n,
    // or returns -1 with Channels = 0 and LastError set.
    int CountChannels();
    // The conversion pass in the current mode. 1 on success, 0 with LastError set.
    int Convert();

    void setMessageHandler(MessageHandler handler) { messageHandler_ = std::move(handler); }
    // Replaces CheckInstruments at the end of the full pass (for conversions
    // whose instrument files are not there, such as tests). Empty: CheckInstruments.
    void setInstrumentCheck(InstrumentCheck check) { instrumentCheck_ = std::move(check); }

    // Results, read by the module writer and the results dialog.
    const XmHeader& header() const { return header_; }
    XmHeader& header() { return header_; }
    const ConversionStats& stats() const { return stats_; }
    ConversionStats& stats() { return stats_; }
    const PatternStore& patterns() const { return patterns_; }
    // The XM channel count of the pass (|Settings.Channels|, at most 32).
    uint16_t channelCount() const { return channels_; }
    Settings& settings() const { return settings_; }
    const MIDIfile& midiFile() const { return midi_; }

    // Conversion state, for inspection.
    bool countingPass() const { return countingPass_ != 0; }
    uint16_t usedChannels() const { return usedChannels_; }
    uint16_t speed() const { return speed_; }
    uint16_t bpm() const { return bpm_; }
    const XmChannel& xmChannel(int e) const { return xm_[e]; }
    const MidiChannel& midiChannel(int channel) const { return midiChannels_[channel - 1]; } // 1..16
    const CommandQueue& tempoQueue() const { return tempoQueue_; }
    const DrumKit& drumKit(int k) const { return drumKits_[k]; }

    // The instrument check that ends the full pass (engine/module/InstrumentCheck.cpp):
    // counts the samples to be written and creates their option words.
    // 1 on success, 0 with LastError set.
    int CheckInstruments();

private:
    // Pass (ConvXM.cpp).
    int runPass();
    int loadDrumKits();
    int convertBlock(uint16_t block);
    int applyEvent(int row, const MidiEvent& event);
    int applyController(int row, int channel, uint8_t controller, uint8_t value);
    int finishFullPass();
    int joinLongSong();
    void warnAboutSoundingNotes();
    void resetForFullPass();
    void initMidiChannels();

    // Tempo (ConvXMTempo.cpp). exactRowsPerMinute: the tempo before
    // truncation, which the exact tempo follows.
    int SetTempo(int32_t rowsPerMinute, long double exactRowsPerMinute);
    int rescaleBends(uint16_t oldSpeed);
    bool rescaleBend(int16_t& value, uint16_t oldSpeed);
    int failRescaledBend(const XmChannel& ch);
    void queueExactSpeed(TempoChoice& choice, long double exactRowsPerMinute, bool narrowRange);
    void queueExactBpm(uint32_t absoluteRow);
    void queueExactCommand(int16_t value);

    // Controllers (ConvXMControllers.cpp).
    void SetVolume(int row, int channel, uint8_t value, bool expression);
    void setCurvedVolume(int row, int channel, const MidiChannel& mc);
    void SetModulation(int channel, uint8_t m);
    void setModulationFor(int e);
    void stopVibrato(int channel);
    bool vibratoParameter(int channel, uint8_t m, uint8_t& param) const;
    void SetHold(int channel, uint8_t value);
    void AllNotesOff(int row, int channel, bool respectPedal);
    void ResetControllers(int row, int channel);
    int PitchWheel(int channel, int16_t wheel);
    void QueueForChannel(int channel, uint16_t type, int16_t value);
    void setPitchErrorName(int channel, int16_t wheel, uint8_t bendRange);

    // Notes and channels (ConvXMNotes.cpp).
    int NoteEvent(int row, int channel, uint8_t note, uint8_t velocity);
    bool keepsRange(uint8_t instrument, uint8_t note);
    bool chooseOctaveShifts();
    void noteOff(int channel, uint8_t note);
    // note: the MIDI key, which its note-off names; written: the note its cell gets.
    int noteOn(int row, int channel, uint8_t note, uint8_t written, uint8_t velocity, uint8_t startVolume);
    int findPlayingChannel(int channel, uint8_t note) const;
    int AllocateChannel(int channel, int row);
    int startBend(int e, int channel, PatternCell& cell);
    uint8_t startVolume(const MidiChannel& mc, int v) const;
    uint8_t curvedVolume(const MidiChannel& mc, int v) const; // with VelocityCurve
    void AdvanceTimers();
    // Gives XM channel e's note a timer of `seconds` (a held drum note).
    void startTimer(int e, long double seconds);
    // How long a row lasts at the current speed and BPM, worked out again
    // only when either has changed.
    long double rowSeconds();
    void EndTimedNotes();
    void endNote(XmChannel& ch);

    // Instruments and drums (ConvXMInstruments.cpp).
    enum class DrumMapping { Mapped, NoSample, NoInstrumentNumber };
    void ChangeProgram(int channel, uint8_t program);
    void useDefaultProgram(int channel);
    DrumMapping MapDrumNote(int channel, uint8_t note, int e);
    uint8_t instrumentNumberFor(uint8_t code);
    uint8_t programInstrumentNumber(uint8_t program);
    bool isProgramInstrument(uint8_t number) const;
    bool isDrumChannel(int channel) const { return settings_.DrumChan == channel; }

    // Rendering (ConvXMRows.cpp).
    void RenderRow(int row);
    void renderKeyOffs(int row);
    void renderChannelCommands(int row);
    bool renderCommand(XmChannel& ch, PatternCell& cell);
    void renderTempo(int row);
    int takePanCell(int row);
    void ContinueVibrato(int row);

    // The cell of XM channel e in `row` of the block being converted (of
    // the one pattern that the counting pass reuses).
    PatternCell& cellAt(int row, int e) { return patterns_.cell(countingPass_ ? 0 : patternIndex_, row, e); }
    void clearCountingPattern();
    int16_t channelFactor(const MidiChannel& mc) const;

    const MIDIfile& midi_;
    Settings& settings_;
    ConversionStats stats_;
    uint16_t patternIndex_ = 0;
    uint16_t countingPass_ = 0;
    uint16_t usedChannels_ = 0;
    uint16_t speed_ = 0;
    uint16_t bpm_ = 0;
    uint16_t channels_ = 0;
    XmHeader header_;
    PatternStore patterns_;
    XmChannel xm_[kMaxXmChannels];
    // The per-row timers: false while no XM channel has a timer running, so
    // that AdvanceTimers has nothing to do; the row length for the speed and
    // BPM it was last worked out for.
    bool timersMayRun_ = false;
    uint16_t rowSecondsSpeed_ = 0;
    uint16_t rowSecondsBpm_ = 0;
    long double rowSeconds_ = 0;
    int current_ = -1; // XM channel most recently chosen for a note
    MidiChannel midiChannels_[kMidiChannels];
    CommandQueue tempoQueue_;
    ExactTempo exactTempo_;
    DrumKit drumKits_[kDrumKits];
    bool kitsFromCount_ = false; // drumKits_ hold what the counting pass just read
    MessageHandler messageHandler_;
    InstrumentCheck instrumentCheck_;
    // FitRange: octaves by which each XM instrument's notes are written lower
    // (and its samples tuned higher), and the notes asked of each instrument
    // in the pass that chooses them (instrument number x 128 MIDI notes).
    int8_t octaveShift_[kMaxXmInstruments + 1] = {};
    // Rows that an exact tempo speed has waited for room for its BPM.
    static constexpr int kSpeedWaitRows = 8;
    int speedWaited_ = 0;
    bool octaveShiftsChosen_ = false;
    std::vector<uint32_t> noteUse_;
};

} // namespace korven
