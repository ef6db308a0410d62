/*
 * Checks how the program finds its configuration file, from the list of places to the spelling of
 * the file name. A ConfigSearchEnvironment carries the places, configSearchDirectories puts them
 * in order, and findConfigFile returns the first match. The tests mostly fill that environment by
 * hand or point it into a temporary tree, so the machine's own directories do not decide the
 * result. Two tests change state of the whole process, an environment variable and the current
 * directory, and put it back before they check what was read meanwhile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/ConfigSearch.h"
#include "platform/CurrentDirectory.h"

using namespace korven;
using korven::test::TempDir;
using korven::test::writeTextFile;
namespace fs = std::filesystem;

TEST(ConfigSearch, DirectoriesInOrder) {
    ConfigSearchEnvironment env;
    env.currentDir = "/work";
    env.xdgConfigHome = "/xdg";
    env.home = "/home/u";
    env.executableDir = "/opt/korven/bin";
    // The empty entry between the two colons is dropped, and so is /work, which is already listed.
    // The last entry stays although it names a listed directory, because its text differs by a
    // slash.
    env.path = "/usr/bin::/bin:/work:/opt/korven/bin/";
    EXPECT_EQ(configSearchDirectories(env),
              (std::vector<std::string>{"/work", "/xdg/korven", "/etc/xdg/korven", "/opt/korven/bin", "/usr/bin",
                                        "/bin", "/opt/korven/bin/"}));
}

TEST(ConfigSearch, ConfigHomeFallsBackToDotConfig) {
    // An empty XDG path and a relative one are both passed over for the one under home.
    for (const char* xdg : {"", "relative/dir"}) {
        ConfigSearchEnvironment env;
        env.currentDir = "/work";
        env.xdgConfigHome = xdg;
        env.home = "/home/u";
        std::vector<std::string> dirs = configSearchDirectories(env);
        ASSERT_GE(dirs.size(), 2u);
        EXPECT_EQ(dirs[1], "/home/u/.config/korven") << xdg;
    }
}

TEST(ConfigSearch, EnvironmentOfTheProcess) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. After that, saved
    // serves as a flag that tells an unset variable from an empty one.
    std::string previous = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere", 1);
    ConfigSearchEnvironment env = ConfigSearchEnvironment::fromProcess();
    if (saved)
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(env.xdgConfigHome, "/somewhere");
    EXPECT_EQ(env.currentDir, fs::current_path().string());
    EXPECT_EQ(env.executableDir, fs::read_symlink("/proc/self/exe").parent_path().string());
}

// The one reading of the current directory that the dialogs start from: the
// process's directory, and the root when that directory has been removed.
TEST(CurrentDirectory, IsTheProcessDirectoryOrTheRootWhenItIsGone) {
    const fs::path previous = fs::current_path();
    EXPECT_EQ(currentDirectory(), previous.string());
    TempDir dir;
    const fs::path gone = dir.path() / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    const std::string inRemoved = currentDirectory();
    // The process has to leave the removed directory before anything else runs, since
    // fs::current_path() throws there.
    fs::current_path(previous);
    EXPECT_EQ(inRemoved, "/");
}

namespace {

// A search environment whose every place is a directory inside a TempDir.
struct SearchFixture {
    TempDir root;
    ConfigSearchEnvironment env;
    SearchFixture() {
        for (const char* d : {"cwd", "xdg/korven", "sys/korven", "exe", "p1", "p2"})
            fs::create_directories(root.path() / d);
        env.currentDir = root.file("cwd");
        env.xdgConfigHome = root.file("xdg");
        env.home = root.file("home");
        env.systemConfigDir = root.file("sys");
        env.executableDir = root.file("exe");
        env.path = root.file("p1") + ":" + root.file("p2");
    }
    void put(const std::string& relative) { writeTextFile(root.file(relative), relative); }
    std::optional<std::string> find() const {
        std::optional<std::string> found = findConfigFile("KORVEN.INI", env);
        if (!found) return std::nullopt;
        return fs::relative(*found, root.path()).string();
    }
};

} // namespace

TEST(ConfigSearch, FirstPlaceWithTheFileWins) {
    SearchFixture f;
    EXPECT_EQ(f.find(), std::nullopt);
    // Files are added from the last place to the first and none is removed, so each new one has to
    // beat those before it. Another spelling in an earlier place wins over the exact name in a
    // later one, as p1/korven.ini does over p2/KORVEN.INI.
    f.put("p2/KORVEN.INI");
    EXPECT_EQ(f.find(), "p2/KORVEN.INI");
    f.put("p1/korven.ini");
    EXPECT_EQ(f.find(), "p1/korven.ini");
    f.put("exe/KORVEN.INI");
    EXPECT_EQ(f.find(), "exe/KORVEN.INI");
    f.put("sys/korven/KORVEN.INI");
    EXPECT_EQ(f.find(), "sys/korven/KORVEN.INI");
    f.put("xdg/korven/Korven.Ini");
    EXPECT_EQ(f.find(), "xdg/korven/Korven.Ini");
    f.put("cwd/KORVEN.INI");
    EXPECT_EQ(f.find(), "cwd/KORVEN.INI");
}

TEST(ConfigSearch, DirectoryOfTheNameIsNotAFile) {
    SearchFixture f;
    fs::create_directory(f.root.path() / "cwd" / "KORVEN.INI");
    f.put("p1/KORVEN.INI");
    EXPECT_EQ(f.find(), "p1/KORVEN.INI");
}

TEST(ResolveCaseInsensitive, ExactNameFirstThenAnyCase) {
    TempDir dir;
    std::string d = dir.path().string();
    EXPECT_EQ(resolveCaseInsensitive(d, "ULTRASND.INI"), std::nullopt);
    writeTextFile(dir.file("UltraSnd.ini"), "");
    EXPECT_EQ(resolveCaseInsensitive(d, "ULTRASND.INI"), d + "/UltraSnd.ini");
    writeTextFile(dir.file("ULTRASND.ini"), "");
    // Neither spelling on disk equals the request, so byte order decides: the first difference is
    // L (0x4C) against l (0x6C), and the capital sorts first.
    EXPECT_EQ(resolveCaseInsensitive(d, "ultrasnd.INI"), d + "/ULTRASND.ini"); // first in byte order
    writeTextFile(dir.file("ULTRASND.INI"), "");
    EXPECT_EQ(resolveCaseInsensitive(d, "ULTRASND.INI"), d + "/ULTRASND.INI");
    EXPECT_EQ(resolveCaseInsensitive(d + "/", "ultrasnd.ini"), d + "/ULTRASND.INI");
    EXPECT_EQ(resolveCaseInsensitive(dir.file("missing"), "ULTRASND.INI"), std::nullopt);
}

TEST(ResolveCaseInsensitive, WholePath) {
    TempDir dir;
    fs::create_directories(dir.path() / "UltraSnd" / "midi");
    writeTextFile(dir.file("UltraSnd/midi/ACPIANO.PAT"), "");
    std::string d = dir.path().string();
    EXPECT_EQ(resolvePathCaseInsensitive(d + "/ultrasnd/MIDI/acpiano.pat"), d + "/UltraSnd/midi/ACPIANO.PAT");
    EXPECT_EQ(resolvePathCaseInsensitive(d + "/UltraSnd/midi/ACPIANO.PAT"), d + "/UltraSnd/midi/ACPIANO.PAT");
    EXPECT_EQ(resolvePathCaseInsensitive(d + "/ultrasnd/midi/missing.pat"), std::nullopt);
}

TEST(ConfigWritePath, SeparatorOnlyWhenNeeded) {
    struct Case {
        const char* dir;
        const char* expected;
    };
    const Case cases[] = {
        {"/", "/KORVEN.INI"},
        {"/home/u", "/home/u/KORVEN.INI"},
        {"/home/u/", "/home/u/KORVEN.INI"},
        {"", "KORVEN.INI"},
    };
    // An empty directory gives the bare name, which is relative to the current directory; adding a
    // slash there would point at the root.
    for (const Case& c : cases) EXPECT_EQ(configWritePath(c.dir, "KORVEN.INI"), c.expected) << c.dir;
}
