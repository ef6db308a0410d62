// The size of an XM module image known only by its start address.
// "Vantir" receives the image without its length, so the library walks the
// image's own chunk sizes to find where it ends before handing it to the
// decoder, which then never reads beyond that end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korven::vantir {

// Bytes from the start of the module image to its end, or 0 when the image is
// not an XM of version 0x0104 or a count or size in it is outside the format's
// limits (so that a stray pointer is refused before much of it is read).
size_t XmImageSize(const uint8_t* image);

} // namespace korven::vantir
