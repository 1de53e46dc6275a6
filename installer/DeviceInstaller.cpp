/*
 * Installs a udev rules package. DiInstallDriver checks the flags and path and reads the file. It
 * copies the file into the rules folder unless an identical copy is there and no force flag is
 * given. It then reloads udev and, when the cp210x driver is present, writes each bound ID to the
 * driver's new_id file. Each failure goes through fail, which records the code for lastError and
 * returns false; every call starts by resetting lastError. All paths come from Places, so a caller
 * can point them elsewhere.
 */
#include "DeviceInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// This is true only if the program starts, exits normally and returns 0. Both waits are unbounded,
// so a program that hangs blocks the caller.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForStarted(-1) && process.waitForFinished(-1) &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// "vendor product" pairs the package tells the cp210x driver, e.g. "10c4 ea61".
QStringList boundIds(const QByteArray &package)
{
    static const QRegularExpression newId(
        QStringLiteral("ATTR\\{new_id\\}=\"([0-9a-fA-F]{4} [0-9a-fA-F]{4})\""));
    QStringList ids;
    // Every quoted pair in an ATTR{new_id} assignment is taken and lower-cased, so "10C4 EA61" and
    // "10c4 ea61" collapse to one entry in removeDuplicates.
    for (auto match = newId.globalMatch(QString::fromUtf8(package)); match.hasNext();)
        ids.append(match.next().captured(1).toLower());
    ids.removeDuplicates();
    return ids;
}

} // namespace

bool DeviceInstaller::fail(std::uint32_t error)
{
    m_lastError = error;
    return false;
}

bool DeviceInstaller::DiInstallDriver(const QString &infPath, std::uint32_t flags, bool *needReboot)
{
    m_lastError = ERROR_SUCCESS;
    if (needReboot)
        *needReboot = false;
    // Any bit other than the force flag is refused; for example, flags 0x3 fail here.
    if (flags & ~DIIRFLAG_FORCE_INF)
        return fail(ERROR_INVALID_FLAGS);
    const QFileInfo info(infPath);
    if (!info.isFile())
        return fail(ERROR_FILE_NOT_FOUND);
    if (info.suffix() != QStringLiteral("rules"))
        return fail(ERROR_GENERAL_SYNTAX);
    QFile source(infPath);
    if (!source.open(QIODevice::ReadOnly))
        return fail(source.error() == QFileDevice::PermissionsError ? ERROR_ACCESS_DENIED
                                                                    : ERROR_FILE_NOT_FOUND);
    const QByteArray package = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return fail(ERROR_FILE_NOT_FOUND);

    const QString target = QDir(m_places.rulesFolder).filePath(info.fileName());
    QFile installed(target);
    // When the flag is set, the comparison is skipped and the existing file is never opened.
    if (!(flags & DIIRFLAG_FORCE_INF) && installed.open(QIODevice::ReadOnly) &&
        installed.readAll() == package)
        return fail(ERROR_NO_MORE_ITEMS);
    // The read handle is released before the save file replaces the target.
    installed.close();

    QSaveFile out(target);
    // udev reads the rules as root and needs nothing more than read access.
    if (!out.open(QIODevice::WriteOnly) || out.write(package) != package.size() ||
        !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) ||
        !out.commit())
        return fail(out.error() == QFileDevice::PermissionsError || out.error() == QFileDevice::OpenError
                        ? ERROR_ACCESS_DENIED
                        : ERROR_WRITE_FAULT);

    // Without a running udev the rules count from the next start only.
    const bool rebootNeeded = !reloadUdev();
    // A driver that is not loaded yet is told the IDs by the package's rules when it loads.
    const QString newId = m_places.sysfsRoot + QStringLiteral("/bus/usb-serial/drivers/cp210x/new_id");
    if (QFileInfo::exists(newId)) {
        for (const QString &id : boundIds(package)) {
            QFile file(newId);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
                return fail(ERROR_ACCESS_DENIED);
            // The driver refuses an ID it knows already; that is no failure.
            file.write(id.toLatin1() + '\n');
        }
    }
    if (needReboot)
        *needReboot = rebootNeeded;
    return true;
}

bool DeviceInstaller::reloadUdev()
{
    if (!QFileInfo::exists(m_places.udevControl))
        return false;
    return run(m_places.udevadm, {QStringLiteral("control"), QStringLiteral("--reload-rules")}) &&
           run(m_places.udevadm,
               {QStringLiteral("trigger"), QStringLiteral("--action=add"),
                QStringLiteral("--subsystem-match=usb"), QStringLiteral("--attr-match=idVendor=10c4")});
}
