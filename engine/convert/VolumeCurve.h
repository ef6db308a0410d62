// The General MIDI volume curve: how loud a note is made from its velocity
// and its channel's volume and expression, as SoundFont players hear them.
// Each of the three scales the amplitude by (value / 127)^2, that is
// 40 * log10(value / 127) dB: velocity 40 plays 15.9 dB below velocity 100,
// and controller 7 at 64 lowers the channel by 11.9 dB.
#pragma once

#include <cstdint>

namespace korven {

// The XM volume (0..128, in 1/128 steps of full volume) of a note with MIDI
// velocity, volume and expression 0..127 and the volume boost in percent
// (0..100; a value outside is taken at the nearest limit). The value is
// even: the volume column, half of it, is the step (0..64) nearest to the
// curve; a note the curve leaves above silence keeps at least the first
// step, and only a 0 among the three silences it.
//
// velocityDepthPercent deepens or flattens the velocity's part of the curve
// for an instrument whose SoundFont scales its velocity-to-attenuation
// modulator: (velocity / 127)^(2 * depth / 100). At 100 (and at 0, none
// given, and any value outside kVelocityDepthMin..kVelocityDepthMax) the
// result is the curve's, computed exactly in integers.
uint8_t gmCurveVolume(int velocity, int volume, int expression, int boostPercent, int velocityDepthPercent = 100);

} // namespace korven
