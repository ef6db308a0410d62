/*
 * Keeps one temporary directory for the whole process and overwrites a named file in it with each
 * input.
 */
#include "ScratchFiles.h"

#include <fstream>

#include "fixtures/TempDir.h"
#include "fuzz/FuzzEntries.h"

namespace korven::fuzz {

const std::string& scratchDir() {
    static const test::TempDir dir;
    static const std::string path = dir.path().string();
    return path;
}

std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Closing flushes the buffer, so the check below also catches a write error that shows up only
    // then.
    out.close();
    if (!out) broken("the scratch file could not be written");
    return path;
}

} // namespace korven::fuzz
