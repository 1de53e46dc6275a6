/*
 * Runs the database upload as passes until one returns an Outcome. Each pass lists the pending
 * dives, builds and obscures records for up to ten of them, zips them in a temporary folder and
 * hands the bytes to send. send checks the submit page, posts the archive, reads the answer and
 * marks the accepted dives. The public counters feed the progress callback. m_terminated, set from
 * any thread, is checked between steps, by the HTTP client and while pausing.
 */
#include "VDBUploadRun.h"

#include "DayNumber.h"
#include "DiveLoader.h"
#include "Folders.h"
#include "HttpClient.h"
#include "PdeData.h"
#include "Rounding.h"
#include "StoredProxy.h"
#include "VDBArchive.h"
#include "VDBData.h"
#include "VDBRecord.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace {
constexpr int kBatchSize = 10;
// The server answers "OK", a size or a list of refused keys.
constexpr qint64 kAnswerLimit = 1024 * 1024;
// An error page is shown as one line of the progress window.
constexpr int kShownAnswerChars = 200;

// Only a non-empty run of ASCII digits counts as the size answer.
bool isDecimalNumber(const QByteArray &text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

VDBUploadRun::VDBUploadRun(Options options, Events events)
    : m_options(std::move(options)), m_events(std::move(events))
{}

VDBUploadRun::Outcome VDBUploadRun::Execute()
{
    // send returns nullopt only when more dives remain, which starts the next pass.
    for (;;) {
        if (const std::optional<Outcome> end = pass())
            return *end;
    }
}

std::optional<VDBUploadRun::Outcome> VDBUploadRun::pass()
{
    if (!m_options.silent && m_events.showProgress)
        m_events.showProgress();
    say(QStringLiteral("Searching for new dives..."));
    const VDBData::Pending pending = VDBData::FindPendingDives();
    if (!pending.error.isEmpty())
        return failPass(QStringLiteral("Error: ") + pending.error, 4);
    // -1 marks the first pass, so the total stays the count found at the start and the percentages
    // are measured against it.
    if (TotalCount == -1)
        TotalCount = int(pending.fileNames.size());
    const bool more = pending.fileNames.size() > kBatchSize;
    const QStringList batch = pending.fileNames.mid(0, kBatchSize);
    SendingCount = int(batch.size());
    // Counts every dive handed out, including those skipped below for a bad key or a failed load.
    SentCount += SendingCount;
    if (m_terminated)
        return endRun(Outcome::Cancelled);

    HttpClient http;
    // The flag is atomic, so stop() on another thread also aborts a request in progress.
    http.setCancelCheck([this] { return m_terminated.load(); });
    // The database upload is the one request that honours the proxy the user entered.
    http.setProxy(StoredProxy::read());
    http.setMaxBodySize(kAnswerLimit);
    watchWork(http);
    if (batch.isEmpty()) {
        say(QStringLiteral("No new dives to upload."));
        pause(3);
        return endRun(Outcome::NothingToUpload);
    }

    const QString store = Folders::current().storeFolder;
    QList<VDBArchive::Entry> entries;
    QStringList keys;
    for (const QString &name : batch) {
        const QString key = PdeData::diveKeyFromFileName(name);
        // A dive with an unusable key goes into no archive and is never marked.
        if (!PdeData::isUsableKey(key))
            continue;
        say(QStringLiteral("Preparing dive ") + key);
        DiveLoadResult loaded;
        if (!LoadDiveRecord(store + name, loaded))
            continue; // offered again next time
        QByteArray record = VDBRecord::Build(name, loaded, m_options.decimalSeparator);
        ObscureRecord(record, m_options.keys);
        // Two dives of one key (a dive number the X1 gave again) share one record file: the later
        // replaces the earlier, as a record file written over an older one does.
        const QString entryName = key + QStringLiteral(".data");
        const auto same =
            std::find_if(entries.begin(), entries.end(),
                         [&entryName](const VDBArchive::Entry &e) { return e.first == entryName; });
        // The key is already in keys, so only the record is replaced.
        if (same != entries.end()) {
            same->second = record;
            continue;
        }
        entries.append({entryName, record});
        keys << key;
    }
    // None of this batch could be read; the run ends here even when more dives are pending.
    if (entries.isEmpty())
        return endRun(Outcome::NothingSent);

    // A folder of our own: nobody else can put a file where the archive goes.
    const QTemporaryDir folder;
    // Eight uppercase hex digits of a random number, so 0x1a2b gives "00001A2B_VDB.zip".
    const QString archivePath =
        folder.filePath(QStringLiteral("%1_VDB.zip")
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                            .toUpper());
    QString error;
    if (!folder.isValid() || !VDBArchive::Write(archivePath, entries, &error))
        return failPass(QStringLiteral("Error: ") + (folder.isValid() ? error : folder.errorString()), 4);
    say(QStringLiteral("Sending dives to Nereon web site...."));
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return failPass(QStringLiteral("Error: ") + file.errorString(), 4);
    // The archive is read into memory whole, since the folder goes away before or after the post.
    const QByteArray archive = file.readAll();
    file.close();
    if (m_terminated)
        return endRun(Outcome::Cancelled);
    return send(http, archive, keys, more);
}

std::optional<VDBUploadRun::Outcome> VDBUploadRun::send(HttpClient &http, const QByteArray &archive,
                                                        const QStringList &keys, bool more)
{
    // Set before any request, so the progress callback can measure the post against it.
    Uploadsize = archive.size();
    const HttpResult check = http.get(QUrl(VDBData::SubmitPage(m_options.defaultSubmitPage)));
    // A redirect changes the default page, so the post below may go to a new address when
    // VDB_data.ini names no submit page.
    noteRedirect(check);
    if (m_terminated)
        return endRun(Outcome::Cancelled);
    if (!check.transferred)
        return failPass(QStringLiteral("Error: ") + check.error, 4);
    // A reachable server that does not answer "OK" gets a shorter pause of three seconds.
    if (check.body.trimmed() != "OK")
        return failPass(QStringLiteral("Error:  Server not available - try again later"), 3);

    const HttpResult answer = http.post(QUrl(VDBData::SubmitPage(m_options.defaultSubmitPage)), archive);
    noteRedirect(answer);
    if (m_terminated)
        return endRun(Outcome::Cancelled);
    if (!answer.transferred)
        return failPass(QStringLiteral("Error: ") + answer.error, 4);
    if (answer.status != 200) {
        const QString shown = HttpClient::printable(answer.body, kShownAnswerChars);
        // Up to 200 printable characters of the error page are shown, or the status line when none
        // are printable.
        return failPass(QStringLiteral("Error: ") + (shown.isEmpty() ? answer.statusLine : shown), 4);
    }

    const QByteArray text = answer.body.trimmed();
    QString error;
    // A 5120-byte archive is accepted when the answer is "5120" or "5122".
    if (isDecimalNumber(text) && (text.toLongLong() == Uploadsize || text.toLongLong() == Uploadsize + 2)) {
        if (!VDBData::MarkUploaded(keys, DayNumber::today(), &error))
            return failPass(QStringLiteral("Error: ") + error, 4);
        // The success text and its pause come only after the last batch.
        if (!more) {
            say(QStringLiteral("Dive logs uploaded to Nereon server."));
            pause(2);
        }
    } else if (text.contains("ERR")) {
        QStringList refused;
        // For "ERR:a,b" the text after the first four characters gives the refused keys "a" and
        // "b"; the other keys are still marked.
        for (const QByteArray &key : text.mid(4).split(','))
            refused << QString::fromLatin1(key.trimmed());
        QStringList saved;
        for (const QString &key : keys) {
            if (!refused.contains(key))
                saved << key;
        }
        if (!VDBData::MarkUploaded(saved, DayNumber::today(), &error))
            return failPass(QStringLiteral("Error: ") + error, 4);
        // The pass fails even though the accepted dives were marked.
        return failPass(QStringLiteral("Error:  Some dives could not be saved - try again"), 4);
    } else {
        return failPass(QStringLiteral("Error:  Server advises invalid transfer size - try again"), 4);
    }
    if (more)
        return std::nullopt;
    return endRun(Outcome::Uploaded);
}

void VDBUploadRun::watchWork(HttpClient &http)
{
    // Silent runs get no work events at all.
    if (m_options.silent)
        return;
    HttpClient::WorkEvents events;
    // Only the archive going out is worth a progress bar; the server's answers are a few bytes.
    events.begin = [this](HttpWorkMode mode, qint64) {
        if (mode == HttpWorkMode::Write)
            say(QStringLiteral("Uploading data to Nereon web site....(batch %1)")
                    .arg(SentCount / kBatchSize));
    };
    events.work = [this](HttpWorkMode mode, qint64 done) {
        if (mode != HttpWorkMode::Write || !m_events.position || TotalCount <= 0)
            return;
        const qint64 left = Uploadsize > 0
                                ? roundHalfEven((1.0 - double(done) / double(Uploadsize)) * SendingCount)
                                : SendingCount;
        // TotalCount 25, SentCount 10, SendingCount 10, Uploadsize 1000 and done 500 give left = 5
        // and position = 40 - 5 + 10 = 45, which is then clamped to 0..100.
        const qint64 position = roundHalfEven(double(SentCount) / TotalCount * 100.0) - left + 10;
        m_events.position(int(std::clamp<qint64>(position, 0, 100)));
    };
    events.end = [this](HttpWorkMode mode) {
        if (mode == HttpWorkMode::Write)
            say(QStringLiteral("Data sent, waiting for result..."));
    };
    http.setWorkEvents(std::move(events));
}

void VDBUploadRun::noteRedirect(const HttpResult &result)
{
    // Only a valid final URL reached through at least one redirect replaces the default, which
    // defaultSubmitPage() hands back to the caller.
    if (result.redirectCount > 0 && result.finalUrl.isValid())
        m_options.defaultSubmitPage = result.finalUrl.toString();
}

void VDBUploadRun::say(const QString &text)
{
    // In silent runs StatusMsg is not updated either.
    if (m_options.silent)
        return;
    StatusMsg = text;
    if (m_events.status)
        m_events.status(text);
}

VDBUploadRun::Outcome VDBUploadRun::endRun(Outcome outcome)
{
    if (!m_options.silent && m_events.closeProgress)
        m_events.closeProgress();
    return outcome;
}

VDBUploadRun::Outcome VDBUploadRun::failPass(const QString &text, int seconds)
{
    // Shows the text, beeps, pauses for 3 or 4 seconds and then ends the run as Failed.
    say(text);
    if (!m_options.silent && m_events.beep)
        m_events.beep();
    pause(seconds);
    return endRun(Outcome::Failed);
}

void VDBUploadRun::pause(int seconds)
{
    if (m_options.silent)
        return;
    // A zero second makes every pause end at once; polling every 20 ms lets stop() cut a pause
    // short.
    const auto until = std::chrono::steady_clock::now() + seconds * m_options.second;
    while (!m_terminated && std::chrono::steady_clock::now() < until)
        QThread::msleep(20);
}
