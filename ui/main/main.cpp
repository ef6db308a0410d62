// korven: the desktop application.
#include "TerminalOptions.h"
#include "korvenApp.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
    // Before QApplication, which needs a display.
    if (auto status = korven::ui::answerTerminalOptions(argc, argv, std::cout)) return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korven"));
    QApplication::setApplicationVersion(QStringLiteral(KORVEN_VERSION));
    // What Qt leaves of the command line (it takes its own options out of
    // argv): the first argument that is no option is a MIDI file to open.
    korven::ui::korvenDialog::Options options;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        options.midiFile = argv[i];
        break;
    }
    korven::ui::korvenApp korven(options);
    korven.showMainWindow();
    return QApplication::exec();
}
