#pragma once

#include "Dr5KeySet.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// What a DR5/VUR volume holds, before scrambling: the flash pages (512 bytes each, pages never written
// read as erased flash) and the 52-byte device record with its fields little-endian.
struct Dr5VolumeImage
{
    static constexpr int kPageSize = 512;
    static constexpr int kPages = 4097; // pages 0 to 4096

    QMap<int, QByteArray> pages;
    QByteArray deviceRecord = QByteArray(52, '\0');

    QByteArray page(int number) const { return pages.value(number, QByteArray(kPageSize, char(0xFF))); }
    QByteArray &pageRef(int number);

    // The two files as the device writes them.
    QByteArray flashData(const Dr5KeySet &keys) const;
    QByteArray deviceData(const Dr5KeySet &keys) const;
    // Writes root/.system/data/flash.data and device.data; false with error set on failure.
    bool write(const QString &root, const Dr5KeySet &keys, QString *error = nullptr) const;
};
