#pragma once

#include "PO2Calibration.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

// The rows of the calibration list, as the calibration window and nrdlm-cli show them.
namespace PO2CalibrationRows {

enum Filter { cfGood, cfFailed, cfBoth };

struct Row
{
    QStringList texts; // one per column
    bool ok = false;   // success or failure icon
};

QStringList columnCaptions();

// Tenths of a millivolt of one raw cell reading, kept to 16 bits as the device computes it.
std::uint16_t millivoltsX10(std::uint16_t reading);
// "  180.9  ", or "   ---   " for a reading too small to mean anything.
QString readingText(std::uint16_t reading, const QLocale &locale = QLocale::system());
// The three readings joined, or "not tested" when all are 0.
QString readingsText(const std::array<std::uint16_t, 3> &readings, const QLocale &locale = QLocale::system());

// From the last item to the first, so the highest serial and the newest calibration come first.
QList<Row> rows(const QList<PO2Calibration::Item> &items, Filter filter,
                const QLocale &locale = QLocale::system());

} // namespace PO2CalibrationRows
