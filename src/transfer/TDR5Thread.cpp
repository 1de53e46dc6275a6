/*
 * Drives one DR5 download on its own thread. Transfer copies device.data and flash.data from the
 * device volume into the dive folder, then reads and checks the device record and the flash header
 * signature. It then hands the header's dive count to the base class's DownloadDives. The base
 * class calls back through ReadDevicePage, ConvertIndexPage, DeviceText, FinishDiveImage,
 * ConfigurationPage and TakeConfiguration, each of which maps onto a DR5 page helper. Each failure
 * posts its lines and returns; Execute catches exceptions, so closeSession is always reached.
 */
#include "TDR5Thread.h"

#include "AtomicFile.h"
#include "Dr5Pages.h"
#include "Dr5Volume.h"
#include "Folders.h"
#include "SettingsKeys.h"
#include "X1DiveImage.h"

namespace {

// Page size in bytes: given to the base format and used for every page buffer here.
constexpr int kPage = 512;

const QString kCloseRequest = QStringLiteral("Send close connection request...");

} // namespace

// The configuration record starts as 0xFF bytes, which DR5ConfigRecord keeps returning when no
// valid configuration page is taken.
TDR5Thread::TDR5Thread(QObject *parent)
    : TDiveDownloadThread({kPage, QStringLiteral("DR5"), Dr5Pages::kDiveHeaderSize, 554,
                           SettingsKeys::kDr5Firmware, SettingsKeys::kDr5Serial, false},
                          parent),
      m_dr5ConfigRecord(Dr5Pages::kConfigSize, char(0xFF))
{}

TDR5Thread::~TDR5Thread()
{
    // The interruption request and the wait make the run end before the members it uses are
    // destroyed.
    requestInterruption();
    wait();
}

SessionResults TDR5Thread::results() const
{
    return SessionResults::fromDR5(*this);
}

void TDR5Thread::run()
{
    Execute();
}

void TDR5Thread::Execute()
{
    setState(SessionState::None);
    // Any exception ends Transfer early. A non-standard exception is dropped without a reason, and
    // closeSession then supplies a generic end reason.
    try {
        Transfer();
    } catch (const std::exception &error) {
        noteError(error); // a dive that does not load back, a dive file that cannot be written
    } catch (...) {
    }
    closeSession(QStringLiteral("Connection to DR5 closed."));
}

void TDR5Thread::Transfer()
{
    QString folder = FDataFiles.isEmpty() ? Folders::current().storeFolder : FDataFiles;
    // The trailing slash lets the data file names be appended directly.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    dr5Environment.devicefile = folder + QStringLiteral("device.data");
    dr5Environment.flashfile = folder + QStringLiteral("flash.data");
    // Lines from the environment's log are sent with state None through postLog.
    dr5Environment.logWindow = [this](const QString &line) {
        postLog(line);
    };
    setState(SessionState::Started);
    postState();
    if (stopping())
        return;

    m_layout = FlashLayout(3);
    postLine(QStringLiteral("Waiting for the DR5 startup message..."));
    postState();
    setState(SessionState::GettingData);
    postLine(QStringLiteral("Requesting DR5 and Nereon information..."));
    postLine(QStringLiteral("Accessing DR5 file system...wait..."));
    const std::optional<Dr5KeySet> keys = Dr5KeySet::fromSettings();
    // Without a valid key set, nothing is copied and no page is read.
    if (!keys) {
        postFailure(QStringLiteral("ERROR:  The DR5 key set in the settings is not valid, cannot proceed."));
        postLine(kCloseRequest);
        return;
    }
    dr5Environment.keys = *keys;
    // CopyDataFiles posts its own failure and close-request lines, so this return adds nothing.
    if (!CopyDataFiles())
        return;

    if (stopping())
        return;
    postLine(QStringLiteral("DR5 and Nereon information retrieved."));
    QByteArray page(kPage, '\0');
    // The device record page is read before page 0 so that the firmware and serial are known
    // before the flash header is checked.
    if (!Dr5ReadPage(Dr5Pages::kDeviceRecordPage, page.data())) {
        postLine(kCloseRequest);
        return;
    }
    const Dr5Pages::DeviceRecord record = Dr5Pages::decodeDeviceRecord(page);
    if (record.formatMark != Dr5Pages::kFormatMark) {
        postFailure(QStringLiteral("ERROR:  File format fails checks, cannot proceed."));
        postLine(kCloseRequest);
        return;
    }
    FFirmware = record.firmware;
    // The serial is built from the decimal text of the record's number, kept to digits only.
    FSerialNumber = X1Pages::digitsOnly(QByteArray::number(record.serialNumber));
    postLine(QStringLiteral("DR5 s/n ") + FSerialNumber + QStringLiteral("  h/w v") +
             QString::number(record.hardwareVersion) + QStringLiteral("  Nereon-DR5 v") +
             QString::fromLatin1(FFirmware));
    // RegisterIdentity may rewrite FSerialNumber with the PIN in front. It must therefore run
    // before DownloadDives uses the serial to name and find dive files.
    RegisterIdentity();

    // Page 0 holds the flash header that carries both the signature and the dive count.
    if (!Dr5ReadPage(0, page.data())) {
        postLine(kCloseRequest);
        return;
    }
    if (stopping())
        return;
    // The signature is checked against FPIN, so a wrong PIN stops the session here before any dive
    // is read.
    if (!Dr5Pages::signatureValid(Dr5Pages::headerSignature(page), FPIN)) {
        postFailure(QStringLiteral("ERROR:  DR5 flash memory signature is invalid."));
        postLine(kCloseRequest);
        return;
    }
    DownloadDives(Dr5Pages::headerDiveCount(page));
    postLine(kCloseRequest); // there is no link to close
}

// Both files are read whole before either copy is replaced, so a volume that cannot be read leaves
// the dive folder as it was.
bool TDR5Thread::CopyDataFiles()
{
    const QString source = Dr5Volume::dataFolder(m_volumeRoot);
    QByteArray device;
    QByteArray flash;
    // Short-circuiting means an empty volume root, a failed device read or a stop request skips
    // the flash read. The stop check between the two reads keeps a stop from waiting on the second
    // file.
    const bool read = !m_volumeRoot.isEmpty() &&
                      Dr5Volume::ReadDeviceData(source + QStringLiteral("device.data"), device) &&
                      !stopping() && Dr5Volume::ReadFlashData(source + QStringLiteral("flash.data"), flash);
    // A stop returns without a failure line; settleEndReason later reports it as "Transfer
    // aborted.".
    if (stopping())
        return false;
    if (!read || !AtomicFile::write(dr5Environment.devicefile, device) ||
        !AtomicFile::write(dr5Environment.flashfile, flash)) {
        postFailure(QStringLiteral("ERROR:  Not able to access DR5 data, cannot proceed."));
        postLine(kCloseRequest);
        return false;
    }
    return true;
}

bool TDR5Thread::Dr5ReadPage(int page, char *buffer)
{
    // Up to three request-and-read tries, each failure posting its attempt number. After the
    // third, postFailure records the end reason and false goes back to the caller.
    for (int n = 1; n <= 3; ++n) {
        if (stopping())
            return false;
        RequestDr5Page(dr5Environment, page);
        if (ReadDr5Page(dr5Environment, buffer))
            return true;
        postLine(QStringLiteral("Failed to read page request - attempt #") + QString::number(n));
    }
    postFailure(QStringLiteral("ERROR:  Too many read / write attempts."));
    return false;
}

bool TDR5Thread::ReadDevicePage(int page, char *buffer)
{
    // The hook the base class uses for every page it reads, so all DR5 page reads get the same
    // retries.
    return Dr5ReadPage(page, buffer);
}

void TDR5Thread::ConvertIndexPage(char *page)
{
    // The index page is converted in place; ReadIndexPage calls this after each index page read
    // and before any entry is decoded.
    Dr5Pages::convertIndexPage(page);
}

QByteArray TDR5Thread::DeviceText() const
{
    // The device text joins the serial with the firmware followed by "-DR5".
    return X1DiveImage::deviceText(FSerialNumber, FFirmware + "-DR5");
}

void TDR5Thread::FinishDiveImage(QByteArray &image, const X1Pages::IndexEntry &entry)
{
    // Sample words are swapped from the sample start found for this entry, measured past the log
    // offset with 512-byte pages.
    Dr5Pages::swapSampleWords(image, Dr5Pages::sampleStart(m_layout, entry, X1DiveImage::kLogOffset, kPage),
                              entry);
}

int TDR5Thread::ConfigurationPage() const
{
    // The configuration page number comes from the layout set up in Transfer.
    return m_layout.page(FlashLayoutEntry::Configuration);
}

bool TDR5Thread::TakeConfiguration(const QByteArray &page)
{
    // A page that fails the check leaves the 0xFF record in place and returns false. DownloadDives
    // then posts no configuration line but still completes.
    if (!Dr5Pages::configurationValid(page))
        return false;
    m_dr5ConfigRecord = Dr5Pages::configRecord(page);
    return true;
}
