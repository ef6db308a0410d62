// The number of colours of the display, read once at start-up. The
// owner-drawn controls choose between their shaded and their flat faces by it.
#pragma once

#include <cstdint>

namespace korven::ui {

// Colour count as the display reports it; -1 stands for "more than can be
// counted" (any true-colour display). Until readDisplayColorCount() runs it is
// -1, so controls used before start-up paint shaded.
int32_t displayColorCount();
void setDisplayColorCount(int32_t count);

// Reads the primary screen's depth: 8 bits or fewer give 2^depth colours,
// deeper screens give -1.
void readDisplayColorCount();

// The shaded faces are used above 256 colours, the count compared without
// sign, so -1 selects them as well.
bool displayUsesShadedStyle();

} // namespace korven::ui
