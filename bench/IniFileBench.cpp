// The INI document on a full patch set file (391 keys in "Patches" behind an
// unknown section): parse and read every key, write every key, and the whole
// load-write-save cycle that saving a patch set costs.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace {

using korven::IniFile;

// Three keys for each of 128 programs, the drum channel and six drum kits make 391. The text lists
// them in this same order, so the benchmarks walk the section from top to bottom.
std::vector<std::string> patchKeys() {
    std::vector<std::string> keys;
    for (int p = 0; p < 128; ++p) {
        keys.push_back("Name" + std::to_string(p));
        keys.push_back("Inst" + std::to_string(p));
        keys.push_back("ModSens" + std::to_string(p));
    }
    keys.push_back("DrumChan");
    for (int d = 1; d <= 6; ++d) keys.push_back("DrumInst" + std::to_string(d));
    return keys;
}

std::string patchSetText(const std::vector<std::string>& keys) {
    // The other section comes first, so a lookup in "Patches" has to get past keys that do not
    // belong to it.
    std::string text = "[Notes]\r\nComment=made by hand\r\n\r\n[Patches]\r\n";
    for (const std::string& k : keys) text += k + "=/usr/share/korven/instruments/some-instrument.xi\r\n";
    return text;
}

void BM_ParseAndReadAllKeys(benchmark::State& state) {
    std::vector<std::string> keys = patchKeys();
    std::string text = patchSetText(keys);
    for (auto _ : state) {
        IniFile ini = IniFile::fromText(text);
        size_t total = 0;
        for (const std::string& k : keys) total += ini.getString("Patches", k, "", 79).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseAndReadAllKeys);

void BM_WriteAllKeys(benchmark::State& state) {
    std::vector<std::string> keys = patchKeys();
    std::string text = patchSetText(keys);
    for (auto _ : state) {
        // Parsed anew each time, so parsing is part of the result. All the keys exist already, so
        // setString replaces a longer value instead of adding a line.
        IniFile ini = IniFile::fromText(text);
        for (const std::string& k : keys) ini.setString("Patches", k, "piano.xi");
        benchmark::DoNotOptimize(ini.text());
    }
}
BENCHMARK(BM_WriteAllKeys);

void BM_SavePatchSetFile(benchmark::State& state) {
    std::vector<std::string> keys = patchKeys();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array, not
    // a pointer to a literal.
    char dirTemplate[] = "/tmp/korven-bench-XXXXXX";
    std::string dir = ::mkdtemp(dirTemplate);
    std::string path = dir + "/set.kvp";
    IniFile::fromText(patchSetText(keys)).save(path);
    for (auto _ : state) {
        IniFile ini;
        // Each pass loads what the one before it saved: the first reads the long paths, later ones
        // the short "piano.xi" values.
        ini.load(path);
        for (const std::string& k : keys) ini.setString("Patches", k, "piano.xi");
        benchmark::DoNotOptimize(ini.save(path));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SavePatchSetFile)->Unit(benchmark::kMicrosecond);

} // namespace
