#pragma once

#include "FlashLayout.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>

// The X1 records the download reads: identity pseudo-page, flash header page, dive index entries and
// dive headers. Pages are 528 bytes; callers pass whole pages.
namespace X1Pages {

constexpr int kIndexEntrySize = 72;
constexpr int kEntriesPerIndexPage = 7;
constexpr int kDiveHeaderSize = 36;
constexpr int kBookmarksSize = 444;
constexpr int kCalibrationSize = 507;
constexpr int kX1ConfigSize = 740;
constexpr std::uint32_t kBookmarksValid = 0x3EB3DC08;
constexpr std::uint16_t kCalibrationCheckId = 0x6AB2;

struct Identity
{
    QByteArray firmware;   // 4 characters
    QByteArray serialText; // as sent, up to the terminator
    std::int16_t hardwareVersion = 0;
    std::uint16_t layoutMark = 0;
};
Identity decodeIdentity(QByteArrayView page);
FlashLayout layoutFor(const Identity &identity);
QString digitsOnly(const QByteArray &text);
int firmwareNumber(const QByteArray &firmware); // its digits as an integer, 0 when none

int headerDiveCount(QByteArrayView page);
std::uint16_t headerSignature(QByteArrayView page);
bool signatureValid(std::uint16_t signature, std::uint16_t pin);

struct IndexEntry
{
    std::uint8_t logVersion = 0;
    std::uint32_t start = 0, samples = 0;
    int diveNumberMinus1 = 0;
    int sampleStartPage = 0;
    int sampleStartWords = 0;
    int headerPage = 0;
    int headerWords = 0;
    std::uint8_t flags = 0;
};
IndexEntry decodeIndexEntry(QByteArrayView entry);
int sampleSize(const IndexEntry &entry);

// Page and byte offset of dive i's index entry.
int indexPageOf(const FlashLayout &layout, int dive);
int indexOffsetOf(int dive);

// Kind 4, 36 or 42; byte 1 at most 2; byte 2 at most 5; gas count 0 for kind 4, at least 1 otherwise.
bool diveHeaderPlausible(QByteArrayView header);

bool configurationValid(QByteArrayView page);

// The dive's start as a calendar date (seconds since 2000-01-01 00:00).
QDate diveStartDate(std::uint32_t start);

} // namespace X1Pages
