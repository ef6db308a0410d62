// Files for the entries that read from a path: one scratch directory per
// process, removed at exit, in which an input is written under a fixed name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korven::fuzz {

// The scratch directory (created on first use).
const std::string& scratchDir();
// Writes the bytes to scratchDir()/name, replacing the previous input; its path.
std::string writeScratch(const std::string& name, const uint8_t* data, size_t size);

} // namespace korven::fuzz
