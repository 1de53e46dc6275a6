#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The queries sent to the cloud log server, after "?" on its address.
namespace TDCQueries {

// register=1&units=N&sn_1=..&...&name_1=..&... Serials and owner names are percent-encoded (a blank
// becomes %20), so that "&", "=", "+", "#" or "%" in a name cannot break the query.
QString registration(const QStringList &units, const QStringList &usernames);
// user_token=TOKEN&SERIAL=NEXT&... for each unit with the next dive number it lacks.
QString retrieval(const QString &token, const QList<QPair<QString, int>> &unitsAndNextDives);

} // namespace TDCQueries
