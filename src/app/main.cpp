/*
 * Starts the GUI program. It names the application and its desktop id, sets up the folders from
 * the platform's sources, and routes URL opening to the desktop services. It then hands the
 * command-line arguments, minus the program path, to the main window and runs the event loop.
 */
#include "Folders.h"
#include "TFDLManager.h"
#include "UrlOpener.h"

#include <QApplication>
#include <QDesktopServices>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Nereon divelog manager"));
    // Wayland desktops find the icon and menu entry through this id.
    app.setDesktopFileName(QStringLiteral("com.tidewell.nereon.nrdlm"));
    Folders::initialise(Folders::setUp(Folders::platformSources()));
    UrlOpener::setHandler([](const QUrl &url) { return QDesktopServices::openUrl(url); });

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    TFDLManager window(arguments);
    window.show();
    return app.exec();
}
