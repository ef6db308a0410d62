// Controls of the main dialog (template 2000) and its pages in page order.
#pragma once

#include <array>

namespace korven::ui::main_dialog {

inline constexpr int kTemplate = 2000;
inline constexpr int kConvertButton = 1;
inline constexpr int kExitButton = 2;
inline constexpr int kHelpButton = 998;

inline constexpr int kPageCount = 6;

enum PageNumber : int { MidiFile = 1, Channels, Events, Quantization, Optimization, Patches };

struct PageEntry {
    int button;      // the page button's control id
    int helpContext; // the page's help topic
};

// Index 0 is page 1, from left to right.
inline constexpr std::array<PageEntry, kPageCount> kPages = {{
    {10002, 10010}, // MIDI File
    {10000, 10011}, // Channels
    {10001, 10012}, // Events
    {10005, 10013}, // Quantiz.
    {10003, 10014}, // Optimiz.
    {10004, 10015}, // Patches
}};

} // namespace korven::ui::main_dialog
