// The instrument check that ends the full pass: it opens every instrument
// file, counts the samples that will be written and creates their option
// words. It belongs to the module writer; until that lands the check
// accepts every instrument.
#include "ConvXM.h"

namespace korven {

int ConvXM::CheckInstruments() { return 1; }

} // namespace korven
