// Evens out the loudness of the melodic instruments. The converter gives
// every note its own volume, which replaces a sample's default volume, so
// the balance is carried by the volume envelope: an instrument whose loop
// is louder than the target gets its envelope scaled down.
#pragma once

#include "EnvelopeShape.h"
#include "PcmSample.h"

namespace korven::gm {

// Root-mean-square level of the sample's loop (of all of it without a loop),
// as a fraction of full scale.
double loopLevel(const PcmSample& sample);

// The envelope scaled so that a loop at `level` sounds at the common target
// level; envelopes of quieter sounds stay as they are.
EnvelopeShape balancedEnvelope(const EnvelopeShape& envelope, double level);

} // namespace korven::gm
