/*
 * Runs the download shared by devices that are read page by page. DownloadDives finds which dive
 * numbers are new from the store folder and the device index. DownloadDive reads one dive's index
 * entry, its two header pages and its data pages into an image, seals and writes it, and loads it
 * back for the upload list. Bookmark, PO2 calibration and configuration pages are read afterwards.
 * Subclasses supply page reads and conversions through virtual hooks. postFailure, setEndReason,
 * noteError and settleEndReason share m_endReason, m_endReasonPosted and m_completed so that
 * closeSession posts at most one end reason.
 */
#include "TDiveDownloadThread.h"

#include "AtomicFile.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "DiveStream.h"
#include "FlashLayout.h"
#include "Folders.h"
#include "LittleEndian.h"
#include "SavedDive.h"
#include "SerialMap.h"
#include "Settings.h"
#include "X1DiveImage.h"

#include <QDir>
#include <QRegularExpression>

#include <map>
#include <stdexcept>

using namespace FlashLayoutEntry;

namespace {

// Pads to at least three digits: 7 gives "007", while 1234 stays "1234".
QString padded3(int n)
{
    return QString::number(n).rightJustified(3, u'0');
}

} // namespace

// Bookmarks start as zeros and both calibration records as 0xFF; these values stay when those
// pages are never read.
TDiveDownloadThread::TDiveDownloadThread(DiveDownloadFormat format, QObject *parent)
    : TransferSession(parent), m_format(std::move(format)), m_bookmarks(X1Pages::kBookmarksSize, '\0'),
      m_po2CalibrateOk(X1Pages::kCalibrationSize, char(0xFF)),
      m_po2CalibrateFail(X1Pages::kCalibrationSize, char(0xFF))
{}

TDiveDownloadThread::~TDiveDownloadThread()
{
    requestInterruption();
    wait();
}

bool TDiveDownloadThread::stopping() const
{
    return isInterruptionRequested();
}

// The identity settings are written before the PIN is applied, so they hold the device's own
// serial.
void TDiveDownloadThread::RegisterIdentity()
{
    if (FSaveIdentity) {
        Settings settings = Settings::openForWriting();
        settings.writeString(m_format.firmwareValue, QString::fromLatin1(FFirmware));
        settings.writeString(m_format.serialValue, FSerialNumber);
    }
    // Example: serial "1234" with PIN 56 becomes "00001234", then "56001234".
    if (FPIN != 0) {
        const QString pin = QString::number(FPIN);
        FSerialNumber = FSerialNumber.rightJustified(8, u'0');
        FSerialNumber.replace(0, pin.size(), pin);
    }
    QString mapError;
    if (!SerialMap::RegisterDeviceSerial(FSerialNumber.rightJustified(8, u'0'), &mapError))
        postLine(mapError);
    // Registration and every later pause go through pause(), which may do nothing; see pause.
    pause(20);
}

void TDiveDownloadThread::DownloadDives(int diveCount)
{
    const QString &device = m_format.deviceName;
    const int pageSize = m_format.pageSize;
    // A count of zero posts a failure and reads nothing more; markCompleted is not reached.
    if (diveCount == 0) {
        postFailure(QStringLiteral("ERROR:  No dives recorded in this %1 memory.").arg(device));
        return;
    }
    // Dive numbers are 0-based inside this code: 25 dives give FHighDive 24, shown as "#025".
    FHighDive = diveCount - 1;
    postLine(QStringLiteral("Last dive in %1 divelog memory is dive #").arg(device) + padded3(diveCount));

    // FindLastSavedDive reads FHighDive, so FHighDive has to be set first.
    FindLastSavedDive();
    FLowDive = FLastSavedDive;
    if (FLastSavedDive >= 0)
        postLine(QStringLiteral("Last dive saved to disk for %1 sn").arg(device) + FSerialNumber +
                 QStringLiteral(" is #") + padded3(FLastSavedDive + 1));

    QByteArray buffer(2 * pageSize, '\0');
    // Equal numbers mean the newest dive is already saved. Only the calibration and configuration
    // pages are then read.
    if (FLowDive != FHighDive) {
        if (FHighDive < FLowDive) {
            postLine(QStringLiteral("ERROR: Dives numbers saved on disk are higher than dives in %1 memory "
                                    "(disk=%2, %1=%3).")
                         .arg(device)
                         .arg(FLowDive + 1)
                         .arg(FHighDive + 1));
            postLine(QStringLiteral("WARNING: Adjusting lowest available dive number to 001.  Upload may not "
                                    "proceed correctly as a result."));
            // Starting from -1 makes the increment below restart the download at dive 0, shown as
            // 001.
            FLowDive = -1;
        }
        // FLowDive becomes the first dive to fetch. Example: last saved 19 and FHighDive 24
        // download indices 20 to 24, shown as 21 through 25.
        FLowDive += 1;
        postLine(
            QStringLiteral("Starting upload of dives %1 through to %2").arg(FLowDive + 1).arg(FHighDive + 1));

        pause(20);
        if (!ReadIndexPage(X1Pages::indexPageOf(m_layout, FHighDive), buffer.data()) || stopping())
            return;
        const X1Pages::IndexEntry newest =
            X1Pages::decodeIndexEntry(QByteArrayView(buffer).sliced(X1Pages::indexOffsetOf(FHighDive), 72));
        // The byte offset in the data area where the newest dive's samples end. Example: start
        // page 10 with 512-byte pages, 4 start words and 100 samples of 8 bytes give 5120 + 8 +
        // 800 = 5928.
        std::int64_t newestEnd = std::int64_t(newest.sampleStartPage) * pageSize +
                                 newest.sampleStartWords * 2 +
                                 std::int64_t(newest.samples) * X1Pages::sampleSize(newest);

        const int indexedDives = X1Pages::kEntriesPerIndexPage * m_layout.page(IndexPages);
        // Once the dive count reaches the index capacity, the entry after the newest is read. Its
        // dive number raises FLowDive when higher, so dives whose entries are gone are not
        // requested.
        if (FHighDive >= indexedDives) {
            if (!ReadIndexPage(X1Pages::indexPageOf(m_layout, FHighDive + 1), buffer.data()) || stopping())
                return;
            const X1Pages::IndexEntry oldest = X1Pages::decodeIndexEntry(
                QByteArrayView(buffer).sliced(X1Pages::indexOffsetOf(FHighDive + 1), 72));
            if (oldest.diveNumberMinus1 > FLowDive) {
                FLowDive = oldest.diveNumberMinus1;
                postLine(QStringLiteral("Lowest available dive number is %1").arg(FLowDive + 1));
            }
        }

        setState(SessionState::GettingDives);
        // The loop stops at the first dive that returns false, from a failed read or a stop. Dives
        // saved before that stay in the store.
        for (int i = FLowDive; i <= FHighDive; ++i) {
            if (!DownloadDive(i, i == FLowDive, newestEnd, buffer))
                return;
        }

        pause(20);
        postLine(QStringLiteral("Reading bookmark data."));
        // Bookmarks are read only when new dives were fetched.
        if (!ReadDevicePage(m_layout.page(FlashLayoutEntry::Bookmarks), buffer.data())) {
            postFailure(QStringLiteral("Unable to retrieve bookmark data."));
            return;
        }
        m_bookmarks = buffer.left(X1Pages::kBookmarksSize);
    } else {
        postLine(QStringLiteral("No new dives to download."));
    }

    pause(20);
    postLine(QStringLiteral("Searching for PO2 calibration data."));
    // A calibration page is kept only when the 16-bit value at byte 504 matches the check id.
    // Otherwise the 0xFF record stays and the download goes on.
    if (ReadDevicePage(m_layout.page(CalibrationOk), buffer.data()) &&
        LE::u16(buffer, 504) == X1Pages::kCalibrationCheckId) {
        m_po2CalibrateOk = buffer.left(X1Pages::kCalibrationSize);
        postLine(QStringLiteral("Reading PO2 calibration data."));
    }
    if (ReadDevicePage(m_layout.page(CalibrationFail), buffer.data()) &&
        LE::u16(buffer, 504) == X1Pages::kCalibrationCheckId)
        m_po2CalibrateFail = buffer.left(X1Pages::kCalibrationSize);
    if (stopping())
        return;

    pause(20);
    postLine(QStringLiteral("Searching for %1 configuration.").arg(device));
    // A failed configuration read returns before markCompleted, so closeSession reports an end
    // reason.
    if (!ReadDevicePage(ConfigurationPage(), buffer.data()))
        return;
    // A rejected configuration page still lets the session complete.
    if (TakeConfiguration(buffer.left(pageSize)))
        postLine(QStringLiteral("Reading %1 configuration details.").arg(device));
    markCompleted();
}

bool TDiveDownloadThread::ReadIndexPage(int page, char *buffer)
{
    if (!ReadDevicePage(page, buffer))
        return false;
    ConvertIndexPage(buffer);
    return true;
}

bool TDiveDownloadThread::DownloadDive(int i, bool first, std::int64_t &newestEnd, QByteArray &buffer)
{
    const int pageSize = m_format.pageSize;
    // The progress count for each dive includes one index page and two header pages.
    const int headerArea = 3 * pageSize; // the index page and the two pages from the dive header
    const int indexedDives = X1Pages::kEntriesPerIndexPage * m_layout.page(IndexPages);
    postLine(QStringLiteral("Reading data for dive number %1").arg(i + 1));
    pause(20);
    if (!ReadIndexPage(X1Pages::indexPageOf(m_layout, i), buffer.data()) || stopping())
        return false;
    // For the first dive, its index page is already counted in headerArea below.
    if (!first)
        postProgress(0, pageSize);
    QByteArray entryBytes = buffer.mid(X1Pages::indexOffsetOf(i), X1Pages::kIndexEntrySize);
    const X1Pages::IndexEntry entry = X1Pages::decodeIndexEntry(entryBytes);

    // Progress total: if the first dive starts past newestEnd, its samples wrap around the ring,
    // so one ring's size is added. Example: 512-byte pages, a 1000-page ring, a first start at
    // page 900 (byte 460800) and newestEnd 5928 give newestEnd 517928. That is 57128 bytes, plus
    // headerArea for each dive.
    if (first) {
        const std::int64_t firstStart = std::int64_t(entry.sampleStartPage) * pageSize;
        if (firstStart > newestEnd)
            newestEnd += std::int64_t(m_layout.page(DataPages)) * pageSize;
        std::int64_t total =
            newestEnd - firstStart + std::int64_t(FHighDive - FLowDive) * headerArea + headerArea;
        if (i >= indexedDives)
            total += pageSize;
        // The total is clamped into the non-negative int range that progress reports take.
        FBytesTotal = int(std::clamp<std::int64_t>(total, 0, 0x7FFFFFFF));
        postProgress(FBytesTotal, 0);
        postProgress(0, headerArea);
        if (i >= indexedDives)
            postProgress(0, pageSize);
    }

    const QString gone = QStringLiteral("Dive log information for dive %1 is no longer available").arg(i + 1);
    // An entry is only trusted with page numbers inside the data ring: no request names any other page.
    if (!X1DiveImage::fitsDataRing(m_layout, entry, pageSize)) {
        postLine(gone);
        return true;
    }
    pause(20);
    if (!ReadDevicePage(entry.headerPage, buffer.data()) || stopping())
        return false;
    postProgress(0, pageSize);
    // The header spans two pages; past the last data page, the next page is the first one.
    int next = entry.headerPage + 1;
    if (next > m_layout.page(DataLast))
        next = m_layout.page(DataFirst);
    if (!ReadDevicePage(next, buffer.data() + pageSize) || stopping())
        return false;
    postProgress(0, pageSize);

    // A wrong dive number, a header running past the two pages, or an implausible header all count
    // as a dive that is gone. A line is posted and true lets the loop go on.
    if (entry.diveNumberMinus1 != i) {
        postLine(gone);
        return true;
    }
    // headerWords counts 16-bit words, so doubling it gives the byte offset within the two-page
    // buffer.
    const qsizetype headerAt = 2 * qsizetype(entry.headerWords);
    if (headerAt + m_format.diveHeaderSize > buffer.size()) {
        postLine(gone);
        return true;
    }
    const QByteArray header = buffer.mid(headerAt, m_format.diveHeaderSize);
    if (!X1Pages::diveHeaderPlausible(header)) {
        postLine(gone);
        return true;
    }

    // A dive in the store stays as it is, with the notes the diver gave it.
    const QString fileName = diveFileName(FSerialNumber, i + 1, X1Pages::diveStartDate(entry.start));
    if (SavedDive::isSavedDive(Folders::current().storeFolder + fileName)) {
        postLine(SavedDive::keptLine(i + 1, fileName));
        return true;
    }

    X1DiveImage::repairEndTime(entryBytes);
    // The image is sized from the entry, header byte 3 and the format's base size. The entry,
    // device text and log data then go in at fixed offsets, the log starting at the dive header.
    QByteArray image(X1DiveImage::expectedSize(entry, LE::u8(header, 3), m_format.imageBaseSize), '\0');
    X1DiveImage::writeAt(image, X1DiveImage::kEntryOffset, entryBytes);
    X1DiveImage::writeAt(image, X1DiveImage::kDeviceTextOffset, DeviceText());
    qsizetype at = X1DiveImage::kLogOffset;
    X1DiveImage::writeAt(image, at, QByteArrayView(buffer).sliced(headerAt));
    // at moves past the bytes copied from the header to the end of the two pages.
    at += buffer.size() - headerAt;

    const int endPage = X1DiveImage::diveEndPage(m_layout, entry, pageSize);
    next = X1DiveImage::nextDataPage(m_layout, next);
    // Data pages are read until the dive's end page. The page count stops the loop after one full
    // ring even if that page is never reached.
    for (int pages = 0; next != endPage && pages < m_layout.page(DataPages); ++pages) {
        pause(20);
        if (!ReadDevicePage(next, buffer.data()) || stopping())
            return false;
        postProgress(0, pageSize);
        X1DiveImage::writeAt(image, at, QByteArrayView(buffer).first(pageSize));
        at += pageSize;
        next = X1DiveImage::nextDataPage(m_layout, next);
    }
    FinishDiveImage(image, entry);

    if (stopping())
        return false;
    // The thrown text equals the reason postFailure just recorded, so noteError leaves it alone
    // and the line is posted only once.
    if (!SealDiveStream(image)) {
        const QString line = QStringLiteral("Dive number %1 cannot be sealed; it was not saved.").arg(i + 1);
        postFailure(line);
        throw std::runtime_error(line.toStdString());
    }
    QString error;
    if (!AtomicFile::write(Folders::current().storeFolder + fileName, image, &error)) {
        // The dives saved before stay; this one was not, so the next session downloads it again.
        postLine(QStringLiteral("ERROR:  Dive number %1 was not saved: %2").arg(i + 1).arg(error));
        // This text differs from the posted line, so noteError records it and settleEndReason
        // posts it as the end reason.
        throw std::runtime_error(error.toStdString());
    }
    image.clear();

    // A saved dive that does not decode back has no header to report: that ends the download like
    // any other decoding error, and the whole file stays in the store.
    DiveLoadResult loaded;
    if (!LoadDiveRecord(Folders::current().storeFolder + fileName, loaded))
        throw std::runtime_error(QStringLiteral("Dive number %1 was saved as %2 but does not load back.")
                                     .arg(i + 1)
                                     .arg(fileName)
                                     .toStdString());
    TNewDiveUpload upload;
    upload.DiveNumber = i + 1;
    upload.DiveSn = FSerialNumber;
    // The upload name is the file name without its dive file extension.
    upload.FileName = fileName.left(fileName.size() - int(qstrlen(kDiveFileExtension)));
    upload.DiveData = loaded.dive.Info;
    m_newDives.append(upload);
    postLine(QStringLiteral("Saving data for dive number %1 as %2").arg(i + 1).arg(fileName));
    return true;
}

void TDiveDownloadThread::FindLastSavedDive()
{
    FLastSavedDive = -1;
    const QString serial = FSerialNumber.rightJustified(8, u'0');
    // One listing of the store stands in for one file lookup per dive number.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(serial) + QStringLiteral("_([0-9]+)_.*\\.nrdive")));
    std::map<int, QStringList> present; // dive number (0-based) -> its files
    const QStringList files = QDir(Folders::current().storeFolder).entryList(QDir::Files);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = pattern.match(file);
        const int number = match.hasMatch() ? match.captured(1).toInt() : 0;
        // The number must equal its own three-digit padding: "007" and "1234" count, while "07" or
        // "0007" do not.
        if (number > 0 && match.captured(1) == padded3(number))
            present[number - 1].append(file);
    }
    // Only a file that holds a dive counts as saved; each number's files are loaded once at most.
    std::map<int, bool> saved;
    // Memoised check: a number's files are tested only until one of them holds a dive, and each
    // number's result is cached.
    const auto isSaved = [&](int k) {
        const auto known = saved.find(k);
        if (known != saved.end())
            return known->second;
        const auto found = present.find(k);
        bool dive = false;
        if (found != present.end()) {
            for (const QString &file : found->second)
                dive = dive || SavedDive::isSavedDive(Folders::current().storeFolder + file);
        }
        saved.emplace(k, dive);
        return dive;
    };
    // Below the device's last dive every number is looked at, so only the highest saved one matters.
    for (auto it = present.rbegin(); it != present.rend(); ++it) {
        if (it->first < FHighDive && isSaved(it->first)) {
            FLastSavedDive = it->first;
            break;
        }
    }
    // From the device's last dive on, the search goes on for as long as saved dives follow.
    for (int k = std::max(FHighDive, 0); isSaved(k); ++k)
        FLastSavedDive = k;
}

void TDiveDownloadThread::postLine(const QString &line)
{
    // Every posted line is cut to 255 characters and carries the current session state.
    Q_EMIT transferMessage(line.left(255), state());
}

void TDiveDownloadThread::postFailure(const QString &line)
{
    postLine(line);
    // The reason is kept trimmed and marked as posted. Clearing m_completed makes closeSession
    // report this reason.
    m_endReason = line.trimmed().left(255);
    m_endReasonPosted = true;
    m_completed = false;
}

void TDiveDownloadThread::setEndReason(const QString &reason)
{
    // A reason set here is only recorded; settleEndReason posts it later.
    m_endReason = reason;
    m_endReasonPosted = false;
}

void TDiveDownloadThread::noteError(const std::exception &error)
{
    const QString what = QString::fromUtf8(error.what());
    // A text equal to the current reason is ignored, so a failure posted just before a throw is
    // not repeated.
    if (what != m_endReason)
        setEndReason(what);
}

void TDiveDownloadThread::settleEndReason()
{
    // A completed session clears any reason and posts nothing.
    if (m_completed) {
        m_endReason.clear();
        return;
    }
    // Unless a reason was already posted, an interruption replaces any recorded reason with
    // "Transfer aborted.", and an empty reason gets the generic line. The result is then posted
    // once.
    if (!m_endReasonPosted && (m_endReason.isEmpty() || isInterruptionRequested()))
        setEndReason(isInterruptionRequested() ? QStringLiteral("Transfer aborted.")
                                               : QStringLiteral("The transfer ended before its end."));
    if (!m_endReasonPosted)
        postFailure(m_endReason);
}

void TDiveDownloadThread::closeSession(const QString &line)
{
    // The reason is settled before the state becomes Closed, so a failure line still carries the
    // earlier state.
    settleEndReason();
    setState(SessionState::Closed);
    postLine(line);
    Q_EMIT sessionEnded(results());
}

void TDiveDownloadThread::postState()
{
    // An empty line carries only the state change.
    Q_EMIT transferMessage(QString(), state());
}

void TDiveDownloadThread::postLog(const QString &line)
{
    // Log lines always go with state None, whatever the session state is.
    Q_EMIT transferMessage(line.left(255), SessionState::None);
}

void TDiveDownloadThread::postProgress(int total, int bytes)
{
    Q_EMIT transferProgress(total, bytes);
}

void TDiveDownloadThread::pause(int ms)
{
    // Pauses are skipped when either m_pauses or the format's settling pauses are off. Otherwise
    // they sleep the thread and add to m_pausedMs.
    if (!m_pauses || !m_format.settlingPauses)
        return;
    QThread::msleep(ms);
    m_pausedMs += ms;
}
