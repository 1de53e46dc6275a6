#pragma once

#include "DiveLoader.h"

#include <QByteArray>
#include <QChar>
#include <QString>

// The text record of one dive for the online dive database: one value a line, each line ended by a
// single LF, one byte a character. Depths are in centimetres, real numbers use the given decimal
// separator (the user's regional one).
namespace VDBRecord {

// fileName: the stored file's name without folder; loaded: what LoadDiveRecord gave for it.
QByteArray Build(const QString &fileName, const DiveLoadResult &loaded, QChar decimalSeparator);

// Metres, or feet when the dive was logged in imperial units, as centimetres.
double Centimetres(double depth, bool imperial);

} // namespace VDBRecord
