// The shared part of the operations that change an existing XI: the XI is
// read from the start, the changed file is written to a "QZT" temporary file
// beside it, and only the complete result replaces the XI. Any failure before
// finish() deletes the temporary file and leaves the XI untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "instruments/formats/XiFormat.h"
#include "platform/BinaryFile.h"
#include "platform/TempFile.h"

namespace korven {

class XiRewrite {
public:
    explicit XiRewrite(const std::string& xiPath) : xiPath_(xiPath) {}

    // Opens the XI (code 2), creates the temporary file (12), reads and checks
    // the header (3, 11), checks that the XI may be replaced (1) and
    // allocates the copy buffer (5). The tracker name is already rewritten.
    bool start();

    XiFileHeader& header() { return header_; }
    BinaryFile& output() { return temp_.file(); }

    // Each returns false after setting LastError: 1 for a short write, 11 for
    // a sample header that the XI does not hold in full.
    bool writeHeader();
    bool readSampleHeader(SampleHeader& header);
    bool writeSampleHeader(const SampleHeader& header);
    // Copies length bytes of sample data from the XI; an XI that ends early
    // gives what it holds.
    bool copyData(uint32_t length);
    // Passes over length bytes of sample data in the XI.
    void skipData(uint32_t length);

    // Completes the temporary file and puts it in the XI's place
    // (ReplaceFileFromTemp). Returns 1 or 0.
    int finish();

private:
    bool fail(int16_t code);
    bool fail(int16_t code, const std::string& name);
    bool readHeader();

    std::string xiPath_;
    BinaryFile xi_;
    TempFile temp_;
    XiFileHeader header_{};
    std::unique_ptr<uint8_t[]> copyBuffer_;
};

} // namespace korven
