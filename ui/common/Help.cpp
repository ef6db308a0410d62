/*
 * Holds one help callback per thread and forwards topic numbers to it, dropping them while none is
 * installed.
 */
#include "Help.h"

#include <utility>

namespace korven::ui {

namespace {
thread_local HelpHandler tHelpHandler;
} // namespace

HelpHandler setHelpHandler(HelpHandler handler) { return std::exchange(tHelpHandler, std::move(handler)); }

void showHelpTopic(int context) {
    if (tHelpHandler) tHelpHandler(context);
}

} // namespace korven::ui
