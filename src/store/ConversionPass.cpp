/*
 * Converts the dive files of the store folder in place, one file at a time. A plain file is sealed
 * and kept only if unsealing gives it back, and a server-keyed file is re-keyed through the import
 * service. Sealed, empty or unreadable files are left as they are. run skips the whole walk when
 * the folder's fingerprint equals the one saved in the settings, and saves the new fingerprint
 * only after a walk that was not stopped. The network test runs at most once per pass, and its
 * outcome stays cached in m_network.
 */
#include "ConversionPass.h"

#include "AtomicFile.h"
#include "DiveLoader.h"
#include "DiveStream.h"
#include "Folders.h"
#include "HttpClient.h"
#include "RekeyServerFile.h"
#include "ServerSettings.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "StoreFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Names come from StoreFiles in the order it gives them and are joined to the folder.
QFileInfoList diveFiles(const QString &storeFolder)
{
    QFileInfoList files;
    for (const QString &name : StoreFiles::diveFiles(storeFolder))
        files.append(QFileInfo(QDir(storeFolder), name));
    return files;
}

// failed marks a file that still needs converting; empty and already sealed files pass false.
ConversionEntry skipped(const QString &path, const QString &reason, bool failed)
{
    return {QFileInfo(path).fileName(), ConversionAction::Skipped, reason, failed};
}

} // namespace

ConversionPass::Options ConversionPass::defaultOptions()
{
    Options options;
    options.storeFolder = Folders::current().storeFolder;
    options.importService = ServerSettings::importService();
    options.networkTestPage = ServerSettings::networkTestPage();
    options.keys = ImportServiceKeys::fromSettings();
    return options;
}

// The sum wraps modulo 2^32 before and after the multiplication. Files of 100 and 300 bytes give
// (100 + 300) × 2 = 800; an empty folder gives 0.
std::uint32_t ConversionPass::storeFingerprint(const QString &storeFolder)
{
    const QFileInfoList files = diveFiles(storeFolder);
    std::uint32_t sum = 0;
    for (const QFileInfo &file : files)
        sum += std::uint32_t(file.size());
    return sum * std::uint32_t(files.size());
}

ConversionPass::ConversionPass(Options options) : m_options(std::move(options)) {}

ConversionReport ConversionPass::run()
{
    ConversionReport report;
    if (m_options.storeFolder.isEmpty())
        return report;
    report.fingerprint = storeFingerprint(m_options.storeFolder);
    // A missing settings key reads as 0, so an empty store, whose fingerprint is also 0, counts as
    // unchanged. The stored int is compared as unsigned, matching the int cast used when it is
    // written.
    if (!m_options.ignoreFingerprint) {
        const std::optional<Settings> settings = Settings::openForReading();
        const int stored = settings ? settings->readInteger(SettingsKeys::kConversionFingerprint, 0) : 0;
        if (std::uint32_t(stored) == report.fingerprint) {
            report.unchanged = true;
            return report;
        }
    }

    // The stop request is checked only between files, so a conversion once begun runs to its end
    // before the pass stops.
    for (const QFileInfo &file : diveFiles(m_options.storeFolder)) {
        if (stopRequested()) {
            report.interrupted = true;
            break;
        }
        const ConversionEntry entry = convert(file.filePath());
        report.entries.append(entry);
        if (m_options.fileDone)
            m_options.fileDone(entry);
    }
    // Copied even for an interrupted pass; it stays unset when no server-keyed file was met.
    report.network = m_network;
    // A stop during the last file is caught here too. An interrupted pass saves no fingerprint, so
    // the next run walks the store again.
    if (report.interrupted || stopRequested()) {
        report.interrupted = true;
        return report;
    }

    // Computed again because sealing and re-keying change file sizes; the saved value must equal
    // what the next run computes from the converted store.
    report.fingerprint = storeFingerprint(m_options.storeFolder);
    // The key is opened without creating it.
    if (Settings::openForReading()) {
        Settings settings = Settings::openForWriting();
        settings.writeInteger(SettingsKeys::kConversionFingerprint, int(report.fingerprint));
    }
    return report;
}

// The read is capped at kMaxDiveFileSize, so a larger file fails here with the reader's reason
// instead of being loaded.
ConversionEntry ConversionPass::convert(const QString &path)
{
    QByteArray content;
    QString reason;
    // No larger file is a dive: it is never read whole.
    if (!AtomicFile::read(path, content, &reason, kMaxDiveFileSize))
        return skipped(path, QStringLiteral("cannot be read (%1)").arg(reason), true);
    if (content.isEmpty())
        return skipped(path, QStringLiteral("empty"), false);
    switch (diveFileForm(content)) {
    case DiveFileForm::Sealed:
        return skipped(path, QStringLiteral("already sealed"), false);
    case DiveFileForm::ServerKeyed:
        return rekey(path, content);
    case DiveFileForm::Plain:
        break;
    }
    return seal(path, content);
}

// The check unseals a copy and compares it with the whole original before the file is replaced. A
// failed compressor or round trip therefore leaves the file as it was.
ConversionEntry ConversionPass::seal(const QString &path, const QByteArray &content)
{
    QByteArray sealed = content;
    if (!SealDiveStream(sealed))
        return skipped(path, QStringLiteral("cannot be sealed (the compressor failed)"), true);
    QByteArray check = sealed;
    UnsealDiveStream(check);
    // The whole payload must come back, not just a prefix of it.
    if (check != content)
        return skipped(path, QStringLiteral("sealing does not give the file back"), true);
    if (QString error; !AtomicFile::write(path, sealed, &error))
        return skipped(path, error, true);
    return {QFileInfo(path).fileName(), ConversionAction::Sealed, QString(), false};
}

// Network and configuration are checked before any request. The modification time is read first
// and set back after the write, so the rewritten file keeps its old time; if reopening fails, it
// keeps the time of the write.
ConversionEntry ConversionPass::rekey(const QString &path, const QByteArray &content)
{
    if (!networkAvailable())
        return skipped(path, QStringLiteral("server-keyed, no network"), true);
    if (!m_options.keys || !m_options.importService.isValid() || m_options.importService.host().isEmpty())
        return skipped(path, QStringLiteral("server-keyed, the import service is not configured"), true);

    const QDateTime modified = QFileInfo(path).lastModified();
    QByteArray stream = content;
    HttpClient client;
    client.setCancelCheck([this] { return stopRequested(); });
    client.setConnectTimeoutMs(15000);
    client.setTimeoutMs(60000);
    if (!RekeyServerFile(stream, client, m_options.importService, *m_options.keys))
        return skipped(path, QStringLiteral("server-keyed, re-keying failed"), true);
    if (QString error; !AtomicFile::write(path, stream, &error))
        return skipped(path, error, true);
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    return {QFileInfo(path).fileName(), ConversionAction::Rekeyed, QString(), false};
}

// Only the first call makes a request; later calls return the cached outcome. Redirects are not
// followed, so a 301 or 302 from the test page itself counts as reachable. With no valid test
// page, no request is made and the status of a default HttpResult decides.
bool ConversionPass::networkAvailable()
{
    if (m_network)
        return *m_network;
    HttpClient client;
    client.setFollowRedirects(false);
    client.setCancelCheck([this] { return stopRequested(); });
    client.setConnectTimeoutMs(10000);
    client.setTimeoutMs(20000);
    const HttpResult answer =
        m_options.networkTestPage.isValid() ? client.get(m_options.networkTestPage) : HttpResult();
    m_network = answer.status == 200 || answer.status == 301 || answer.status == 302;
    return *m_network;
}
