/*
 * Picks the name an instrument ends up with: text that isn't blank stands, and a blank name gives
 * way to the program's unless the code is 0 or a drum kit's. The header version gets its text by
 * asking the string version with an empty file name.
 */
#include "ModuleInstrumentName.h"

#include <algorithm>
#include <cstring>

#include "XmWriter.h"
#include "settings/GeneralMidiNames.h"

namespace korven {

namespace {

constexpr size_t kNameLength = sizeof(InstrumentHeader::name);

} // namespace

bool isBlankName(const char* name, size_t width) {
    for (size_t i = 0; i < width && name[i] != '\0'; ++i)
        if (name[i] != ' ') return false;
    return true;
}

std::string moduleInstrumentName(const Settings& settings, uint8_t code, const std::string& fileName) {
    // A drum kit has no program to be named after.
    if (isDrumKitCode(code) || code == 0 || !isBlankName(fileName.c_str(), fileName.size())) return fileName;
    // Codes count programs from 1, so code 1 takes the name of program 0.
    return shownProgramName(settings, code - 1).substr(0, kNameLength); // as the module holds it
}

void nameModuleInstrument(InstrumentHeader& header, const Settings& settings, uint8_t code) {
    if (isDrumKitCode(code) || code == 0 || !isBlankName(header.name, sizeof header.name)) return;
    const std::string name = moduleInstrumentName(settings, code, "");
    // Spaces of the blank name would otherwise stay behind a shorter one.
    std::memset(header.name, 0, sizeof header.name);
    std::memcpy(header.name, name.data(), std::min(name.size(), kNameLength));
}

} // namespace korven
