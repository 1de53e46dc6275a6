#include "Folders.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Folders::initialise(Folders::setUp(Folders::platformSources()));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Nereon divelog manager"));
    window.show();
    return app.exec();
}
