/*
 * Converts between QDateTime and day numbers counted from 1899-12-30. It uses the date-time's own
 * date and clock time, with no time-zone conversion.
 */
#include "DayNumber.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

namespace DayNumber {

double fromDateTime(const QDateTime &dateTime)
{
    const double days = static_cast<double>(kEpoch.daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction counts away from zero, as the day numbers do on Windows.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime toDateTime(double dayNumber)
{
    const double whole = std::trunc(dayNumber);
    const double fraction = std::fabs(dayNumber - whole);
    qint64 ms = std::llround(fraction * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    // Rounding can reach a whole day: 0.9999999999 rounds to 86400000 ms, which becomes midnight
    // of the next day.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        days += dayNumber >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

int today()
{
    return static_cast<int>(kEpoch.daysTo(QDate::currentDate()));
}

} // namespace DayNumber
