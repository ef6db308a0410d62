/*
 * Loads a MIDI file, converts it and hands back a Conversion that can compile and save the module.
 * RunConvert reports failures through the caller's callback and returns null; on success the
 * result owns the MIDI data and the converter and refers to the caller's settings, which must
 * outlive it. An automatic channel count is kept in those settings while the Conversion lives and
 * is reset when it is destroyed.
 */
#include "ConversionDriver.h"

#include <new>

#include "ConversionErrorText.h"
#include "platform/ErrorState.h"

namespace korven {

namespace {

// RunConvert counts the channels when the setting is 0, so turning a negative value back into 0
// makes the next run count afresh. A positive number stays.
void resetAutomaticChannels(Settings& settings) {
    if (settings.Channels < 0) settings.Channels = 0;
}

void reportTo(const MessageCallback& report, const char* text, const char* title, bool help) {
    if (report) report(Message{text, title, help});
}

} // namespace

Conversion::Conversion(std::unique_ptr<MIDIfile> midi, std::unique_ptr<ConvXM> conv, Settings& settings)
    : midi_(std::move(midi)), conv_(std::move(conv)), settings_(settings) {}

Conversion::~Conversion() {
    image_.Release();
    conv_.reset(); // the conversion reads the MIDI file's events: it goes first
    midi_.reset();
    resetAutomaticChannels(settings_);
}

ModuleSource Conversion::source() const {
    return ModuleSource{conv_->header(), conv_->patterns(), conv_->stats(), settings_};
}

// Compiling and both ways of saving work on the same image_, which is released with this object.
int Conversion::Compile() { return CompileModule(source(), image_); }

int Conversion::Save() { return SaveModule(source(), image_); }

int Conversion::SaveAs(const std::string& modulePath) { return SaveModuleTo(source(), image_, modulePath); }

std::unique_ptr<Conversion> RunConvert(Settings& settings, const MessageCallback& report) {
    auto midi = std::unique_ptr<MIDIfile>(new (std::nothrow) MIDIfile(settings));
    if (!midi) {
        reportTo(report, "Insufficient memory to load the file", "MIDI File Error", true);
        return nullptr;
    }
    if (!midi->Load()) {
        reportTo(report, MidiErrorText(), "MIDI File Error", true);
        resetAutomaticChannels(settings);
        return nullptr;
    }
    // 255 blocks still pass; 256 are refused before the converter is created.
    if (midi->blockCount > 255) {
        reportTo(report, kTooManyBlocksText, "Conversion Error", true);
        resetAutomaticChannels(settings);
        return nullptr;
    }
    auto conv = std::unique_ptr<ConvXM>(new (std::nothrow) ConvXM(*midi, settings));
    if (!conv) {
        reportTo(report, "Can't allocate the required memory", "Conversion Error", true);
        resetAutomaticChannels(settings);
        return nullptr;
    }
    // The handler holds a reference to the caller's callback, so it is cleared on success: the
    // converter lives on in the Conversion and might outlast that callback.
    conv->setMessageHandler([&report](const char* text, const char* title) { reportTo(report, text, title, false); });
    // Channels is tested again after the count, so Convert doesn't run while it is still 0; that
    // case ends in the error report below.
    if (settings.Channels == 0) conv->CountChannels();
    if (settings.Channels != 0 && conv->Convert()) {
        conv->setMessageHandler(nullptr);
        return std::make_unique<Conversion>(std::move(midi), std::move(conv), settings);
    }
    reportTo(report, ConversionErrorText(), "Conversion Error", true);
    // Freed in the same order as in the destructor, since the converter refers to the MIDI data.
    conv.reset();
    midi.reset();
    resetAutomaticChannels(settings);
    return nullptr;
}

} // namespace korven
