// The figures of the conversion summary view: the notes merged in their row
// beside the module's notes, so that notes + lost + merged make the notes
// read, and the undefined programs under their General MIDI names when the
// patch set names only the programs it has.
#include <gtest/gtest.h>

#include "engine/driver/ConversionResults.h"
#include "ui/main/ConversionSummaryView.h"

using namespace korven;
using namespace korven::ui;

TEST(SummaryFigures, ShowMergedNotesAndNameUndefinedPrograms) {
    MidiFileInfo midi{};
    midi.notes = 21840;
    ConversionStats stats;
    stats.notes = 21690;
    stats.mergedNotes = 150;
    stats.lostNoInstrument = 0;
    stats.lostPerProgram[11] = 2060;
    Settings settings = defaultSettings();
    settings.ProgramName[11][0] = '\0';
    const QStringList lines = ConversionSummaryView::summaryLines(collectResults(midi, stats, settings));
    const auto at = [&lines](const QString& text) { return lines.indexOf(text); };
    const qsizetype notes = at(QStringLiteral("  Notes:         21690"));
    ASSERT_GE(notes, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(at(QStringLiteral("  Merged notes:  150")), notes + 1) << lines.join('\n').toStdString();
    EXPECT_GE(at(QStringLiteral("  11 : Vibraphone (2060)")), 0) << lines.join('\n').toStdString();
}
