/*
 * Collects what a finished X1 or DR5 download session read into a SessionResults value and stores
 * its parts: calibration pages, PDE registration of dives, bookmarks taken from the device's
 * bookmark page and the raw configuration record. Validity checks test each page's size and a
 * fixed mark, and a page that fails them is not written. storeAll runs the store steps in a fixed
 * order, adds one line per failed step and goes on after a failure; the store's dive file names
 * are listed once and shared by the registration and bookmark steps.
 */
#include "SessionResults.h"

#include "AtomicFile.h"
#include "Bookmarks.h"
#include "Folders.h"
#include "LittleEndian.h"
#include "PO2Calibration.h"
#include "PdeData.h"
#include "PdeRegistration.h"
#include "StoreFiles.h"
#include "TDR5Thread.h"
#include "TX1LiveThread.h"
#include "X1Pages.h"

#include <algorithm>

namespace {

// The bookmark page holds a 4-byte validity mark, then 20 entries of 22 bytes: a 4-byte time, a
// 2-byte dive number and 8 UTF-16 characters of text, 444 bytes in all.
constexpr int kBookmarkEntries = 20;
constexpr int kBookmarkEntrySize = 22;
constexpr int kBookmarkTextChars = 8;

// A calibration page counts as read when it is long enough and the 16-bit value 3 bytes before its
// end equals the check id.
bool calibrationPageValid(const QByteArray &page)
{
    return page.size() >= PO2Calibration::kPageSize &&
           LE::u16(page, PO2Calibration::kPageSize - 3) == PO2Calibration::kCheckId;
}

// What every download session leaves behind, whatever its device.
SessionResults sessionResults(const TDiveDownloadThread &thread, ConfigReport::Device device,
                              const QByteArray &configRecord)
{
    // Shared by fromX1 and fromDR5; only the device and the source of the configuration record
    // differ.
    SessionResults results;
    results.device = device;
    results.serial = thread.SerialNumber();
    results.firmware = thread.Firmware();
    results.newDives = thread.NewDives();
    results.bookmarks = thread.Bookmarks();
    results.calibrationOk = thread.PO2CalibrateOK();
    results.calibrationFail = thread.PO2CalibrateFail();
    results.configRecord = configRecord;
    results.endReason = thread.EndReason();
    results.layout = thread.Layout();
    return results;
}

} // namespace

SessionResults SessionResults::fromX1(const TX1LiveThread &thread)
{
    return sessionResults(thread, ConfigReport::Device::X1, thread.X1ConfigRecord());
}

SessionResults SessionResults::fromDR5(const TDR5Thread &thread)
{
    return sessionResults(thread, ConfigReport::Device::DR5, thread.DR5ConfigRecord());
}

bool SessionResults::calibrationValid() const
{
    // Either page alone gives saveCalibrations something to write.
    return calibrationPageValid(calibrationOk) || calibrationPageValid(calibrationFail);
}

bool SessionResults::bookmarksValid() const
{
    return bookmarks.size() >= X1Pages::kBookmarksSize && LE::u32(bookmarks, 0) == X1Pages::kBookmarksValid;
}

ConfigReport::Report SessionResults::configReport(const QLocale &locale) const
{
    const bool x1 = device == ConfigReport::Device::X1;
    // ConfigReport::build takes the X1 and DR5 records in separate slots; the slot of the other
    // device is passed empty.
    return ConfigReport::build(device, x1 ? QByteArrayView(configRecord) : QByteArrayView(),
                               x1 ? QByteArrayView() : QByteArrayView(configRecord), firmware, locale);
}

namespace TransferResults {

QList<TBookMark> deviceBookmarks(const SessionResults &session, const QStringList &fileNames,
                                 const QList<TBookMark> &stored)
{
    QList<TBookMark> marks;
    const QByteArray &page = session.bookmarks;
    if (!session.bookmarksValid())
        return marks;
    // Store file names start with the serial padded to 8 digits: serial 1234 and dive 7 give the
    // key 00001234_007.
    const QString serial = session.serial.rightJustified(8, u'0');
    for (int i = 0; i < kBookmarkEntries; ++i) {
        // Entry i starts at 4 + 22·i: entry 0 at byte 4, entry 19 at byte 422.
        const qsizetype at = 4 + qsizetype(i) * kBookmarkEntrySize;
        const int dive = LE::u16(page, at + 4);
        // Dive number 0 marks an unused entry.
        if (dive == 0)
            continue;
        const bool isNew = std::any_of(session.newDives.begin(), session.newDives.end(),
                                       [dive](const TNewDiveUpload &d) { return d.DiveNumber == dive; });
        const QString key = QStringLiteral("%1_%2").arg(serial).arg(dive, 3, 10, QLatin1Char('0'));
        QString fileName;
        for (const QString &name : fileNames) {
            if (name.contains(key))
                fileName = name; // the last one counts
        }
        if (fileName.isEmpty())
            continue;
        const QString storedName = fileName.left(TBookMark::kFileNameMaxLength);
        // A dive that is not new this session is skipped once the store holds any bookmark for its
        // file, so only files without one get the device's marks.
        if (!isNew && std::any_of(stored.begin(), stored.end(),
                                  [&](const TBookMark &m) { return m.FileName == storedName; }))
            continue;
        QString text;
        // The text ends at the first zero character or after 8 characters.
        for (int c = 0; c < kBookmarkTextChars; ++c) {
            const char16_t ch = LE::u16(page, at + 6 + 2 * c);
            if (ch == 0)
                break;
            text += QChar(ch);
        }
        TBookMark mark;
        mark.Location = 1;
        // The raw time is divided by 4: a raw 1200 gives a DiveTime of 300.
        mark.DiveTime = std::int32_t(LE::u32(page, at) / 4);
        mark.Comment = text.trimmed().left(TBookMark::kCommentMaxLength);
        mark.FileName = fileName.left(TBookMark::kFileNameMaxLength);
        // Two entries for one moment leave one bookmark: the later entry's.
        marks.removeIf(
            [&](const TBookMark &m) { return m.FileName == mark.FileName && m.DiveTime == mark.DiveTime; });
        marks.append(mark);
    }
    return marks;
}

bool importBookmarks(const QList<TBookMark> &marks, QString *error)
{
    // An empty list touches nothing, not even a reload.
    if (marks.isEmpty())
        return true;
    // Reload first so the removals work on the current stored bookmarks.
    if (!ReloadBookmarks(error))
        return false;
    // Each mark's stored match is removed and the removal saved before any mark is added, so a
    // mark is held once; the first failure stops the remaining steps.
    for (const TBookMark &mark : marks)
        RemoveBookmark(mark);
    if (!SaveBookmarks(error))
        return false;
    for (const TBookMark &mark : marks) {
        if (!AddBookmark(mark.DiveTime, mark.Location, mark.FileName, mark.Comment, error))
            return false;
    }
    return ReloadBookmarks(error);
}

bool saveCalibrations(const SessionResults &session, QString *error)
{
    // The flash page numbers of both calibration pages go along with each save.
    const PO2Calibration::PageNumbers pages{session.layout.page(FlashLayoutEntry::CalibrationOk),
                                            session.layout.page(FlashLayoutEntry::CalibrationFail)};
    bool ok = true;
    // Each valid page is saved on its own: a failure of the first does not stop the second, ok is
    // false if either failed, and the second failure's text may replace the first's in error.
    if (calibrationPageValid(session.calibrationOk))
        ok = PO2Calibration::SaveCalibration(session.serial, session.calibrationOk, pages.successful, pages,
                                             error);
    if (calibrationPageValid(session.calibrationFail))
        ok = PO2Calibration::SaveCalibration(session.serial, session.calibrationFail, pages.failed, pages,
                                             error) &&
             ok;
    return ok;
}

QString configRecordPath(ConfigReport::Device device)
{
    return Folders::current().storeFolder + QLatin1String(device == ConfigReport::Device::X1
                                                              ? ConfigReport::kX1FileName
                                                              : ConfigReport::kDr5FileName);
}

bool saveConfigRecord(const SessionResults &session, QString *error)
{
    const bool x1 = session.device == ConfigReport::Device::X1;
    const int size = x1 ? ConfigReport::kX1RecordSize : ConfigReport::kDr5RecordSize;
    // A record of the wrong size for its device returns true without writing anything.
    if (session.configRecord.size() != size)
        return true;
    const int version = x1 ? ConfigReport::recordVersion(session.configRecord, {})
                           : ConfigReport::recordVersion({}, session.configRecord);
    // An X1 record is saved only with a nonzero version other than 4, a DR5 record only with
    // version 4; every other case keeps the stored file.
    if (version == 0 || (version == 4) == x1)
        return true; // nothing read: the last good record stays
    return AtomicFile::write(configRecordPath(session.device), session.configRecord, error);
}

bool registerPdeDives(const SessionResults &session, const QStringList &fileNames, QString *error)
{
    // Only an X1 session with a serial registers; any other returns true with nothing done.
    if (session.device != ConfigReport::Device::X1 || session.serial.isEmpty())
        return true;
    // New dives are registered first; a failure there stops before the store-wide pass.
    if (!session.newDives.isEmpty() &&
        !PdeRegistration::RegisterNewDives(session.serial, session.newDives, error))
        return false;
    // Every stored dive file of this X1 goes to PdeData::RegisterDives, not only the new ones.
    const QString prefix = session.serial.rightJustified(8, u'0') + u'_';
    QStringList sameDevice;
    for (const QString &name : fileNames) {
        if (name.startsWith(prefix))
            sameDevice.append(name);
    }
    return sameDevice.isEmpty() || PdeData::RegisterDives(sameDevice, ssSurveyStart, error);
}

bool importDeviceBookmarks(const SessionResults &session, const QStringList &fileNames, int *imported,
                           QString *error)
{
    *imported = 0;
    if (!session.bookmarksValid())
        return true;
    if (!ReloadBookmarks(error))
        return false;
    // The stored bookmarks are read after the reload so dives already holding one are filtered
    // out; imported counts the marks found even when the import then fails.
    const QList<TBookMark> marks = deviceBookmarks(session, fileNames, Bookmarks());
    *imported = int(marks.size());
    return importBookmarks(marks, error);
}

bool storeAll(const SessionResults &session, QStringList *lines)
{
    bool ok = true;
    QString error;
    // A failed step adds "what: error" to lines; error is cleared either way so each step starts
    // with an empty message.
    const auto step = [&](bool done, const QString &what) {
        if (!done) {
            ok = false;
            lines->append(what + QStringLiteral(": ") + error);
        }
        error.clear();
    };
    // Calibrations are saved only when a page is valid; the other steps always run and decide for
    // themselves whether there is anything to write.
    if (session.calibrationValid())
        step(saveCalibrations(session, &error), QStringLiteral("Calibrations not saved"));
    const QStringList fileNames = StoreFiles::diveNames(Folders::current().storeFolder);
    step(registerPdeDives(session, fileNames, &error), QStringLiteral("PDE registration failed"));
    int imported = 0;
    step(importDeviceBookmarks(session, fileNames, &imported, &error),
         QStringLiteral("Bookmarks not imported"));
    if (imported > 0)
        lines->append(QStringLiteral("Bookmarks imported: %1").arg(imported));
    step(saveConfigRecord(session, &error), QStringLiteral("Configuration record not saved"));
    return ok;
}

} // namespace TransferResults
