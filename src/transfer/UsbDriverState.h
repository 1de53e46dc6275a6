#pragma once

#include <QString>

#include <cstdint>

// Which driver serves each product ID of the X1 attachment's bridge, as the kernel's device tree tells.
constexpr std::uint16_t kPidSerial = 0xEA60;      // the plain serial bridge, to be re-programmed
constexpr std::uint16_t kPidAttachment1 = 0xEA61; // the attachment's own product IDs
constexpr std::uint16_t kPidAttachment2 = 0xEA62;

struct DriverFlags
{
    bool driverInstalled = false;    // an instance has an interface driver bound
    bool wrongService = false;       // an instance's interface driver is not the expected one
    bool knownWithoutDriver = false; // instances exist, none with a driver
};

struct DriverState
{
    DriverFlags ea60;
    DriverFlags ea61;
    DriverFlags ea62;

    // The flags of one of the three product IDs; nullptr for any other.
    const DriverFlags *forPid(std::uint16_t pid) const;
    bool anyDriverInstalled() const
    {
        return ea60.driverInstalled || ea61.driverInstalled || ea62.driverInstalled;
    }
};

// The driver every product ID should have.
inline const QString kExpectedService = QStringLiteral("cp210x");

// The udev rules file the driver installer puts in place: it hands the attachment's product IDs to
// the kernel's cp210x driver, which then serves every attachment plugged in.
inline const QString kRulesFileName = QStringLiteral("60-nereon-x1.rules");

// The rules file as udev finds it under systemRoot ("/" on a running system): in etc/udev/rules.d,
// else in usr/lib/udev/rules.d. Empty when neither holds it.
QString installedRulesFile(const QString &systemRoot);
// Whether rules text hands the product ID to the cp210x driver.
bool rulesServe(const QByteArray &rules, std::uint16_t pid);

// A product ID has its driver when the installed rules file serves it or, failing that, when a
// plugged-in device of it has a driver bound, as the USB devices under sysfsRoot ("/sys" on a running
// system) tell: each device of vendor 0x10C4 with one of the three product IDs is an instance, the
// driver bound to one of its interfaces its service. A missing tree counts as no instances; an
// attachment that is merely not plugged in is no missing driver.
DriverState readDriverState(const QString &sysfsRoot, const QString &systemRoot);
// Whether a device of the attachment's bridge (any of the three product IDs) is plugged in.
bool attachmentPluggedIn(const QString &sysfsRoot);

// Whether "Install Drivers" shows, given the state and the product ID found (0 for none).
bool installDriversVisible(const DriverState &state, std::uint16_t detectedPid);
// Conditions an X1 transfer starts on.
bool noDriverInstalled(const DriverState &state);
bool attachmentMissing(const DriverState &state, bool found, std::uint16_t detectedPid);
