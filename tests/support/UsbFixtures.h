#pragma once

#include "Cp210xManufacturing.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// A sysfs tree of USB devices under a folder, as the driver checks and the installer read it.
class FakeSysfs
{
public:
    explicit FakeSysfs(QString root);
    const QString &root() const { return m_root; }
    // A device of vendor 0x10C4 with one interface; driver empty: no driver bound.
    void addBridge(const QString &name, std::uint16_t pid, const QString &driver);
    // The usb-serial cp210x driver is loaded: its new_id file exists.
    void loadCp210xDriver();
    QString newIdPath() const;

private:
    QString m_root;
};

// A CP210x bridge that records the requests sent to it. A reset takes on the programmed product ID.
struct FakeCp210xDevice : Cp210x::Device
{
    struct Request
    {
        std::uint8_t request;
        std::uint16_t value;
        std::uint16_t index;
        QByteArray data;
    };

    explicit FakeCp210xDevice(std::uint16_t pid) : pid(pid) {}
    QString fullPath() const override;
    QString description() const override { return product; }
    QString serialNumber() const override { return serial; }
    bool open() override { return opened = !failOpen; }
    bool controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                    const QByteArray &data) override;
    bool reset() override;
    void close() override { opened = false; }

    std::uint16_t pid;
    std::uint16_t programmedPid = 0;
    QString serial = QStringLiteral("0099");
    QString product = QStringLiteral("CP2102 USB to UART Bridge Controller");
    bool failOpen = false;
    bool failRequests = false;
    bool opened = false;
    int resets = 0;
    std::vector<Request> requests;
};

struct FakeCp210xBus : Cp210x::Bus
{
    std::vector<std::shared_ptr<Cp210x::Device>> devices() override { return present; }
    std::vector<std::shared_ptr<Cp210x::Device>> present;
};

// Puts a fake bus in place of libusb while it lives.
class FakeCp210xBusInstalled
{
public:
    FakeCp210xBusInstalled();
    ~FakeCp210xBusInstalled();
    FakeCp210xBusInstalled(const FakeCp210xBusInstalled &) = delete;
    FakeCp210xBusInstalled &operator=(const FakeCp210xBusInstalled &) = delete;

    std::shared_ptr<FakeCp210xDevice> plugIn(std::uint16_t pid);
    FakeCp210xBus &bus() { return *m_bus; }

private:
    std::shared_ptr<FakeCp210xBus> m_bus;
};
