#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The USBXpress operations the X1 link calls, with the vendor library's result codes, provided over
// the serial device that the kernel's cp210x driver gives the attachment's bridge.
namespace UsbXpress {

using SI_STATUS = int;
using HANDLE = void *;

enum : SI_STATUS {
    SI_SUCCESS = 0x00,
    SI_INVALID_HANDLE = 0x01,
    SI_READ_ERROR = 0x02,
    SI_RX_QUEUE_NOT_READY = 0x03,
    SI_WRITE_ERROR = 0x04,
    SI_RESET_ERROR = 0x05,
    SI_INVALID_PARAMETER = 0x06,
    SI_INVALID_REQUEST_LENGTH = 0x07,
    SI_DEVICE_IO_FAILED = 0x08,
    SI_INVALID_BAUDRATE = 0x09,
    SI_FUNCTION_NOT_SUPPORTED = 0x0a,
    SI_GLOBAL_DATA_ERROR = 0x0b,
    SI_SYSTEM_ERROR_CODE = 0x0c,
    SI_READ_TIMED_OUT = 0x0d,
    SI_WRITE_TIMED_OUT = 0x0e,
    SI_IO_PENDING = 0x0f,
    SI_DEVICE_NOT_FOUND = 0xff,
};

enum : std::uint8_t { SI_TX_QUEUE = 0x01, SI_RX_QUEUE = 0x02 };

constexpr std::uint16_t kVendorId = 0x10C4;
constexpr std::uint16_t kProductIds[] = {0xEA60, 0xEA61, 0xEA62};

SI_STATUS SI_Open(std::uint32_t deviceNum, HANDLE *handle);
SI_STATUS SI_Close(HANDLE handle);
SI_STATUS SI_Read(HANDLE handle, void *buffer, std::uint32_t bytesToRead, std::uint32_t *bytesReturned);
SI_STATUS SI_Write(HANDLE handle, const void *buffer, std::uint32_t bytesToWrite,
                   std::uint32_t *bytesWritten);
SI_STATUS SI_FlushBuffers(HANDLE handle, std::uint8_t flushTransmit, std::uint8_t flushReceive);
// Process-wide, as in the vendor library; applies to devices opened afterwards as well.
SI_STATUS SI_SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs);
SI_STATUS SI_SetBaudRate(HANDLE handle, std::uint32_t baudRate);
// Bits 0-3 stop bits (0 = 1, 1 = 1.5, 2 = 2), bits 4-7 parity (0 none .. 4 space), bits 8-15 data bits.
SI_STATUS SI_SetLineControl(HANDLE handle, std::uint16_t lineControl);
// Mask codes 0 status input / held inactive, 1 held inactive, 2 held active, 3 firmware handshake.
SI_STATUS SI_SetFlowControl(HANDLE handle, std::uint8_t ctsMaskCode, std::uint8_t rtsMaskCode,
                            std::uint8_t dtrMaskCode, std::uint8_t dsrMaskCode, std::uint8_t dcdMaskCode,
                            bool flowXonXoff);

// The bridges present, in the order device numbers count them.
QStringList bridgeDevicePaths();
// Tests name the devices instead (a simulator's pseudo-terminal); nullopt restores the lookup.
void setBridgeDevicePathsForTesting(std::optional<QStringList> paths);

} // namespace UsbXpress

// Binding of the layer. There is no library file to load or extract here; binding only marks the
// layer ready, once per run.
bool LoadUsbLibrary(const QString &folder, bool keepErrorBoxes);
bool ExtractUsbLibrary(const QString &folder);
void UnloadUsbLibrary();
bool UsbLibraryLoaded();
