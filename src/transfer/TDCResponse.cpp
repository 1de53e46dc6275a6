/*
 * Parses the cloud server's binary answer into import items and writes them to the store. The
 * answer is a record count, a table of record lengths, then the records back to back; LOG records
 * yield one sealed dive file per dive in log format 4, CFG records a sealed configuration file and
 * PO2 records only a status line. A bad record is skipped, or the rest of the answer, with a
 * status line instead of failing the whole answer. write then stores the items in order, keeping
 * any dive already saved and counting the dives it wrote.
 */
#include "TDCResponse.h"

#include "AtomicFile.h"
#include "DiveFileName.h"
#include "DiveStream.h"
#include "LittleEndian.h"
#include "SavedDive.h"
#include "TDCSerial.h"

#include <QDateTime>

#include <optional>

namespace TDCResponse {
namespace {

// A record head holds the 3-byte type, the 9-byte serial at byte 3 and a 32-bit length at byte 12.
constexpr qint64 kHeadSize = 16;
constexpr qint64 kLogIndexAt = 20;
constexpr qint64 kIndexEntrySize = 12;
constexpr qint64 kDiveHeadSize = 20; // the block bytes read here: version, start, time zone
constexpr std::uint32_t kConfigMark = 0xCC1111CC;

std::uint32_t u32(QByteArrayView bytes, qint64 at)
{
    return LE::u32(bytes, qsizetype(at));
}

QString padded3(qint64 n)
{
    return QString::number(n).rightJustified(3, u'0');
}

QByteArray sealed(QByteArrayView payload)
{
    // A payload that happens to end in a container mark would be stored as it is, and read back as a
    // broken sealed or a server-keyed file: it cannot be stored.
    if (diveFileForm(payload) != DiveFileForm::Plain)
        return {};
    // SealDiveStream works in place on the copy; an empty result tells callers that sealing
    // failed.
    QByteArray stream = payload.toByteArray();
    if (!SealDiveStream(stream))
        return {};
    return stream;
}

// The dives of one LOG record, or nothing with the reason in line when the record is bad.
std::optional<std::vector<TDCImportItem>> logRecord(QByteArrayView record, const QString &serial,
                                                    const QLocale &locale, QString &line)
{
    // In a LOG record the value at byte 12 is the index length; the index starts at byte 20 with
    // 12-byte entries of dive number, offset and length.
    const qint64 indexLength = u32(record, 12);
    // Comparing against size − 20 rather than adding to indexLength keeps the check from
    // overflowing.
    if (record.size() < kLogIndexAt || indexLength > record.size() - kLogIndexAt) {
        line = QStringLiteral("Skipped LOG record of %1: its dive index runs past the record.").arg(serial);
        return std::nullopt;
    }
    const qint64 dataArea = kLogIndexAt + indexLength;
    const qint64 entries = indexLength / kIndexEntrySize;
    std::vector<TDCImportItem> dives;
    for (qint64 k = 0; k < entries; ++k) {
        const qint64 at = kLogIndexAt + k * kIndexEntrySize;
        const qint64 number = qint32(u32(record, at));
        // Offsets are relative to the first entry's offset: with a first offset of 1000 and this
        // entry's 1300, the dive starts 300 bytes into the data area.
        const qint64 start = dataArea + qint64(u32(record, at + 4)) - qint64(u32(record, kLogIndexAt + 4));
        const qint64 length = u32(record, at + 8);
        // A start inside the data area and a length no longer than what remains keep the slice
        // within the record.
        if (start < dataArea || start > record.size() || length > record.size() - start) {
            line = QStringLiteral("Skipped LOG record of %1: a dive runs past the record.").arg(serial);
            return std::nullopt;
        }
        const QByteArrayView block = record.sliced(start, length);
        // The first dive not in log format 4 ends the record's dives.
        if (block.isEmpty() || block[0] != 4)
            break;
        if (number <= 0) {
            line = QStringLiteral("Skipped LOG record of %1: a dive number is not positive.").arg(serial);
            return std::nullopt;
        }
        if (block.size() < kDiveHeadSize) {
            line = QStringLiteral("Skipped LOG record of %1: a dive is too short.").arg(serial);
            return std::nullopt;
        }
        // The start is the 32-bit seconds at byte 8 plus the signed byte 19 in quarter hours:
        // 1000000 with byte 19 at -4 gives 996400; the date is taken in UTC.
        const qint64 seconds = qint64(u32(block, 8)) + qint64(qint8(block[19])) * 15 * 60;
        const QDate date = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).date();
        // The stored payload is 256 zero bytes followed by the dive block.
        QByteArray payload(256, '\0');
        payload.append(block.data(), block.size());
        TDCImportItem dive;
        dive.fileName = diveFileName(serial, int(number), date, locale);
        dive.content = sealed(payload);
        dive.line = QStringLiteral("Imported dive: ") + serial + u'_' + padded3(number);
        dive.dive = true;
        dive.diveNumber = int(number);
        // One dive that cannot be sealed drops the whole LOG record, with the dives parsed before
        // it.
        if (dive.content.isEmpty()) {
            line = QStringLiteral("Skipped LOG record of %1: a dive cannot be sealed.").arg(serial);
            return std::nullopt;
        }
        dives.push_back(std::move(dive));
    }
    return dives;
}

} // namespace

std::vector<TDCImportItem> split(QByteArrayView body, const QLocale &locale)
{
    std::vector<TDCImportItem> items;
    // A status-only item has no file name, so write posts its line and stores nothing.
    const auto lineAlone = [&items](const QString &line) {
        items.push_back({line, {}, {}, false});
    };
    if (body.size() < 4) {
        lineAlone(QStringLiteral("Skipped the answer: it is too short to hold its record count."));
        return items;
    }
    const qint64 count = u32(body, 0);
    // The length table needs 4 bytes per record after the count; the division keeps a huge count
    // from overflowing.
    if (count > (body.size() - 4) / 4) {
        lineAlone(QStringLiteral("Skipped the answer: it claims more records than it can hold."));
        return items;
    }
    // Records begin right after the length table: with 2 records, at byte 12.
    qint64 start = 4 + 4 * count;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 length = u32(body, 4 + 4 * i);
        if (length > body.size() - start) {
            // Every later record begins further on: none of them can be there either.
            lineAlone(
                QStringLiteral("Skipped record %1 and those after it: they run past the answer.").arg(i + 1));
            break;
        }
        const QByteArrayView record = body.sliced(start, length);
        start += length;
        const QByteArrayView type = record.first(std::min<qsizetype>(3, record.size()));
        const bool log = type == "LOG", cfg = type == "CFG", po2 = type == "PO2";
        // Records of any other type are skipped without a line.
        if (!log && !cfg && !po2)
            continue;
        if (record.size() < kHeadSize) {
            lineAlone(QStringLiteral("Skipped record %1: it is shorter than its head.").arg(i + 1));
            continue;
        }
        // The serial is bytes 3 to 11 of the head; an invalid one skips the record.
        if (!TDCSerial::isSerial(record.sliced(3, 9))) {
            lineAlone(QStringLiteral("Skipped record %1: its serial number is not valid.").arg(i + 1));
            continue;
        }
        const QString serial = QString::fromLatin1(record.sliced(3, 9));
        if (log) {
            QString line;
            // A bad LOG record yields only its reason line; none of its dives are kept.
            std::optional<std::vector<TDCImportItem>> dives = logRecord(record, serial, locale, line);
            if (!dives)
                lineAlone(line);
            else
                items.insert(items.end(), std::make_move_iterator(dives->begin()),
                             std::make_move_iterator(dives->end()));
        } else if (cfg) {
            const qint64 payloadLength = u32(record, 12);
            if (payloadLength > record.size() - kHeadSize) {
                lineAlone(QStringLiteral("Skipped CFG record of %1: it runs past the record.").arg(serial));
                continue;
            }
            const QByteArrayView payload = record.sliced(kHeadSize, payloadLength);
            // Only a payload that starts with the configuration mark and version 4 becomes a file;
            // anything else is skipped without a line.
            if (payload.size() < 8 || u32(payload, 0) != kConfigMark || u32(payload, 4) != 4)
                continue;
            TDCImportItem config;
            config.fileName = diveFileSerial(serial) + QStringLiteral(".nrconfig");
            config.content = sealed(payload);
            config.line = QStringLiteral("Imported Config data: ") + serial;
            if (config.content.isEmpty())
                lineAlone(QStringLiteral("Skipped CFG record of %1: it cannot be sealed.").arg(serial));
            else
                items.push_back(std::move(config));
        } else {
            // A PO2 record stores nothing; it only adds this line.
            lineAlone(QStringLiteral("Imported PO2 data: ") + serial);
        }
    }
    return items;
}

QStringList write(const std::vector<TDCImportItem> &items, const QString &storeFolder, int *divesWritten)
{
    QStringList ImportStatus;
    int dives = 0;
    for (const TDCImportItem &item : items) {
        if (item.fileName.isEmpty()) {
            ImportStatus.append(item.line);
            continue;
        }
        // A dive already saved under this name is kept and reported; configuration files are
        // always written again.
        if (item.dive && SavedDive::isSavedDive(storeFolder + item.fileName)) {
            ImportStatus.append(SavedDive::keptLine(item.diveNumber, item.fileName));
            continue;
        }
        QString error;
        if (!AtomicFile::write(storeFolder + item.fileName, item.content, &error)) {
            ImportStatus.append(QStringLiteral("Error: ") + error);
            continue;
        }
        ImportStatus.append(item.line);
        // Only dive items count toward divesWritten.
        dives += item.dive ? 1 : 0;
    }
    if (divesWritten)
        *divesWritten = dives;
    // When no dive was written, the closing line asks for more uploads, even if dives were kept or
    // failed to write.
    if (dives == 0)
        ImportStatus.append(QStringLiteral("No new dives.  Upload more from TDC-3"));
    return ImportStatus;
}

} // namespace TDCResponse
