// The note dialog: the notes it offers, with and without a note map, and the
// note it hands back.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <array>
#include <vector>

#include "ui/common/Help.h"
#include "ui/common/NoteDialog.h"

using namespace korven::ui;

namespace {

QStringList itemTexts(const QComboBox& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.itemText(i);
    return texts;
}

// The click is queued because Execute blocks. It is a real mouse click, which a disabled button
// ignores, so with OK disabled this would never return.
int runWithOk(NoteDialog& dialog) {
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.okButton(), Qt::LeftButton); });
    return dialog.Execute();
}

} // namespace

// C4 is chosen first, as the command line's wave2xi takes it by default.
TEST(NoteDialog, OffersAll96NotesAndOkWithoutAChoiceGivesC4) {
    // Starts at a value that is neither 0 nor the default note, so that the reset by the
    // constructor can be seen.
    int16_t key = 77;
    NoteDialog dialog(nullptr, "Select the key of this sample", key);
    EXPECT_EQ(key, 0) << "reset at construction";
    EXPECT_EQ(dialog.windowTitle(), "Select the key of this sample");
    // Each number is octave * 12 + semitone: C#5 is 5 * 12 + 1 = 61 and B7 is 7 * 12 + 11 = 95.
    const QStringList texts = itemTexts(*dialog.noteList());
    ASSERT_EQ(texts.size(), 96);
    EXPECT_EQ(texts[0], "00 - C0");
    EXPECT_EQ(texts[9], "09 - A0");
    EXPECT_EQ(texts[48], "48 - C4");
    EXPECT_EQ(texts[61], "61 - C#5");
    EXPECT_EQ(texts[95], "95 - B7");
    EXPECT_EQ(dialog.noteList()->currentIndex(), 48);
    EXPECT_EQ(runWithOk(dialog), 1);
    EXPECT_EQ(key, 48);
}

TEST(NoteDialog, TheNoteChosenInTheListIsHandedBack) {
    int16_t key = 0;
    NoteDialog dialog(nullptr, "Select the key of this sample", key);
    dialog.show();
    dialog.noteList()->setFocus();
    // Three steps down from the preselected 48 lead to 51.
    for (int i = 0; i < 3; ++i) QTest::keyClick(dialog.noteList(), Qt::Key_Down);
    EXPECT_EQ(dialog.noteList()->currentText(), "51 - D#4");
    QTest::keyClick(dialog.noteList(), Qt::Key_End);
    EXPECT_EQ(runWithOk(dialog), 1);
    EXPECT_EQ(key, 95);
}

TEST(NoteDialog, WithANoteMapOffersOnlyTheFreeNotes) {
    // A note is free when its entry is 0; any of the other values used here marks it as taken. Ten
    // low notes plus 48 and 50 are taken, which leaves 96 - 12 = 84.
    std::array<uint8_t, 96> map{};
    for (int n = 0; n < 10; ++n) map[size_t(n)] = 1;
    map[48] = 3;
    map[50] = 3;
    int16_t note = 0;
    NoteDialog dialog(nullptr, "Select the note of this drum sample", note, map);
    const QStringList texts = itemTexts(*dialog.noteList());
    ASSERT_EQ(texts.size(), 84);
    EXPECT_EQ(texts.front(), "10 - A#0");
    EXPECT_FALSE(texts.contains("48 - C4"));
    EXPECT_FALSE(texts.contains("50 - D4"));
    EXPECT_TRUE(texts.contains("51 - D#4"));
    EXPECT_EQ(runWithOk(dialog), 1);
    // Row and note differ once notes are left out: row 0 is note 10, and it is the note that must
    // come back.
    EXPECT_EQ(note, 10) << "the first free note when C4 is taken";
}

TEST(NoteDialog, WhenEveryNoteIsTakenOnlyCancelIsPossible) {
    std::array<uint8_t, 96> map{};
    map.fill(2);
    int16_t note = 40;
    NoteDialog dialog(nullptr, "Select the note of this drum sample", note, map);
    EXPECT_EQ(dialog.noteList()->count(), 0);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Enter is tried first and must leave the dialog open. The later Escape then closes it, so
    // Execute returns 2; had Enter been accepted, the result would be 1.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Return); });
    QTimer::singleShot(10, &dialog, [&dialog] {
        if (dialog.isVisible()) QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.Execute(), 2) << "Enter does not choose a note that is not there";
}

TEST(NoteDialog, CancelAndEscapeGive2) {
    for (bool escape : {false, true}) {
        int16_t key = 0;
        NoteDialog dialog(nullptr, "Select the key of this sample", key);
        // The Cancel button has the id 2, and Escape must give the same result.
        QTimer::singleShot(0, &dialog, [&dialog, escape] {
            if (escape) QTest::keyClick(&dialog, Qt::Key_Escape);
            else QTest::mouseClick(dialog.control<QPushButton>(2), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.Execute(), 2);
    }
}

TEST(NoteDialog, HelpShowsTheWaveToXiTopicOrTheOneItWasGiven) {
    std::vector<int> topics;
    // The handler writes to the local vector, so the previous one has to be put back before this
    // test ends.
    const HelpHandler previous = setHelpHandler([&](int topic) { topics.push_back(topic); });
    for (int given : {0, 10016}) {
        int16_t note = 0;
        NoteDialog dialog(nullptr, "Select the key of this sample", note);
        // With 0 no topic is set, and the dialog falls back to its own, 10017.
        if (given) setHelpContext(&dialog, given);
        QTimer::singleShot(0, &dialog, [&dialog] {
            QTest::mouseClick(dialog.control<QPushButton>(998), Qt::LeftButton);
            // Help does not close the dialog, so the loop has to be ended here.
            dialog.done(2);
        });
        dialog.Execute();
    }
    setHelpHandler(previous);
    EXPECT_EQ(topics, (std::vector<int>{10017, 10016}));
}
