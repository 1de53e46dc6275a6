/*
 * Turns PO2 calibration items into display rows for the calibration list. Each row holds seven
 * texts in the order of columnCaptions. The two cell-reading columns come from readingsText, which
 * formats each raw reading with readingText after millivoltsX10 has scaled it to tenths of a
 * millivolt.
 */
#include "PO2CalibrationRows.h"

#include <QDateTime>

namespace PO2CalibrationRows {

QStringList columnCaptions()
{
    return {QStringLiteral("Device #"),
            QStringLiteral("Date"),
            QStringLiteral("State"),
            QStringLiteral("Air pressure"),
            QStringLiteral("Cal mix"),
            QStringLiteral("Cell readings Hi mv"),
            QStringLiteral("Cell readings Air mv")};
}

std::uint16_t millivoltsX10(std::uint16_t reading)
{
    const std::uint32_t r = reading;
    // The product is taken in 32 bits and only the result is cut to 16 bits, so very large
    // readings wrap. Example: reading 1000 gives 929000 >> 9 = 1814, minus 1000 / 100 = 10, plus
    // 5, which is 1809 and shows as "180.9".
    return static_cast<std::uint16_t>(((r * 929) >> 9) - r / 100 + 5);
}

QString readingText(std::uint16_t reading, const QLocale &locale)
{
    const std::uint16_t m = millivoltsX10(reading);
    // A reading of 0 gives exactly 5, the offset alone, so it shows as dashes rather than "0.5".
    if (m <= 5)
        return QStringLiteral("   ---   ");
    // "0.0": the locale's decimal separator, no group separator.
    QString number = QString::number(m / 10) + locale.decimalPoint() + QString::number(m % 10);
    return QStringLiteral("  ") + number + QStringLiteral("  ");
}

QString readingsText(const std::array<std::uint16_t, 3> &readings, const QLocale &locale)
{
    // The check is on the raw values, so a set that is all zeros reads as untested rather than as
    // three dash fields.
    if (readings[0] == 0 && readings[1] == 0 && readings[2] == 0)
        return QStringLiteral("not tested");
    QString text;
    for (std::uint16_t r : readings)
        text += readingText(r, locale);
    return text;
}

QList<Row> rows(const QList<PO2Calibration::Item> &items, Filter filter, const QLocale &locale)
{
    // Item::Time counts seconds from this instant, which is fixed to UTC.
    static const QDateTime kEpoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    QList<Row> result;
    // Runs backwards, so items sorted by serial and then time come out highest serial first and
    // newest first.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const PO2Calibration::Item &item = items[i];
        // cfBoth matches neither test and keeps every item.
        if ((filter == cfGood && !item.succeeded()) || (filter == cfFailed && item.succeeded()))
            continue;
        Row row;
        row.ok = item.succeeded();
        row.texts = {QString::number(item.Serial),
                     locale.toString(kEpoch.addSecs(item.Time), QStringLiteral("dd MMM yy,  hh:mm:ss")),
                     row.ok ? QStringLiteral("OK") : QStringLiteral("FAIL"),
                     QString::number(item.AirPressure) + QStringLiteral(" mb"),
                     QString::number(item.OxygenPercent),
                     readingsText(item.Hi, locale),
                     readingsText(item.Air, locale)};
        result.append(row);
    }
    return result;
}

} // namespace PO2CalibrationRows
