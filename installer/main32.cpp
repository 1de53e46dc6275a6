#include "CradleKitWindow.h"

#include <QApplication>
#include <QIcon>

// Installs the X1 attachment's driver package named on the command line, in a small window of its own.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/nrdlm.png")));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    DeviceInstaller installer;
    CradleKitWindow window(arguments, installer);
    window.show();
    app.exec();
    return 0;
}
