/*
 * Link layer of the X1 transfer. OpenLink puts either the USBXpress bridge or a named serial port
 * behind X1Port in env.port; every later call goes through LinkRead and LinkWrite, which stop all
 * I/O once env.hungUp is set. ReceiveBlock builds timed reads on them with env's deadline, and
 * above it sit the protocol steps in transfer order: wait for the start sequence, send HELLO_,
 * then per page a PAGE request followed by page and checksum, or by an acknowledgement and the
 * page data. TransferPageWithRetries gives one page exchange three attempts.
 */
#include "X1Link.h"

#include "LittleEndian.h"
#include "SerialDevice.h"
#include "UsbXpress.h"

#include <QThread>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <memory>

using namespace UsbXpress;

namespace {

std::uint64_t tickCount()
{
    using namespace std::chrono;
    // Monotonic milliseconds, so deadlines do not move with clock changes.
    return std::uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The attachment's bridge through the USBXpress operations.
class UsbXpressPort : public X1Port
{
public:
    explicit UsbXpressPort(HANDLE handle) : m_handle(handle) {}
    UsbXpressPort(const UsbXpressPort &) = delete;
    UsbXpressPort &operator=(const UsbXpressPort &) = delete;
    ~UsbXpressPort() override
    {
        // close() nulls the handle, so a port closed explicitly is not closed a second time here.
        if (m_handle)
            SI_Close(m_handle);
    }

    bool write(const char *buffer, std::uint32_t count, std::uint32_t &written, bool &hungUp) override
    {
        // Only SI_DEVICE_IO_FAILED counts as hang-up; a timeout or short write still returns true
        // with written below count, which writeAll catches.
        hungUp = SI_Write(m_handle, buffer, count, &written) == SI_DEVICE_IO_FAILED;
        return !hungUp;
    }
    void read(char *buffer, std::uint32_t count, std::uint32_t &read, bool &hungUp) override
    {
        hungUp = SI_Read(m_handle, buffer, count, &read) == SI_DEVICE_IO_FAILED;
    }
    bool purge() override { return SI_FlushBuffers(m_handle, 1, 1) == SI_SUCCESS; }
    bool close() override
    {
        const bool ok = SI_Close(m_handle) == SI_SUCCESS;
        m_handle = nullptr;
        return ok;
    }

private:
    HANDLE m_handle;
};

// A serial port (or a pseudo-terminal) named by the transfer.
class SerialPort : public X1Port
{
public:
    explicit SerialPort(std::unique_ptr<SerialDevice> device) : m_device(std::move(device)) {}

    bool write(const char *buffer, std::uint32_t count, std::uint32_t &written, bool &hungUp) override
    {
        // A write that returns an error is tried up to 10 times, stopping early on hang-up; the
        // first non-negative result returns true even when short.
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::int64_t n = m_device->write(buffer, count);
            hungUp = m_device->hungUp();
            if (n >= 0) {
                written = std::uint32_t(n);
                return true;
            }
            if (hungUp)
                break;
        }
        return false;
    }
    void read(char *buffer, std::uint32_t count, std::uint32_t &read, bool &hungUp) override
    {
        const std::int64_t n = m_device->read(buffer, count);
        // A read error gives 0 bytes; the caller tells hang-up from timeout by the flag.
        read = n > 0 ? std::uint32_t(n) : 0;
        hungUp = m_device->hungUp();
    }
    bool purge() override { return m_device->purge(); }
    bool close() override { return m_device->close(); }

private:
    std::unique_ptr<SerialDevice> m_device;
};

bool writeAll(ISP_ENVIRONMENT &env, QByteArrayView bytes)
{
    std::uint32_t written = 0;
    // True only when LinkWrite succeeds and every byte went out.
    return LinkWrite(env, bytes.data(), std::uint32_t(bytes.size()), written) &&
           written == std::uint32_t(bytes.size());
}

// The bridge, set up for the link; none when it cannot be opened or set up (it is closed again).
std::unique_ptr<X1Port> openBridge(ISP_ENVIRONMENT &env)
{
    HANDLE handle = nullptr;
    SI_STATUS status = SI_Open(0, &handle);
    // The port owns the handle from here on, so each early return below closes the bridge through
    // its destructor.
    std::unique_ptr<X1Port> port = handle ? std::make_unique<UsbXpressPort>(handle) : nullptr;
    if (status == SI_DEVICE_NOT_FOUND) {
        LinkLog(env, 1, "Can't open USB device !\n");
        return nullptr;
    }
    if (status == SI_INVALID_PARAMETER) {
        LinkLog(env, 1, "Invalid params in SI_Open()\n");
        return nullptr;
    }
    // 500 ms read and 2000 ms write; these are process-wide and reach every open bridge.
    if (SI_SetTimeouts(500, 2000) != SI_SUCCESS) {
        LinkLog(env, 1, "Invalid result in SI_SetTimeouts()\n");
        return nullptr;
    }
    // The rate is the text in env.baud_rate; text that is no number becomes 0 and is reported as
    // an invalid baud rate.
    status = SI_SetBaudRate(handle, std::uint32_t(env.baud_rate.toUInt()));
    if (status == SI_INVALID_BAUDRATE) {
        LinkLog(env, 1, "Invalid baud rate in SI_SetBaudRate(): %s\n", env.baud_rate.constData());
        return nullptr;
    }
    if (status == SI_INVALID_HANDLE) {
        LinkLog(env, 1, "Invalid SI handle in SI_SetBaudRate()\n");
        return nullptr;
    }
    // 0x0800 is 8 data bits, no parity, one stop bit, the only framing SI_SetLineControl accepts.
    status = SI_SetLineControl(handle, 0x0800);
    if (status == SI_DEVICE_IO_FAILED) {
        LinkLog(env, 1, "Device IO failed in SI_SetLineControl()\n");
        return nullptr;
    }
    if (status == SI_INVALID_PARAMETER) {
        LinkLog(env, 1, "Invalid params in SI_SetLineControl()\n");
        return nullptr;
    }
    if (status == SI_INVALID_HANDLE) {
        LinkLog(env, 1, "Invalid SI handle in SI_SetLineControl()\n");
        return nullptr;
    }
    status = SI_SetFlowControl(handle, 0, 0, 0, 0, 0, false);
    if (status == SI_DEVICE_IO_FAILED)
        LinkLog(env, 1, "Device IO failed in SI_SetFlowControl()\n");
    else if (status == SI_INVALID_PARAMETER)
        LinkLog(env, 1, "Invalid params in SI_SetFlowControl()\n");
    else if (status == SI_INVALID_HANDLE)
        LinkLog(env, 1, "Invalid SI handle in SI_SetFlowControl()\n");
    if (status != SI_SUCCESS)
        return nullptr;
    return port;
}

std::unique_ptr<X1Port> openSerial(ISP_ENVIRONMENT &env)
{
    auto device = std::make_unique<SerialDevice>();
    // devicePath turns the transfer's port name into the device path to open.
    if (!device->open(SerialDevice::devicePath(QString::fromLocal8Bit(env.serial_port)))) {
        LinkLog(env, 1, "Can't open COM-Port %s ! - Error: %d\n", env.serial_port.constData(),
                device->lastError());
        return nullptr;
    }
    LinkLog(env, 3, "COM-Port %s opened...\n", env.serial_port.constData());
    if (!device->configure(env.baud_rate.toInt())) {
        LinkLog(env, 1, "Can't set baudrate %s ! - Error: %d\n", env.baud_rate.constData(),
                device->lastError());
        return nullptr;
    }
    SerialTimeouts timeouts;
    timeouts.readInterval = 20;
    timeouts.readTotalMultiplier = 0;
    timeouts.readTotalConstant = 2000;
    timeouts.writeTotalMultiplier = 10;
    timeouts.writeTotalConstant = 2000;
    device->setTimeouts(timeouts);
    return std::make_unique<SerialPort>(std::move(device));
}

} // namespace

namespace X1Wire {

std::uint32_t pageChecksum(QByteArrayView page)
{
    std::uint32_t sum = 0;
    // Plain sum of unsigned bytes, wrapping modulo 2^32: bytes FF and 01 give 0x100.
    for (char c : page)
        sum += std::uint8_t(c);
    return sum;
}

QByteArray pageRequest(int page)
{
    // Page 7 becomes "PAGE0007"; rightJustified does not truncate, so page 12345 gives
    // "PAGE12345".
    return QByteArray("PAGE") + QByteArray::number(page).rightJustified(4, '0');
}

} // namespace X1Wire

void LinkLog(ISP_ENVIRONMENT &env, int level, const char *format, ...)
{
    // Messages above kLogLevel, or with no log window, are dropped before formatting.
    if (level > X1Wire::kLogLevel || !env.logWindow)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts at 1023 characters, and the window gets at most the first 255.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    env.logWindow(QString::fromLocal8Bit(text).left(255));
}

bool OpenLink(ISP_ENVIRONMENT &env)
{
    // A new link starts not hung up; assigning env.port releases any previous port.
    env.hungUp = false;
    env.port = env.USB ? openBridge(env) : openSerial(env);
    return env.port != nullptr;
}

bool CloseLink(ISP_ENVIRONMENT &env)
{
    if (!env.port)
        return false;
    const bool ok = env.port->close();
    env.port.reset();
    return ok;
}

bool LinkWrite(ISP_ENVIRONMENT &env, const char *buffer, std::uint32_t count, std::uint32_t &written)
{
    written = 0;
    // Once hungUp is set no write is tried until OpenLink resets it.
    if (env.hungUp || !env.port)
        return false;
    return env.port->write(buffer, count, written, env.hungUp);
}

void LinkRead(ISP_ENVIRONMENT &env, char *buffer, std::uint32_t count, std::uint32_t &read)
{
    read = 0;
    if (env.hungUp || !env.port)
        return;
    env.port->read(buffer, count, read, env.hungUp);
}

bool ClearSerialPortBuffers(ISP_ENVIRONMENT &env)
{
    return env.port && env.port->purge();
}

void SetDeadline(ISP_ENVIRONMENT &env, std::uint32_t milliseconds)
{
    // 0 means no deadline, which DeadlineOpen treats as passed, so ReceiveBlock then reads exactly
    // once.
    env.serial_timeout_count = milliseconds == 0 ? 0 : tickCount() + milliseconds;
}

bool DeadlineOpen(const ISP_ENVIRONMENT &env)
{
    return env.serial_timeout_count != 0 && tickCount() <= env.serial_timeout_count;
}

void ReceiveBlock(ISP_ENVIRONMENT &env, char *buffer, std::uint32_t count, std::uint32_t &received,
                  int lineLimit, std::uint32_t timeoutMs)
{
    SetDeadline(env, timeoutMs);
    received = 0;
    int lineFeeds = 0;
    // Runs at least once; stops when count bytes arrived, the deadline passed, lineLimit line
    // feeds were seen (-1 turns counting off), a stop was asked or the port hung up.
    do {
        std::uint32_t n = 0;
        LinkRead(env, buffer + received, count - received, n);
        if (lineLimit != -1) {
            for (std::uint32_t k = 0; k < n; ++k)
                lineFeeds += buffer[received + k] == '\n';
        }
        received += n;
    } while (received < count && DeadlineOpen(env) && (lineLimit == -1 || lineFeeds < lineLimit) &&
             !env.stopping() && !env.hungUp);
}

bool WaitForStartSequence(ISP_ENVIRONMENT &env, std::uint32_t timeoutMs)
{
    const std::uint64_t start = tickCount();
    env.startHeld = 0;
    char *buffer = env.startBuffer.data();
    // The overall limit is checked here; each ReceiveBlock call has no deadline and makes one read
    // into the free part of startBuffer.
    while (tickCount() - start < timeoutMs && !env.stopping() && !env.hungUp) {
        std::uint32_t n = 0;
        ReceiveBlock(env, buffer + env.startHeld,
                     std::uint32_t(ISP_ENVIRONMENT::kStartBufferSize - env.startHeld), n, -1, 0);
        if (n == 0)
            continue;
        // The held bytes are zero-terminated for ReceiveStartString, which stops at the first
        // zero.
        buffer[env.startHeld + int(n)] = 0;
        env.startHeld += int(n);
        // A start sequence begins a read chunk; anything else before it is dropped.
        for (std::uint32_t k = 0; k < n; ++k) {
            // The scan starts at buffer[0]: when it holds the start byte, success comes once
            // kMinStartSequence bytes are held, else the loop keeps collecting; each byte before a
            // start byte resets startHeld to 0, so the next read overwrites them.
            if (buffer[k] == X1Wire::kStartByte) {
                if (env.startHeld >= X1Wire::kMinStartSequence)
                    return true;
                break;
            }
            env.startHeld = 0;
        }
        // A full buffer without success is dropped and filling starts over.
        if (env.startHeld >= ISP_ENVIRONMENT::kStartBufferSize)
            env.startHeld = 0;
    }
    return false;
}

bool ReceiveStartString(ISP_ENVIRONMENT &env, QByteArray &version, QByteArray &startText)
{
    if (!WaitForStartSequence(env, X1Wire::kStartTimeoutMs)) {
        LinkLog(env, 1, "No start string received.\n");
        return false;
    }
    LinkLog(env, 1, "Start string received.\n");
    if (env.startHeld < X1Wire::kMinStartSequence) {
        LinkLog(env, 1, "X1 sent incomplete start sequence.\n");
        return false;
    }
    const char *buffer = env.startBuffer.data();
    // Skips a leading start byte; the text runs to the first zero or the end of the held bytes, is
    // cut to 63 characters, and its last 4 characters are the version.
    const int from = buffer[0] == X1Wire::kStartByte ? 1 : 0;
    int end = from;
    while (end < env.startHeld && buffer[end] != 0)
        ++end;
    startText = QByteArray(buffer + from, end - from).left(63);
    version = startText.right(4);
    env.startHeld = 0;
    return true;
}

bool SendHello(ISP_ENVIRONMENT &env, const QByteArray &suffix)
{
    const QByteArray hello = QByteArray("HELLO_") + suffix;
    std::uint32_t written = 0;
    if (!LinkWrite(env, hello.constData(), std::uint32_t(hello.size()), written)) {
        LinkLog(env, 1, "Writing of data failed !\n");
        return false;
    }
    // A short write fails without a log line; only a failed write is logged.
    return written == std::uint32_t(hello.size());
}

bool SendPageRequest(ISP_ENVIRONMENT &env, int page)
{
    return writeAll(env, X1Wire::pageRequest(page));
}

bool ReceivePage(ISP_ENVIRONMENT &env, char *page)
{
    bool ok = true;
    std::uint32_t n = 0;
    // Page and checksum are read separately and all three checks run, so each fault is logged even
    // after an earlier one.
    ReceiveBlock(env, page, X1Wire::kPageSize, n, -1, X1Wire::kReceiveTimeoutMs);
    if (n != X1Wire::kPageSize) {
        LinkLog(env, 1, "Data read error: Expected 528 bytes: Only read %d bytes\n", int(n));
        ok = false;
    }
    char checksum[4] = {};
    ReceiveBlock(env, checksum, 4, n, -1, X1Wire::kReceiveTimeoutMs);
    if (n < 4) {
        LinkLog(env, 1, "Data read error: Expected 4 bytes: Only read %d bytes\n", int(n));
        ok = false;
    }
    // The delivered checksum is little-endian and is compared with the byte sum of the received
    // page.
    const std::uint32_t delivered = LE::u32(QByteArrayView(checksum, 4), 0);
    const std::uint32_t recheck = X1Wire::pageChecksum(QByteArrayView(page, X1Wire::kPageSize));
    if (delivered != recheck) {
        LinkLog(env, 1, "Checksum fail: Delivered = %08X  Recheck = %08X\n", delivered, recheck);
        ok = false;
    }
    return ok;
}

bool ReceiveAck(ISP_ENVIRONMENT &env)
{
    char ack[4] = {};
    std::uint32_t n = 0;
    ReceiveBlock(env, ack, 4, n, -1, X1Wire::kReceiveTimeoutMs);
    if (n < 4) {
        LinkLog(env, 1, "Data read error: Expected 4 bytes: Only read %d bytes\n", int(n));
        return false;
    }
    return LE::u32(QByteArrayView(ack, 4), 0) == X1Wire::kWriteAck;
}

bool SendPageData(ISP_ENVIRONMENT &env, int page, const char *data)
{
    // The page goes out in kWriteChunks pieces of kWriteChunk bytes with a pause after each, then
    // the 4-byte little-endian checksum and the page number as 2 little-endian bytes, sent twice;
    // a page above 0xFFFF keeps only its low 16 bits.
    for (int chunk = 0; chunk < X1Wire::kWriteChunks; ++chunk) {
        if (!writeAll(env, QByteArrayView(data + chunk * X1Wire::kWriteChunk, X1Wire::kWriteChunk)))
            return false;
        QThread::msleep(X1Wire::kWriteChunkPauseMs);
    }
    QByteArray checksum(4, 0);
    LE::putU32(checksum, 0, X1Wire::pageChecksum(QByteArrayView(data, X1Wire::kPageSize)));
    QByteArray number(2, 0);
    LE::putU16(number, 0, std::uint16_t(page));
    return writeAll(env, checksum) && writeAll(env, number) && writeAll(env, number);
}

// 0 for a checked page, 1 when page or checksum failed, 2 when the request could not be sent.
int ReadPageOnce(ISP_ENVIRONMENT &env, int page, char *buffer)
{
    if (!SendPageRequest(env, page))
        return 2;
    return ReceivePage(env, buffer) ? 0 : 1;
}

int WritePageOnce(ISP_ENVIRONMENT &env, int page, const char *buffer)
{
    if (!SendPageRequest(env, page))
        return 2;
    // A write waits for the acknowledgement before sending data; a failed data send counts as 2,
    // like a failed request.
    if (!ReceiveAck(env))
        return 1;
    return SendPageData(env, page, buffer) ? 0 : 2;
}

bool TransferPageWithRetries(ISP_ENVIRONMENT &env, const std::function<int()> &attempt,
                             const std::function<void(const QString &)> &postLine)
{
    for (int n = 1; n <= 3; ++n) {
        // Stop and hang-up end the retries without a message.
        if (env.stopping() || env.hungUp)
            return false;
        const int code = attempt();
        if (code == 0)
            return true;
        if (env.hungUp) // no attempt can pass any more; the transfer reports it
            return false;
        // Code 2 reports a failed send, any other non-zero code a failed read. Example: results 1,
        // 1, 0 post two read messages and return true.
        if (code == 2)
            postLine(QStringLiteral("Failed to send page request - attempt #") + QString::number(n));
        else
            postLine(QStringLiteral("Failed to read page request - attempt #") + QString::number(n));
    }
    // Reached only after three failed attempts.
    postLine(QStringLiteral("ERROR:  Too many read / write attempts."));
    return false;
}
