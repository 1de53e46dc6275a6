/*
 * Builds the query strings for registering units and retrieving their dives, percent-encoding each
 * serial, name and token so each stays one query value.
 */
#include "TDCQueries.h"

#include <QUrl>

namespace TDCQueries {
namespace {

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString registration(const QStringList &units, const QStringList &usernames)
{
    QString query = QStringLiteral("register=1&units=") + QString::number(units.size());
    for (qsizetype i = 0; i < units.size(); ++i)
        query += QStringLiteral("&sn_%1=").arg(i + 1) + encoded(units.at(i));
    for (qsizetype i = 0; i < usernames.size(); ++i)
        query += QStringLiteral("&name_%1=").arg(i + 1) + encoded(usernames.at(i));
    return query;
}

QString retrieval(const QString &token, const QList<QPair<QString, int>> &unitsAndNextDives)
{
    // The token is the server's own text; Latin-1 keeps its bytes as they came.
    QString query = QStringLiteral("user_token=") + QString::fromLatin1(token.toLatin1().toPercentEncoding());
    for (const auto &[serial, next] : unitsAndNextDives)
        query += u'&' + encoded(serial) + u'=' + QString::number(next);
    return query;
}

} // namespace TDCQueries
