#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QUrl>

#include <functional>

// The program update check: one GET of the update server's page with the running version, whose
// answer is either text without a comma (this version is current) or three version digits, maybe more
// text, a comma and the address of the new version.
namespace UpdateCheck {

inline constexpr auto kCurrentText = "This is the current version.";
inline constexpr auto kDownloadText = "Download new version now...";
inline constexpr auto kNotUnderstoodText = "The update server's answer was not understood.";
inline constexpr auto kNetworkErrorText =
    "Unable to make a network connection to the server.|Network access error - cannot connect to server due "
    "to...?  1/ no connection 2/ firewall 3/ proxy\r\n\r\nTry to access web page using your Internet "
    "Browser?";

// The version text without its first decimal separator (1.25 is sent as 125).
QString VersionDigits(const QString &version, QChar decimalSeparator);
// The server's address with "?version=" and the digits.
QUrl RequestUrl(const QUrl &server, const QString &digits);

struct Answer
{
    enum Kind {
        Empty,      // nothing to show
        Current,    // kCurrentText
        NewVersion, // version and downloadAddress are set
        Malformed   // a comma, but no version digits or no http/https address after it
    };
    Kind kind = Empty;
    QString version; // "1.26": digits and one dot
    QUrl downloadAddress;
};
Answer ParseAnswer(const QByteArray &body);

// "New program version v1.26 is available now.  Download it now?" with its heading.
QString NewVersionQuestion(const QString &version);

struct Result
{
    bool connected = false; // false: the request failed (no answer, or not a success code)
    QString error;
    QUrl requested;
    Answer answer;
};
// A blocking GET (HTTP/1.0, redirects followed); status receives the client's progress texts.
Result Check(const QUrl &server, const QString &version, QChar decimalSeparator,
             const std::function<void(const QString &)> &status = {});

} // namespace UpdateCheck
