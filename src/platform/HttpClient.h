#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

// Which way the bytes of a work event go: the request body out, or the answer in.
enum class HttpWorkMode { Read, Write };

struct HttpProxy
{
    QString host; // empty: the request goes direct
    int port = 0;
    QString user;
    QString password;
};

// What one request gave. A request that got any answer has transferred set and a status code, also
// 404 or 500; error is set only when no answer came (connection, TLS, time-out, cancel, too many
// redirects). Texts never hold a query string, user info or password.
struct HttpResult
{
    bool transferred = false;
    int status = 0;
    QString statusLine; // the answer's first line, as "HTTP/1.1 500 Internal Server Error"
    QByteArray body;
    QUrl finalUrl; // the address that answered, after redirects (full, for the caller's use only)
    int redirectCount = 0;
    bool cancelled = false;
    QString error;

    bool ok() const { return transferred && status >= 200 && status < 300; }
};

// Synchronous HTTP(S) client over libcurl, one object per thread. Certificates and host names are always
// verified against the system store, plus the extra CA file named by the settings (Servers/CAFile).
// HTTPS speaks TLS 1.2 or newer, and a request begun on https never follows a redirect to plain http.
// Requests go direct unless the caller sets a proxy. No request can be held open: one that moves fewer
// bytes than the low-speed limit for its window, or outlasts its overall time-out, ends with an error.
class HttpClient
{
public:
    struct WorkEvents
    {
        std::function<void(HttpWorkMode, qint64 expectedBytes)> begin; // expectedBytes 0 when unknown
        std::function<void(HttpWorkMode, qint64 bytesDone)> work;
        std::function<void(HttpWorkMode)> end;
    };

    HttpClient();

    HttpResult get(const QUrl &url);
    // The body goes as it is; no Content-Type header unless one is given.
    HttpResult post(const QUrl &url, const QByteArray &body, const QByteArray &contentType = {});
    // Fields sent as application/x-www-form-urlencoded.
    HttpResult postForm(const QUrl &url, const QList<QPair<QString, QString>> &fields);

    void setFollowRedirects(bool follow) { m_followRedirects = follow; }
    void setMaxRedirects(int count) { m_maxRedirects = count; }
    void setProxy(const HttpProxy &proxy) { m_proxy = proxy; }
    // TLS 1.2 as the only protocol version, with an OpenSSL cipher list such as "HIGH".
    void setTls12Only(const QByteArray &cipherList) { m_tls12CipherList = cipherList; }
    void setHttp10(bool on) { m_http10 = on; }
    void setExtraCaFile(const QString &path) { m_extraCaFile = path; }
    QString extraCaFile() const { return m_extraCaFile; }
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }
    // Whole request; 0 (the default) fits the limit to the request: a minute, plus time for what it
    // sends and the largest answer it takes (setMaxBodySize) at rates any working line reaches.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // A request that moves fewer than bytesPerSecond for `seconds` on end is cut off.
    void setLowSpeedLimit(int bytesPerSecond, int seconds)
    {
        m_lowSpeedBytesPerSecond = bytesPerSecond;
        m_lowSpeedSeconds = seconds;
    }
    void setMaxBodySize(qint64 bytes) { m_maxBodySize = bytes; }
    void setWorkEvents(WorkEvents events) { m_events = std::move(events); }
    // Polled while a request runs; true ends it as cancelled.
    void setCancelCheck(std::function<bool()> check) { m_cancelCheck = std::move(check); }
    // May be called from another thread: ends the running request (and the next ones) as cancelled.
    void abort() { m_aborted = true; }
    void resetAbort() { m_aborted = false; }

    // A worker thread that made requests calls this last, so that the TLS library's per-thread state is
    // freed while the thread still runs rather than in its exit handlers, which may run after the
    // program has moved on.
    static void releaseThreadState();

    // An address fit for a log line or an error text: scheme, host, port and path only.
    static QString redacted(const QUrl &url);
    // A server's text fit for one line of a message: control characters become blanks, runs of blanks
    // one, and a text longer than maxChars is cut and ends in "...".
    static QString printable(const QByteArray &text, int maxChars);

private:
    struct Request;
    HttpResult perform(const QUrl &url, const QByteArray *body, const QByteArray &contentType);

    bool m_followRedirects = true;
    int m_maxRedirects = 15;
    HttpProxy m_proxy;
    QByteArray m_tls12CipherList;
    bool m_http10 = false;
    QString m_extraCaFile;
    int m_connectTimeoutMs = 30000;
    int m_timeoutMs = 0;
    int m_lowSpeedBytesPerSecond = 256;
    int m_lowSpeedSeconds = 60;
    qint64 m_maxBodySize = 256 * 1024 * 1024;
    WorkEvents m_events;
    std::function<bool()> m_cancelCheck;
    std::atomic<bool> m_aborted = false;
};
