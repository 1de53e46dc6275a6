#pragma once

#include <QString>

#include <cstdint>

// Time-outs of a serial read or write, with the meaning the X1 link was designed around: a read ends
// when the count is reached, when the total time (multiplier × count + constant) has passed, or when
// more than the interval passes between two bytes after the first one. 0 switches a limit off.
struct SerialTimeouts
{
    int readInterval = 0;
    int readTotalMultiplier = 0;
    int readTotalConstant = 0;
    int writeTotalMultiplier = 0;
    int writeTotalConstant = 0;
};

// A serial device driven through termios and poll, so that the time-outs above hold to the
// millisecond without an event loop. Works with real ports and with pseudo-terminals.
class SerialDevice
{
public:
    SerialDevice() = default;
    SerialDevice(const SerialDevice &) = delete;
    SerialDevice &operator=(const SerialDevice &) = delete;
    ~SerialDevice();

    // "COM"n names the platform's n-th serial port; anything else is taken as a device path.
    static QString devicePath(const QString &portName);

    bool open(const QString &path); // read/write, exclusive; errno in lastError()
    bool isOpen() const { return m_fd >= 0; }
    // Raw 8N1 at the given baud rate, no parity check, no flow control, DTR and RTS dropped.
    bool configure(int baudRate);
    void setTimeouts(const SerialTimeouts &timeouts) { m_timeouts = timeouts; }
    const SerialTimeouts &timeouts() const { return m_timeouts; }

    // Bytes read or written; -1 on a device error (errno in lastError()).
    std::int64_t read(char *buffer, std::int64_t count);
    std::int64_t write(const char *buffer, std::int64_t count);
    bool purge();
    bool close();

    int lastError() const { return m_lastError; }
    // The device hung up (unplugged, the other end of a pseudo-terminal closed) or failed: nothing
    // more will pass until it is opened again. Reads and writes then return at once.
    bool hungUp() const { return m_hungUp; }

private:
    void hangUp(int error);

    int m_fd = -1;
    int m_lastError = 0;
    bool m_hungUp = false;
    SerialTimeouts m_timeouts;
};
