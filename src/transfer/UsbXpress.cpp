/*
 * Provides the USBXpress calls on top of SerialDevice. A HANDLE is the raw pointer of a
 * SerialDevice that SI_Open allocated and entered into the mutex-guarded set s_open, and every
 * other call first checks membership there, so a closed or foreign handle gets SI_INVALID_HANDLE
 * instead of being used. Device numbers index the sorted list from bridgeDevicePaths, or the test
 * list when set. Timeouts are process-wide atomics applied at open and to each open device when
 * changed; line and flow settings are only validated.
 */
#include "UsbXpress.h"

#include "SerialDevice.h"

#include <QDir>
#include <QMutex>
#include <QSerialPortInfo>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>

namespace UsbXpress {

namespace {

QMutex s_mutex;
std::set<SerialDevice *> s_open;
std::optional<QStringList> s_testPaths;
std::atomic<std::uint32_t> s_readTimeout{1000};
std::atomic<std::uint32_t> s_writeTimeout{1000};

SerialDevice *deviceOf(HANDLE handle)
{
    QMutexLocker lock(&s_mutex);
    auto *device = static_cast<SerialDevice *>(handle);
    return s_open.count(device) ? device : nullptr;
}

void applyTimeouts(SerialDevice &device)
{
    SerialTimeouts t;
    t.readTotalConstant = int(s_readTimeout.load());
    t.writeTotalConstant = int(s_writeTimeout.load());
    device.setTimeouts(t);
}

} // namespace

QStringList bridgeDevicePaths()
{
    {
        QMutexLocker lock(&s_mutex);
        // A test list is returned as given, unsorted.
        if (s_testPaths)
            return *s_testPaths;
    }
    QStringList paths;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : ports) {
        if (!port.hasVendorIdentifier() || port.vendorIdentifier() != kVendorId ||
            !port.hasProductIdentifier())
            continue;
        // The product IDs differ, so a port is added at most once.
        for (std::uint16_t product : kProductIds) {
            if (port.productIdentifier() == product)
                paths.append(port.systemLocation());
        }
    }
    // Sorting by system location keeps device numbers stable between calls while the same bridges
    // are present; device 0 is the first name.
    paths.sort();
    return paths;
}

void setBridgeDevicePathsForTesting(std::optional<QStringList> paths)
{
    QMutexLocker lock(&s_mutex);
    s_testPaths = std::move(paths);
}

SI_STATUS SI_Open(std::uint32_t deviceNum, HANDLE *handle)
{
    if (!handle)
        return SI_INVALID_PARAMETER;
    *handle = nullptr;
    const QStringList paths = bridgeDevicePaths();
    // deviceNum counts from 0, so with two bridges 2 or above is not found; *handle was already
    // nulled, so every failure leaves it null.
    if (deviceNum >= std::uint32_t(paths.size()))
        return SI_DEVICE_NOT_FOUND;
    auto device = std::make_unique<SerialDevice>();
    if (!device->open(paths.at(int(deviceNum))))
        return SI_DEVICE_NOT_FOUND;
    // Timeouts are set before the handle is published, so the first read already uses them.
    applyTimeouts(*device);
    QMutexLocker lock(&s_mutex);
    *handle = device.get();
    s_open.insert(device.release());
    return SI_SUCCESS;
}

SI_STATUS SI_Close(HANDLE handle)
{
    SerialDevice *device = deviceOf(handle);
    if (!device)
        return SI_INVALID_HANDLE;
    {
        QMutexLocker lock(&s_mutex);
        // Removed from the set under the lock, then deleted outside it; any later call with this
        // handle fails the lookup.
        s_open.erase(device);
    }
    delete device;
    return SI_SUCCESS;
}

SI_STATUS SI_Read(HANDLE handle, void *buffer, std::uint32_t bytesToRead, std::uint32_t *bytesReturned)
{
    SerialDevice *device = deviceOf(handle);
    // Zeroed before any check, so the count reads 0 on every error path.
    if (bytesReturned)
        *bytesReturned = 0;
    if (!device)
        return SI_INVALID_HANDLE;
    if (!buffer || !bytesReturned)
        return SI_INVALID_PARAMETER;
    const std::int64_t n = device->read(static_cast<char *>(buffer), bytesToRead);
    *bytesReturned = std::uint32_t(std::max<std::int64_t>(n, 0));
    if (device->hungUp()) // an unplugged bridge: what the vendor library reports as failed I/O
        return SI_DEVICE_IO_FAILED;
    if (n < 0)
        return SI_READ_ERROR;
    // A short read is a timeout, not an error: asking 528 bytes and getting 300 returns 300 and
    // SI_READ_TIMED_OUT. Hang-up is tested before n, so an unplugged bridge reports
    // SI_DEVICE_IO_FAILED even when the read also failed.
    return n < std::int64_t(bytesToRead) ? SI_READ_TIMED_OUT : SI_SUCCESS;
}

SI_STATUS SI_Write(HANDLE handle, const void *buffer, std::uint32_t bytesToWrite, std::uint32_t *bytesWritten)
{
    SerialDevice *device = deviceOf(handle);
    if (bytesWritten)
        *bytesWritten = 0;
    if (!device)
        return SI_INVALID_HANDLE;
    if (!buffer || !bytesWritten)
        return SI_INVALID_PARAMETER;
    const std::int64_t n = device->write(static_cast<const char *>(buffer), bytesToWrite);
    *bytesWritten = std::uint32_t(std::max<std::int64_t>(n, 0));
    if (device->hungUp())
        return SI_DEVICE_IO_FAILED;
    if (n < 0)
        return SI_WRITE_ERROR;
    // Same order as SI_Read: hang-up, then error, then a short count as SI_WRITE_TIMED_OUT.
    return n < std::int64_t(bytesToWrite) ? SI_WRITE_TIMED_OUT : SI_SUCCESS;
}

SI_STATUS SI_FlushBuffers(HANDLE handle, std::uint8_t flushTransmit, std::uint8_t flushReceive)
{
    SerialDevice *device = deviceOf(handle);
    if (!device)
        return SI_INVALID_HANDLE;
    if (!flushTransmit && !flushReceive)
        return SI_SUCCESS;
    // purge is called once whichever of the two flags is set.
    return device->purge() ? SI_SUCCESS : SI_DEVICE_IO_FAILED;
}

SI_STATUS SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs)
{
    // The atomics are stored first, then each device already in s_open is updated under the lock;
    // SI_Open reads the atomics for later devices. It never fails.
    s_readTimeout = readTimeoutMs;
    s_writeTimeout = writeTimeoutMs;
    QMutexLocker lock(&s_mutex);
    for (SerialDevice *device : s_open)
        applyTimeouts(*device);
    return SI_SUCCESS;
}

SI_STATUS SI_SetBaudRate(HANDLE handle, std::uint32_t baudRate)
{
    SerialDevice *device = deviceOf(handle);
    if (!device)
        return SI_INVALID_HANDLE;
    // Only these rates pass; 250000 gives SI_INVALID_BAUDRATE without touching the device.
    static constexpr std::uint32_t kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};
    if (std::find(std::begin(kRates), std::end(kRates), baudRate) == std::end(kRates))
        return SI_INVALID_BAUDRATE;
    return device->configure(int(baudRate)) ? SI_SUCCESS : SI_DEVICE_IO_FAILED;
}

SI_STATUS SI_SetLineControl(HANDLE handle, std::uint16_t lineControl)
{
    SerialDevice *device = deviceOf(handle);
    if (!device)
        return SI_INVALID_HANDLE;
    // Example: 0x0800 splits into stop 0, parity 0, data 8 and passes; 0x0801 (1.5 stop bits) is
    // valid but refused with SI_DEVICE_IO_FAILED; 0x0900 (9 data bits) is SI_INVALID_PARAMETER.
    // Nothing is sent to the device in any case.
    const int stopBits = lineControl & 0x0F;
    const int parity = (lineControl >> 4) & 0x0F;
    const int dataBits = lineControl >> 8;
    if (stopBits > 2 || parity > 4 || dataBits < 5 || dataBits > 8)
        return SI_INVALID_PARAMETER;
    // The bridge device is configured 8N1 when the baud rate is set; other framings are not offered.
    if (stopBits != 0 || parity != 0 || dataBits != 8)
        return SI_DEVICE_IO_FAILED;
    return SI_SUCCESS;
}

SI_STATUS SI_SetFlowControl(HANDLE handle, std::uint8_t ctsMaskCode, std::uint8_t rtsMaskCode,
                            std::uint8_t dtrMaskCode, std::uint8_t dsrMaskCode, std::uint8_t dcdMaskCode,
                            bool flowXonXoff)
{
    SerialDevice *device = deviceOf(handle);
    if (!device)
        return SI_INVALID_HANDLE;
    // Codes 0 to 2 are accepted without any change to the device.
    for (std::uint8_t code : {ctsMaskCode, rtsMaskCode, dtrMaskCode, dsrMaskCode, dcdMaskCode}) {
        if (code > 3)
            return SI_INVALID_PARAMETER;
    }
    // Hardware or software handshaking is never asked for by the link and is not offered.
    if (ctsMaskCode == 3 || rtsMaskCode == 3 || dtrMaskCode == 3 || dsrMaskCode == 3 || flowXonXoff)
        return SI_DEVICE_IO_FAILED;
    return SI_SUCCESS;
}

} // namespace UsbXpress

namespace {
// Set by LoadUsbLibrary, cleared by UnloadUsbLibrary, read by UsbLibraryLoaded.
std::atomic<bool> s_bound{false};
}

bool LoadUsbLibrary(const QString &folder, bool keepErrorBoxes)
{
    Q_UNUSED(folder)
    Q_UNUSED(keepErrorBoxes)
    s_bound = true;
    return true;
}

bool ExtractUsbLibrary(const QString &folder)
{
    // Only the folder is made; the result of mkpath is not looked at and true is returned.
    if (!folder.isEmpty())
        QDir().mkpath(folder);
    return true;
}

void UnloadUsbLibrary()
{
    s_bound = false;
}

bool UsbLibraryLoaded()
{
    return s_bound;
}
