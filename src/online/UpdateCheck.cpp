/*
 * Checks for a program update in one blocking call: Check strips the first decimal separator from
 * the running version, puts the digits into the server URL's query, fetches it once and hands the
 * body to ParseAnswer. A request that gets no answer or no success code leaves connected false
 * with an error text, and ParseAnswer is not called. The optional status callback gets a text
 * before the request and when the client starts and ends reading.
 */
#include "UpdateCheck.h"

#include "HttpClient.h"

#include <QUrlQuery>

#include <algorithm>

namespace UpdateCheck {
namespace {
// The address after the comma is cut to this many characters before it is trimmed and parsed.
constexpr int kMaxAddressLength = 100;
// At most this many characters before the comma are taken as the version digits.
constexpr int kVersionDigits = 3;
} // namespace

QString VersionDigits(const QString &version, QChar decimalSeparator)
{
    QString digits = version;
    // Only the first separator goes, so "1.2.5" becomes "12.5".
    const qsizetype at = digits.indexOf(decimalSeparator);
    if (at >= 0)
        digits.remove(at, 1);
    return digits;
}

QUrl RequestUrl(const QUrl &server, const QString &digits)
{
    QUrl url = server;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("version"), digits);
    // setQuery replaces any query the server URL already carries.
    url.setQuery(query);
    return url;
}

Answer ParseAnswer(const QByteArray &body)
{
    Answer answer;
    // Latin-1 maps each byte to one character, so a body in any encoding decodes; trimming drops
    // surrounding whitespace and line ends.
    const QString text = QString::fromLatin1(body).trimmed();
    if (text.isEmpty())
        return answer;
    const qsizetype comma = text.indexOf(u',');
    if (comma < 0) {
        answer.kind = Answer::Current;
        return answer;
    }
    // Set before the checks so every early return below reports Malformed.
    answer.kind = Answer::Malformed;
    // "126 beta,..." gives "126" and "12,..." gives "12"; a comma in first place gives "", which
    // is Malformed. QChar::isDigit also accepts non-ASCII digits, hence the extra check below 128.
    const QString digits = text.left(std::min<qsizetype>(comma, kVersionDigits));
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return answer;
    QString address = text.mid(comma + 1, kMaxAddressLength).trimmed();
    if (!address.contains(QLatin1String("http")))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return answer;
    answer.kind = Answer::NewVersion;
    // "126" becomes "1.26" and "12" becomes "1.2".
    answer.version = digits.left(1) + u'.' + digits.mid(1);
    answer.downloadAddress = url;
    return answer;
}

QString NewVersionQuestion(const QString &version)
{
    // The heading and the question are joined by "|".
    return QStringLiteral("Program updates available.|New program version v") + version +
           QStringLiteral(" is available now.  Download it now?");
}

Result Check(const QUrl &server, const QString &version, QChar decimalSeparator,
             const std::function<void(const QString &)> &status)
{
    Result result;
    result.requested = RequestUrl(server, VersionDigits(version, decimalSeparator));
    HttpClient http;
    http.setHttp10(true);
    http.setFollowRedirects(true);
    http.setTimeoutMs(60000);
    http.setMaxBodySize(64 * 1024); // a version and an address
    if (status) {
        HttpClient::WorkEvents events;
        events.begin = [&status](HttpWorkMode mode, qint64) {
            if (mode == HttpWorkMode::Read)
                status(QStringLiteral("Connected."));
        };
        events.end = [&status](HttpWorkMode mode) {
            if (mode == HttpWorkMode::Read)
                status(QStringLiteral("Disconnected."));
        };
        http.setWorkEvents(std::move(events));
        status(QStringLiteral("Connecting to %1.").arg(server.host()));
    }
    const HttpResult reply = http.get(result.requested);
    if (!reply.ok()) {
        // When a response arrived with a failing code, the text is "HTTP 404 (...)" with the
        // redacted URL; otherwise it is the client's own error text.
        result.error =
            reply.transferred
                ? QStringLiteral("HTTP %1 (%2)").arg(reply.status).arg(HttpClient::redacted(result.requested))
                : reply.error;
        return result;
    }
    result.connected = true;
    result.answer = ParseAnswer(reply.body);
    return result;
}

} // namespace UpdateCheck
