#include "TX1LiveThread.h"

#include "AtomicFile.h"
#include "DiveFileName.h"
#include "DiveLoader.h"
#include "DiveRecordCodec.h"
#include "DiveStream.h"
#include "FlashLayout.h"
#include "Folders.h"
#include "LittleEndian.h"
#include "SerialMap.h"
#include "Settings.h"
#include "UsbXpress.h"
#include "X1DiveImage.h"
#include "X1Link.h"
#include "X1Pages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <set>
#include <stdexcept>

using namespace FlashLayoutEntry;

namespace {

constexpr int kPage = X1Wire::kPageSize;

QString padded3(int n)
{
    return QString::number(n).rightJustified(3, u'0');
}

} // namespace

TX1LiveThread::TX1LiveThread(QObject *parent)
    : QThread(parent), m_bookmarks(X1Pages::kBookmarksSize, '\0'),
      m_po2CalibrateOk(X1Pages::kCalibrationSize, char(0xFF)),
      m_po2CalibrateFail(X1Pages::kCalibrationSize, char(0xFF)),
      m_x1ConfigRecord(X1Pages::kX1ConfigSize, char(0xFF))
{}

TX1LiveThread::~TX1LiveThread()
{
    requestInterruption();
    wait();
}

void TX1LiveThread::run()
{
    Execute();
}

void TX1LiveThread::Execute()
{
    FState = x1None;
    try {
        Download();
    } catch (...) {
        // An error ends the download without a line of its own.
    }
    FState = x1Closed;
    postLine(QStringLiteral("USB connection to X1 closed."));
}

void TX1LiveThread::Download()
{
    m_linkOpen = false;
    try {
        if (DownloadSteps())
            CloseSession();
    } catch (...) {
        // Whatever went wrong, the link is not left open.
        if (m_linkOpen) {
            try {
                CloseSession();
            } catch (...) {
            }
        }
        throw;
    }
}

bool TX1LiveThread::DownloadSteps()
{
    IspEnvironment.stopRequested = [this] {
        return isInterruptionRequested();
    };
    IspEnvironment.logWindow = [this](const QString &line) {
        Q_EMIT transferMessage(line, 0);
    };
    FState = x1Started;
    postState();
    IspEnvironment.startHeld = 0;
    IspEnvironment.baud_rate = "38400";

    if (stopping())
        return false;
    // A device path keeps its case; port names such as com3 are upper-cased.
    const QByteArray port = FPort.contains('/') ? FPort : FPort.toUpper();
    IspEnvironment.serial_port = port;
    IspEnvironment.USB = !port.isEmpty() && QByteArray("USB").contains(port);
    const QString portText = QString::fromLocal8Bit(port);
    if (IspEnvironment.USB && !LoadUsbLibrary(FDriversDir, false)) {
        postLine(QStringLiteral("Unable to load USB driver"));
        return false;
    }

    if (stopping())
        return false;
    postLine(QStringLiteral("Attempting to open ") + portText);
    if (!OpenLink(IspEnvironment)) {
        if (IspEnvironment.hCom)
            CloseLink(IspEnvironment);
        postLine(QStringLiteral("FAIL:  Failed to open port ") + portText);
        return false;
    }
    m_linkOpen = true;
    postLine(QStringLiteral("Successfully opened port ") + portText);
    FState = x1Open;
    postState();
    pause(20);

    if (!ClearSerialPortBuffers(IspEnvironment)) {
        postLine(QStringLiteral("FAIL:  ClearSerialPortBuffers returned FAIL."));
        return true;
    }
    if (stopping())
        return true;
    postLine(QStringLiteral("Waiting for the X1 startup message..."));
    QElapsedTimer handshake;
    handshake.start();
    FState = x1Handshaking;
    postState();
    pause(20);

    QByteArray version;
    QByteArray startText;
    if (!ReceiveStartString(IspEnvironment, version, startText)) {
        if (disconnected())
            return true;
        postLine(handshake.elapsed() > 15000
                     ? QStringLiteral("FAIL:  No startup message.. connection timed out.")
                     : QStringLiteral("FAIL:  X1 sent incorrect startup message or no message."));
        return true;
    }
    postLine(QStringLiteral("X1 sent startup message."));
    postLine(QStringLiteral("Datalog versionID = %1").arg(QString::fromLatin1(version)));
    if (!startText.left(64).contains("NEREON-X1")) {
        postLine(QStringLiteral("FAIL:  X1 firmware and this software not compatiable."));
        return true;
    }

    if (stopping())
        return true;
    pause(20);
    if (!SendHello(IspEnvironment, "01")) {
        if (disconnected())
            return true;
        postLine(QStringLiteral("FAIL:  error on sending hello message."));
        return true;
    }
    if (stopping())
        return true;
    postLine(QStringLiteral("Connect SUCCESS to X1 for Log data."));
    FState = x1GettingData;
    postLine(QStringLiteral("Requesting X1 and Nereon information..."));
    pause(200);

    QByteArray page(kPage, '\0');
    if (!ReadPage(X1Wire::kIdentityPage, page.data()))
        return true;
    const X1Pages::Identity identity = X1Pages::decodeIdentity(page);
    SetFlashLayoutSelector(X1Pages::layoutFor(identity));
    FFirmware = identity.firmware;
    FSerialNumber = X1Pages::digitsOnly(identity.serialText);
    postLine(QStringLiteral("X1 s/n ") + FSerialNumber + QStringLiteral("  h/w v") +
             QString::number(identity.hardwareVersion) + QStringLiteral("  Nereon-X1 v") +
             QString::fromLatin1(FFirmware));
    m_firmwareNumber = X1Pages::firmwareNumber(FFirmware);

    if (FSaveIdentity) {
        Settings settings = Settings::openForWriting();
        settings.writeString(QStringLiteral("Nereon-X1Ver"), QString::fromLatin1(FFirmware));
        settings.writeString(QStringLiteral("X1SerialNum"), FSerialNumber);
    }
    if (FPIN != 0) {
        const QString pin = QString::number(FPIN);
        FSerialNumber = FSerialNumber.rightJustified(8, u'0');
        FSerialNumber.replace(0, pin.size(), pin);
    }
    QString mapError;
    if (!SerialMap::RegisterDeviceSerial(FSerialNumber.rightJustified(8, u'0'), &mapError))
        postLine(mapError);
    pause(20);

    if (!ReadPage(0, page.data()) || stopping())
        return true;
    if (!X1Pages::signatureValid(X1Pages::headerSignature(page), FPIN)) {
        postLine(QStringLiteral("ERROR:  X1 flash memory signature is invalid."));
        return true;
    }

    if (stopping())
        return true;
    if (FUploadPage) {
        if (m_firmwareNumber >= 512) {
            postLine(QStringLiteral("Sending data to X1"));
            QByteArray upload = FUploadPage->left(kPage);
            upload.append(QByteArray(kPage - upload.size(), '\0'));
            postLine(WritePage(X1Wire::kUploadPage, upload.constData())
                         ? QStringLiteral("Data sent to X1.")
                         : QStringLiteral("ERROR:  Upload of data failed."));
        } else {
            postLine(QStringLiteral("ERROR:  Upload of data not supported in this version."));
            postLine(QStringLiteral("ERROR:  Upgrade the X1 firmware now."));
        }
        return true;
    }

    const int diveCount = X1Pages::headerDiveCount(page);
    if (diveCount == 0) {
        postLine(QStringLiteral("ERROR:  No dives recorded in this X1 memory."));
        return true;
    }
    FHighDive = diveCount - 1;
    postLine(QStringLiteral("Last dive in X1 divelog memory is dive #") + padded3(diveCount));
    DownloadDives();
    return true;
}

bool TX1LiveThread::DownloadDives()
{
    FindLastSavedDive();
    FLowDive = FLastSavedDive;
    if (FLastSavedDive >= 0)
        postLine(QStringLiteral("Last dive saved to disk for X1 sn") + FSerialNumber +
                 QStringLiteral(" is #") + padded3(FLastSavedDive + 1));

    QByteArray buffer(2 * kPage, '\0');
    if (FLowDive != FHighDive) {
        if (FHighDive < FLowDive) {
            postLine(QStringLiteral("ERROR: Dives numbers saved on disk are higher than dives in X1 memory "
                                    "(disk=%1, X1=%2).")
                         .arg(FLowDive + 1)
                         .arg(FHighDive + 1));
            postLine(QStringLiteral("WARNING: Adjusting lowest available dive number to 001.  Upload may not "
                                    "proceed correctly as a result."));
            FLowDive = -1;
        }
        FLowDive += 1;
        postLine(
            QStringLiteral("Starting upload of dives %1 through to %2").arg(FLowDive + 1).arg(FHighDive + 1));

        pause(20);
        if (!ReadPage(X1Pages::indexPageOf(FHighDive), buffer.data()) || stopping())
            return false;
        const X1Pages::IndexEntry newest =
            X1Pages::decodeIndexEntry(QByteArrayView(buffer).sliced(X1Pages::indexOffsetOf(FHighDive), 72));
        std::int64_t newestEnd = std::int64_t(newest.sampleStartPage) * kPage + newest.sampleStartWords * 2 +
                                 std::int64_t(newest.samples) * X1Pages::sampleSize(newest);

        const int indexedDives = X1Pages::kEntriesPerIndexPage * FlashLayout(IndexPages);
        if (FHighDive >= indexedDives) {
            if (!ReadPage(X1Pages::indexPageOf(FHighDive + 1), buffer.data()) || stopping())
                return false;
            const X1Pages::IndexEntry oldest = X1Pages::decodeIndexEntry(
                QByteArrayView(buffer).sliced(X1Pages::indexOffsetOf(FHighDive + 1), 72));
            if (oldest.diveNumberMinus1 > FLowDive) {
                FLowDive = oldest.diveNumberMinus1;
                postLine(QStringLiteral("Lowest available dive number is %1").arg(FLowDive + 1));
            }
        }

        FState = x1GettingDive;
        for (int i = FLowDive; i <= FHighDive; ++i) {
            if (!DownloadDive(i, i == FLowDive, newestEnd, buffer))
                return false;
        }

        pause(20);
        postLine(QStringLiteral("Reading bookmark data."));
        if (!ReadPage(FlashLayout(FlashLayoutEntry::Bookmarks), buffer.data())) {
            postLine(QStringLiteral("Unable to retrieve bookmark data."));
            return false;
        }
        m_bookmarks = buffer.left(X1Pages::kBookmarksSize);
    } else {
        postLine(QStringLiteral("No new dives to download."));
    }

    pause(20);
    postLine(QStringLiteral("Searching for PO2 calibration data."));
    if (ReadPage(FlashLayout(CalibrationOk), buffer.data()) &&
        LE::u16(buffer, 504) == X1Pages::kCalibrationCheckId) {
        m_po2CalibrateOk = buffer.left(X1Pages::kCalibrationSize);
        postLine(QStringLiteral("Reading PO2 calibration data."));
    }
    if (ReadPage(FlashLayout(CalibrationFail), buffer.data()) &&
        LE::u16(buffer, 504) == X1Pages::kCalibrationCheckId)
        m_po2CalibrateFail = buffer.left(X1Pages::kCalibrationSize);
    if (stopping())
        return false;

    pause(20);
    postLine(QStringLiteral("Searching for X1 configuration."));
    if (!ReadPage(2, buffer.data()))
        return false;
    if (X1Pages::configurationValid(buffer)) {
        m_x1ConfigRecord.replace(0, kPage, buffer.left(kPage));
        postLine(QStringLiteral("Reading X1 configuration details."));
    }
    return true;
}

bool TX1LiveThread::DownloadDive(int i, bool first, std::int64_t &newestEnd, QByteArray &buffer)
{
    const int indexedDives = X1Pages::kEntriesPerIndexPage * FlashLayout(IndexPages);
    postLine(QStringLiteral("Reading data for dive number %1").arg(i + 1));
    pause(20);
    if (!ReadPage(X1Pages::indexPageOf(i), buffer.data()) || stopping())
        return false;
    if (!first)
        postProgress(0, kPage);
    QByteArray entryBytes = buffer.mid(X1Pages::indexOffsetOf(i), X1Pages::kIndexEntrySize);
    const X1Pages::IndexEntry entry = X1Pages::decodeIndexEntry(entryBytes);

    if (first) {
        const std::int64_t firstStart = std::int64_t(entry.sampleStartPage) * kPage;
        if (firstStart > newestEnd)
            newestEnd += std::int64_t(FlashLayout(DataPages)) * kPage;
        std::int64_t total = newestEnd - firstStart + std::int64_t(FHighDive - FLowDive) * 1584 + 1584;
        if (i >= indexedDives)
            total += kPage;
        FBytesTotal = int(std::clamp<std::int64_t>(total, 0, 0x7FFFFFFF));
        postProgress(FBytesTotal, 0);
        postProgress(0, 1584);
        if (i >= indexedDives)
            postProgress(0, kPage);
    }

    pause(20);
    if (!ReadPage(entry.headerPage, buffer.data()) || stopping())
        return false;
    postProgress(0, kPage);
    int next = entry.headerPage + 1;
    if (next > FlashLayout(DataLast))
        next = FlashLayout(DataFirst);
    if (!ReadPage(next, buffer.data() + kPage) || stopping())
        return false;
    postProgress(0, kPage);

    const QString gone = QStringLiteral("Dive log information for dive %1 is no longer available").arg(i + 1);
    if (entry.diveNumberMinus1 != i) {
        postLine(gone);
        return true;
    }
    const qsizetype headerAt = 2 * qsizetype(entry.headerWords);
    if (headerAt + X1Pages::kDiveHeaderSize > buffer.size() || !X1DiveImage::fitsDataRing(entry)) {
        postLine(gone);
        return true;
    }
    const QByteArray header = buffer.mid(headerAt, X1Pages::kDiveHeaderSize);
    if (!X1Pages::diveHeaderPlausible(header)) {
        postLine(gone);
        return true;
    }

    X1DiveImage::repairEndTime(entryBytes);
    QByteArray image(X1DiveImage::expectedSize(entry, LE::u8(header, 3)), '\0');
    X1DiveImage::writeAt(image, X1DiveImage::kEntryOffset, entryBytes);
    X1DiveImage::writeAt(image, X1DiveImage::kDeviceTextOffset,
                         X1DiveImage::deviceText(FSerialNumber, FFirmware));
    qsizetype at = X1DiveImage::kLogOffset;
    X1DiveImage::writeAt(image, at, QByteArrayView(buffer).sliced(headerAt));
    at += buffer.size() - headerAt;

    const int endPage = X1DiveImage::diveEndPage(entry);
    next = X1DiveImage::nextDataPage(next);
    for (int pages = 0; next != endPage && pages < FlashLayout(DataPages); ++pages) {
        pause(20);
        if (!ReadPage(next, buffer.data()) || stopping())
            return false;
        postProgress(0, kPage);
        X1DiveImage::writeAt(image, at, QByteArrayView(buffer).first(kPage));
        at += kPage;
        next = X1DiveImage::nextDataPage(next);
    }

    if (stopping())
        return false;
    const QString fileName = diveFileName(FSerialNumber, i + 1, X1Pages::diveStartDate(entry.start));
    if (!SealDiveStream(image)) {
        postLine(QStringLiteral("Dive number %1 cannot be sealed; it was not saved.").arg(i + 1));
        throw std::runtime_error("the dive cannot be sealed");
    }
    QString error;
    if (!AtomicFile::write(Folders::current().storeFolder + fileName, image, &error))
        throw std::runtime_error(error.toStdString());
    image.clear();

    // A saved dive that does not decode back has no header to report: that ends the download like
    // any other decoding error, and the whole file stays in the store.
    DiveLoadResult loaded;
    if (!LoadDiveRecord(Folders::current().storeFolder + fileName, loaded))
        throw std::runtime_error("saved dive does not decode");
    TNewDiveUpload upload;
    upload.DiveNumber = i + 1;
    upload.DiveSn = FSerialNumber;
    upload.FileName = fileName.left(fileName.size() - int(qstrlen(kDiveFileExtension)));
    upload.DiveData = loaded.dive.Info;
    m_newDives.append(upload);
    postLine(QStringLiteral("Saving data for dive number %1 as %2").arg(i + 1).arg(fileName));
    return true;
}

void TX1LiveThread::FindLastSavedDive()
{
    FLastSavedDive = -1;
    const QString serial = FSerialNumber.rightJustified(8, u'0');
    // One listing of the store stands in for one file lookup per dive number.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(serial) + QStringLiteral("_([0-9]+)_.*\\.nrdive")));
    std::set<QString> present;
    const QStringList files = QDir(Folders::current().storeFolder).entryList(QDir::Files);
    for (const QString &file : files) {
        const QRegularExpressionMatch match = pattern.match(file);
        if (match.hasMatch())
            present.insert(match.captured(1));
    }
    for (int k = 0;; ++k) {
        if (present.count(padded3(k + 1)))
            FLastSavedDive = k;
        else if (k >= FHighDive)
            break;
    }
}

void TX1LiveThread::CloseSession()
{
    postLine(QStringLiteral("Send close connection request..."));
    SendPageRequest(IspEnvironment, X1Wire::kClosePage);
    pause(100);
    m_linkOpen = false;
    if (!CloseLink(IspEnvironment))
        postLine(QStringLiteral("ERROR / Abnormal close."));
}

bool TX1LiveThread::ReadPage(int page, char *buffer)
{
    return TransferPage([&] { return ReadPageOnce(IspEnvironment, page, buffer); });
}

bool TX1LiveThread::WritePage(int page, const char *buffer)
{
    return TransferPage([&] { return WritePageOnce(IspEnvironment, page, buffer); });
}

bool TX1LiveThread::TransferPage(const std::function<int()> &attempt)
{
    if (TransferPageWithRetries(IspEnvironment, attempt, [this](const QString &line) { postLine(line); }))
        return true;
    disconnected();
    return false;
}

// A stop request, or an attachment that is gone: either way the session goes straight to its close.
bool TX1LiveThread::stopping() const
{
    return isInterruptionRequested() || IspEnvironment.hungUp;
}

// Whether the attachment hung up; the first time it did, the transfer says so.
bool TX1LiveThread::disconnected()
{
    if (IspEnvironment.hungUp && !m_disconnectionPosted) {
        m_disconnectionPosted = true;
        postLine(QStringLiteral("X1 attachment disconnected."));
    }
    return IspEnvironment.hungUp;
}

void TX1LiveThread::postLine(const QString &line)
{
    Q_EMIT transferMessage(line.left(255), int(FState.load()));
}

void TX1LiveThread::postState()
{
    Q_EMIT transferMessage(QString(), int(FState.load()));
}

void TX1LiveThread::postProgress(int total, int bytes)
{
    Q_EMIT transferProgress(total, bytes);
}

void TX1LiveThread::pause(int ms)
{
    if (!m_pauses)
        return;
    QThread::msleep(ms);
    m_pausedMs += ms;
}
