/*
 * Provides fake USB pieces for tests. FakeSysfs lays out a sysfs-like tree of files and links
 * under a root folder. FakeCp210xDevice records control requests and lets a programmed product id
 * take effect only on reset. FakeCp210xBusInstalled installs a shared fake bus as Cp210x's bus
 * while it lives, and plugIn adds devices to that bus.
 */
#include "UsbFixtures.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>

FakeSysfs::FakeSysfs(QString root) : m_root(std::move(root))
{
    QDir().mkpath(m_root + QStringLiteral("/bus/usb/devices"));
}

void FakeSysfs::addBridge(const QString &name, std::uint16_t pid, const QString &driver)
{
    const QString device = m_root + QStringLiteral("/bus/usb/devices/") + name;
    TestFiles::write(device + QStringLiteral("/idVendor"), "10c4\n");
    // The product id is written as lowercase hex without padding, so 0xea60 gives "ea60\n" and
    // 0x0123 gives "123\n".
    TestFiles::write(device + QStringLiteral("/idProduct"), QByteArray::number(pid, 16) + '\n');
    // The device's interface folder is the device name with ":1.0" appended.
    const QString interface = device + QStringLiteral(":1.0");
    QDir().mkpath(interface);
    // With no driver name, the interface gets no driver link.
    if (driver.isEmpty())
        return;
    const QString driverFolder = m_root + QStringLiteral("/bus/usb/drivers/") + driver;
    QDir().mkpath(driverFolder);
    // The interface's driver entry is a symbolic link to the driver's folder.
    QFile::link(driverFolder, interface + QStringLiteral("/driver"));
}

void FakeSysfs::loadCp210xDriver()
{
    // Only the presence of the new_id file stands for the loaded driver; the file itself is empty.
    TestFiles::touch(newIdPath());
}

QString FakeSysfs::newIdPath() const
{
    return m_root + QStringLiteral("/bus/usb-serial/drivers/cp210x/new_id");
}

QString FakeCp210xDevice::fullPath() const
{
    // Here the product id is zero-padded to four hex digits, so 0x0123 gives
    // usb\vid_10c4&pid_0123\1-2.
    return QStringLiteral("usb\\vid_10c4&pid_%1\\1-2").arg(pid, 4, 16, QChar(u'0'));
}

bool FakeCp210xDevice::controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                                  const QByteArray &data)
{
    // A closed device, or one set to fail, records nothing and returns false.
    if (!opened || failRequests)
        return false;
    requests.push_back({request, value, index, data});
    // Writing the product-id register only stores the new id; the visible pid changes on reset.
    if (request == Cp210x::kConfigRequest && value == Cp210x::kRegProductId)
        programmedPid = index;
    return true;
}

bool FakeCp210xDevice::reset()
{
    if (!opened)
        return false;
    ++resets;
    // A programmedPid of zero means none was programmed, so the reset leaves pid as it is.
    if (programmedPid)
        pid = programmedPid;
    return true;
}

FakeCp210xBusInstalled::FakeCp210xBusInstalled() : m_bus(std::make_shared<FakeCp210xBus>())
{
    // The bus is shared with Cp210x until the destructor clears it by passing nullptr.
    Cp210x::setBus(m_bus);
}

FakeCp210xBusInstalled::~FakeCp210xBusInstalled()
{
    Cp210x::setBus(nullptr);
}

std::shared_ptr<FakeCp210xDevice> FakeCp210xBusInstalled::plugIn(std::uint16_t pid)
{
    auto device = std::make_shared<FakeCp210xDevice>(pid);
    // The test and the bus share the same device, so the test sees every request the code makes on
    // it.
    m_bus->present.push_back(device);
    return device;
}
