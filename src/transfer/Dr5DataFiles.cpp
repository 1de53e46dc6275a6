/*
 * Serves a DR5/VUR transfer pages from its two copied data files. RequestDr5Page stores a page
 * number in the environment, and ReadDr5Page then reads that page into the caller's buffer and
 * descrambles it with the environment's keys. The device record page comes from the device file,
 * and other pages come from the flash file at page times 512.
 */
#include "Dr5DataFiles.h"

#include "Dr5Descramble.h"
#include "Dr5Pages.h"

#include <QFile>

void RequestDr5Page(DR5_ENVIRONMENT &env, int page)
{
    env.requestedPage = page;
}

bool ReadDr5Page(DR5_ENVIRONMENT &env, char *buffer)
{
    auto *bytes = reinterpret_cast<std::uint8_t *>(buffer);
    qint64 read = 0;
    const int page = env.requestedPage;
    if (page == Dr5Pages::kDeviceRecordPage && QFile::exists(env.devicefile)) {
        QFile file(env.devicefile);
        if (file.open(QIODevice::ReadOnly)) {
            // A failed read returns -1, and clamping keeps the logged count at 0 or more.
            read = std::max<qint64>(0, file.read(buffer, Dr5Descramble::kDeviceRecordSize));
            if (read == Dr5Descramble::kDeviceRecordSize) {
                Dr5Descramble::deviceRecord(bytes, env.keys);
                return true;
            }
        }
    } else if (page >= 0 && page <= Dr5Pages::kHighestPage && QFile::exists(env.flashfile)) {
        QFile file(env.flashfile);
        const qint64 at = qint64(page) * Dr5Descramble::kPageSize;
        // A page the flash file does not hold whole is refused; e.g. page 3 starts at 1536 and
        // needs a file of at least 2048 bytes.
        if (file.open(QIODevice::ReadOnly) && file.size() >= at + Dr5Descramble::kPageSize && file.seek(at)) {
            read = std::max<qint64>(0, file.read(buffer, Dr5Descramble::kPageSize));
            if (read == Dr5Descramble::kPageSize) {
                Dr5Descramble::page(bytes, page, env.keys);
                return true;
            }
        }
    }
    if (env.logWindow)
        env.logWindow(QStringLiteral("Data read error: Expected 512 bytes: Only read %1 bytes").arg(read));
    return false;
}
