/*
 * Checks reading, editing and storing of profile text made of sections and key=value lines. The
 * reading and integer cases stand in tables run by helper functions, so the locale test can run
 * the same cases a second time. The editing cases compare the whole document after a change, byte
 * for byte, because an edit has to leave the other lines alone. The file tests load and save in a
 * temporary directory, and the statuses they expect tell an absent file from one that is
 * unreadable or too large.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <locale>
#include <optional>
#include <string>

#include "fixtures/TempDir.h"
#include "platform/IniFile.h"

using namespace korven;
using korven::test::TempDir;

namespace {

struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    // std::nullopt means the key was not found, while an empty string means it is there with
    // nothing after the =. The two must stay apart, because getInt and getString give their
    // default for an absent key and not for an empty one.
    std::optional<std::string> expected;
};

// Sections of the same name are not merged: in "first section wins" the k under the second [a]
// stays out of reach although the first [A] lacks it. A header without its closing bracket opens
// no section, so the k after [B still belongs to A. Case is folded for ASCII letters, but C3 84
// and C3 A4 differ in their second byte and do not match.
const ReadCase readCases[] = {
    {"plain", "[Config]\r\nTempo=1\r\n", "Config", "Tempo", "1"},
    {"names ignore case", "[config]\nTEMPO=5\n", "CONFIG", "tempo", "5"},
    {"names ignore case, i and I", "[Ini]\nIgnoreZeroVol=1\n", "INI", "ignorezerovol", "1"},
    {"first key wins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
    {"first section wins", "[A]\nx=1\n[B]\n[a]\nk=2\n", "A", "k", std::nullopt},
    {"first section still read", "[A]\nx=1\n[B]\n[a]\nk=2\n", "a", "x", "1"},
    {"white space trimmed", "[ A ]\n  k  =  v w  \t\n", "A", "k", "v w"},
    {"value keeps later =", "[A]\nk=a=b\n", "A", "k", "a=b"},
    {"empty value", "[A]\nk=\n", "A", "k", ""},
    {"quotes are part of the value", "[A]\nk=\"q\"\n", "A", "k", "\"q\""},
    {"absent section", "[A]\nk=1\n", "B", "k", std::nullopt},
    {"absent key", "[A]\nk=1\n", "A", "j", std::nullopt},
    {"key before any section", "k=1\n[A]\n", "A", "k", std::nullopt},
    {"comment line", "[A]\n;k=1\n", "A", ";k", std::nullopt},
    {"line without =", "[A]\nk\n", "A", "k", std::nullopt},
    {"CR LF removed", "[A]\r\nk=v\r\n", "A", "k", "v"},
    {"no final line break", "[A]\nk=v", "A", "k", "v"},
    {"byte order mark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
    {"malformed header is an unknown line", "[A]\nx=0\n[B\nk=1\n", "A", "k", "1"},
    {"bytes above 127 compare exactly", "[\xC3\x84]\nk=1\n", "\xC3\xA4", "k", std::nullopt},
    {"tabs around =", "[A]\nk\t=\tv\n", "A", "k", "v"},
};

void checkReadCases() {
    for (const ReadCase& c : readCases) {
        IniFile ini = IniFile::fromText(c.text);
        std::optional<std::string_view> v = ini.value(c.section, c.key);
        std::optional<std::string> got = v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

struct IntCase {
    const char* value;
    int32_t expected;
};

// Digits are taken from the front until another character comes, so a leading sign gives 0 and
// 0x10 stops at the x. The result wraps at 32 bits: 4294967296 is 2^32 and gives 0, and 4294967295
// gives -1 as a signed number.
const IntCase intCases[] = {
    {"12", 12},       {"12abc", 12}, {"1.5", 1},  {"abc", 0},        {"", 0},
    {"-5", 0},        {"+5", 0},     {"0x10", 0}, {"007", 7},        {"1 000", 1},
    {"70000", 70000}, {"4294967296", 0},          {"4294967295", -1},
};

void checkIntCases() {
    for (const IntCase& c : intCases) {
        EXPECT_EQ(parseProfileInt(c.value), c.expected) << c.value;
        IniFile ini = IniFile::fromText(std::string("[A]\r\nk= ") + c.value + " \r\n");
        EXPECT_EQ(ini.getInt("A", "K", 99), c.expected) << c.value;
    }
}

} // namespace

TEST(IniFileRead, Cases) { checkReadCases(); }

TEST(IniFileRead, IntegerCases) { checkIntCases(); }

TEST(IniFileRead, AbsentKeyOrSectionGivesTheDefault) {
    IniFile ini = IniFile::fromText("[A]\nk=\n");
    EXPECT_EQ(ini.getInt("A", "missing", 120), 120);
    EXPECT_EQ(ini.getInt("B", "k", 120), 120);
    EXPECT_EQ(ini.getInt("A", "k", 120), 0); // present but empty
    EXPECT_EQ(IniFile().getInt("A", "k", -3), -3);
}

TEST(IniFileRead, SixteenBitFieldsKeepTheLowBits) {
    // 70000 - 65536 = 4464, and 40000 - 65536 = -25536 because bit 15 is set.
    EXPECT_EQ(int16_t(parseProfileInt("70000")), 4464);
    EXPECT_EQ(int16_t(parseProfileInt("40000")), -25536);
}

TEST(IniFileRead, StringsAreCutToTheMaximumLength) {
    IniFile ini = IniFile::fromText("[A]\nk=abcdef\n");
    EXPECT_EQ(ini.getString("A", "k", "", 3), "abc");
    EXPECT_EQ(ini.getString("A", "k", "", 6), "abcdef");
    EXPECT_EQ(ini.getString("A", "k", "", 100), "abcdef");
    EXPECT_EQ(ini.getString("A", "none", "gm.kvp", 100), "gm.kvp");
    EXPECT_EQ(ini.getString("A", "none", "gm.kvp", 2), "gm"); // the default is cut too
}

TEST(IniFileRead, HasSection) {
    IniFile ini = IniFile::fromText("k=1\n[Patches]\n");
    EXPECT_TRUE(ini.hasSection("PATCHES"));
    EXPECT_FALSE(ini.hasSection("Config"));
}

// The parse must not depend on the locale: run it again under another one
// (Turkish folds "I" to a dotless i; German writes decimal commas).
TEST(IniFileRead, SameResultsUnderAnotherLocale) {
    const char* candidates[] = {"tr_TR.UTF-8", "tr_TR.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    // setlocale returns a pointer whose text later calls may overwrite, so the name is copied
    // before the candidates are tried.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : candidates) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no second locale installed";
    std::locale oldGlobal = std::locale::global(std::locale(chosen));
    checkReadCases();
    checkIntCases();
    IniFile ini;
    ini.setInt("Config", "Resample", -12345);
    EXPECT_EQ(ini.text(), "[Config]\r\nResample=-12345\r\n");
    // std::locale::global also sets the C locale when its argument has a name, so setlocale comes
    // last to put back the one saved. Both lines are reached after a failed case too, since the
    // helpers use EXPECT and not ASSERT.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, previous.c_str());
}

namespace {

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// An old value runs to the end of its line, so "; note" goes with it, while the spaces before it
// stay. The same value leaves the line untouched, loose spaces included. A new key goes after the
// last line of its section that is not blank. A new section gets one blank line before it, unless
// one is there or the document is empty. Added lines take the document's own line break, or CR LF
// in an empty one, and a last line without a break gets one first.
const WriteCase writeCases[] = {
    {"replace a value", "[A]\r\nk=1\r\n", "a", "K", "2", "[A]\r\nk=2\r\n"},
    {"text before the value is kept", "[A]\nk = 1 ; note\n", "A", "k", "2", "[A]\nk = 2\n"},
    {"empty value replaced after =", "[A]\nk=   \n", "A", "k", "2", "[A]\nk=2\n"},
    {"first of two keys", "[A]\nk=1\nk=9\n", "A", "k", "2", "[A]\nk=2\nk=9\n"},
    {"first of two sections", "[A]\nk=1\n[A]\nk=9\n", "A", "k", "2", "[A]\nk=2\n[A]\nk=9\n"},
    {"same value changes nothing", "[A]\n k =  1  \n", "A", "k", "1", "[A]\n k =  1  \n"},
    {"new key before the blank lines", "[A]\nx=1\n\n[B]\ny=2\n", "A", "k", "v", "[A]\nx=1\nk=v\n\n[B]\ny=2\n"},
    {"new key after a comment", "[A]\n; note\n", "A", "k", "v", "[A]\n; note\nk=v\n"},
    {"new key, no final line break", "[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v\n"},
    {"new section at the end", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"new section after a blank line", "[A]\nx=1\n\n", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
    {"new section, no final line break", "[A]\r\nx=1", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
    {"new section after the preamble only", "; hello\n", "B", "k", "v", "; hello\n\n[B]\nk=v\n"},
    {"empty document uses CR LF", "", "B", "k", "v", "[B]\r\nk=v\r\n"},
    {"empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
    {"unknown lines kept byte for byte",
     "; top\r\n[Other]\r\nfoo = bar \r\n\tjunk line\r\n[A]\r\n; c\r\nx=1\r\ny=2\r\n", "A", "x", "3",
     "; top\r\n[Other]\r\nfoo = bar \r\n\tjunk line\r\n[A]\r\n; c\r\nx=3\r\ny=2\r\n"},
    {"byte order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
};

} // namespace

TEST(IniFileWrite, Cases) {
    for (const WriteCase& c : writeCases) {
        IniFile ini = IniFile::fromText(c.before);
        EXPECT_TRUE(ini.setString(c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(ini.text(), c.after) << c.name;
        EXPECT_EQ(ini.value(c.section, c.key), std::optional<std::string_view>(c.value)) << c.name;
    }
}

TEST(IniFileWrite, UnchangedDocumentKeepsItsBytes) {
    // Mixed line breaks, an unfinished header, loose spaces and a last line without a break stand
    // here together, so any tidying by the parser would show.
    const char* text = "\xEF\xBB\xBF; a\r\n[A]\nmixed=1\r\n\n[B\n  x = y  \nlast";
    EXPECT_EQ(IniFile::fromText(text).text(), text);
}

TEST(IniFileWrite, KeysAddedInOrderFollowEachOther) {
    IniFile ini = IniFile::fromText("[Config]\nTempo=1\n\n[Other]\nz=0\n");
    ini.setInt("Config", "Quantize", 2);
    ini.setInt("Config", "Channels", -8);
    ini.setString("Config", "Tempo", "0");
    EXPECT_EQ(ini.text(), "[Config]\nTempo=0\nQuantize=2\nChannels=-8\n\n[Other]\nz=0\n");
}

TEST(IniFileWrite, RefusesTextThatWouldNotReadBack) {
    const char* before = "[A]\nk=1\n";
    struct Bad {
        const char* section;
        std::string key;
        std::string value;
    };
    // A key with = in it would be split in the wrong place: a=b with value 1 gives the line a=b=1,
    // which reads back as key a with value b=1. The NUL case passes a length of 4, since a plain C
    // string would end before the zero byte.
    const Bad cases[] = {
        {"A", "k", "two\nlines"}, {"A", "k", "cr\r"},        {"A", "k", std::string("nul\0", 4)},
        {"A", "a=b", "1"},        {"A", "", "1"},            {"A", ";k", "1"},
        {"A", "[k", "1"},         {"A]", "k", "1"},          {"A\n", "k", "1"},
    };
    for (const Bad& b : cases) {
        IniFile ini = IniFile::fromText(before);
        EXPECT_FALSE(ini.setString(b.section, b.key, b.value)) << b.section << "/" << b.key;
        EXPECT_EQ(ini.text(), before);
    }
}

TEST(IniFileFile, AbsentFileIsCreatedWithSectionAndKey) {
    TempDir dir;
    std::string path = dir.file("KORVEN.INI");
    IniFile ini;
    EXPECT_EQ(ini.load(path), IniFile::LoadStatus::Absent);
    ini.setString("Config", "PatchConfigFile", "gm.kvp");
    EXPECT_EQ(ini.save(path), ReplaceStatus::Ok);
    EXPECT_EQ(korven::test::readTextFile(path), "[Config]\r\nPatchConfigFile=gm.kvp\r\n");
}

TEST(IniFileFile, DirectoryIsUnreadable) {
    TempDir dir;
    IniFile ini = IniFile::fromText("[A]\nk=1\n");
    EXPECT_EQ(ini.load(dir.path().string()), IniFile::LoadStatus::Unreadable);
    EXPECT_FALSE(ini.hasSection("A")); // the document was emptied
}

TEST(IniFileFile, ManyKeysInOneLoadAndOneSave) {
    TempDir dir;
    std::string path = dir.file("set.kvp");
    korven::test::writeTextFile(path, "; my patches\n[Patches]\nName0=Old\n");
    IniFile ini;
    ASSERT_EQ(ini.load(path), IniFile::LoadStatus::Loaded);
    for (int p = 0; p < 128; ++p) {
        ini.setString("Patches", "Name" + std::to_string(p), "Program " + std::to_string(p));
        ini.setString("Patches", "Inst" + std::to_string(p), "");
        ini.setInt("Patches", "ModSens" + std::to_string(p), p % 5);
    }
    ASSERT_EQ(ini.save(path), ReplaceStatus::Ok);

    IniFile back;
    ASSERT_EQ(back.load(path), IniFile::LoadStatus::Loaded);
    EXPECT_EQ(back.lineEnding(), "\n");
    for (int p = 0; p < 128; ++p) {
        EXPECT_EQ(back.getString("Patches", "Name" + std::to_string(p), "?", 29), "Program " + std::to_string(p));
        EXPECT_EQ(back.getString("Patches", "Inst" + std::to_string(p), "?", 79), "");
        EXPECT_EQ(back.getInt("Patches", "ModSens" + std::to_string(p), 2), p % 5);
    }
    std::string text = korven::test::readTextFile(path);
    // rfind with a start of 0 can match at the front alone, so this tests a prefix. Name0 was
    // replaced in place, and the other keys follow in the order they were set.
    EXPECT_EQ(text.rfind("; my patches\n[Patches]\nName0=Program 0\nInst0=\nModSens0=0\nName1=Program 1\nInst1=", 0), 0u);
}

// A value in one pair of quotes reads without them, as the Windows profile
// reader gives it; value() keeps the line's text.
TEST(IniFileRead, GetStringDropsOnePairOfSurroundingQuotes) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // One pair is dropped, and just when the same quote stands at both ends: a lone quote stays,
    // and ""a"" becomes "a". Spaces outside the quotes are trimmed, those inside are kept.
    const Case cases[] = {
        {"\"/x/a.xi\"", "/x/a.xi"},
        {"'/x/a.xi'", "/x/a.xi"},
        {"\"\"", ""},
        {"\"\"a\"\"", "\"a\""},
        {"\"a", "\"a"},
        {"a\"", "a\""},
        {"\"a'", "\"a'"},
        {"\"", "\""},
        {" \" a b \" ", " a b "},
        {"x\"y\"", "x\"y\""},
    };
    for (const Case& c : cases) {
        const IniFile ini = IniFile::fromText(std::string("[A]\nk=") + c.value + "\n");
        EXPECT_EQ(ini.getString("A", "k", "?", 100), c.expected) << c.value;
    }
    // The length limit counts the characters inside the quotes.
    EXPECT_EQ(IniFile::fromText("[A]\nk=\"abcdef\"\n").getString("A", "k", "", 3), "abc");
    // An integer is read from the line's text, quotes and all.
    EXPECT_EQ(IniFile::fromText("[A]\nk=\"5\"\n").getInt("A", "k", 9), 0);
}

TEST(IniFileWrite, AValueInQuotesReadsBackAsWritten) {
    for (const char* value : {"\"quoted\"", "'single'", "\"\"", "\"a\" and \"b\"", "plain"}) {
        IniFile ini;
        ASSERT_TRUE(ini.setString("A", "k", value));
        EXPECT_EQ(ini.getString("A", "k", "?", 100), value) << value;
        EXPECT_EQ(IniFile::fromText(ini.text()).getString("A", "k", "?", 100), value) << value;
    }
    IniFile ini;
    ini.setString("A", "k", "\"q\"");
    // getString drops one pair, so setString has to add one to a value that already has quotes at
    // both ends; here "q" is stored with two pairs.
    EXPECT_EQ(ini.text(), "[A]\r\nk=\"\"q\"\"\r\n");
}

// Files far beyond a profile are not read at all, so their size never turns
// into memory; one of exactly the limit still is.
TEST(IniFileFile, AFileOverTheLimitIsNotRead) {
    TempDir dir;
    const std::string path = dir.file("big.ini");
    std::string text = "[A]\nk=1\n";
    // Padding with line breaks brings the file to exactly the limit without adding keys, and one
    // more byte then tips it over.
    text.resize(size_t(kMaxIniFileBytes), '\n');
    korven::test::writeTextFile(path, text);
    IniFile ini;
    ASSERT_EQ(ini.load(path), IniFile::LoadStatus::Loaded);
    EXPECT_EQ(ini.getInt("A", "k", 0), 1);
    EXPECT_EQ(ini.text(), text);
    korven::test::writeTextFile(path, text + "\n");
    EXPECT_EQ(ini.load(path), IniFile::LoadStatus::TooLarge);
    // The failed load also clears what the load before it had put in the document.
    EXPECT_FALSE(ini.hasSection("A"));
    // Such a file is not replaced by a save either: its content was never read.
    EXPECT_EQ(korven::test::readTextFile(path).size(), size_t(kMaxIniFileBytes) + 1);
}

// Changing keys of a document read from a file keeps every other byte, also
// after many changes to one key.
TEST(IniFileWrite, RepeatedChangesKeepTheOtherLines) {
    IniFile ini = IniFile::fromText("; c\r\n[A]\r\nk = 1 ; x\r\nj=2\r\n\r\n[B]\r\nm=3");
    // The first change replaces all of "1 ; x" and keeps "k = ", and each later one replaces just
    // the number, so the text does not pile up over the rounds.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(ini.setInt("A", "k", i));
    // The last line, m=3, has no line break, so a CR LF is added before n=4 can follow.
    ASSERT_TRUE(ini.setString("B", "n", "4"));
    EXPECT_EQ(ini.text(), "; c\r\n[A]\r\nk = 999\r\nj=2\r\n\r\n[B]\r\nm=3\r\nn=4\r\n");
}
