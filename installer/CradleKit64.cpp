/*
 * Parses the installer command line, force-installs the driver from its INF path, and turns the
 * result into the outcome the caller shows: exit code 0 with an information box, or 1 with an
 * error box naming the INF path.
 */
#include "CradleKit64.h"

#include "InstallerCommandLine.h"

CradleKit64Outcome runCradleKit64(const QStringList &arguments, DeviceInstaller &installer)
{
    const InstallerCommandLine line = InstallerCommandLine::parse(arguments);
    if (line.hardwareId.isEmpty() || line.infPath.isEmpty())
        return {};
    bool needReboot = false;
    if (installer.DiInstallDriver(line.infPath, DeviceInstaller::DIIRFLAG_FORCE_INF, &needReboot)) {
        return {true, QStringLiteral("Success"), QMessageBox::Information,
                needReboot
                    ? QStringLiteral("Drivers have been installed, and a system reboot is required now.")
                    : QStringLiteral("Driver install is complete."),
                0};
    }
    return {
        true, QStringLiteral("Error"), QMessageBox::Critical,
        QStringLiteral("Driver install has FAILED.  Try to remove / insert the device, and a manual install "
                       "of drivers from:\r\n\r\n") +
            line.infPath,
        1};
}
