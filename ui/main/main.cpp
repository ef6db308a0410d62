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
    korven::ui::korvenApp korven;
    korven.showMainWindow();
    return QApplication::exec();
}
