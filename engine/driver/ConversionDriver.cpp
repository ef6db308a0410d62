/*
 * Converts a MIDI file in attempts, one quantization grid at a time, and wraps the successful one
 * in an object that owns its parts. RunConvert drives the loop and convertOnGrid makes one
 * attempt, keeping its messages in the Attempt so that those of a grid given up for a coarser one
 * are dropped unreported. The channel count in Settings is shared by all attempts: 0 asks for
 * counting, and a negative count is set back to 0 between attempts and at the end. Writing and
 * compiling go through a ModuleSource assembled afresh for each call.
 */
#include "ConversionDriver.h"

#include <new>
#include <string>
#include <vector>

#include "ConversionErrorText.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

// A negative count is an automatic one: -12 becomes 0, so the next conversion counts again, while
// a chosen 12 stays.
void resetAutomaticChannels(Settings& settings) {
    if (settings.Channels < 0) settings.Channels = 0;
}

void reportTo(const MessageCallback& report, const char* text, const char* title, bool help) {
    if (report) report(Message{text, title, help});
}

} // namespace

// Takes over both objects but only refers to settings, which must outlive the Conversion because
// the destructor still writes to it.
Conversion::Conversion(std::unique_ptr<MIDIfile> midi, std::unique_ptr<ConvXM> conv, Settings& settings)
    : midi_(std::move(midi)), conv_(std::move(conv)), settings_(settings) {}

Conversion::~Conversion() {
    image_.release();
    conv_.reset(); // the conversion reads the MIDI file's events: it goes first
    midi_.reset();
    resetAutomaticChannels(settings_);
}

ModuleSource Conversion::source() const {
    return ModuleSource{conv_->header(), conv_->patterns(), conv_->stats(), settings_};
}

int Conversion::Compile() { return CompileModule(source(), image_); }

int Conversion::Save() { return SaveModule(source(), image_); }

int Conversion::SaveAs(const std::string& modulePath) { return SaveModuleTo(source(), image_, modulePath); }

int Conversion::StreamAs(const std::string& modulePath, uint32_t* moduleBytes) {
    return StreamModuleTo(source(), modulePath, moduleBytes);
}

namespace {

// One conversion on one grid. A refusal that a coarser grid can mend (a
// too fast tempo, or more than 256 patterns) is told apart from the rest.
struct Attempt {
    std::unique_ptr<MIDIfile> midi;
    std::unique_ptr<ConvXM> conv;
    std::vector<Message> messages; // in order, the failure last
    bool converted = false;
    bool refusedForGrid = false;
    const char* refusal = ""; // why the grid was refused, for the note
};

// Each early return leaves the later members empty: when loading fails or needs too many blocks,
// conv is still null. Only the two grid refusals set refusedForGrid; memory and loading errors
// would recur on a coarser grid.
Attempt convertOnGrid(Settings& settings, QuantizeGrid grid) {
    Attempt a;
    auto fail = [&a](const char* text, const char* title) { a.messages.push_back(Message{text, title, true}); };
    a.midi = std::unique_ptr<MIDIfile>(new (std::nothrow) MIDIfile(settings, grid));
    if (!a.midi) {
        fail("Insufficient memory to load the file", "MIDI File Error");
        return a;
    }
    if (!a.midi->Load()) {
        fail(MidiErrorText(), "MIDI File Error");
        return a;
    }
    if (a.midi->blockCount > maxSongBlocks(settings)) {
        fail(kTooManyBlocksText, "Conversion Error");
        a.refusedForGrid = true;
        a.refusal = "over 256 patterns are required";
        return a;
    }
    a.conv = std::unique_ptr<ConvXM>(new (std::nothrow) ConvXM(*a.midi, settings));
    if (!a.conv) {
        fail("Can't allocate the required memory", "Conversion Error");
        return a;
    }
    a.conv->setMessageHandler([&a](const char* text, const char* title) {
        a.messages.push_back(Message{text, title, false});
    });
    // If counting leaves 0, Convert is not called and the failure text below comes from LastError.
    if (settings.Channels == 0) a.conv->CountChannels();
    if (settings.Channels != 0 && a.conv->Convert()) {
        // The handler refers to this function's Attempt, which the conversion outlives, so it is
        // removed before the return.
        a.conv->setMessageHandler(nullptr);
        a.converted = true;
        return a;
    }
    fail(ConversionErrorText(), "Conversion Error");
    a.refusedForGrid = LastError == ConvErrTooFast || LastError == ConvErrTooManyPatterns;
    a.refusal = LastError == ConvErrTooFast ? "a too FAST tempo is used" : "over 256 patterns are required";
    return a;
}

std::string gridName(QuantizeGrid grid) { return "1/" + std::to_string(grid.rowsPerWholeNote()); }

} // namespace

std::unique_ptr<Conversion> RunConvert(Settings& settings, const MessageCallback& report) {
    QuantizeGrid grid = QuantizeGrid::of(settings);
    std::string refused; // the grids refused on the way, for the note
    for (;;) {
        Attempt a = convertOnGrid(settings, grid);
        const bool retry = !a.converted && a.refusedForGrid && settings.AutoQuantize && !grid.coarsest();
        if (retry) {
            a.conv.reset(); // the conversion reads the MIDI file: it goes first
            a.midi.reset();
            // Without this the next attempt would find a nonzero count and skip counting.
            resetAutomaticChannels(settings);
            refused += "At " + gridName(grid) + " " + a.refusal + ".\n";
            grid = grid.coarser();
            continue;
        }
        // A file refused at 1/64 and accepted at 1/32 gives "At 1/64 over 256 patterns are
        // required." and, on a second line, "The file was converted at 1/32."
        if (a.converted && !refused.empty())
            reportTo(report, (refused + "The file was converted at " + gridName(grid) + ".").c_str(), "Conversion Note",
                     false);
        // Every grid failed: the finer ones' refusals come before the last one's.
        if (!a.converted && !refused.empty()) {
            // Drops the last line break, since no closing sentence follows here.
            refused.pop_back();
            reportTo(report, refused.c_str(), "Conversion Note", false);
        }
        for (const Message& m : a.messages) reportTo(report, m.text.c_str(), m.title.c_str(), m.showHelp);
        // The negative automatic count stays in Settings until the Conversion is destroyed.
        if (a.converted) return std::make_unique<Conversion>(std::move(a.midi), std::move(a.conv), settings);
        a.conv.reset();
        a.midi.reset();
        resetAutomaticChannels(settings);
        return nullptr;
    }
}

} // namespace korven
