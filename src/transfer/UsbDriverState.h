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

// Reads the USB devices under sysfsRoot ("/sys" on a running system): each device of vendor 0x10C4
// with one of the three product IDs is an instance, the driver bound to one of its interfaces its
// service. A missing tree counts as no instances.
DriverState readDriverState(const QString &sysfsRoot);

// Whether "Install Drivers" shows, given the state and the product ID found (0 for none).
bool installDriversVisible(const DriverState &state, std::uint16_t detectedPid);
// Conditions an X1 transfer starts on.
bool noDriverInstalled(const DriverState &state);
bool attachmentMissing(const DriverState &state, bool found, std::uint16_t detectedPid);
