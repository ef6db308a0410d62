// The application's busy flag: set while a conversion runs, while its
// results are shown and while the drum XI editor is open. The frame refuses
// to close while it is set.
#pragma once

#include <cstdint>

namespace korven::ui {

bool applicationBusy();
void setApplicationBusy(bool busy);

} // namespace korven::ui
