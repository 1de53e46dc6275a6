#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The installers' command line: -d hardware ID, -i driver package, -x and -y window position, each
// value straight after its switch. Switches match case-blind on their first two characters; the last
// occurrence counts and other arguments are ignored.
struct InstallerCommandLine
{
    QString hardwareId;
    QString infPath;
    std::optional<int> x;
    std::optional<int> y;

    // arguments: without the program name.
    static InstallerCommandLine parse(const QStringList &arguments);
};

// One double quote off the end, then one off the start.
QString withoutQuotes(QString text);
