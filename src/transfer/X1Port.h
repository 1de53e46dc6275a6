#pragma once

#include <cstdint>

// The open byte link to the X1 attachment: a serial port, or the attachment's USBXpress bridge.
// Destroying a port closes it.
class X1Port
{
public:
    virtual ~X1Port() = default;

    // hungUp: the device went away (unplugged) and nothing more will pass.
    virtual bool write(const char *buffer, std::uint32_t count, std::uint32_t &written, bool &hungUp) = 0;
    virtual void read(char *buffer, std::uint32_t count, std::uint32_t &read, bool &hungUp) = 0;
    // Drops what waits in both directions.
    virtual bool purge() = 0;
    virtual bool close() = 0;
};
