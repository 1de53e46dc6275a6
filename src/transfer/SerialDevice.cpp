/*
 * Drives a POSIX serial device through a non-blocking descriptor, termios and poll. open takes the
 * device exclusively, configure sets raw 8N1 at one of the listed rates, and read and write loop
 * over poll until the count, the total deadline or the inter-byte interval ends them. Once a read
 * or write records a hang-up, every later read and write returns -1 at once until the next
 * successful open clears it. lastError keeps the errno of the last failure.
 */
#include "SerialDevice.h"

#include <QRegularExpression>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 so an expired deadline makes poll return at once rather than being taken as -1,
// which poll reads as waiting forever.
int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<std::int64_t>(left, 0));
}

// Only these rates map to termios speeds; any other gives B0, which configure refuses with EINVAL.
speed_t speedFor(int baudRate)
{
    switch (baudRate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        return B0;
    }
}

} // namespace

SerialDevice::~SerialDevice()
{
    close();
}

// COM numbers count from 1 and ttyS from 0, so COM3 becomes /dev/ttyS2; "com3" matches too, while
// COM0 or COM03 do not match and are returned unchanged.
QString SerialDevice::devicePath(const QString &portName)
{
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(portName);
    if (match.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
    return portName;
}

bool SerialDevice::open(const QString &path)
{
    close();
    // O_NONBLOCK lets all waiting go through poll in read and write; O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_lastError = errno;
        return false;
    }
    // TIOCEXCL refuses further opens of the device; a descriptor that is not a terminal is refused
    // as well, with ENOTTY when errno is 0.
    if (::ioctl(fd, TIOCEXCL) != 0 || !::isatty(fd)) {
        m_lastError = errno ? errno : ENOTTY;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_lastError = 0;
    // A fresh open clears any earlier hang-up.
    m_hungUp = false;
    return true;
}

bool SerialDevice::configure(int baudRate)
{
    termios tio{};
    const speed_t speed = speedFor(baudRate);
    // The error is picked in order: EBADF when not open, EINVAL for an unsupported rate, otherwise
    // the errno of tcgetattr.
    if (m_fd < 0 || speed == B0 || ::tcgetattr(m_fd, &tio) != 0) {
        m_lastError = m_fd < 0 ? EBADF : (speed == B0 ? EINVAL : errno);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    // With VMIN and VTIME at 0 the system read returns at once with what is there; the time-outs
    // are applied by poll in read.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0) {
        m_lastError = errno;
        return false;
    }
    // Pseudo-terminals have no modem lines; dropping them is best effort.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIC, &lines);
    return true;
}

void SerialDevice::hangUp(int error)
{
    m_lastError = error;
    m_hungUp = true;
}

std::int64_t SerialDevice::read(char *buffer, std::int64_t count)
{
    if (m_fd < 0) {
        m_lastError = EBADF;
        return -1;
    }
    if (m_hungUp)
        return -1;
    // Total limit is multiplier × count + constant: multiplier 2, constant 100 and 50 bytes allow
    // 200 ms. A result of 0 or less means no total limit.
    const std::int64_t totalMs =
        std::int64_t(m_timeouts.readTotalMultiplier) * count + m_timeouts.readTotalConstant;
    const bool totalLimit = totalMs > 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    std::int64_t got = 0;
    while (got < count) {
        int wait = -1;
        if (totalLimit)
            wait = msUntil(deadline);
        // The interval applies only after the first byte and caps whatever is left of the total
        // wait; with no total limit it is the whole wait.
        if (got > 0 && m_timeouts.readInterval > 0)
            wait = wait < 0 ? m_timeouts.readInterval : std::min(wait, m_timeouts.readInterval);
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            // A poll failure keeps the bytes already read and does not mark a hang-up; -1 only
            // when nothing came.
            return got > 0 ? got : -1;
        }
        // Either the total deadline or the inter-byte interval ran out; the bytes so far are the
        // result, possibly 0.
        if (ready == 0)
            break;
        const ssize_t n = ::read(m_fd, buffer + got, size_t(count - got));
        if (n < 0 && errno == EINTR)
            continue;
        // A hang-up wakes poll for good: with nothing left to read it must end the read, or the caller
        // would spin until its deadline.
        if (n < 0 && errno == EAGAIN) {
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                hangUp(EIO);
                break;
            }
            continue;
        }
        if (n <= 0) { // a terminal reads 0 bytes only after a hang-up
            hangUp(n < 0 ? errno : EIO);
            break;
        }
        got += n;
    }
    // After a hang-up, bytes already read are still returned; -1 only when the hang-up came before
    // any byte.
    return got > 0 || !m_hungUp ? got : -1;
}

std::int64_t SerialDevice::write(const char *buffer, std::int64_t count)
{
    if (m_fd < 0) {
        m_lastError = EBADF;
        return -1;
    }
    if (m_hungUp)
        return -1;
    const std::int64_t totalMs =
        std::int64_t(m_timeouts.writeTotalMultiplier) * count + m_timeouts.writeTotalConstant;
    // A write total of 0 makes poll wait without limit whenever the device would block.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(totalMs);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, buffer + done, size_t(count - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            hangUp(errno);
            return done > 0 ? done : -1;
        }
        pollfd p{m_fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, totalMs > 0 ? msUntil(deadline) : -1);
        // A timed-out write returns the bytes written so far, possibly 0, without marking a
        // hang-up.
        if (ready == 0)
            break;
    }
    return done;
}

bool SerialDevice::purge()
{
    // TCIOFLUSH drops both unread input and unsent output.
    if (m_fd < 0 || ::tcflush(m_fd, TCIOFLUSH) != 0) {
        m_lastError = m_fd < 0 ? EBADF : errno;
        return false;
    }
    return true;
}

bool SerialDevice::close()
{
    // Closing a device that is not open returns false and leaves lastError as it was.
    if (m_fd < 0)
        return false;
    const bool ok = ::close(m_fd) == 0;
    // The descriptor is forgotten even when close fails; the hung-up flag stays until the next
    // open.
    m_fd = -1;
    return ok;
}
