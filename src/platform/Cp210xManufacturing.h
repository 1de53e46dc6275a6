#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The CP210x manufacturing calls the program makes (find a bridge, re-program its product ID, serial
// number and product string, reset it), with the vendor library's result codes. They speak to the
// bridge through vendor control requests over libusb; tests put a bus of their own in its place.
namespace Cp210x {

using CP210x_STATUS = int;
using HANDLE = void *;

enum : CP210x_STATUS {
    CP210x_SUCCESS = 0x00,
    CP210x_INVALID_HANDLE = 0x01,
    CP210x_INVALID_PARAMETER = 0x02,
    CP210x_DEVICE_IO_FAILED = 0x03,
    CP210x_FUNCTION_NOT_SUPPORTED = 0x04,
    CP210x_GLOBAL_DATA_ERROR = 0x05,
    CP210x_FILE_ERROR = 0x06,
    CP210x_COMMAND_FAILED = 0x08,
    CP210x_INVALID_ACCESS_TYPE = 0x09,
    CP210x_DEVICE_NOT_FOUND = 0xFF,
};

// Flags of CP210x_GetProductString.
enum : std::uint32_t {
    CP210x_RETURN_SERIAL_NUMBER = 0x00,
    CP210x_RETURN_DESCRIPTION = 0x01,
    CP210x_RETURN_FULL_PATH = 0x02,
};

// Size of the buffer CP210x_GetProductString fills (text and terminator).
constexpr std::uint32_t CP210x_MAX_DEVICE_STRLEN = 256;
constexpr int CP210x_MAX_PRODUCT_STRLEN = 126;
constexpr int CP210x_MAX_SERIAL_STRLEN = 63;

// The bridge's configuration requests: vendor request 0xFF, the register in wValue.
constexpr std::uint8_t kConfigRequest = 0xFF;
enum : std::uint16_t {
    kRegProductId = 0x3702,
    kRegProductString = 0x3703,
    kRegSerialNumber = 0x3704,
};

// One bridge on the bus, as the calls above need it.
class Device
{
public:
    virtual ~Device() = default;
    // Text naming the bridge, with "VID_xxxx&PID_xxxx" in it.
    virtual QString fullPath() const = 0;
    virtual QString description() const = 0;
    virtual QString serialNumber() const = 0;
    virtual bool open() = 0;
    // Host-to-device vendor request to the device; true when the bridge took it.
    virtual bool controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                            const QByteArray &data) = 0;
    // A port reset: the bridge enumerates again with what was programmed.
    virtual bool reset() = 0;
    virtual void close() = 0;
};

class Bus
{
public:
    virtual ~Bus() = default;
    // The CP210x bridges present (vendor 0x10C4, product 0xEA60, 0xEA61 or 0xEA62), in a stable order.
    virtual std::vector<std::shared_ptr<Device>> devices() = 0;
};

// The libusb bus; a test bus takes its place until reset with nullptr.
void setBus(std::shared_ptr<Bus> bus);

// A USB string descriptor for text of 8-bit characters (isAscii) or of UTF-16 code units.
QByteArray stringDescriptor(const void *string, std::uint8_t length, bool isAscii);

CP210x_STATUS CP210x_GetNumDevices(std::uint32_t *numDevices);
// Writes a terminated 8-bit text of at most CP210x_MAX_DEVICE_STRLEN bytes to deviceString.
CP210x_STATUS CP210x_GetProductString(std::uint32_t deviceNum, void *deviceString, std::uint32_t flags);
CP210x_STATUS CP210x_Open(std::uint32_t deviceNum, HANDLE *handle);
CP210x_STATUS CP210x_Close(HANDLE handle);
CP210x_STATUS CP210x_SetPid(HANDLE handle, std::uint16_t pid);
CP210x_STATUS CP210x_SetSerialNumber(HANDLE handle, const void *serialNumber, std::uint8_t length,
                                     bool isStringAscii = true);
CP210x_STATUS CP210x_SetProductString(HANDLE handle, const void *product, std::uint8_t length,
                                      bool isStringAscii = true);
CP210x_STATUS CP210x_Reset(HANDLE handle);

} // namespace Cp210x
