/*
 * Saves controller oxygen-sensor calibration pages as files in the store and reads them back as
 * records. Each file holds a page followed by the serial as a 32-bit integer. Its name is the
 * serial padded to 8 digits, "_", the day number, then "_o.calib" for a successful page or
 * "_f.calib" for a failed one. NewestCalibrationFiles picks the most recently modified file per
 * serial and kind. LoadCalibrations decodes every record of every valid file, drops repeats by
 * time and serial, and sorts.
 */
#include "PO2Calibration.h"

#include "AtomicFile.h"
#include "DayNumber.h"
#include "Folders.h"
#include "LittleEndian.h"
#include "StoreFiles.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kOk = QStringLiteral("_o.calib");
const QString kFail = QStringLiteral("_f.calib");

bool allDigits(const QString &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QStringList calibrationFiles(const QString &folder)
{
    return StoreFiles::withSuffix(folder, QLatin1String(PO2Calibration::kExtension));
}

// serial + "_?????" + suffix
bool matchesKind(const QString &file, const QString &serial, const QString &suffix)
{
    // The 6 extra characters are "_" plus five between it and the suffix: serial "00001234" with
    // "_o.calib" needs a 22-character name.
    return file.size() == serial.size() + 6 + suffix.size() && file.startsWith(serial + u'_') &&
           file.endsWith(suffix);
}

PO2Calibration::Item decodeItem(QByteArrayView b, std::int32_t serial)
{
    PO2Calibration::Item item;
    item.Time = LE::u32(b, 0);
    for (int i = 0; i < 3; ++i) {
        // Record layout: time at 0, three air readings at 4, 6 and 8, three high readings at 12,
        // 14 and 16, air pressure at 20, oxygen percent at 22, state at 23.
        item.Air[size_t(i)] = LE::u16(b, 4 + 2 * i);
        item.Hi[size_t(i)] = LE::u16(b, 12 + 2 * i);
    }
    item.AirPressure = LE::u16(b, 20);
    item.OxygenPercent = LE::u8(b, 22);
    item.State = LE::u8(b, 23);
    item.Serial = serial;
    return item;
}

} // namespace

namespace PO2Calibration {

bool SaveCalibration(const QString &serial, QByteArrayView page, int pageNumber, const PageNumbers &pages,
                     QString *error)
{
    QString suffix;
    // A page number matching neither kind is not saved and leaves error untouched.
    if (pageNumber == pages.successful)
        suffix = kOk;
    else if (pageNumber == pages.failed)
        suffix = kFail;
    else
        return false;
    // Pads on the left to 8 characters ("1234" becomes "00001234") but never shortens, and toInt
    // fails on a value beyond int, such as "3000000000".
    const QString padded = serial.rightJustified(8, u'0');
    bool ok = false;
    const int number = padded.toInt(&ok);
    // Digits only: the serial also becomes part of a file name.
    if (!ok || !allDigits(padded)) {
        if (error)
            *error = QStringLiteral("'%1' is not a valid integer value").arg(padded);
        return false;
    }
    if (page.size() < kPageSize) {
        if (error)
            *error = QStringLiteral("calibration page too short");
        return false;
    }
    // The buffer starts zero-filled, so any bytes after the page and the serial are zero.
    QByteArray data(kFileSize, '\0');
    std::copy_n(page.data(), kPageSize, data.data());
    LE::putI32(data, kPageSize, number);
    // A second save on the same day for the same serial and kind uses the same file name.
    const QString name = padded + u'_' + QString::number(DayNumber::today()) + suffix;
    return AtomicFile::write(Folders::current().storeFolder + name, data, error);
}

bool NewestCalibrationFiles(QStringList *files)
{
    const QString folder = Folders::current().storeFolder;
    const QStringList all = calibrationFiles(folder);
    if (files) {
        files->clear();
        QStringList serials;
        for (const QString &file : all)
            serials.append(file.left(8));
        serials.sort();
        serials.removeDuplicates();
        for (const QString &serial : serials) {
            // For each serial the failed file is listed before the successful one.
            for (const QString &suffix : {kFail, kOk}) {
                QString newest;
                QDateTime newestTime;
                for (const QString &file : all) {
                    if (!matchesKind(file, serial, suffix))
                        continue;
                    const QDateTime modified = QFileInfo(folder + file).lastModified();
                    // When modification times are equal, the first file found stays the newest.
                    if (newest.isEmpty() || modified > newestTime) {
                        newest = file;
                        newestTime = modified;
                    }
                }
                if (!newest.isEmpty())
                    files->append(folder + newest);
            }
        }
    }
    // The result tells whether any calibration file exists, even when files is null.
    return !all.isEmpty();
}

QList<Item> LoadCalibrations(const QString &storeFolder)
{
    QList<Item> items;
    for (const QString &file : calibrationFiles(storeFolder)) {
        QByteArray data;
        // Files that are too short, or that lack kCheckId right after the records, are skipped
        // whole.
        if (!AtomicFile::read(storeFolder + file, data) || data.size() < kFileSize ||
            LE::u16(data, kRecordCount * kRecordSize) != kCheckId)
            continue;
        const std::int32_t serial = LE::i32(data, kPageSize);
        for (int i = 0; i < kRecordCount; ++i) {
            const QByteArrayView record = QByteArrayView(data).sliced(i * kRecordSize, kRecordSize);
            // A time of all ones marks an empty record slot.
            if (LE::u32(record, 0) == 0xFFFFFFFFu)
                continue;
            items.append(decodeItem(record, serial));
        }
    }
    // The same record often sits in several files (each day's file and restored backups).
    QList<Item> unique;
    // The first occurrence of a time and serial pair is kept, in file-listing order.
    for (const Item &item : items) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const Item &u) {
            return u.Time == item.Time && u.Serial == item.Serial;
        });
        if (!seen)
            unique.append(item);
    }
    // Sorting by serial, then time, keeps records with equal keys in the order they were found.
    std::stable_sort(unique.begin(), unique.end(), [](const Item &a, const Item &b) {
        return a.Serial != b.Serial ? a.Serial < b.Serial : a.Time < b.Time;
    });
    return unique;
}

QList<Item> LoadCalibrations()
{
    return LoadCalibrations(Folders::current().storeFolder);
}

} // namespace PO2Calibration
