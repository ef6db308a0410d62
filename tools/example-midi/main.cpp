// korven-example-midi: writes the bundled example song as a Standard MIDI File.
//
//   korven-example-midi OUTPUT.mid
#include <cstdio>
#include <vector>

#include "ExampleSong.h"
#include "SmfFile.h"
#include "platform/BinaryFile.h"

// Exit status tells the caller what happened: 2 for a wrong argument count, 1 when the file can't
// be written, 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: korven-example-midi OUTPUT.mid\n", stderr);
        return 2;
    }
    using namespace korven;
    const std::vector<uint8_t> bytes = example::smfFileBytes(example::exampleSong(), example::kTicksPerQuarter);
    BinaryFile out(argv[1], BinaryFile::Mode::Create);
    bool written = out.isOpen() && out.writeAll(bytes.data(), bytes.size());
    // Closing comes before the failed() check, so that an error recorded while closing also counts
    // as a failed write.
    out.close();
    if (!written || out.failed()) {
        std::fprintf(stderr, "korven-example-midi: can't write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
