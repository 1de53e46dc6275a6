/*
 * Reads from sysfs and the udev rules folders which driver serves each of the bridge's three
 * product IDs, and turns that into the yes/no answers the transfer and the repair steps ask for.
 * readDriverState first sets driverInstalled for the two attachment IDs from the installed rules
 * file, then walks the plugged-in 10C4 devices through forEachBridgeDevice and raises or clears
 * flags per device; attachmentPluggedIn reuses the same walk. The three predicates at the end read
 * only a DriverState and a detected product ID, not the file system.
 */
#include "UsbDriverState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <utility>

const DriverFlags *DriverState::forPid(std::uint16_t pid) const
{
    // flagsFor is only called with these three IDs in this file, so its result is never null where
    // it is dereferenced.
    switch (pid) {
    case kPidSerial:
        return &ea60;
    case kPidAttachment1:
        return &ea61;
    case kPidAttachment2:
        return &ea62;
    default:
        return nullptr;
    }
}

namespace {

DriverFlags *flagsFor(DriverState &state, std::uint16_t pid)
{
    return const_cast<DriverFlags *>(std::as_const(state).forPid(pid));
}

std::optional<std::uint16_t> readHexFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // Sysfs ID files hold bare hex such as "10c4" and a newline: at most 16 bytes are read,
    // trimmed and parsed base 16; a missing file, non-hex text or a value above 0xFFFF gives
    // nullopt.
    const uint value = QString::fromLatin1(file.read(16)).trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xFFFF)
        return std::nullopt;
    return std::uint16_t(value);
}

// The driver bound to the first interface of the device that has one; empty when none.
QString boundService(const QDir &devices, const QString &device)
{
    // Interfaces are the entries named "<device>:*", tried in name order; the first with a driver
    // link wins, and the service is the last path part of its target, so a link ending in /cp210x
    // yields "cp210x".
    const QStringList interfaces = devices.entryList({device + QStringLiteral(":*")}, QDir::Dirs, QDir::Name);
    for (const QString &interface : interfaces) {
        const QFileInfo driver(devices.filePath(interface + QStringLiteral("/driver")));
        if (driver.isSymLink() || driver.exists())
            return QFileInfo(driver.symLinkTarget().isEmpty() ? driver.canonicalFilePath()
                                                              : driver.symLinkTarget())
                .fileName();
    }
    return {};
}

} // namespace

QString installedRulesFile(const QString &systemRoot)
{
    const QDir root(systemRoot);
    for (const char *folder : {"etc/udev/rules.d/", "usr/lib/udev/rules.d/"}) {
        // etc is tried first, so a copy there shadows the one under usr/lib.
        const QString path = root.filePath(QLatin1String(folder) + kRulesFileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool rulesServe(const QByteArray &rules, std::uint16_t pid)
{
    // A line containing new_id}="10C4 EA62" serves 0xEA62; matching ignores case, one line may
    // name several IDs, and lines starting with # after trimming are skipped.
    static const QRegularExpression newId(QStringLiteral(R"re(new_id\}\s*=\s*"10c4\s+([0-9a-f]{4})")re"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray &line : rules.split('\n')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (text.startsWith(u'#'))
            continue;
        for (const QRegularExpressionMatch &m : newId.globalMatch(text))
            if (m.captured(1).toUInt(nullptr, 16) == pid)
                return true;
    }
    return false;
}

namespace {

// Each plugged-in device of the bridge's vendor with one of the three product IDs, with the driver
// bound to one of its interfaces (empty for none).
template<typename Visit> void forEachBridgeDevice(const QString &sysfsRoot, Visit visit)
{
    const QDir devices(sysfsRoot + QStringLiteral("/bus/usb/devices"));
    const QStringList entries = devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &device : entries) {
        if (device.contains(u':'))
            continue; // an interface
        // A missing or unreadable idVendor gives nullopt, which also differs from 0x10C4 and skips
        // the entry.
        if (readHexFile(devices.filePath(device + QStringLiteral("/idVendor"))) != 0x10C4)
            continue;
        const std::optional<std::uint16_t> pid =
            readHexFile(devices.filePath(device + QStringLiteral("/idProduct")));
        if (pid && (*pid == kPidSerial || *pid == kPidAttachment1 || *pid == kPidAttachment2))
            visit(*pid, boundService(devices, device));
    }
}

} // namespace

DriverState readDriverState(const QString &sysfsRoot, const QString &systemRoot)
{
    DriverState state;
    if (const QString rulesPath = installedRulesFile(systemRoot); !rulesPath.isEmpty()) {
        QFile file(rulesPath);
        // A rules file is a few lines; more is not ours to read.
        const QByteArray rules = file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
        // Only the two attachment IDs come from the rules; 0xEA60 gets its flags from plugged-in
        // devices alone.
        for (std::uint16_t pid : {kPidAttachment1, kPidAttachment2})
            flagsFor(state, pid)->driverInstalled = rulesServe(rules, pid);
    }
    forEachBridgeDevice(sysfsRoot, [&](std::uint16_t pid, const QString &service) {
        // Example: the rules do not serve 0xEA62 and one 0xEA62 device is plugged in with no
        // driver, so knownWithoutDriver becomes true; with a driver bound, driverInstalled turns
        // true and knownWithoutDriver false again. A bound driver other than cp210x sets
        // wrongService, which no later device clears.
        DriverFlags *flags = flagsFor(state, pid);
        if (!flags->driverInstalled)
            flags->knownWithoutDriver = true;
        if (!service.isEmpty())
            flags->driverInstalled = true;
        if (flags->driverInstalled)
            flags->knownWithoutDriver = false;
        if (!service.isEmpty() && service != kExpectedService)
            flags->wrongService = true;
    });
    return state;
}

bool attachmentPluggedIn(const QString &sysfsRoot)
{
    bool found = false;
    forEachBridgeDevice(sysfsRoot, [&](std::uint16_t, const QString &) { found = true; });
    return found;
}

// Example: 0xEA61 served by cp210x and 0xEA62 not, nothing detected, gives false; 0xEA61 without a
// driver gives true whatever else holds.
bool installDriversVisible(const DriverState &s, std::uint16_t detectedPid)
{
    const bool ea61Wrong = s.ea61.driverInstalled && s.ea61.wrongService;
    const bool ea62Wrong = s.ea62.driverInstalled && s.ea62.wrongService;
    return (!s.ea61.driverInstalled && !s.ea62.driverInstalled) ||
           (detectedPid == 0 && (ea61Wrong || ea62Wrong)) || (detectedPid == kPidAttachment1 && ea61Wrong) ||
           (detectedPid == kPidAttachment2 && ea62Wrong) || !s.ea61.driverInstalled;
}

bool noDriverInstalled(const DriverState &s)
{
    return !s.ea61.driverInstalled && !s.ea62.driverInstalled;
}

bool attachmentMissing(const DriverState &s, bool found, std::uint16_t detectedPid)
{
    // forPid is null for a detected ID outside the three, which counts as missing just as 0 does.
    const DriverFlags *flags = s.forPid(detectedPid);
    return !found || detectedPid == 0 || !flags || !flags->driverInstalled;
}
