// The filters of the file dialogs in Qt's form, and the texts of fixed-width
// name fields read and written back.
#include <gtest/gtest.h>

#include <QString>

#include "ui/common/FileDialogs.h"
#include "ui/editors/FixedText.h"

using namespace korven::ui;

namespace {

struct FilterCase {
    const char* filter;
    QStringList qt;
};

class NameFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilters, OneEntryPerPairWithEveryCaseOfItsPatterns) {
    EXPECT_EQ(qtNameFilters(GetParam().filter), GetParam().qt);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilters,
    ::testing::Values(FilterCase{"KORVEN patches (*.kvp)|*.kvp|", {"KORVEN patches (*.kvp) (*.kvp *.KVP)"}},
                      FilterCase{"ULTRAMID.INI|ultramid.ini|ULTRASND.INI|ultrasnd.ini|",
                                 {"ULTRAMID.INI (ultramid.ini ULTRAMID.INI)",
                                  "ULTRASND.INI (ultrasnd.ini ULTRASND.INI)"}},
                      FilterCase{"Sounds|*.wav;*.Voc|", {"Sounds (*.wav *.WAV *.Voc *.voc *.VOC)"}},
                      FilterCase{"", {}}, FilterCase{"All|*|", {"All (*)"}}));

struct FieldCase {
    QByteArray stored;   // the field's bytes
    size_t width;
    QString text;        // as shown
    QByteArray written;  // the text written back into the same width
};

class FixedFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FixedFields, ReadBackAsTheyWereAndCutAtACharacter) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(fixedFieldText(c.stored.constData(), c.width), c.text);
    EXPECT_EQ(QByteArray::fromStdString(fixedFieldBytes(c.text, c.width)), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FixedFields,
    ::testing::Values(FieldCase{"Kick", 22, "Kick", "Kick"},
                      // 22 bytes without a terminator: the whole field and no more
                      FieldCase{"0123456789012345678901XYZ", 22, "0123456789012345678901", "0123456789012345678901"},
                      // Latin-1 of older files reads as such; texts are written in UTF-8.
                      FieldCase{"Caf\xE9", 22, QString::fromLatin1("Caf\xE9"), "Caf\xC3\xA9"},
                      FieldCase{"Caf\xC3\xA9", 22, QString::fromUtf8("Caf\xC3\xA9"), "Caf\xC3\xA9"},
                      // A character that the field's end cut off is left out, read or written.
                      FieldCase{"\xE2\x99\xAA\xE2\x99\xAA", 4, QString::fromUtf8("\xE2\x99\xAA"), "\xE2\x99\xAA"},
                      FieldCase{"ab\xE2\x99", 4, QStringLiteral("ab"), "ab"}));

TEST(FixedFields, AreWrittenCutAtACharacterBoundary) {
    EXPECT_EQ(fixedFieldBytes(QString::fromUtf8("\xE2\x99\xAA\xE2\x99\xAA"), 5), "\xE2\x99\xAA");
    EXPECT_EQ(fixedFieldBytes(QStringLiteral("A kick drum, deep and round"), 21), "A kick drum, deep and");
}

TEST(FixedPaths, AreCutAtACharacterBoundary) {
    EXPECT_EQ(fixedPathBytes(QString::fromUtf8("/a/\xC3\xA9t\xC3\xA9"), 5), "/a/\xC3\xA9");
    EXPECT_EQ(fixedPathBytes(QString::fromUtf8("/a/\xC3\xA9t\xC3\xA9"), 4), "/a/");
}

} // namespace
