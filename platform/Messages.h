// How core operations hand a message to the front end: the GUI shows it in a
// message dialog, the command line prints it. The core never shows anything.
#pragma once

#include <functional>
#include <string>

namespace korven {

struct Message {
    std::string text;
    std::string title;
    bool showHelp = false;
};

using MessageCallback = std::function<void(const Message&)>;

} // namespace korven
