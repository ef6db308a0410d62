// A private directory under the system's temporary directory for the WAVE
// files the synthesiser hands to the XI operations; removed with its content
// when the object goes out of scope.
#pragma once

#include <filesystem>
#include <string>

namespace korven::gm {

class ScratchDirectory {
public:
    // Throws std::runtime_error when the directory can't be created.
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace korven::gm
