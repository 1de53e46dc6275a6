#pragma once

#include "DeviceLog.h"

#include <QString>

// Decodes the TDC-3 log layout of a whole payload: 64-byte header, settings block, gas entries and the
// masked sample records. fileName (without folder) gives the unit's serial. The record walk ends at
// the end record, at the header's record count or at the end of the data, whichever comes first.
DecodeStatus decodeTdcLog(QByteArrayView payload, const QString &fileName, DecodedLog &out);

// The sample records of a TDC-3 log carry only the fields that changed, selected by a mask word.
namespace TdcRecords {

constexpr std::uint16_t kEndMask = 0xDA2A;
constexpr std::uint16_t kConfigMask = 0xDA1A;
constexpr int kSlotCount = 15;

// Slot the mask bit stands for under a field mapping (1 or 2); -1 when the bit carries nothing.
int slotOfBit(int bit, int mapping);
// Bytes a slot's field takes in a record.
int slotSize(int slot);

} // namespace TdcRecords
