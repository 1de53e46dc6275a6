/*
 * Simulates the attachment on a pseudo-terminal master. start() opens and configures the pair and
 * runs serve() on a worker thread. serve() repeats the start sequence until a hello arrives, then
 * parses PAGE requests from buffered input, answers them from the image, takes the page-9548 write
 * and ends the session on 9999. Configured faults spoil answers as they go, and pacing slows both
 * directions to 38400 baud. Counters read by tests are guarded by m_mutex; stop() ends the thread
 * through the atomic flag before closing descriptors.
 */
#include "X1Simulator.h"

#include "LittleEndian.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// 10 bits a byte at 38400 baud: 10·10⁹ / 38400 = 260416 ns after integer division, so a 532-byte
// answer takes about 138.5 ms.
constexpr qint64 kNsPerByte = 10 * 1000000000LL / 38400;

std::uint32_t checksum(QByteArrayView bytes)
{
    std::uint32_t sum = 0;
    for (char c : bytes)
        sum += std::uint8_t(c);
    return sum;
}

} // namespace

X1Simulator::X1Simulator(X1FlashImage image, X1SimConfig config)
    : m_image(std::move(image)), m_config(std::move(config))
{}

X1Simulator::~X1Simulator()
{
    stop();
}

bool X1Simulator::start(QString *error)
{
    // The errno text is taken before stop(), whose close() calls could change errno.
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what),
                                                  QString::fromLocal8Bit(std::strerror(errno)));
        stop();
        return false;
    };
    // Not inherited: a program the test starts would hold the master open and never see a hang-up.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("unlockpt");
    char name[256] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);
    // Holding the slave open keeps the master readable between sessions; raw, so nothing is echoed
    // or translated before the link configures the line itself.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_stop = false;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void X1Simulator::stop()
{
    // serve() tests this flag on every pass of its loop, so join() returns; descriptors are closed
    // only once the thread is gone. A second call, or one after hangUp, finds them at −1.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

QList<int> X1Simulator::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QMap<int, QByteArray> X1Simulator::writtenPages() const
{
    QMutexLocker lock(&m_mutex);
    return m_written;
}

int X1Simulator::sessions() const
{
    QMutexLocker lock(&m_mutex);
    return m_sessions;
}

std::optional<std::chrono::steady_clock::time_point> X1Simulator::hungUpAt() const
{
    QMutexLocker lock(&m_mutex);
    return m_hungUpAt;
}

// Closing the master hangs up the terminal side, as unplugging the attachment does to its device.
void X1Simulator::hangUp()
{
    {
        // Taken first: the link may see the hang-up and finish before close() even returns here.
        QMutexLocker lock(&m_mutex);
        m_hungUpAt = Clock::now();
    }
    ::close(m_slave);
    ::close(m_master);
    m_slave = m_master = -1;
}

bool X1Simulator::sendBytes(QByteArrayView bytes)
{
    // Paced output goes out 8 bytes at a time, each chunk waiting until its bytes are due.
    const qsizetype step = m_config.pace ? 8 : bytes.size();
    qsizetype done = 0;
    // After an idle spell the schedule restarts now, so bytes are not released in a burst to catch
    // up.
    if (m_config.pace && nowNs() > m_paceStartNs + m_paceBytes * kNsPerByte) {
        m_paceStartNs = nowNs();
        m_paceBytes = 0;
    }
    while (done < bytes.size() && !m_stop) {
        if (m_config.pace) {
            const qint64 due = m_paceStartNs + m_paceBytes * kNsPerByte;
            const qint64 wait = due - nowNs();
            if (wait > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        }
        const qsizetype n = std::min(step, bytes.size() - done);
        const ssize_t w = ::write(m_master, bytes.data() + done, size_t(n));
        // On EAGAIN or EINTR it waits up to 10 ms for room and retries; any other error returns
        // false.
        if (w < 0) {
            if (errno != EAGAIN && errno != EINTR)
                return false;
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        done += w;
        m_paceBytes += w;
        m_bytesSent += w;
    }
    return done == bytes.size();
}

QByteArray X1Simulator::readInput(int waitMs)
{
    pollfd p{m_master, POLLIN, 0};
    // Timeout, error and end of file all yield an empty array, which callers simply append.
    if (::poll(&p, 1, waitMs) <= 0)
        return {};
    char buffer[1024];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0)
        return {};
    m_bytesReceived += n;
    // The host's bytes reach the pseudo-terminal at once; at 38400 baud the last of them would
    // arrive this much later.
    if (m_config.pace)
        std::this_thread::sleep_for(std::chrono::nanoseconds(n * kNsPerByte));
    return QByteArray(buffer, n);
}

void X1Simulator::sendStartSequence()
{
    if (m_config.faults.garbageBeforeStart) {
        sendBytes("xx\x01\x02 line noise");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    sendBytes(QByteArray(1, char(0xB1)) + m_config.startText);
}

void X1Simulator::answerPage(int page)
{
    X1SimFaults &faults = m_config.faults;
    // After the limit nothing is sent for the rest of the session, though serve() still logs the
    // requests. The count restarts at each hello.
    if (faults.silenceAfterPages >= 0 && m_pagesAnswered >= faults.silenceAfterPages)
        return;
    ++m_pagesAnswered;
    // 8888 is the identity pseudo-page; other numbers read the image, erased if absent.
    const QByteArray data = page == 8888 ? m_image.identity : m_image.page(page);
    QByteArray sum(4, '\0');
    LE::putU32(sum, 0, checksum(data));
    if (faults.badChecksum.value(page) > 0) {
        --faults.badChecksum[page];
        LE::putU32(sum, 0, checksum(data) + 1);
    }
    // One byte short, then the gap, then the checksum: the host sees 527 + 4 = 531 bytes.
    if (faults.shortPage.value(page) > 0) {
        --faults.shortPage[page];
        sendBytes(QByteArrayView(data).first(data.size() - 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(faults.shortPageGapMs));
        sendBytes(sum);
        return;
    }
    sendBytes(data + sum);
}

void X1Simulator::receiveUpload(int page, QByteArray &input)
{
    QByteArray ack(4, '\0');
    // A wrong acknowledgement returns without reading, so page bytes the host sends anyway stay in
    // input for serve() to scan.
    if (m_config.faults.wrongAckTimes > 0) {
        --m_config.faults.wrongAckTimes;
        LE::putU32(ack, 0, 0x44332211);
        sendBytes(ack);
        return;
    }
    LE::putU32(ack, 0, 0x11223344);
    sendBytes(ack);
    QByteArray &data = input;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    // Waits up to 3 s for 536 bytes: 528 of data, a 32-bit checksum and the page number twice as
    // 16-bit words. If too few arrive, input is left as it is.
    while (data.size() < 528 + 8 && Clock::now() < deadline && !m_stop)
        data += readInput(10);
    if (data.size() < 528 + 8)
        return;
    const QByteArray body = data.left(528);
    const bool good =
        LE::u32(data, 528) == checksum(body) && LE::u16(data, 532) == page && LE::u16(data, 534) == page;
    data.remove(0, 528 + 8); // what follows is the next request
    if (!good)
        return;
    QMutexLocker lock(&m_mutex);
    m_written.insert(page, body);
}

void X1Simulator::serve()
{
    bool session = false;
    QByteArray input;
    // An hour back, so the first start sequence goes out at once.
    auto lastBeacon = Clock::now() - std::chrono::hours(1);
    while (!m_stop) {
        if (!session && !m_config.faults.noStartSequence &&
            Clock::now() - lastBeacon >= std::chrono::milliseconds(m_config.beaconIntervalMs)) {
            sendStartSequence();
            lastBeacon = Clock::now();
        }
        input += readInput(5);
        if (!session) {
            const qsizetype hello = input.indexOf("HELLO_");
            // The hello is "HELLO_" plus two more bytes; everything through them is dropped.
            if (hello >= 0 && input.size() >= hello + 8) {
                input.remove(0, hello + 8);
                session = true;
                m_pagesAnswered = 0;
                QMutexLocker lock(&m_mutex);
                ++m_sessions;
            } else if (input.size() > 64) {
                // Keeps 8 bytes so a hello split across reads is still found, while stray bytes
                // don't pile up.
                input.remove(0, input.size() - 8);
            }
            continue;
        }
        for (;;) {
            const qsizetype at = input.indexOf("PAGE");
            if (at < 0) {
                // Keeps 3 bytes so a keyword split across reads, as "PAG", can still match.
                if (input.size() > 3)
                    input.remove(0, input.size() - 3);
                break;
            }
            if (input.size() < at + 8)
                break;
            bool ok = false;
            // Four ASCII digits follow the keyword: "PAGE0012" is page 12. A number that doesn't
            // parse is dropped.
            const int page = input.mid(at + 4, 4).toInt(&ok);
            input.remove(0, at + 8);
            if (!ok)
                continue;
            {
                QMutexLocker lock(&m_mutex);
                m_requests.append(page);
            }
            if (page == 9999) {
                // The beacon timer restarts, so the next start sequence waits a full interval.
                session = false;
                input.clear();
                lastBeacon = Clock::now();
                break;
            }
            if (page == 9548) {
                receiveUpload(page, input);
                continue;
            }
            // Checked before answering: with hangUpAfterPages 2, the third request is logged, then
            // the line closes and the thread ends. Uploads don't count.
            if (m_config.faults.hangUpAfterPages >= 0 &&
                m_pagesAnswered >= m_config.faults.hangUpAfterPages) {
                hangUp();
                return;
            }
            answerPage(page);
        }
    }
}
