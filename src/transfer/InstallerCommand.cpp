#include "InstallerCommand.h"

#include "UsbDriverState.h"

std::optional<QStringList> installerArguments(std::uint16_t pid, const QString &packagePath, int x, int y)
{
    if (pid != kPidAttachment1 && pid != kPidAttachment2)
        return std::nullopt;
    const QString hardwareId =
        QStringLiteral("USB\\Vid_10C4&Pid_") + QString::number(pid, 16).toUpper().rightJustified(4, u'0');
    // One argument each: the quotes a Windows command line needs around the hardware ID are not
    // wanted in a list.
    return QStringList{
        QStringLiteral("-d") + hardwareId,
        QStringLiteral("-i") + packagePath,
        QStringLiteral("-x") + QString::number(x),
        QStringLiteral("-y") + QString::number(y),
    };
}

InstallerCommand elevatedCommand(const QString &installer, const QStringList &arguments, bool runningAsRoot)
{
    if (runningAsRoot)
        return {installer, arguments};
    return {QStringLiteral("pkexec"), QStringList{installer} + arguments};
}
