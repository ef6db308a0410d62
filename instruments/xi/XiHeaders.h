// Names, pitch and the headers of newly written XI files, and the buffer
// size of the copies between them; below both the XI operations and the
// rewrite of an XI (XiRewrite), which use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "instruments/formats/XiFormat.h"
#include "instruments/samples/SamplePitch.h"

namespace korven {

// Size of the buffer through which sample data are copied between files.
inline constexpr size_t CopyBufferSize = 20000;
inline constexpr size_t kXiNameLength = 22;
inline constexpr int kXiNoteCount = 96;

// The instrument and sample name a file gives: the text after the last '/'
// (or '\', for names from DOS-era files), its last 22 characters when longer.
std::string instrumentNameFromPath(const std::string& path);
// Copies text, up to its first zero byte if it holds one, into a
// zero-filled 22-byte name field, without terminator (text longer than the
// field is cut at 22 characters).
void setNameField(char (&field)[kXiNameLength], std::string_view text);

using XiSamplePitch = SampleTuning;
// Relative note and finetune that make a sample recorded at rate (Hz) play at
// its recorded pitch at note key. A rate of 0 (unknown) counts as 8363 Hz.
XiSamplePitch pitchFromRate(uint32_t rate, int16_t key);

// A new XI header: magic, name, tracker name, version, a one-point volume
// envelope, sample count 1; the fadeout of 2560 only when it holds a sample.
XiFileHeader newXiHeader(std::string_view instrumentName, bool holdsSample);
void setTrackerName(XiFileHeader& header);
// The sample header for the WAVE data that info describes, playing at its
// recorded pitch at note key; named after wavePath.
SampleHeader waveSampleHeader(const std::string& wavePath, const WaveInfo& info, int16_t key);

} // namespace korven
