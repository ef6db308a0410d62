/*
 * Keeps a colour count per thread, so a thread that has not set or read it sees -1.
 */
#include "DisplayColors.h"

#include <QGuiApplication>
#include <QScreen>

namespace korven::ui {

namespace {
thread_local int32_t tDisplayColorCount = -1;
} // namespace

int32_t displayColorCount() { return tDisplayColorCount; }

void setDisplayColorCount(int32_t count) { tDisplayColorCount = count; }

void readDisplayColorCount() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the depth counts as 32, which gives -1.
    const int depth = screen ? screen->depth() : 32;
    tDisplayColorCount = depth <= 8 ? int32_t(1) << depth : -1;
}

bool displayUsesShadedStyle() { return uint32_t(tDisplayColorCount) > 256u; }

} // namespace korven::ui
