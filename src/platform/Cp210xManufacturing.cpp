/*
 * Carries out the vendor library's manufacturing calls over a replaceable Bus. Each call lists the
 * present bridges afresh, so a device number indexes that list at the moment of the call.
 * CP210x_Open keeps the chosen Device in a heap-allocated shared_ptr whose address is the handle.
 * The calls that take a handle look it up in s_open under the mutex, so a closed or unknown handle
 * yields CP210x_INVALID_HANDLE. The setters send configuration request 0xFF with the register in
 * wValue.
 */
#include "Cp210xManufacturing.h"

#include "LibusbCp210xBus.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <set>

namespace Cp210x {
namespace {

// Guards both s_bus and s_open.
QMutex s_mutex;
std::shared_ptr<Bus> s_bus;
// Handles given out and not closed yet; a handle is the address of its entry.
std::set<std::shared_ptr<Device> *> s_open;

// The bus is created on first use unless setBus put one in. It is copied out under the lock and
// asked for its devices after the lock is released; the copy keeps it alive even if setBus
// replaces it meanwhile.
std::vector<std::shared_ptr<Device>> presentDevices()
{
    std::shared_ptr<Bus> bus;
    {
        QMutexLocker lock(&s_mutex);
        if (!s_bus)
            s_bus = libusbCp210xBus();
        bus = s_bus;
    }
    return bus->devices();
}

Device *deviceOf(HANDLE handle)
{
    QMutexLocker lock(&s_mutex);
    // The handle is only dereferenced once it is found in s_open; any other pointer gives nullptr.
    const auto entry = static_cast<std::shared_ptr<Device> *>(handle);
    return s_open.count(entry) ? entry->get() : nullptr;
}

CP210x_STATUS setString(HANDLE handle, std::uint16_t reg, const void *string, std::uint8_t length,
                        bool isAscii, int maxLength)
{
    Device *device = deviceOf(handle);
    if (!device)
        return CP210x_INVALID_HANDLE;
    // length counts characters, not bytes: a serial number may have 1 to 63, a product string 1 to
    // 126.
    if (!string || length == 0 || length > maxLength)
        return CP210x_INVALID_PARAMETER;
    return device->controlOut(kConfigRequest, reg, 0, stringDescriptor(string, length, isAscii))
               ? CP210x_SUCCESS
               : CP210x_DEVICE_IO_FAILED;
}

} // namespace

void setBus(std::shared_ptr<Bus> bus)
{
    QMutexLocker lock(&s_mutex);
    s_bus = std::move(bus);
}

QByteArray stringDescriptor(const void *string, std::uint8_t length, bool isAscii)
{
    QByteArray descriptor;
    // The first byte holds 2 header bytes plus two per character, so 5 characters give 12. The
    // 126-character product limit keeps this at 254, inside one byte.
    descriptor.append(char(2 + 2 * length));
    descriptor.append(char(0x03)); // string descriptor type
    const auto *bytes = static_cast<const unsigned char *>(string);
    for (int i = 0; i < length; ++i) {
        // An 8-bit character becomes a UTF-16 little-endian unit with a zero high byte. Otherwise
        // the input already holds 2 × length bytes, which are copied as given.
        if (isAscii) {
            descriptor.append(char(bytes[i]));
            descriptor.append('\0');
        } else {
            descriptor.append(char(bytes[2 * i]));
            descriptor.append(char(bytes[2 * i + 1]));
        }
    }
    return descriptor;
}

CP210x_STATUS CP210x_GetNumDevices(std::uint32_t *numDevices)
{
    if (!numDevices)
        return CP210x_INVALID_PARAMETER;
    *numDevices = std::uint32_t(presentDevices().size());
    return CP210x_SUCCESS;
}

CP210x_STATUS CP210x_GetProductString(std::uint32_t deviceNum, void *deviceString, std::uint32_t flags)
{
    if (!deviceString)
        return CP210x_INVALID_PARAMETER;
    const std::vector<std::shared_ptr<Device>> devices = presentDevices();
    if (deviceNum >= devices.size())
        return CP210x_DEVICE_NOT_FOUND;
    QString text;
    switch (flags) {
    case CP210x_RETURN_SERIAL_NUMBER:
        text = devices[deviceNum]->serialNumber();
        break;
    case CP210x_RETURN_DESCRIPTION:
        text = devices[deviceNum]->description();
        break;
    case CP210x_RETURN_FULL_PATH:
        text = devices[deviceNum]->fullPath();
        break;
    default:
        return CP210x_INVALID_PARAMETER;
    }
    // Characters outside Latin-1 turn into '?', and at most 255 bytes are kept so that the
    // terminator fits in the 256-byte buffer.
    const QByteArray bytes = text.toLatin1().left(int(CP210x_MAX_DEVICE_STRLEN) - 1);
    std::memcpy(deviceString, bytes.constData(), size_t(bytes.size()));
    static_cast<char *>(deviceString)[bytes.size()] = '\0';
    return CP210x_SUCCESS;
}

CP210x_STATUS CP210x_Open(std::uint32_t deviceNum, HANDLE *handle)
{
    if (!handle)
        return CP210x_INVALID_PARAMETER;
    *handle = nullptr;
    const std::vector<std::shared_ptr<Device>> devices = presentDevices();
    if (deviceNum >= devices.size())
        return CP210x_DEVICE_NOT_FOUND;
    // The bridge is opened before any handle exists, so a failed open leaves *handle at nullptr.
    if (!devices[deviceNum]->open())
        return CP210x_DEVICE_IO_FAILED;
    // The entry holds its own reference, so the Device outlives the listing it came from.
    auto *entry = new std::shared_ptr<Device>(devices[deviceNum]);
    QMutexLocker lock(&s_mutex);
    s_open.insert(entry);
    *handle = entry;
    return CP210x_SUCCESS;
}

CP210x_STATUS CP210x_Close(HANDLE handle)
{
    std::shared_ptr<Device> *entry = nullptr;
    {
        QMutexLocker lock(&s_mutex);
        entry = static_cast<std::shared_ptr<Device> *>(handle);
        // Erasing under the lock means a second close of the same handle gets
        // CP210x_INVALID_HANDLE. Closing and freeing then happen outside the lock.
        if (!s_open.erase(entry))
            return CP210x_INVALID_HANDLE;
    }
    (*entry)->close();
    delete entry;
    return CP210x_SUCCESS;
}

CP210x_STATUS CP210x_SetPid(HANDLE handle, std::uint16_t pid)
{
    Device *device = deviceOf(handle);
    if (!device)
        return CP210x_INVALID_HANDLE;
    // The new product ID travels in wIndex, with no data stage.
    return device->controlOut(kConfigRequest, kRegProductId, pid, {}) ? CP210x_SUCCESS
                                                                      : CP210x_DEVICE_IO_FAILED;
}

CP210x_STATUS CP210x_SetSerialNumber(HANDLE handle, const void *serialNumber, std::uint8_t length,
                                     bool isStringAscii)
{
    return setString(handle, kRegSerialNumber, serialNumber, length, isStringAscii, CP210x_MAX_SERIAL_STRLEN);
}

CP210x_STATUS CP210x_SetProductString(HANDLE handle, const void *product, std::uint8_t length,
                                      bool isStringAscii)
{
    return setString(handle, kRegProductString, product, length, isStringAscii, CP210x_MAX_PRODUCT_STRLEN);
}

CP210x_STATUS CP210x_Reset(HANDLE handle)
{
    Device *device = deviceOf(handle);
    if (!device)
        return CP210x_INVALID_HANDLE;
    return device->reset() ? CP210x_SUCCESS : CP210x_DEVICE_IO_FAILED;
}

} // namespace Cp210x
