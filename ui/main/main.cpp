// korven: the desktop application.
#include "korvenApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korven"));
    QApplication::setApplicationVersion(QStringLiteral(KORVEN_VERSION));
    korven::ui::korvenApp korven;
    korven.showMainWindow();
    return QApplication::exec();
}
