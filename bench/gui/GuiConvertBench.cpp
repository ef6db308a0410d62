// The desktop application's CONVERT and SAVE of the example song with the
// bundled patch set, driven through the real main window: CONVERT, then the
// results dialog's SAVE. Once with a full event pass on every call of the
// message pump (as the GUI pumped before), once with the pump the GUI
// installs now (a pass at most every 10 ms). Runs on Qt's offscreen platform
// unless a display is given (xvfb-run gives a real X server).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Progress.h"
#include "ui/common/ProgressWindowSink.h"
#include "ui/main/InfoDialog.h"
#include "ui/main/MainFrame.h"
#include "ui/main/korvenApp.h"

namespace {

using namespace korven;
namespace fs = std::filesystem;

enum class Pump { PassPerCall, Throttled };

void convertAndSave(benchmark::State& state, Pump kind) {
    const fs::path dir = fs::temp_directory_path() / "korven-gui-bench";
    fs::create_directories(dir);
    fs::copy_file(KORVEN_EXAMPLE_MIDI, dir / "example.mid", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "KORVEN.INI") << "[Config]\r\nPatchConfigFile=" KORVEN_GM_PATCH_SET "\r\n";
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    {
        ui::MidiPreviewConfig silent;
        silent.audioDrivers.clear();
        ui::korvenApp app(ui::korvenDialog::Options{silent, {}});
        app.showMainWindow();
        QApplication::processEvents();
        long pumps = 0;
        const std::function<int()> gui = setMessagePump({});
        const std::function<int()> pass = kind == Pump::PassPerCall ? std::function<int()>(ui::pumpQtEvents) : gui;
        setMessagePump([&] { return ++pumps, pass(); });
        const std::string module = (dir / "example.XM").string();
        for (auto _ : state) {
            state.PauseTiming(); // a module left from the last round would be asked about
            fs::remove(module);
            state.ResumeTiming();
            setText(app.mainDialog().settings().MidiFile, (dir / "example.mid").string());
            app.mainDialog().convert();
            auto* info = qobject_cast<ui::InfoDialog*>(app.frame().client());
            if (!info) {
                state.SkipWithError("the conversion failed");
                break;
            }
            info->save();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!fs::exists(module)) {
                state.SkipWithError("no module written");
                break;
            }
        }
        setMessagePump(gui);
        state.counters["pumps"] = benchmark::Counter(double(pumps), benchmark::Counter::kAvgIterations);
    }
    fs::current_path(previous);
    fs::remove_all(dir);
}

void BM_GuiConvertAndSave_PassPerCall(benchmark::State& state) { convertAndSave(state, Pump::PassPerCall); }
void BM_GuiConvertAndSave_Throttled(benchmark::State& state) { convertAndSave(state, Pump::Throttled); }

BENCHMARK(BM_GuiConvertAndSave_PassPerCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GuiConvertAndSave_Throttled)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
