#pragma once

#include "X1Pages.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The DR5/VUR records after descrambling: the device record, the flash header page, the big-endian
// index entries and configuration page, and the byte order of the samples in a dive image.
namespace Dr5Pages {

constexpr int kDeviceRecordPage = 8888;
constexpr int kHighestPage = 4096;
constexpr std::uint16_t kFormatMark = 0xF5AB;
constexpr std::uint16_t kSignature = 0xC39B;
constexpr int kDiveHeaderSize = 42;
constexpr int kConfigSize = 424;
constexpr std::uint32_t kConfigMark = 0x45AB9DC2;
// Seconds from 1970-01-01 to 2000-01-01: the device counts from the former, the logs from the latter.
constexpr std::uint32_t kEpochShift = 946684800;

struct DeviceRecord
{
    QByteArray firmware; // 4 characters
    std::uint32_t serialNumber = 0;
    int hardwareVersion = 0; // with the 1024 the record adds still subtracted
    std::uint16_t formatMark = 0;
};
DeviceRecord decodeDeviceRecord(QByteArrayView record);

int headerDiveCount(QByteArrayView page);
std::uint16_t headerSignature(QByteArrayView page);
bool signatureValid(std::uint16_t signature, std::uint16_t pin);

// The entry in the X1's little-endian form, start and end moved to the 2000 clock.
void convertIndexEntry(char *entry);
void convertIndexPage(char *page);

bool configurationValid(QByteArrayView page);
// The first 424 bytes of the page with the mark as the device stores it.
QByteArray configRecord(QByteArrayView page);

// Where the samples start in a dive image whose dive header sits at headerAt: the ring distance from
// the header page to the sample page, plus the difference of the word offsets.
qsizetype sampleStart(const FlashLayout &layout, const X1Pages::IndexEntry &entry, qsizetype headerAt,
                      int pageSize);
// The device keeps its samples as big-endian words with the sensor bytes in their own order.
void swapSampleWords(QByteArray &image, qsizetype start, const X1Pages::IndexEntry &entry);

} // namespace Dr5Pages
