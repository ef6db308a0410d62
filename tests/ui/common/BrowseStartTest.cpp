// Where the instrument and WAVE browsers open for the text they are given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "BrowseTestSupport.h"
#include "fixtures/TempDir.h"
#include "ui/common/BrowseStart.h"

using namespace korven;
using namespace korven::ui;
namespace fs = std::filesystem;

namespace {

// One row of the table: the text given to browseStart and the two results expected. An empty file
// means that no file is taken over from the text.
struct StartCase {
    const char* label;
    std::string text;      // "<dir>" stands for the fixture directory, "<cwd>" for the current one
    std::string directory; // expected, same placeholders
    std::string file;
};

std::string expand(std::string s, const std::string& dir, const std::string& cwd) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"<dir>", dir}, {"<cwd>", cwd}}) {
        // Replaces each occurrence, searching again from the front after every step. A value must
        // therefore not contain its own placeholder, or the loop would not end.
        for (size_t at = s.find(key); at != std::string::npos; at = s.find(key)) s.replace(at, key.size(), value);
    }
    return s;
}

} // namespace

// The directory part decides: if it exists, it is opened and the file text kept, whether or not
// the file exists. Otherwise, and for a bare name, the browser starts in the current directory
// without a file.
TEST(BrowseStart, FollowsTheDirectoryOfTheGivenFile) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "waves");
    fs::create_directories(dir.path() / "home");
    test::writeTextFile(dir.file("waves/kick.wav"), "RIFF");
    // Declared after dir, so it is destroyed first, while the directory still exists.
    test::CurrentDirectory cwd(dir.path() / "home");
    const std::string d = dir.path().string();
    const std::string c = d + "/home";

    // The last two rows show that the directory comes back absolute and without dot-dot, while the
    // file keeps the text as it was given.
    const StartCase cases[] = {
        {"an existing file", "<dir>/waves/kick.wav", "<dir>/waves", "<dir>/waves/kick.wav"},
        {"a file that does not exist in a directory that does", "<dir>/waves/snare.wav", "<dir>/waves",
         "<dir>/waves/snare.wav"},
        {"the current directory and a separator", "<cwd>/", "<cwd>", ""},
        {"a directory that does not exist", "<dir>/gone/kick.wav", "<cwd>", ""},
        {"a file standing where a directory should", "<dir>/waves/kick.wav/x", "<cwd>", ""},
        {"a name without a directory", "kick.wav", "<cwd>", ""},
        {"nothing", "", "<cwd>", ""},
        {"a file at the root", "/kick.wav", "/", "/kick.wav"},
        {"the root alone", "/", "/", ""},
        {"a directory given with dot-dot", "<dir>/waves/../waves/kick.wav", "<dir>/waves",
         "<dir>/waves/../waves/kick.wav"},
        {"a relative directory", "../waves/kick.wav", "<dir>/waves", "../waves/kick.wav"},
    };
    for (const StartCase& k : cases) {
        const BrowseStart start = browseStart(expand(k.text, d, c));
        EXPECT_EQ(start.directory, expand(k.directory, d, c)) << k.label;
        EXPECT_EQ(start.file, expand(k.file, d, c)) << k.label;
    }
}

TEST(BrowseStart, KeepsTheCaseOfPathsOnACaseSensitiveFilesystem) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "Waves");
    // Kick.WAV is never created: the spelling must come back from the text itself, with its
    // capitals.
    const std::string file = dir.path().string() + "/Waves/Kick.WAV";
    const BrowseStart start = browseStart(file);
    EXPECT_EQ(start.directory, dir.path().string() + "/Waves");
    EXPECT_EQ(start.file, file);
}

TEST(BrowseStart, ADirectoryThatCannotBeReadIsNotEntered) {
    // Permission bits do not hold root back, so the fallback expected below would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    test::TempDir dir;
    fs::create_directories(dir.path() / "locked");
    // Execute permission alone lets a path pass through the directory but does not let its entries
    // be listed.
    fs::permissions(dir.path() / "locked", fs::perms::owner_exec);
    test::CurrentDirectory cwd(dir.path());
    const BrowseStart start = browseStart(dir.path().string() + "/locked/kick.wav");
    // Restored before the expectations, so that the directory can be read again when TempDir
    // removes it.
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    EXPECT_EQ(start.directory, dir.path().string());
    EXPECT_EQ(start.file, "");
}
