#pragma once

#include "X1Pages.h"

#include <QByteArray>

// The dive file image of one X1 or DR5/VUR dive before sealing: 256 zero bytes, the index entry, the
// device text, then the flash bytes from the dive header on. The two differ in their page size.
namespace X1DiveImage {

constexpr int kEntryOffset = 256;
constexpr int kDeviceTextOffset = 328;
constexpr int kDeviceTextSize = 16;
constexpr int kLogOffset = 344;

// base: 570 for the X1's 528-byte pages, 554 for the DR5/VUR's 512-byte pages.
qsizetype expectedSize(const X1Pages::IndexEntry &entry, int gasEntries, int base);
// serial "-" firmware, zero-terminated and zero-padded to 16 bytes.
QByteArray deviceText(const QString &serial, const QByteArray &firmware);
// end := start + duration when the end lies before a known start and the duration is known.
void repairEndTime(QByteArray &entryBytes);

// Writes bytes at an offset, growing the image when they reach past its end.
void writeAt(QByteArray &image, qsizetype offset, QByteArrayView bytes);

// The page after the given one in the data ring.
int nextDataPage(const FlashLayout &layout, int page);
// The page after the dive's last data page, in the ring.
int diveEndPage(const FlashLayout &layout, const X1Pages::IndexEntry &entry, int pageSize);
// False when the entry points outside the data ring or claims more samples than the ring holds.
bool fitsDataRing(const FlashLayout &layout, const X1Pages::IndexEntry &entry, int pageSize);

} // namespace X1DiveImage
