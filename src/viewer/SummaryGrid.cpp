/*
 * Turns one dive record into the texts of the dive window's summary grid. summaryCells fills the
 * grid cell by cell, each cell from one record field or from one of the helper functions for
 * times, runtime, surface interval, battery and model. The date, the times and the depth are
 * formatted with the given locale. The record is read through input.info, which must not be null.
 * A set kNoClosingValues bit in Errors leaves out the closing battery level and the closing CNS
 * value.
 */
#include "SummaryGrid.h"

#include "DayNumber.h"
#include "LocaleFormats.h"
#include "Rounding.h"

#include <cmath>

namespace {

constexpr std::uint32_t kNoClosingValues = 0x80000000u;

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Converts the day number through DayNumber and keeps only the time of day; longTime selects the
// locale's format with seconds.
QString timeText(double dayNumber, bool longTime, const QLocale &locale)
{
    const QTime time = DayNumber::toDateTime(dayNumber).time();
    return locale.toString(time, longTime ? LocaleFormats::longTimeFormat(locale)
                                          : LocaleFormats::shortTimeFormat(locale));
}

QString batteryLevel(int code)
{
    // Indexed by the code from levelCode; a code outside 0..6, such as 7, shows as "?".
    static const char *const names[] = {"M", "P", "Dead", "25%", "50%", "75%", "100%"};
    return code >= 0 && code < 7 ? QString::fromLatin1(names[code]) : QStringLiteral("?");
}

int levelCode(std::int32_t value)
{
    // Bit 0x40 decides where the three-bit code sits: in the low three bits when it is set, in
    // bits 3 to 5 otherwise. For example 0x46 gives 6 and 0x1A gives 3.
    return (value & 0x40) ? (value & 0x07) : ((value >> 3) & 0x07);
}

} // namespace

// Up to 120 minutes stays in minutes. Up to 4319 it is hours and minutes, so 150 gives "2h 30m".
// Beyond that it is days and hours, so 5000 gives "3d 11h". A negative n also falls to the last
// branch, and -5 gives "0d 0h".
QString surfaceIntervalText(int n)
{
    if (n >= 0 && n <= 120)
        return QString::number(n) + QStringLiteral(" min");
    if (n >= 121 && n <= 4319)
        return QString::number(n / 60) + QStringLiteral("h ") + QString::number(n % 60) + u'm';
    return QString::number(n / 1440) + QStringLiteral("d ") + QString::number((n / 60) % 24) + u'h';
}

QString runtimeText(double start, double end, bool longTime, const QLocale &locale)
{
    const double days = end - start;
    // Without seconds the runtime is whole minutes, rounded half to even.
    if (!longTime)
        return QStringLiteral("Runtime: ") + QString::number(roundHalfEven(days * 1440.0)) +
               QStringLiteral(" min");
    // Day fractions do not hold whole seconds exactly; go through milliseconds so that a run of
    // exactly one hour does not show as 00:59:59.
    const qint64 ms = roundHalfEven(days * 86400000.0);
    // Seconds are truncated from milliseconds, and hours are not wrapped at 24, so a 25-hour run
    // shows 25:00:00.
    const qint64 seconds = ms / 1000;
    const QString sep = LocaleFormats::timeSeparator(locale);
    return QStringLiteral("Runtime: ") + twoDigits(seconds / 3600) + sep + twoDigits((seconds / 60) % 60) +
           sep + twoDigits(seconds % 60);
}

// A start value of 255 or more shows just "-". Otherwise bit 0x80 picks 3.6v or 1.5v and bit 0x40
// picks B or A, followed by the start and end levels. A start of 0x46 and an end of 0x45, with the
// error bit clear, give "1.5v, B, 100%-75%".
QString tdcBatteryText(std::int32_t start, std::int32_t end, std::uint32_t errors)
{
    QString text = QStringLiteral("-");
    if (start < 255) {
        text = (start & 0x80) ? QStringLiteral("3.6v, ") : QStringLiteral("1.5v, ");
        text += (start & 0x40) ? QStringLiteral("B, ") : QStringLiteral("A, ");
        text += batteryLevel(levelCode(start)) + u'-';
        // When the bit is set, the text ends on the dash.
        if (!(errors & kNoClosingValues))
            text += batteryLevel(levelCode(end));
    }
    return text;
}

QString modelText(const TDiveData &info)
{
    static const char *const models[] = {"Gauge mode", "VPM-B",  "VPM-B/E",
                                         "VPM-B/FBO",  "ZHL-GF", "VPM-B + GFS"};
    const int model = info.DecoModel;
    // A model outside the six named ones shows its number alone.
    if (model < 0 || model > 5)
        return QStringLiteral("Model: ") + QString::number(model);
    QString text = QStringLiteral("Model: ") + QString::fromLatin1(models[model]);
    // Model 5 replaces the whole text. Model 4 appends GFLo/GFHi, so 30 and 85 give "Model: ZHL-GF
    // 30/85". Models 1 to 3 append the VPM conservatism, and model 0 stays as named.
    if (model == 5)
        text = QStringLiteral("Model: VPM-B+") + QString::number(info.VPMConserve) + QStringLiteral("  GFS") +
               QString::number(info.GFHi);
    else if (model == 4)
        text += u' ' + QString::number(info.GFLo) + u'/' + QString::number(info.GFHi);
    else if (model >= 1)
        text += QStringLiteral(" +") + QString::number(info.VPMConserve);
    return text;
}

SummaryCells summaryCells(const SummaryGridInput &input, const QLocale &locale)
{
    SummaryCells cells;
    const TDiveData &info = *input.info;
    const QDate date = DayNumber::toDateTime(info.DiveStartTime).date();
    cells[0][0] = QStringLiteral("Date: ") + locale.toString(date, LocaleFormats::shortDateFormat(locale));
    cells[0][1] = QStringLiteral("Start: ") + timeText(info.DiveStartTime, input.LongTime, locale);
    cells[0][2] = QStringLiteral("End: ") + timeText(info.DiveEndTime, input.LongTime, locale);

    cells[1][0] = runtimeText(info.DiveStartTime, info.DiveEndTime, input.LongTime, locale);
    cells[1][1] = QStringLiteral("Surf int: ") + surfaceIntervalText(info.SurfInt);
    if (input.IsTDCDive) {
        cells[1][2] = tdcBatteryText(info.BatteryVoltStart, info.BatteryVoltEnd, info.Errors);
    } else {
        // A record with DecoModel 0 or below leaves this cell empty, so the replacement below then
        // has nothing to change.
        if (info.DecoModel > 0)
            cells[1][2] =
                QStringLiteral("Battery: %1 to %2%").arg(info.BatteryVoltStart).arg(info.BatteryVoltEnd);
        // Any "255" in the text becomes "E": a start of 255 and an end of 80 read "Battery: E to
        // 80%".
        cells[1][2].replace(QStringLiteral("255"), QStringLiteral("E"));
    }

    // A Units_Imperial value of 1 labels the depth in feet and any other value in metres, with one
    // decimal in the locale's notation.
    cells[2][0] = QStringLiteral("Max: ") + locale.toString(double(info.MaxDepth), 'f', 1) +
                  (info.Units_Imperial == 1 ? QStringLiteral(" ft") : QStringLiteral(" m"));
    cells[2][1] = QStringLiteral("Surf Press: ") + QString::number(roundHalfEven(info.Elevation)) +
                  QStringLiteral(" mb");
    cells[2][2] = QStringLiteral("s/n: ") + info.dcSerialText();

    cells[3][0] = modelText(info);
    if (info.DecoModel > 0) {
        // With the error bit set, the closing CNS value is shown as unknown.
        if (info.Errors & kNoClosingValues)
            cells[3][1] =
                QStringLiteral("CNS: ") + QString::number(info.CNSStart) + QStringLiteral(" % to ?");
        else
            cells[3][1] = QStringLiteral("CNS: ") + QString::number(info.CNSStart) + QStringLiteral(" to ") +
                          QString::number(info.CNSEnd) + QStringLiteral(" %");
        // A value of 255 is marked as 255+, wherever it appears in the text.
        cells[3][1].replace(QStringLiteral("255"), QStringLiteral("255+"));
    }
    cells[3][2] = QStringLiteral("firmware v: ") + input.firmwareText;
    return cells;
}
