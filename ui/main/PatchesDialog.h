// The Patches page: the patch set (program instruments, drum channel, drum
// XI files). Its window is a plain placeholder until the page is built.
#pragma once

#include "Page.h"

#include <memory>

namespace korven::ui {

inline constexpr int kPatchesHelpContext = 10015;

// The page object the main dialog shows as its sixth page.
std::unique_ptr<Page> makePatchesPage(Settings& settings);

} // namespace korven::ui
