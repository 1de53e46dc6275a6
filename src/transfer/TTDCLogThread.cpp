/*
 * Runs one TDC-3 cloud session on its own thread, in at most two passes: a registration pass, when
 * one is set, stores the returned token and leads into a retrieval pass. The retrieval query names
 * each unit with the next dive file number from the store folder. The answer is split into files
 * written to the store, and each step posts a line. The first error becomes the end reason in the
 * results that sessionEnded hands over after Execute returns.
 */
#include "TTDCLogThread.h"

#include "Folders.h"
#include "HttpClient.h"
#include "TDCNextDiveFile.h"
#include "TDCQueries.h"
#include "TDCResponse.h"
#include "TDCServerAddress.h"
#include "TDCTokenStore.h"

#include <QElapsedTimer>

namespace {

// A token is the text of at most 32 bytes after the first "=" of the answer, up to a zero byte.
std::optional<QString> tokenOf(const QByteArray &body)
{
    // Only the bytes before the first zero byte count, so a padded answer yields just its text.
    const QByteArray text(body.constData(), qstrnlen(body.constData(), body.size()));
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    // An answer with nothing after "=" gives an empty token rather than none.
    return QString::fromLatin1(text.mid(equals + 1, 32));
}

} // namespace

TTDCLogThread::TTDCLogThread(QObject *parent) : TransferSession(parent)
{
    setObjectName(QStringLiteral("TTDCLogThread"));
}

TTDCLogThread::~TTDCLogThread()
{
    // Interruption stops a pass at its next check and, through the cancel check, an HTTP transfer
    // in progress, so wait() returns without waiting out the request.
    requestInterruption();
    wait();
}

void TTDCLogThread::setRegistration(const QString &query, const QStringList &units_)
{
    TDCLog_query = query;
    units = units_;
    Regmode = true;
}

void TTDCLogThread::setRetrieval(const QString &token, const QStringList &units_)
{
    Token = token;
    units = units_;
    Regmode = false;
}

void TTDCLogThread::run()
{
    setPriority(QThread::LowPriority);
    Execute();
    // The thread's HTTP state is released before the results are posted, since sessionEnded is the
    // last thing this thread does.
    HttpClient::releaseThreadState();
    SessionResults results;
    results.cloud = true;
    results.errorPosted = !m_firstError.isEmpty();
    results.endReason = m_firstError;
    results.registered = m_registered;
    results.divesImported = m_divesImported;
    Q_EMIT sessionEnded(results);
}

void TTDCLogThread::Execute()
{
    try {
        // Only a registration pass returns true, and it clears Regmode, so the loop runs at most
        // twice.
        while (Pass()) {
        }
    } catch (...) {
        // Whatever went wrong ends the session; the lines already posted stay.
    }
}

bool TTDCLogThread::Pass()
{
    if (isInterruptionRequested())
        return false;
    postLine(QStringLiteral("Logon to cloud server."));
    QString query;
    if (Regmode) {
        query = TDCLog_query;
    } else {
        // Retrieval without a token has nothing to log on with, so the session ends without a
        // request.
        if (Token.isEmpty())
            return false;
        QList<QPair<QString, int>> next;
        for (const QString &serial : std::as_const(units))
            next.append({serial, TDC_NextDiveFile(serial, Folders::current().storeFolder)});
        query = TDCQueries::retrieval(Token, next);
    }
    if (isInterruptionRequested())
        return false;

    HttpClient Http;
    Http.setTls12Only("HIGH");
    Http.setFollowRedirects(true);
    Http.setMaxRedirects(15);
    Http.setCancelCheck([this] { return isInterruptionRequested(); });
    HttpClient::WorkEvents events;
    events.begin = [this](HttpWorkMode, qint64) {
        setState(SessionState::Open);
        Q_EMIT transferMessage(QString(), SessionState::Open);
    };
    events.work = [this](HttpWorkMode, qint64 bytes) {
        postLine(QStringLiteral("Received ") + QString::number(bytes) + QStringLiteral(" bytes"));
    };
    events.end = [this](HttpWorkMode) {
        setState(SessionState::Closed);
        Q_EMIT transferMessage(QString(), SessionState::Closed);
    };
    Http.setWorkEvents(events);

    postLine(Regmode ? QStringLiteral("Registering new details with server....")
                     : QStringLiteral("Retrieving dives from cloud server...."));
    if (isInterruptionRequested())
        return false;
    QUrl address = TDCServerAddress::current();
    address.setQuery(query, QUrl::StrictMode);
    const HttpResult result = Http.get(address);
    // A redirected server address is replaced by where the redirects ended, so later requests go
    // there directly.
    if (result.redirectCount > 0)
        TDCServerAddress::replace(result.finalUrl);

    if (!result.transferred) {
        if (result.cancelled)
            return false;
        postError(QStringLiteral("Error: ") + result.error);
        return false;
    }
    if (result.status == 401) {
        postError(QStringLiteral("Error:  logon failed - try again."));
        QStringList none;
        // A refused logon clears the stored access details with an empty token and no units.
        TDC3divelogacess(true, QString(), none);
        wait4Seconds();
        return false;
    }
    if (result.status == 404) {
        postError(QStringLiteral("Error:  404 web site not found / busy."));
        wait4Seconds();
        return false;
    }
    if (result.status < 200 || result.status >= 300) {
        postError(QStringLiteral("Error: ") + (result.statusLine.isEmpty()
                                                   ? QStringLiteral("HTTP %1").arg(result.status)
                                                   : result.statusLine));
        wait4Seconds();
        return false;
    }
    // Checked only after every non-2xx status has ended the pass, so here it means a successful
    // answer that holds no dives.
    if (result.status == 204 || result.body.isEmpty()) {
        postLine(QStringLiteral("No new dives available. Upload more from the TDC-3."));
        return false;
    }

    if (Regmode) {
        const std::optional<QString> token = tokenOf(result.body);
        if (!token)
            return false;
        QStringList registered = units;
        TDC3divelogacess(false, *token, registered);
        Token = *token;
        Regmode = false;
        m_registered = true;
        postLine(QStringLiteral("New logon OK, saved details."));
        wait4Seconds();
        return true;
    }

    postLine(QStringLiteral("Starting dive file import."));
    const std::vector<TDCImportItem> items = TDCResponse::split(result.body);
    ImportStatus = TDCResponse::write(items, Folders::current().storeFolder, &m_divesImported);
    for (const QString &line : std::as_const(ImportStatus)) {
        // Import lines that start with "Error: " can become the end reason, but only when no error
        // came before them.
        if (line.startsWith(QLatin1String("Error: ")))
            noteError(line);
        postLine(line);
    }
    postLine(QStringLiteral("Finished import."));
    wait4Seconds();
    return false;
}

void TTDCLogThread::postLine(const QString &line)
{
    // Every line is cut to its first 255 characters.
    Q_EMIT transferMessage(line.left(255), SessionState::None);
}

void TTDCLogThread::postError(const QString &line)
{
    noteError(line);
    postLine(line);
    Q_EMIT beep();
}

void TTDCLogThread::noteError(const QString &line)
{
    // Later errors are dropped: the end reason is the first one, trimmed and cut to 255
    // characters.
    if (m_firstError.isEmpty())
        m_firstError = line.trimmed().left(255);
}

void TTDCLogThread::wait4Seconds()
{
    if (!m_waits)
        return;
    QElapsedTimer timer;
    timer.start();
    // Polling every 50 ms lets an interruption end the wait within about 50 ms instead of after
    // the full 4 seconds.
    while (timer.elapsed() < 4000 && !isInterruptionRequested())
        msleep(50);
}
