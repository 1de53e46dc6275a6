#pragma once

#include <QString>

#include <cstdint>

// The device-installation layer the installers hand the driver package to. The package is a udev rules
// file: installing copies it into the rules folder, has udev read it again and re-examine the bridges,
// and tells the cp210x driver the product IDs the package binds to it. Failures carry the codes the
// installers turn into texts.
class DeviceInstaller
{
public:
    enum : std::uint32_t {
        ERROR_SUCCESS = 0,
        ERROR_FILE_NOT_FOUND = 2,
        ERROR_ACCESS_DENIED = 5,
        ERROR_WRITE_FAULT = 29,
        ERROR_NO_MORE_ITEMS = 259, // the same package is installed already
        ERROR_INVALID_FLAGS = 1004,
        ERROR_GENERAL_SYNTAX = 0xE0000003, // not a driver package
        ERROR_NO_SUCH_DEVINST = 0xE000020B,
        ERROR_IN_WOW64 = 0xE0000235,
    };
    // Install even when the same package is there already.
    static constexpr std::uint32_t DIIRFLAG_FORCE_INF = 0x2;

    struct Places
    {
        QString rulesFolder = QStringLiteral("/etc/udev/rules.d/");
        QString sysfsRoot = QStringLiteral("/sys");
        QString udevControl = QStringLiteral("/run/udev/control"); // exists while udev runs
        QString udevadm = QStringLiteral("udevadm");
    };

    DeviceInstaller() = default;
    explicit DeviceInstaller(Places places) : m_places(std::move(places)) {}

    // True when installed; needReboot tells that the package takes effect only after a restart.
    // False with the reason in lastError().
    bool DiInstallDriver(const QString &infPath, std::uint32_t flags, bool *needReboot);
    std::uint32_t lastError() const { return m_lastError; }

private:
    bool fail(std::uint32_t error);
    bool reloadUdev();

    Places m_places;
    std::uint32_t m_lastError = ERROR_SUCCESS;
};
