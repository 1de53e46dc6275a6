#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

constexpr auto kDiveFileExtension = ".nrdive";

// The serial part of dive file names: "-" removed, left-padded with "0" to 8 characters.
QString diveFileSerial(const QString &serial);

// serial _ number _ dd-mmm-yyyy .nrdive, with the locale's abbreviated month names.
QString diveFileName(const QString &serial, int diveNumber, const QDate &startDate,
                     const QLocale &locale = QLocale::system());

// Demonstration dives are skipped by the list, the summary cache, uploads and navigation.
bool isDemoDive(const QString &fileName);
