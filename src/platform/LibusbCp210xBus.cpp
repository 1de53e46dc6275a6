/*
 * Finds the CP210x bridges on the USB buses through libusb and wraps each one as a Cp210x::Device.
 * Each call to LibusbBus::devices makes a fresh libusb context and keeps the devices whose vendor
 * and product IDs match the constants below. Every device it returns holds a shared pointer to
 * that context, so libusb_exit runs only after the scan and every device from it are gone. Control
 * requests and resets need a handle from a successful open(). The descriptor strings can be read
 * with or without an open handle. close() may be called any number of times, and it runs again on
 * destruction.
 */
#include "LibusbCp210xBus.h"

#include <libusb.h>

#include <array>

namespace {

constexpr std::uint16_t kVendorId = 0x10C4;
constexpr std::array<std::uint16_t, 3> kProductIds = {0xEA60, 0xEA61, 0xEA62};
constexpr unsigned kTimeoutMs = 1000;

// Owns the libusb context as long as a bus or one of its devices lives.
struct Context
{
    libusb_context *context = nullptr;
    Context() { libusb_init(&context); }
    ~Context()
    {
        if (context)
            libusb_exit(context);
    }
};

class LibusbDevice : public Cp210x::Device
{
public:
    // The device gets its own reference through libusb_ref_device, so it stays valid after
    // devices() frees the list it came from.
    LibusbDevice(std::shared_ptr<Context> context, libusb_device *device, std::uint16_t pid)
        : m_context(std::move(context)), m_device(libusb_ref_device(device)), m_pid(pid)
    {
        std::array<std::uint8_t, 8> ports{};
        const int count = libusb_get_port_numbers(device, ports.data(), int(ports.size()));
        // The location is the bus number, a dash, then the port path joined by dots: bus 1, ports
        // {2, 3} gives "1-2.3". When port numbers cannot be read, the count is negative, the loop
        // is skipped and only "1-" remains.
        m_location = QString::number(libusb_get_bus_number(device)) + u'-';
        for (int i = 0; i < count; ++i)
            m_location += (i ? QStringLiteral(".") : QString()) + QString::number(ports[size_t(i)]);
    }
    ~LibusbDevice() override
    {
        close();
        // Any open handle is closed before the reference taken in the constructor is dropped.
        libusb_unref_device(m_device);
    }

    QString fullPath() const override
    {
        // The product ID is written as four lowercase hex digits: pid 0xEA60 at "1-2.3" gives
        // usb\vid_10c4&pid_ea60\1-2.3.
        return QStringLiteral("usb\\vid_10c4&pid_%1\\%2").arg(m_pid, 4, 16, QChar(u'0')).arg(m_location);
    }
    QString description() const override { return readString(&libusb_device_descriptor::iProduct); }
    QString serialNumber() const override { return readString(&libusb_device_descriptor::iSerialNumber); }

    // A second call reuses the handle already open and returns true without opening again.
    bool open() override { return m_handle || libusb_open(m_device, &m_handle) == 0; }

    bool controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                    const QByteArray &data) override
    {
        if (!m_handle)
            return false;
        // Host-to-device vendor request addressed to the device as a whole.
        const auto type = std::uint8_t(int(LIBUSB_ENDPOINT_OUT) | int(LIBUSB_REQUEST_TYPE_VENDOR) |
                                       int(LIBUSB_RECIPIENT_DEVICE));
        // The data is copied because libusb_control_transfer takes a non-const buffer.
        QByteArray buffer = data;
        const int sent = libusb_control_transfer(m_handle, type, request, value, index,
                                                 reinterpret_cast<unsigned char *>(buffer.data()),
                                                 std::uint16_t(buffer.size()), kTimeoutMs);
        // Negative libusb error codes and short transfers both give false; empty data sends zero
        // bytes and counts as success.
        return sent == buffer.size();
    }

    bool reset() override
    {
        if (!m_handle)
            return false;
        // A bridge with a new product ID comes back as another device: that, too, is a done reset.
        const int result = libusb_reset_device(m_handle);
        return result == 0 || result == LIBUSB_ERROR_NOT_FOUND;
    }

    void close() override
    {
        if (m_handle)
            libusb_close(m_handle);
        // Clearing the handle lets close() run twice without harm and lets open() start over.
        m_handle = nullptr;
    }

private:
    QString readString(std::uint8_t libusb_device_descriptor::*field) const
    {
        libusb_device_descriptor descriptor{};
        libusb_device_handle *handle = m_handle;
        // A string index of 0 means the device has no such string, so the result is empty without
        // opening anything.
        if (libusb_get_device_descriptor(m_device, &descriptor) != 0 || descriptor.*field == 0)
            return {};
        // Without an open handle, a temporary one is opened here and closed again below; an
        // existing handle is left open.
        if (!handle && libusb_open(m_device, &handle) != 0)
            return {};
        std::array<unsigned char, 256> text{};
        const int length =
            libusb_get_string_descriptor_ascii(handle, descriptor.*field, text.data(), int(text.size()));
        if (handle != m_handle)
            libusb_close(handle);
        // A length of zero or a negative libusb error gives an empty string; the text is taken as
        // Latin-1, at most 256 bytes.
        return length > 0 ? QString::fromLatin1(reinterpret_cast<const char *>(text.data()), length)
                          : QString();
    }

    std::shared_ptr<Context> m_context;
    libusb_device *m_device;
    libusb_device_handle *m_handle = nullptr;
    std::uint16_t m_pid;
    QString m_location;
};

class LibusbBus : public Cp210x::Bus
{
public:
    std::vector<std::shared_ptr<Cp210x::Device>> devices() override
    {
        std::vector<std::shared_ptr<Cp210x::Device>> found;
        auto context = std::make_shared<Context>();
        // No libusb context means no devices: the empty list is returned.
        if (!context->context)
            return found;
        libusb_device **list = nullptr;
        const ssize_t count = libusb_get_device_list(context->context, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) != 0 || descriptor.idVendor != kVendorId)
                continue;
            // The product IDs are distinct, so each USB device adds at most one entry.
            for (std::uint16_t pid : kProductIds) {
                if (descriptor.idProduct == pid)
                    found.push_back(std::make_shared<LibusbDevice>(context, list[i], pid));
            }
        }
        // A negative count is a libusb error that leaves no list to free. Dropping the list's
        // references is fine because each kept device took its own.
        if (count >= 0)
            libusb_free_device_list(list, 1);
        return found;
    }
};

} // namespace

std::shared_ptr<Cp210x::Bus> libusbCp210xBus()
{
    return std::make_shared<LibusbBus>();
}
