#pragma once

#include <QByteArray>
#include <QString>

// Every 8-bit text in files and records is Windows-1252, so stores and exports written on Windows
// read back unchanged here and the other way round.
namespace Ansi {

QString fromAnsi(QByteArrayView bytes);
// Characters without a Windows-1252 code become '?'.
QByteArray toAnsi(QStringView text);

} // namespace Ansi
