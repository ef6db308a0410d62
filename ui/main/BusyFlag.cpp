/*
 * Each thread has its own flag, which starts out not busy.
 */
#include "BusyFlag.h"

namespace korven::ui {

namespace {
thread_local int16_t tBusy = 0;
} // namespace

bool applicationBusy() { return tBusy != 0; }

void setApplicationBusy(bool busy) { tBusy = busy ? 1 : 0; }

} // namespace korven::ui
