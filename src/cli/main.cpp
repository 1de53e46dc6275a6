/*
 * Entry point of the command-line tool. It chooses a GUI or a core application, removes leading
 * --ca-file options and handles help and version. It then sets up the folders and hands the
 * remaining arguments to the command named first. Qt uses the organisation and application names
 * set here to place settings and standard paths.
 */
#include "Commands.h"
#include "Folders.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

void printHelp()
{
    QTextStream &out = Cli::out();
    out << "Usage: nrdlm-cli COMMAND [ARGUMENTS]\n"
           "The Nereon dive log manager without windows.\n\nCommands:\n";
    for (const Cli::Command &command : Cli::commands()) {
        const QString head =
            command.name + (command.synopsis.isEmpty() ? QString() : u' ' + command.synopsis);
        // A head over 34 characters gets its own line, and the summary is indented by 37 spaces (2
        // + 34 + 1) so it lines up with the others.
        if (head.size() > 34)
            out << "  " << head << '\n' << QString(37, u' ') << command.summary << '\n';
        else
            out << "  " << head.leftJustified(34) << ' ' << command.summary << '\n';
    }
    out << "\nOptions:\n  --help       show this text\n  --version    show the program's version\n"
           "  --ca-file=PEM  before the command: trust this CA certificate too, for this run\n"
           "\nExit codes: 0 success, 1 usage, 2 or more a failure (message on standard error).\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    // Commands that draw need fonts, hence a GUI application, on the offscreen platform: no screen.
    bool gui = false;
    for (const Cli::Command &command : Cli::commands())
        gui = gui || (argc > 1 && command.gui && command.name == QString::fromLocal8Bit(argv[1]));
    // The platform variable must be set before the application object exists. A QT_QPA_PLATFORM
    // that is already set is left alone.
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        gui ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    QCoreApplication::setOrganizationName(QStringLiteral("Tidewell"));
    QCoreApplication::setApplicationName(QStringLiteral("Nereon Divelog"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NRDLM_VERSION));

    QStringList arguments = app.arguments().mid(1);
    // Each leading --ca-file= option is applied in turn. mid(10) drops the ten-character prefix,
    // and an empty path is a usage error.
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--ca-file="))) {
        const QString caFile = arguments.takeFirst().mid(10);
        if (caFile.isEmpty())
            return Cli::fail(Cli::ExitUsage, QStringLiteral("--ca-file needs a PEM file"));
        ServerSettings::setCaFileForThisRun(caFile);
    }
    if (arguments.isEmpty())
        return printHelp(), Cli::ExitUsage;
    const QString name = arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help"))
        return printHelp(), Cli::ExitOk;
    if (name == QLatin1String("--version")) {
        Cli::out() << "nrdlm-cli " << QCoreApplication::applicationVersion() << Qt::endl;
        return Cli::ExitOk;
    }

    // Help and version have already returned by this point, so they run without the folder setup.
    Folders::initialise(Folders::setUp(Folders::platformSources()));
    for (const Cli::Command &command : Cli::commands()) {
        if (command.name == name)
            return command.run(arguments);
    }
    return Cli::fail(Cli::ExitUsage,
                     QStringLiteral("unknown command \"%1\"; see nrdlm-cli --help").arg(name));
}
