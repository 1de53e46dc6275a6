#include "CradleKit64.h"
#include "InstallerCommandLine.h"

#include <QApplication>

// Installs the X1 attachment's driver package named on the command line and reports in one box.
int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Nothing to do is no failure, and needs no display.
    const InstallerCommandLine line = InstallerCommandLine::parse(arguments);
    if (line.hardwareId.isEmpty() || line.infPath.isEmpty())
        return 0;

    QApplication app(argc, argv);
    DeviceInstaller installer;
    const CradleKit64Outcome outcome = runCradleKit64(arguments, installer);
    if (outcome.showBox) {
        QMessageBox box(outcome.icon, outcome.caption, outcome.text, QMessageBox::Ok);
        box.exec();
    }
    return outcome.exitCode;
}
