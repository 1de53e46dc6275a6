#pragma once

#include "DiveRecord.h"
#include "DiveTypes.h"

#include <QByteArray>

#include <optional>

// Byte layouts of the decoded record, field by field at fixed offsets, little-endian.
namespace DiveRecordCodec {

constexpr qsizetype kDiveDataSize = 385;
constexpr qsizetype kDiveSegSize = 92;
constexpr qsizetype kTankSizeSize = 32;
constexpr qsizetype kBailSwapSize = 256;

// The decoders expect at least the record's size; callers check it.
TDiveData decodeDiveData(QByteArrayView bytes);
void encodeDiveData(const TDiveData &data, QByteArray &out, qsizetype offset);
QByteArray encodeDiveData(const TDiveData &data);

TDiveSeg decodeDiveSeg(QByteArrayView bytes);
void encodeDiveSeg(const TDiveSeg &seg, QByteArray &out, qsizetype offset);
QByteArray encodeDiveSeg(const TDiveSeg &seg);

// The contiguous in-memory image: header, then every segment including the brackets.
QByteArray encodeImage(const TSWDive &dive);
// nullopt when the bytes are not a whole number of segments after the header.
std::optional<TSWDive> decodeImage(QByteArrayView bytes);

TTankSize decodeTankSize(QByteArrayView bytes);
QByteArray encodeTankSize(const TTankSize &tank);

TBailSwap decodeBailSwap(QByteArrayView bytes);
QByteArray encodeBailSwap(const TBailSwap &list);

} // namespace DiveRecordCodec
