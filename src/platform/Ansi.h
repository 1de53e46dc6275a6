#pragma once

#include <QByteArray>
#include <QString>

// Every 8-bit text in files and records is Windows-1252, so stores and exports written on Windows
// read back unchanged here and the other way round.
namespace Ansi {

QString fromAnsi(QByteArrayView bytes);
// Characters without a Windows-1252 code take the nearest one: a locale's minus sign (U+2212) and
// hyphens become "-", other spaces a blank, "č" becomes "c"; marks without width are left out. Only
// what has no look-alike becomes '?'.
QByteArray toAnsi(QStringView text);

} // namespace Ansi
