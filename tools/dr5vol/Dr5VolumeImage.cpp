/*
 * Builds the two scrambled files of a volume from the plain image. Every one of the kPages pages
 * is scrambled under its own page number, unwritten ones as erased 0xFF pages, and the device
 * record is scrambled separately.
 */
#include "Dr5VolumeImage.h"

#include "AtomicFile.h"
#include "Dr5Scramble.h"

#include <QDir>

QByteArray &Dr5VolumeImage::pageRef(int number)
{
    auto it = pages.find(number);
    if (it == pages.end())
        it = pages.insert(number, QByteArray(kPageSize, char(0xFF)));
    return *it;
}

QByteArray Dr5VolumeImage::flashData(const Dr5KeySet &keys) const
{
    QByteArray flash;
    flash.reserve(qsizetype(kPages) * kPageSize);
    for (int n = 0; n < kPages; ++n) {
        QByteArray bytes = page(n);
        Dr5Scramble::page(reinterpret_cast<std::uint8_t *>(bytes.data()), n, keys);
        flash.append(bytes);
    }
    return flash;
}

QByteArray Dr5VolumeImage::deviceData(const Dr5KeySet &keys) const
{
    // Padding with zeros or cutting to 52 bytes gives the scrambler exactly one record.
    QByteArray record = deviceRecord.leftJustified(52, '\0', true);
    Dr5Scramble::deviceRecord(reinterpret_cast<std::uint8_t *>(record.data()), keys);
    return record;
}

bool Dr5VolumeImage::write(const QString &root, const Dr5KeySet &keys, QString *error) const
{
    const QString folder = root + QStringLiteral("/.system/data/");
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    // device.data is written first, and a failure there stops before flash.data, leaving its
    // error.
    return AtomicFile::write(folder + QStringLiteral("device.data"), deviceData(keys), error) &&
           AtomicFile::write(folder + QStringLiteral("flash.data"), flashData(keys), error);
}
