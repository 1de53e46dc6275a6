#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How the manager starts the driver installer: an argument list, never a shell command line.
struct InstallerCommand
{
    QString program;
    QStringList arguments;
};

// The installer's own arguments for a product ID: the quoted hardware ID, the driver package and the
// window position. Only 0xEA61 and 0xEA62 have a driver package; nullopt for any other.
std::optional<QStringList> installerArguments(std::uint16_t pid, const QString &packagePath, int x, int y);

// Without root rights the installer is run through pkexec, which asks for an administrator.
InstallerCommand elevatedCommand(const QString &installer, const QStringList &arguments, bool runningAsRoot);
