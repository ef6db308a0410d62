// The CONVERT pipeline that both front ends run: load the chosen MIDI file,
// refuse a song that needs too many patterns, count the channels when the
// count is automatic, convert, and hand the finished conversion over, or
// report why it failed.
#pragma once

#include <memory>

#include "engine/convert/ConvXM.h"
#include "engine/midi/MidiFile.h"
#include "engine/module/ModuleImage.h"
#include "engine/module/XmWriter.h"
#include "platform/Messages.h"
#include "settings/Settings.h"

namespace korven {

inline constexpr const char* kTooManyBlocksText =
    "Over 256 patterns are required for this file, use a higher quantization value.";

// A finished conversion: the loaded MIDI file, its conversion and the module
// image. Destroying it ends the conversion: the conversion goes first, then
// the MIDI file, and an automatic channel count is set back to 0.
class Conversion {
public:
    Conversion(std::unique_ptr<MIDIfile> midi, std::unique_ptr<ConvXM> conv, Settings& settings);
    ~Conversion();
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    const MIDIfile& midi() const { return *midi_; }
    ConvXM& conv() { return *conv_; }
    const ConvXM& conv() const { return *conv_; }
    const MidiFileInfo& midiInfo() const { return midi_->info; }
    const ConversionStats& stats() const { return conv_->stats(); }
    ConversionStats& stats() { return conv_->stats(); }
    Settings& settings() const { return settings_; }
    // The grid the file was converted on (coarser than Settings.Quantize's
    // when AutoQuantize had to step back).
    QuantizeGrid grid() const { return midi_->grid(); }

    // The module operations: build the image in memory, write the module
    // beside the MIDI file (or to an explicit path), free the image.
    int Compile();
    int Save();
    int SaveAs(const std::string& modulePath);
    // Writes the module to modulePath as it is compiled, without an image
    // (StreamModuleTo), for a front end that doesn't play it; moduleBytes,
    // when given, receives its size.
    int StreamAs(const std::string& modulePath, uint32_t* moduleBytes = nullptr);
    void ReleaseImage() { image_.release(); }
    const ModuleImage& image() const { return image_; }

private:
    ModuleSource source() const;

    std::unique_ptr<MIDIfile> midi_;
    std::unique_ptr<ConvXM> conv_;
    Settings& settings_;
    ModuleImage image_;
};

// Runs CONVERT on Settings.MidiFile. Every failure is reported once through
// report (with its title and the Help flag) and gives nullptr, leaving
// Settings as it was apart from the reset of an automatic channel count. The
// note about notes left sounding is reported too, and is not a failure.
// With AutoQuantize, a file refused for a too fast tempo or for more than
// 256 patterns is converted again on the next coarser grid, down to 1/16;
// when that succeeds a "Conversion Note" names the grid used.
std::unique_ptr<Conversion> RunConvert(Settings& settings, const MessageCallback& report);

} // namespace korven
