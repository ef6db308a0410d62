// SoundFont modulators at import. A region plays with a list of modulators:
// the default set every SoundFont player starts from, the instrument's
// (replacing defaults of the same identity) and the preset's (adding to
// them). A sample is built for one key at one velocity with every controller
// at its initial value, so the modulators whose sources those fix have a
// fixed value for the note: it is added to the generators the importer
// reads. What the converter plays itself (velocity and channel volume,
// expression, pan, pitch wheel, modulation wheel, effect sends) stays out.
#pragma once

#include <vector>

#include "SoundFontRegions.h"

namespace korven {

// The modulators every region starts from, as the reference player has them.
const std::vector<Sf2Modulator>& sf2DefaultModulators();

// The modulators of a region: the defaults; then the instrument's, those of
// its local zone replacing the global zone's of the same identity, each
// replacing a default of its identity or joining the list; then the
// preset's, local over global alike, each adding its amount to a modulator
// of its identity or joining the list.
std::vector<Sf2Modulator> resolveModulators(const Sf2Zone& instrumentGlobal, const Sf2Zone& instrumentZone,
                                            const Sf2Zone& presetGlobal, const Sf2Zone& presetZone);

// What a modulator adds to its destination for a note at key and velocity
// with the controllers at their initial values; 0 for one the importer
// doesn't bake (a source the converter plays, or one no player reads) and
// for the default velocity-to-cutoff one, which the reference player
// leaves without effect (so a zone's filter sounds the same at every
// velocity unless the zone's own modulators move it).
double modulatorValue(const Sf2Modulator& modulator, int key, int velocity);

// The region as a note at key and velocity plays it: the values of its
// modulators added to the generators the importer reads. The attenuation
// gets only how far the region's velocity-to-attenuation modulator departs
// from the curve the converter plays itself: the default one, whose amount
// (960 cB) the program's velocity depth scales to playedVelocityAmount.
// The result carries no modulators, so that applying it twice changes
// nothing.
Sf2Region modulatedRegion(const Sf2Region& region, int key, int velocity, double playedVelocityAmount = 960);

// The amount (cB) of the region's velocity-to-attenuation modulator of the
// default's identity (0 when a zone turned it off), the depth of the curve
// a SoundFont player plays it on.
double velocityAttenuationAmount(const Sf2Region& region);

} // namespace korven
