/*
 * Fills a zeroed Settings with a name, an instrument path and controller depths for each listed
 * program, adds the drum kits, and writes the result as a patch set file. Every path is checked
 * while the settings are being filled, so one that is too long throws before the existing file is
 * removed.
 */
#include "DefaultPatchSet.h"

#include <filesystem>
#include <stdexcept>

#include "DefaultDrumKits.h"
#include "settings/PatchSetFile.h"
#include "settings/Settings.h"

namespace korven::gm {

namespace {

constexpr int16_t kModulationSensitivity = 2;
constexpr int16_t kDrumChannel = 10;

std::string instrumentPath(const std::filesystem::path& dir, const std::string& stem) {
    std::string path = (dir / (stem + ".xi")).string();
    // The limit covers directory, stem and extension together: 79 characters pass, 80 throw.
    if (path.size() > kMaxPatchPathLength)
        throw std::runtime_error("the instrument path " + path + " is longer than " +
                                 std::to_string(kMaxPatchPathLength) +
                                 " characters, which a patch set file can't hold: choose a shorter directory");
    return path;
}

} // namespace

void writeDefaultPatchSet(const std::string& patchSetPath, const std::vector<ProgramEntry>& programs,
                          const std::string& instrumentDir) {
    const std::filesystem::path dir = std::filesystem::absolute(instrumentDir).lexically_normal();
    Settings settings = zeroSettings();
    // entry.program indexes the arrays directly, so it must lie within them; programs not listed
    // keep their zeroed settings.
    for (const ProgramEntry& entry : programs) {
        setText(settings.ProgramName[entry.program], entry.name);
        setText(settings.ProgramInst[entry.program], instrumentPath(dir, entry.instrument));
        settings.ModSens[entry.program] = kModulationSensitivity;
        settings.VelocityDepth[entry.program] = 0;
    }
    settings.DrumChan = kDrumChannel;
    const std::vector<DrumKitLayout>& kits = defaultDrumKits();
    // A kit's position in defaultDrumKits() decides its DrumInst slot, so reordering the kits
    // changes the file.
    for (size_t k = 0; k < kits.size(); ++k) setText(settings.DrumInst[k], instrumentPath(dir, kits[k].stem));

    // A fresh file: a patch set left from an earlier run must not keep stale keys.
    std::error_code ignored;
    std::filesystem::remove(patchSetPath, ignored);
    const ReplaceStatus status = WritePatchSet(settings, patchSetPath);
    if (status != ReplaceStatus::Ok)
        throw std::runtime_error("can't write the patch set " + patchSetPath + ": " + replaceStatusText(status));
}

} // namespace korven::gm
