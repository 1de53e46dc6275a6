/*
 * Runs one blocking libcurl transfer per call: get, post and postForm all reach perform, which
 * checks the address, sets up a fresh easy handle from the client's settings and points libcurl's
 * callbacks at a Request on its stack. The callbacks stream the upload from the caller's buffer,
 * collect the answer up to the size limit, keep the final status line, relay work events and poll
 * for cancellation. Afterwards perform reads status, redirect count and final address, balances
 * the work events and builds an HttpResult whose error text has the query and secrets removed.
 */
#include "HttpClient.h"

#include "ServerSettings.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

void initialiseCurlOnce()
{
    // curl_global_init is not thread-safe, so the first client made in the process runs it once,
    // on whatever thread that is.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Removes what may carry a secret (query, fragment, user info, given words) from a text that may
// quote an address.
QString scrub(QString text, const QStringList &secrets)
{
    static const QRegularExpression userInfo(QStringLiteral("(\\w+://)[^/\\s@'\"]*@"));
    // Cuts an address at its first ? or #, dropping query and fragment up to the next blank or
    // quote.
    static const QRegularExpression query(QStringLiteral("(\\w+://[^\\s'\"?#]*)[?#][^\\s'\"]*"));
    text.replace(userInfo, QStringLiteral("\\1"));
    text.replace(query, QStringLiteral("\\1"));
    for (const QString &secret : secrets) {
        // Empty words, as from an address with no query or password, are skipped.
        if (!secret.isEmpty())
            text.replace(secret, QStringLiteral("..."));
    }
    return text;
}

qint64 fittedTimeoutMs(qint64 sendBytes, qint64 answerLimit)
{
    // A minute, plus 8 KiB/s for the upload and 64 KiB/s for the largest answer: a 1 MiB post with
    // the 256 MiB default limit gets 60 000 + 128 000 + 4 096 000 = 4 284 000 ms, about 71
    // minutes. Negative sizes count as zero.
    constexpr qint64 kBaseMs = 60 * 1000;
    constexpr qint64 kSendBytesPerSecond = 8 * 1024;
    constexpr qint64 kReceiveBytesPerSecond = 64 * 1024;
    return kBaseMs + std::max<qint64>(sendBytes, 0) * 1000 / kSendBytesPerSecond +
           std::max<qint64>(answerLimit, 0) * 1000 / kReceiveBytesPerSecond;
}

} // namespace

// State of one transfer, shared by the callbacks through the user pointer libcurl passes back; it
// lives on perform's stack for that call only.
struct HttpClient::Request
{
    HttpClient *client = nullptr;
    const QByteArray *upload = nullptr;
    qint64 sent = 0;
    bool writeBegun = false;
    bool writeEnded = false;
    bool readBegun = false;
    QByteArray body;
    bool cancelled = false;
    bool tooLarge = false;
    bool caFileFailed = false;
    QByteArray statusLine;
    CURL *handle = nullptr;

    // Checks both the abort flag, which another thread may set, and the caller's check; once true
    // it stays true for the rest of the transfer.
    bool stopRequested()
    {
        if (client->m_aborted || (client->m_cancelCheck && client->m_cancelCheck()))
            cancelled = true;
        return cancelled;
    }

    // Marks the answer as begun, so that perform later pairs it with exactly one end event.
    void beginRead(qint64 expected)
    {
        readBegun = true;
        if (client->m_events.begin)
            client->m_events.begin(HttpWorkMode::Read, expected);
    }

    static size_t onWrite(char *data, size_t size, size_t count, void *user)
    {
        auto *r = static_cast<Request *>(user);
        const size_t bytes = size * count;
        // Returning a count other than the bytes given makes libcurl stop with a write error; the
        // flags set here tell perform why.
        if (r->stopRequested())
            return 0;
        // The limit counts all bytes kept so far: with a 256 MiB limit, a chunk that would take
        // the body past 268 435 456 bytes ends the transfer, and that chunk is not kept.
        if (r->body.size() + qint64(bytes) > r->client->m_maxBodySize) {
            r->tooLarge = true;
            return 0;
        }
        if (!r->readBegun) {
            // The length is known once the headers are in; -1, meaning no Content-Length, is
            // reported as 0.
            curl_off_t length = -1;
            curl_easy_getinfo(r->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            r->beginRead(length > 0 ? qint64(length) : 0);
        }
        r->body.append(data, qsizetype(bytes));
        if (r->client->m_events.work)
            r->client->m_events.work(HttpWorkMode::Read, r->body.size());
        return bytes;
    }

    static size_t onRead(char *buffer, size_t size, size_t count, void *user)
    {
        auto *r = static_cast<Request *>(user);
        // The abort code ends the upload with an error, where an empty chunk would read as the end
        // of the body.
        if (r->stopRequested())
            return CURL_READFUNC_ABORT;
        const HttpClient::WorkEvents &events = r->client->m_events;
        if (!r->writeBegun) {
            r->writeBegun = true;
            if (events.begin)
                events.begin(HttpWorkMode::Write, r->upload->size());
        }
        // Copies at most libcurl's buffer size from where the last call stopped; once all is sent
        // the chunk is 0, which tells libcurl the body is complete. An empty body takes that path
        // on the first call, so begin and end fire together.
        const qint64 chunk = std::min<qint64>(qint64(size * count), r->upload->size() - r->sent);
        std::memcpy(buffer, r->upload->constData() + r->sent, size_t(chunk));
        r->sent += chunk;
        if (chunk > 0 && events.work)
            events.work(HttpWorkMode::Write, r->sent);
        if (r->sent == r->upload->size() && !r->writeEnded) {
            r->writeEnded = true;
            if (events.end)
                events.end(HttpWorkMode::Write);
        }
        return size_t(chunk);
    }

    // A redirect that keeps the method (307, 308) sends the body again.
    static int onSeek(void *user, curl_off_t offset, int origin)
    {
        auto *r = static_cast<Request *>(user);
        // Only a position within the body is possible; a redirect asks for offset 0. Begin and end
        // are not sent again, and later work events count up from the new offset.
        if (origin != SEEK_SET || offset < 0 || offset > r->upload->size())
            return CURL_SEEKFUNC_CANTSEEK;
        r->sent = qint64(offset);
        return CURL_SEEKFUNC_OK;
    }

    // Keeps the status line of the last answer (after redirects, the final one).
    static size_t onHeader(char *data, size_t size, size_t count, void *user)
    {
        auto *r = static_cast<Request *>(user);
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        // Interim answers such as 100 Continue, and each redirect, bring their own status line;
        // each one replaces the last.
        if (line.startsWith("HTTP/"))
            r->statusLine = line;
        return size * count;
    }

    static int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // libcurl calls this often even while no bytes move, so a stop request also ends a stalled
        // transfer; a nonzero return aborts it.
        return static_cast<Request *>(user)->stopRequested() ? 1 : 0;
    }

    // Runs after libcurl has loaded the system store: the extra CA is trusted in addition to it.
    static CURLcode onSslContext(CURL *, void *sslContext, void *user)
    {
        auto *r = static_cast<Request *>(user);
        const QByteArray path = r->client->m_extraCaFile.toLocal8Bit();
        // OpenSSL returns 1 on success; the error code fails the handshake, and caFileFailed lets
        // perform name the file instead of giving libcurl's generic text.
        if (SSL_CTX_load_verify_locations(static_cast<SSL_CTX *>(sslContext), path.constData(), nullptr) !=
            1) {
            r->caFileFailed = true;
            return CURLE_SSL_CACERT_BADFILE;
        }
        return CURLE_OK;
    }
};

// The CA file comes from the settings when the client is made; setExtraCaFile can replace it.
HttpClient::HttpClient() : m_extraCaFile(ServerSettings::caFile())
{
    initialiseCurlOnce();
}

void HttpClient::releaseThreadState()
{
    OPENSSL_thread_stop();
}

QString HttpClient::redacted(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString HttpClient::printable(const QByteArray &text, int maxChars)
{
    QString line = QString::fromUtf8(text);
    for (QChar &c : line) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = u' ';
    }
    line = line.simplified();
    // With maxChars 10, "abcdefghijklmno" becomes "abcdefg...", ten characters; a maxChars under 3
    // leaves only the dots.
    if (line.size() > maxChars)
        line = line.left(std::max(maxChars - 3, 0)).trimmed() + QStringLiteral("...");
    return line;
}

HttpResult HttpClient::get(const QUrl &url)
{
    return perform(url, nullptr, {});
}

HttpResult HttpClient::post(const QUrl &url, const QByteArray &body, const QByteArray &contentType)
{
    return perform(url, &body, contentType);
}

HttpResult HttpClient::postForm(const QUrl &url, const QList<QPair<QString, QString>> &fields)
{
    QUrlQuery query;
    // Names and values are percent-encoded before they go in, so an & or = inside one cannot split
    // a field.
    for (const auto &[name, value] : fields)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                           QString::fromLatin1(QUrl::toPercentEncoding(value)));
    const QByteArray body = query.query(QUrl::FullyEncoded).toLatin1();
    return perform(url, &body, "application/x-www-form-urlencoded");
}

HttpResult HttpClient::perform(const QUrl &url, const QByteArray *body, const QByteArray &contentType)
{
    HttpResult result;
    // Gathered first so that every error text below can be cleared of them; both encodings of the
    // query are listed because an error may quote either.
    const QStringList secrets = {url.query(QUrl::FullyEncoded), url.query(QUrl::FullyDecoded), url.password(),
                                 m_proxy.password};
    const QString scheme = url.scheme().toLower();
    // Relative addresses and other schemes stop here; PROTOCOLS_STR below also holds libcurl
    // itself to http and https.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        result.error = QStringLiteral("not an http or https address: ") + redacted(url);
        return result;
    }

    // The deleters free the handle and the header list on every return path.
    std::unique_ptr<CURL, void (*)(CURL *)> handle(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<curl_slist, void (*)(curl_slist *)> headers(nullptr, curl_slist_free_all);
    if (!handle) {
        result.error = QStringLiteral("the HTTP client could not be created");
        return result;
    }
    CURL *h = handle.get();
    Request request;
    request.client = this;
    request.upload = body;
    request.handle = h;
    // libcurl writes its detailed message here, and it must outlive curl_easy_perform.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toEncoded();
    const QByteArray userAgent = QByteArrayLiteral("nrdlm/") + NRDLM_VERSION;
    const QByteArray proxyHost = m_proxy.host.toUtf8();
    const QByteArray proxyUser = m_proxy.user.toUtf8();
    const QByteArray proxyPassword = m_proxy.password.toUtf8();

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, address.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // What went out over TLS never follows a redirect into clear text.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, scheme == u"https" ? "https" : "http,https");
    // Keeps libcurl from using signals for its time-outs, which a threaded program cannot allow.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, m_http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, m_followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(m_maxRedirects));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs));
    // A time-out set by the caller wins; otherwise it is fitted to this request. The clamp matters
    // where long is 32 bits wide.
    const qint64 timeoutMs =
        m_timeoutMs > 0 ? m_timeoutMs : fittedTimeoutMs(body ? body->size() : 0, m_maxBodySize);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(std::min<qint64>(timeoutMs, LONG_MAX)));
    // With the defaults, fewer than 256 bytes a second for 60 seconds on end cuts the transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, long(m_lowSpeedBytesPerSecond));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(m_lowSpeedSeconds));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Request::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Request::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Request::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &request);
    // Progress calls are off by default; they must be on for onProgress to poll for cancellation.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    // Without a proxy the request goes direct, whatever the environment says.
    curl_easy_setopt(h, CURLOPT_PROXY, proxyHost.constData());
    if (!m_proxy.host.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(h, CURLOPT_PROXYPORT, long(m_proxy.port));
        if (!m_proxy.user.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    if (!m_tls12CipherList.isEmpty()) {
        // Setting both the minimum and the maximum to 1.2 pins the version the cipher list applies
        // to; without a list, 1.2 is only the floor.
        curl_easy_setopt(h, CURLOPT_SSLVERSION,
                         long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        curl_easy_setopt(h, CURLOPT_SSL_CIPHER_LIST, m_tls12CipherList.constData());
    } else {
        curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    }
    if (!m_extraCaFile.isEmpty()) {
        // A TLS back end that cannot take a context callback fails the request, rather than
        // letting it go on without the extra CA.
        if (curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &Request::onSslContext) != CURLE_OK) {
            result.error = QStringLiteral("this TLS layer cannot take an extra CA file");
            return result;
        }
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &request);
    }

    // An empty Expect header stops libcurl from sending Expect: 100-continue and waiting for the
    // server's go-ahead before the body. Release and reset keep the list owned between appends.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    if (body) {
        // An empty Content-Type: removes the type libcurl adds to a POST by itself, so the body
        // goes with no type unless one is given.
        const QByteArray type =
            QByteArrayLiteral("Content-Type:") + (contentType.isEmpty() ? QByteArray() : " " + contentType);
        headers.reset(curl_slist_append(headers.release(), type.constData()));
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // Only a size and a read callback are set, so libcurl pulls the body from the caller's
        // buffer through onRead as it sends.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        curl_easy_setopt(h, CURLOPT_READFUNCTION, &Request::onRead);
        curl_easy_setopt(h, CURLOPT_READDATA, &request);
        curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &Request::onSeek);
        curl_easy_setopt(h, CURLOPT_SEEKDATA, &request);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(h);

    // These are read whether or not the transfer worked; status stays 0 when no answer came.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long redirects = 0;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    char *effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    result.status = int(status);
    result.statusLine = printable(request.statusLine, 200);
    result.redirectCount = int(redirects);
    result.finalUrl = effective ? QUrl::fromEncoded(QByteArray(effective)) : url;
    result.cancelled = request.cancelled;

    // Balances the events: a listener sees begin and end for the upload even when the connection
    // failed before it started, and for the answer whenever any status came back, even with an
    // empty body.
    if (body && !request.writeBegun && m_events.begin)
        m_events.begin(HttpWorkMode::Write, 0);
    if (body && !request.writeEnded && m_events.end)
        m_events.end(HttpWorkMode::Write);
    if (status != 0 && !request.readBegun)
        request.beginRead(0);
    if (request.readBegun && m_events.end)
        m_events.end(HttpWorkMode::Read);

    // Any answer counts as transferred, 404 and 500 too; ok() checks the range.
    if (code == CURLE_OK) {
        result.transferred = true;
        result.body = std::move(request.body);
        return result;
    }
    // The flags come first because an abort from a callback leaves libcurl only a generic write or
    // callback error, which would hide the reason.
    if (request.cancelled)
        result.error = QStringLiteral("the request was cancelled");
    else if (request.tooLarge)
        result.error = QStringLiteral("the answer is larger than %1 bytes").arg(m_maxBodySize);
    else if (request.caFileFailed)
        result.error = QStringLiteral("the CA file %1 cannot be read").arg(m_extraCaFile);
    else if (code == CURLE_TOO_MANY_REDIRECTS)
        result.error = QStringLiteral("more than %1 redirects").arg(m_maxRedirects);
    else
        result.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
    // Every error text, libcurl's included, is scrubbed and gets the redacted address, so it is
    // fit for a log line.
    result.error = scrub(result.error, secrets) + QStringLiteral(" (") + redacted(url) + u')';
    return result;
}
